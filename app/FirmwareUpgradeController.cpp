#include "app/FirmwareUpgradeController.h"
#include "app/ConnectionMonitor.h"
#include "app/FirmwareDownloads.h"
#include "app/QuitQuestion.h"
#include "app/StatusLine.h"
#include "app/WindowViews.h"
#include "ui/EditorHost.h"
#include "ui/EditorPanel.h"
#include "ui/BoxPresenter.h"
#include "settings/Settings.h"
#include "device/MidiController.h"
#include "device/DeviceClock.h"
#include "device/MidiPortSystem.h"

#include <algorithm>

bool FirmwareUpgradeController::isUnderWay() const
{
    auto* device = MidiController::getInstance();

    // The restarted product's bootloader is connected and asked who it is: the image goes in as
    // soon as it answers.
    const bool bootloaderAsked = stage == Stage::waitingForBootloader && monitor.connectionState == productUpgradeMode;

    return stage == Stage::restarting || bootloaderAsked || (device != nullptr && device->isHeldByUpgrade());
}

void FirmwareUpgradeController::requestUpgrade()
{
    upgradeRequested = true;
    startFirmwareUpgrade();
}

void FirmwareUpgradeController::refuse (const juce::String& text)
{
    // What was refused is not taken up later by a bootloader that answers.
    dropRequest();
    host.getBoxPresenter().showError (text);
    status.setStatusText ("Error: " + text);
}

void FirmwareUpgradeController::startFirmwareUpgrade()
{
    auto* device = MidiController::getInstance();
    auto* settings = window.getSettings();

    // One upgrade at a time: nothing restarts or replaces the programming that runs.
    if (device == nullptr || settings == nullptr || device->isProgrammingFirmware() || stage == Stage::writingEdits
         || stage == Stage::restarting)
        return;

    // The tool is on its way out: no upgrade starts now (one the product restarted for goes on),
    // and the user is told why.
    if (upgradeRequested && quitRoad.isUnderWay())
    {
        dropRequest();
        status.setStatusText (closingStatus);
        return;
    }

    auto hasPort = [] (juce::ComboBox& list, int index)
    {
        return index >= 0 && index < list.getNumItems() && list.getItemText (index).isNotEmpty();
    };

    if (device->productCode == productNone)
        return refuse ("Please select a product");

    if (! hasPort (settings->inputPortCombo, monitor.selectedInputIndex))
        return refuse ("Please select MIDI input");

    if (! hasPort (settings->outputPortCombo, monitor.selectedOutputIndex))
        return refuse ("Please select MIDI output");

    if (device->firmwareImageSize == 0)
        return refuse ("Please select a firmware");

    // An image of another core is refused before anything is restarted or erased.
    if (! device->imageFitsConnectedCore())
    {
        refuse ("The firmware does not match the connected product");

        if (auto* tab = window.getFirmwareTab())
            tab->setEditorMode (editorIdle);

        return;
    }

    if (device->openInput (device->inputIdentifier) != 1 || device->openOutput (device->outputIdentifier) != 1)
    {
        dropRequest();
        status.setStatusText (portsNotOpenedStatus);
        return;
    }

    succeeded = false;

    // A catalogue or firmware download still under way would only answer into the upgrade.
    downloads.cancelFileDownload();

    const bool connectedByHand = ! settings->autoDetectToggle.getToggleState();

    if (device->deviceMode != 0)
        return writeEditsThenRestart (connectedByHand);

    stage = Stage::programming;
    window.lockAllEditors (true);
    device->upgradeStep = 0;
    device->continueFirmwareUpgrade();

    if (connectedByHand)
    {
        settings->autoDetectToggle.setToggleState (true, juce::dontSendNotification);
        settings->applyConnectionMode (true);
    }
}

void FirmwareUpgradeController::writeEditsThenRestart (bool connectedByHand)
{
    juce::WeakReference<FirmwareUpgradeController> safeThis (this);
    stage = Stage::writingEdits;
    lostAtStart = ChainDrain::getLostCount();

    drainBeforeRestart.start ([safeThis, connectedByHand] (ChainDrain::Outcome outcome)
    {
        auto* owner = safeThis.get();

        // A product gone meanwhile has nothing to restart.
        if (owner == nullptr || outcome == ChainDrain::Outcome::productLost)
            return;

        auto& upgrade = *owner;
        using Reason = UnwrittenEditsBox::Reason;
        const auto lost = ChainDrain::describeLostEdits (upgrade.lostAtStart);

        // What the product did not take is not written into a product that restarts: the user is asked.
        if (outcome == ChainDrain::Outcome::notWritten)
            upgrade.askAboutUnwritten (ChainDrain::lastFailureWasRefusal() ? Reason::refused : Reason::noAnswer,
                                       upgrade.drainBeforeRestart.describeHeldEdits(), lost, connectedByHand);
        else if (! lost.isEmpty())
            upgrade.askAboutUnwritten (Reason::dropped, {}, lost, connectedByHand);
        else
            upgrade.restart (connectedByHand);
    });

    if (drainBeforeRestart.isRunning())
        status.setStatusText (writingStatus);
}

void FirmwareUpgradeController::askAboutUnwritten (UnwrittenEditsBox::Reason reason, const juce::StringArray& held,
                                                   const juce::StringArray& lost, bool connectedByHand)
{
    juce::WeakReference<FirmwareUpgradeController> safeThis (this);
    const bool asksAboutHeld = ! held.isEmpty() && reason != UnwrittenEditsBox::Reason::dropped;

    // The keyboard cancels. The box goes once the start was cancelled (the tool quits, the product
    // is gone), and once the edits it names are written after all: the upgrade then goes on.
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    guard.stillApplies = [safeThis, asksAboutHeld]
    {
        auto* device = MidiController::getInstance();
        return safeThis != nullptr && safeThis->isStartPending() && device != nullptr
            && device->isProductKnown() && (! asksAboutHeld || device->hasHeldEdits());
    };

    host.getBoxPresenter().show (UnwrittenEditsBox::options (UnwrittenEditsBox::Road::upgrade, reason, held, lost), guard,
                            [safeThis, connectedByHand] (int result)
    {
        auto* owner = safeThis.get();

        if (owner == nullptr || ! owner->isStartPending())
            return;

        auto& upgrade = *owner;
        auto* device = MidiController::getInstance();

        if (result == BoxPresenter::withdrawnResult)
        {
            // Written after all: the upgrade goes on. Otherwise it does not start.
            upgrade.stage = Stage::idle;

            if (device != nullptr && device->isProductKnown())
                upgrade.writeEditsThenRestart (connectedByHand);

            return;
        }

        if (result == 0)
        {
            // Cancel: the edits stay held and go out once the product answers; no upgrade starts.
            upgrade.stage = Stage::idle;
            upgrade.dropRequest();
            return;
        }

        // Upgrade anyway: what is still held is let go.
        if (device != nullptr)
            device->letHeldEditsGo();

        upgrade.restart (connectedByHand);
    });
}

void FirmwareUpgradeController::restart (bool connectedByHand)
{
    stage = Stage::idle;
    auto* settings = window.getSettings();

    if (settings == nullptr || MidiController::getInstance() == nullptr)
        return;

    if (restartIntoBootloader())
    {
        // The tab shows automatic detection at once; the search itself waits for the restart.
        automaticAfterRestart = connectedByHand;
        settings->autoDetectToggle.setToggleState (true, juce::dontSendNotification);
    }
    else if (connectedByHand)
    {
        settings->autoDetectToggle.setToggleState (true, juce::dontSendNotification);
        settings->applyConnectionMode (true);
    }
}

void FirmwareUpgradeController::cancelPendingStart()
{
    drainBeforeRestart.cancel();

    if (stage == Stage::writingEdits)
        stage = Stage::idle;
}

void FirmwareUpgradeController::suspendPendingStart()
{
    if (! isStartPending())
        return;

    cancelPendingStart();
    dropRequest();
    startSuspended = true;
}

void FirmwareUpgradeController::resumeSuspendedStart()
{
    if (std::exchange (startSuspended, false))
        requestUpgrade();
}

bool FirmwareUpgradeController::restartIntoBootloader()
{
    auto* device = MidiController::getInstance();

    device->prepareBootloaderRestart();
    device->clearPendingRequests();

    // A restart that could not go out leaves the product running: the tool talks to it again.
    if (! device->sendBootloaderRestart())
        return false;

    device->postAsyncMessage (statusText, "Restarting in Bootloader mode...");

    // The product re-enumerates as its bootloader meanwhile. The window keeps running, but nothing
    // may reach the rebooting product: the editors are locked, and the monitor rests until the
    // search starts again. A search started while the product's old ports are still listed would
    // connect to them and ask a product that is not there any more.
    stage = Stage::restarting;
    restartSentAt = DeviceClock::get().getMilliseconds();
    window.lockAllEditors (true);
    monitor.stop();

    lookForRestartedProductAfter (restartWaitMs);
    return true;
}

void FirmwareUpgradeController::lookForRestartedProductAfter (int milliseconds)
{
    juce::WeakReference<FirmwareUpgradeController> safeThis (this);
    MidiController::getInstance()->callAfterDelay (milliseconds, [safeThis]
    {
        if (auto* owner = safeThis.get())
            owner->lookForRestartedProduct();
    });
}

bool FirmwareUpgradeController::restartedProductHasLeft()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || device->openPortsAreGone())
        return true;

    auto bootloaderListed = [] (const juce::Array<juce::MidiDeviceInfo>& ports)
    {
        return std::any_of (ports.begin(), ports.end(), [] (const juce::MidiDeviceInfo& port)
        {
            return Settings::productCodeFromPortName (port.name) == productUpgradeMode;
        });
    };

    auto& ports = MidiPortSystem::get();
    return bootloaderListed (ports.getAvailableInputs()) && bootloaderListed (ports.getAvailableOutputs());
}

void FirmwareUpgradeController::lookForRestartedProduct()
{
    if (stage != Stage::restarting)
        return;

    if (! restartedProductHasLeft())
    {
        if (DeviceClock::get().getMilliseconds() - restartSentAt < restartLimitMs)
            return lookForRestartedProductAfter (restartLookMs);

        // The product stays where it was: no bootloader comes to take the image. The user is told,
        // and the search connects the product again.
        refuse (notRestartedText);
        return restartWaitEnded (false);
    }

    restartWaitEnded (true);
}

void FirmwareUpgradeController::restartWaitEnded (bool restarted)
{
    if (stage != Stage::restarting)
        return;

    stage = restarted ? Stage::waitingForBootloader : Stage::idle;
    monitor.restartDeviceSearch();

    // A product connected by hand: the upgrade returns the tab to automatic detection.
    if (std::exchange (automaticAfterRestart, false))
        if (auto* settings = window.getSettings())
            settings->applyConnectionMode (true);
}

void FirmwareUpgradeController::reportUpgradeResult (int code)
{
    auto* device = MidiController::getInstance();

    if (stage == Stage::programming)
        stage = Stage::idle;

    if (device != nullptr)
    {
        // The upgrade is over: a reply timeout still armed for a refused step would later
        // replace this result with a timeout, and a pending step must not go out.
        device->endFirmwareProgramming();
        device->stopAwaitingReply();

        succeeded = code == 0;

        if (code == 0)
        {
            status.setStatusText ("Firmware upgrade finished with SUCCESS, please disconnect the device");
            device->firmwareImageSize = 0;
        }
        else if (device->deviceMode == 0)
        {
            status.setStatusText (juce::String::formatted ("Firmware upgrade finished errorCode: %Xh, please disconnect the device", (unsigned) code));
        }
        else
        {
            status.setStatusText (juce::String::formatted ("Communication error: errorCode: %Xh, please disconnect the device", (unsigned) code));
        }
    }

    if (auto* tab = window.getFirmwareTab())
        tab->setEditorMode (editorIdle);

    // An upgrade of a product connected by hand returned the tab to automatic mode, but left the
    // monitor stopped while programming ran: it watches the connected bootloader from now on.
    auto* settings = window.getSettings();

    if (settings != nullptr && settings->autoDetectToggle.getToggleState() && ! monitor.isRunning())
    {
        if (device != nullptr && device->deviceMode == 0)
            monitor.watchBootloader();
        else
            monitor.restartDeviceSearch();
    }
}

void FirmwareUpgradeController::productLost()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // An upgrade waiting to restart the product, or held by the quit road, does not start, and no
    // bootloader plugged in later takes the image for it: the user is told.
    if (isStartPending() || startSuspended)
    {
        cancelPendingStart();
        startSuspended = false;
        dropRequest();
        status.setStatusText (lostBeforeStartStatus);
    }

    // A product lost while programming paused between two steps ends the upgrade.
    if (device->isProgrammingFirmware())
        reportUpgradeResult (SYSX_REPLY_TIMEOUT);

    // An image accepted for the lost product is not accepted for whatever comes next.
    device->firmwareImageAcceptance = {};
}

void FirmwareUpgradeController::bootloaderAnswered()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    const bool upgradeContinues = device->firmwareImageSize != 0 && upgradeRequested;

    if (stage == Stage::waitingForBootloader)
        stage = Stage::idle;

    // Nothing can be edited in a bootloader; the Firmware tab too while the image goes in.
    window.lockAllEditors (upgradeContinues);

    if (! upgradeContinues)
        return downloads.startFileDownload (device->productCode, downloads.getCatalogueAddress(), 0);

    device->stopAwaitingReply();
    upgradeRequested = false;
    startFirmwareUpgrade();
}
