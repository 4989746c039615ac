#include "app/WebUpdates.h"
#include "app/QuitQuestion.h"
#include "app/StatusLine.h"
#include "app/Upgrader.h"
#include "app/WindowViews.h"
#include "ui/BoxPresenter.h"
#include "ui/EditorHost.h"
#include "app/AsyncMessageCallBacks.h"
#include "app/AppUpdateOffer.h"
#include "app/FirmwareUpdateOffer.h"
#include "app/AppVersionCheckThread.h"
#include "app/FileDownloadThread.h"
#include "app/SendDevicesToKelmoraServerThread.h"
#include "app/DeviceReport.h"
#include "app/InstallerDownload.h"
#include "app/WebEndpoints.h"
#include "app/FirmwareUpgradeController.h"
#include "device/MidiController.h"

namespace
{
    /** The version check starts at the latest this long after the main component was made. */
    constexpr int versionCheckLatestStartMs = 1000;
}

WebUpdates::WebUpdates (const juce::MessageListener& messageTarget, EditorHost& editorHost, WindowViews& views,
                        StatusLine& statusLine, QuitQuestion& quit, FirmwareUpgradeController& upgrade)
    : target (messageTarget), host (editorHost), window (views), status (statusLine), quitRoad (quit), firmwareUpgrade (upgrade)
{
}

WebUpdates::~WebUpdates()
{
    stopWorkers();
}

void WebUpdates::stopWorkers()
{
    // Every worker is told first, and each request it has under way is cancelled: they wind down
    // side by side, and the waits below do not add up one after the other.
    if (installerDownload != nullptr)
        installerDownload->signalEnd();

    for (juce::Thread* worker : { (juce::Thread*) fileDownloadThread.get(), (juce::Thread*) appVersionCheckThread.get(),
                                  (juce::Thread*) reportThread.get() })
        if (worker != nullptr)
            worker->signalThreadShouldExit();

    installerDownload = nullptr;
    fileDownloadThread = nullptr;
    appVersionCheckThread = nullptr;
    reportThread = nullptr;
}

juce::String WebUpdates::getVersionListAddress() const
{
    return WebEndpoints::getAddress (WebEndpoints::versionList, host.getPropertiesFile());
}

juce::String WebUpdates::getCatalogueAddress() const
{
    return WebEndpoints::getAddress (WebEndpoints::firmwareCatalogue, host.getPropertiesFile());
}

juce::String WebUpdates::getReportAddress() const
{
    return WebEndpoints::getAddress (WebEndpoints::deviceReport, host.getPropertiesFile());
}

//==============================================================================
void WebUpdates::startVersionCheck (const juce::String& url)
{
    appVersionCheckThread = nullptr;
    appVersionCheckThread = std::make_unique<AppVersionCheckThread> (target, url);
    appVersionCheckThread->startThread();
}

void WebUpdates::startVersionCheckAfterFirstFrame (const juce::String& url)
{
    waitingVersionCheckUrl = url;
    versionCheckWaits = true;
    latestVersionCheckStart.startTimer (versionCheckLatestStartMs);
}

void WebUpdates::frameDrawn()
{
    if (! versionCheckWaits)
        return;

    // After the frame is on the screen, not while it is being drawn.
    juce::MessageManager::callAsync ([safeThis = juce::WeakReference<WebUpdates> (this)]
    {
        if (auto* updates = safeThis.get())
            updates->startWaitingVersionCheck();
    });
}

void WebUpdates::startWaitingVersionCheck()
{
    if (! versionCheckWaits)
        return;

    versionCheckWaits = false;
    latestVersionCheckStart.stopTimer();
    startVersionCheck (waitingVersionCheckUrl);
}

void WebUpdates::startFileDownload (int productCode, const juce::String& address, int mode)
{
    fileDownloadThread = nullptr;
    fileDownloadThread = std::make_unique<FileDownloadThread> (target, productCode, address, mode);

    // What the download brings is about the product served now, and about no other.
    if (auto* device = MidiController::getInstance())
        fileDownloadThread->owner = FirmwareOfferOwner::of (*device);

    fileDownloadThread->startThread();
}

void WebUpdates::cancelFileDownload()
{
    if (fileDownloadThread != nullptr)
        fileDownloadThread->signalThreadShouldExit();
}

void WebUpdates::startDeviceReport()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    reportThread = nullptr;
    reportThread = std::make_unique<SendDevicesToKelmoraServerThread> (target, getReportAddress(),
                                                                      DeviceReport::takeSnapshot (*device, host.applicationVersion()));
    reportThread->startThread();
}

//==============================================================================
bool WebUpdates::isFirmwareMessage (int type)
{
    return type == firmwareOffer || type == firmwareFile || type == firmwareFileFailed;
}

void WebUpdates::handleWorkerMessage (const juce::Message& message)
{
    auto* callBack = dynamic_cast<const AsyncMessageCallBacks*> (&message);

    if (callBack == nullptr)
        return;

    // The tool is on its way out: what the user accepted stays accepted until the tool really
    // quits. A firmware, an offer or a failed download waits until the user stays.
    if (isFirmwareMessage (callBack->type) && quitRoad.isUnderWay())
    {
        auto held = std::make_unique<AsyncMessageCallBacks> (callBack->type, callBack->text, callBack->firmwareInfo,
                                                             callBack->appInfo, callBack->acceptedDevices);
        held->offerOwner = callBack->offerOwner;
        heldFirmwareMessages.push_back (std::move (held));
        return;
    }

    // Nothing a firmware worker brings may touch the image, the core or the status line while
    // an image is being programmed.
    if (auto* device = MidiController::getInstance();
         isFirmwareMessage (callBack->type) && device != nullptr && device->isProgrammingFirmware())
        return;

    // A catalogue or firmware file fetched for a product that has gone, or that an upgrade has
    // begun to restart, is about no product the tool serves now: nothing comes of it.
    if (isFirmwareMessage (callBack->type) && ! offerApplies (callBack->offerOwner))
        return;

    switch (callBack->type)
    {
        case firmwareOffer:
            showFirmwareUpdateDialog (callBack->firmwareInfo, callBack->offerOwner);
            break;

        case firmwareFile:
            if (auto* device = MidiController::getInstance())
                device->postAsyncMessage (statusText, "-");

            if (auto* upgrader = window.getUpgrader())
                upgrader->loadFirmwareText (callBack->text);
            break;

        case appVersionOffer:
            showAppUpdateDialog (callBack->appInfo);
            break;

        case firmwareFileFailed:
            status.setStatusText (callBack->text);
            break;

        case reportAccepted:
            if (auto* device = MidiController::getInstance())
                DeviceReport::recordAccepted (*device, callBack->text, callBack->acceptedDevices);
            break;

        default:
            break;
    }
}

void WebUpdates::releaseHeldFirmwareMessages()
{
    // Through the queue, behind what is already there: each goes through every check again.
    for (auto& message : std::exchange (heldFirmwareMessages, {}))
        target.postMessage (message.release());
}

//==============================================================================
void WebUpdates::showAppUpdateDialog (const AppVersionInfo& info)
{
    const auto decision = AppUpdateOffer::decide (info, host.applicationVersion());

    if (decision.markAsBeta)
        window.showVersion (AppUpdateOffer::betaSuffix);

    if (! decision.offer)
        return;

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (AppUpdateOffer::title)
                       .withMessage (decision.message)
                       .withButton (AppUpdateOffer::declineButton)
                       .withButton (AppUpdateOffer::acceptButton);

    juce::WeakReference<WebUpdates> safeThis (this);
    const auto url = info.url;

    // Escape, and Return as the box opens, decline: a download is started by a click, or by
    // Return once the user has moved the focus onto the offer.
    BoxPresenter::Guard guard;
    guard.safeButton = 0;

    host.getBoxPresenter().show (options, guard, [safeThis, url] (int result)
    {
        if (result == 0 && safeThis != nullptr)
            safeThis->downloadAppUpdate (url);
    });
}

void WebUpdates::showInstallerError()
{
    host.getBoxPresenter().show (juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (InstallerDownload::errorTitle)
                                .withMessage (InstallerDownload::errorMessage)
                                .withButton (TRANS ("OK")));
}

void WebUpdates::downloadAppUpdate (const juce::String& url)
{
    installerDownload = std::make_unique<InstallerDownload> (url);

    switch (installerDownload->getState())
    {
        case InstallerDownload::State::ignored:
            installerDownload = nullptr;
            return;

        case InstallerDownload::State::refused:
            installerDownload = nullptr;
            showInstallerError();
            return;

        default:
            break;
    }

    juce::WeakReference<WebUpdates> safeThis (this);
    installerDownload->pollOnMessageThread ([safeThis] (InstallerDownload::State state)
    {
        auto* owner = safeThis.get();

        if (owner == nullptr)
            return;

        if (state == InstallerDownload::State::finished)
            owner->host.getBoxPresenter().show (juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::InfoIcon)
                                          .withTitle (InstallerDownload::doneTitle)
                                          .withMessage (InstallerDownload::doneMessage)
                                          .withButton (TRANS ("OK")));
        else
            owner->showInstallerError();
    });
}

bool WebUpdates::offerApplies (const FirmwareOfferOwner& owner) const
{
    auto* device = MidiController::getInstance();
    return device != nullptr && owner.isServedBy (*device) && ! firmwareUpgrade.isUnderWay()
        && ! firmwareUpgrade.isStartPending();
}

void WebUpdates::showFirmwareUpdateDialog (const FirmwareVersionInfo& info)
{
    if (auto* device = MidiController::getInstance())
        showFirmwareUpdateDialog (info, FirmwareOfferOwner::of (*device));
}

void WebUpdates::showFirmwareUpdateDialog (const FirmwareVersionInfo& info, const FirmwareOfferOwner& owner)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || device->isProgrammingFirmware() || ! offerApplies (owner))
        return;

    const auto decision = FirmwareUpdateOffer::decide (info, FirmwareUpdateOffer::DeviceState::fromDevice (*device, firmwareUpgrade.isRestoreRequested()));
    decision.applyBetaFlag (*device);

    if (auto* upgrader = window.getUpgrader())
        upgrader->updateRestoreButton (true);

    device->postDeviceInfo();

    if (! decision.offer)
    {
        if (decision.switchToHostCore)
            device->switchToHostCore();

        return;
    }

    firmwareUpgrade.setRestoreRequested (false);

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (decision.title)
                       .withMessage (decision.message)
                       .withButton (FirmwareUpdateOffer::declineButton)
                       .withButton (FirmwareUpdateOffer::acceptButton);

    juce::WeakReference<WebUpdates> safeThis (this);
    const auto url = info.url;

    // Escape, and Return as the box opens, decline: a firmware is fetched for the product by a
    // click, or by Return once the user has moved the focus onto the offer. The offer goes once
    // its product, core or mode is no longer served, or an upgrade starts.
    BoxPresenter::Guard guard;
    guard.safeButton = 0;
    guard.stillApplies = [safeThis, owner]
    {
        return safeThis != nullptr && safeThis->offerApplies (owner);
    };

    host.getBoxPresenter().show (options, guard, [safeThis, url, owner] (int result)
    {
        auto* tool = safeThis.get();
        auto* current = MidiController::getInstance();

        // An answer given while an image is being programmed, or once the offer's product is gone
        // or is being upgraded, neither downloads nor switches cores.
        if (tool == nullptr || current == nullptr || current->isProgrammingFirmware()
             || result == BoxPresenter::withdrawnResult || ! tool->offerApplies (owner))
            return;

        if (result == 0)
        {
            current->postAsyncMessage (statusText, FirmwareUpdateOffer::downloadingStatus);
            tool->startFileDownload (current->productCode, url, FileDownloadThread::firmwareFileMode);
        }
        else if (FirmwareUpdateOffer::switchesToHostCoreOnDecline (current->productCode, current->deviceMode))
        {
            current->switchToHostCore();
        }
    });
}
