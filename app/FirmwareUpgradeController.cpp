#include "app/FirmwareUpgradeController.h"
#include "app/MainComponent.h"
#include "device/MidiController.h"
#include "device/DeviceClock.h"
#include "device/MidiPortSystem.h"

#include <algorithm>

bool FirmwareUpgradeController::programmingRuns()
{
    auto* device = MidiController::getInstance();
    return device != nullptr && device->isProgrammingFirmware();
}

bool FirmwareUpgradeController::isUnderWay() const
{
    auto* device = MidiController::getInstance();
    return restartWaiting || (device != nullptr && (device->isProgrammingFirmware() || device->upgradeInProgress != 0));
}

void FirmwareUpgradeController::refuse (const juce::String& text)
{
    main.boxPresenter.showError (text);
    main.setStatusText ("Error: " + text);
}

void FirmwareUpgradeController::startFirmwareUpgrade()
{
    auto* device = MidiController::getInstance();
    auto* settings = main.getSettings();

    // One upgrade at a time: nothing restarts or replaces the programming that runs.
    if (device == nullptr || settings == nullptr || device->isProgrammingFirmware() || restartWaiting || startPending)
        return;

    // The tool is on its way out: no upgrade starts now (one the product restarted for goes on),
    // and the user is told why.
    if (upgradeRequested && main.quitSequence.isUnderWay())
    {
        upgradeRequested = false;
        main.setStatusText (closingStatus);
        return;
    }

    auto hasPort = [] (juce::ComboBox& list, int index)
    {
        return index >= 0 && index < list.getNumItems() && list.getItemText (index).isNotEmpty();
    };

    if (device->productCode == productNone)
        return refuse ("Please select a product");

    if (! hasPort (settings->inputPortCombo, main.connectionMonitor.selectedInputIndex))
        return refuse ("Please select MIDI input");

    if (! hasPort (settings->outputPortCombo, main.connectionMonitor.selectedOutputIndex))
        return refuse ("Please select MIDI output");

    if (device->firmwareImageSize == 0)
        return refuse ("Please select a firmware");

    // An image of another core is refused before anything is restarted or erased.
    if (! device->imageFitsConnectedCore())
    {
        upgradeRequested = false;
        refuse ("The firmware does not match the connected product");

        if (auto* upgrader = main.getUpgrader())
            upgrader->updateEnablement (editorIdle);

        return;
    }

    if (device->openInput (device->inputIdentifier) != 1 || device->openOutput (device->outputIdentifier) != 1)
        return;

    // A catalogue or firmware download still under way would only answer into the upgrade.
    main.webUpdates.cancelFileDownload();

    const bool connectedByHand = ! settings->autoDetectToggle.getToggleState();

    if (device->deviceMode != 0)
        return writeEditsThenRestart (connectedByHand);

    main.lockAllEditors (true);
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
    juce::Component::SafePointer<MainComponent> safeMain (&main);
    startPending = true;
    lostAtStart = ChainDrain::getLostCount();

    drainBeforeRestart.start ([safeMain, connectedByHand] (ChainDrain::Outcome outcome)
    {
        auto* owner = safeMain.getComponent();

        // A product gone meanwhile has nothing to restart.
        if (owner == nullptr || outcome == ChainDrain::Outcome::productLost)
            return;

        auto& upgrade = owner->firmwareUpgrade;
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
        main.setStatusText (writingStatus);
}

void FirmwareUpgradeController::askAboutUnwritten (UnwrittenEditsBox::Reason reason, const juce::StringArray& held,
                                                   const juce::StringArray& lost, bool connectedByHand)
{
    juce::Component::SafePointer<MainComponent> safeMain (&main);
    const bool asksAboutHeld = ! held.isEmpty() && reason != UnwrittenEditsBox::Reason::dropped;

    // The keyboard cancels. The box goes once the start was cancelled (the tool quits, the product
    // is gone), and once the edits it names are written after all: the upgrade then goes on.
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    guard.stillApplies = [safeMain, asksAboutHeld]
    {
        auto* device = MidiController::getInstance();
        return safeMain != nullptr && safeMain->firmwareUpgrade.startPending && device != nullptr
            && device->isProductKnown() && (! asksAboutHeld || device->hasHeldEdits());
    };

    main.boxPresenter.show (UnwrittenEditsBox::options (UnwrittenEditsBox::Road::upgrade, reason, held, lost), guard,
                            [safeMain, connectedByHand] (int result)
    {
        auto* owner = safeMain.getComponent();

        if (owner == nullptr || ! owner->firmwareUpgrade.startPending)
            return;

        auto& upgrade = owner->firmwareUpgrade;
        auto* device = MidiController::getInstance();

        if (result == BoxPresenter::withdrawnResult)
        {
            // Written after all: the upgrade goes on. Otherwise it does not start.
            upgrade.startPending = false;

            if (device != nullptr && device->isProductKnown())
                upgrade.writeEditsThenRestart (connectedByHand);

            return;
        }

        if (result == 0)
        {
            // Cancel: the edits stay held and go out once the product answers; no upgrade starts.
            upgrade.startPending = false;
            upgrade.upgradeRequested = false;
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
    startPending = false;
    auto* settings = main.getSettings();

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
    startPending = false;
}

bool FirmwareUpgradeController::restartIntoBootloader()
{
    auto* device = MidiController::getInstance();

    device->waitingForReply = 0;
    device->stopTimer();
    device->pendingRequests.clearAll();
    device->presetChanged = 0;
    // The product restarts: nothing of before is asked again.
    device->lostAnswers.forgetAll();
    device->upgradeInProgress = 1;

    // A restart that could not go out leaves the product running: the tool talks to it again.
    if (device->buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER) != SYSX_OK || ! device->sendCommand (0.0f))
    {
        device->upgradeInProgress = 0;
        return false;
    }

    device->postAsyncMessage (statusText, "Restarting in Bootloader mode...");

    // The product re-enumerates as its bootloader meanwhile. The window keeps running, but nothing
    // may reach the rebooting product: the editors are locked, and the monitor rests until the
    // search starts again. A search started while the product's old ports are still listed would
    // connect to them and ask a product that is not there any more.
    restartWaiting = true;
    restartSentAt = DeviceClock::get().getMilliseconds();
    main.lockAllEditors (true);
    main.connectionMonitor.stop();

    lookForRestartedProductAfter (restartWaitMs);
    return true;
}

void FirmwareUpgradeController::lookForRestartedProductAfter (int milliseconds)
{
    juce::Component::SafePointer<MainComponent> safeMain (&main);
    MidiController::getInstance()->callAfterDelay (milliseconds, [safeMain]
    {
        if (auto* owner = safeMain.getComponent())
            owner->firmwareUpgrade.lookForRestartedProduct();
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
    if (! restartWaiting)
        return;

    if (! restartedProductHasLeft())
    {
        if (DeviceClock::get().getMilliseconds() - restartSentAt < restartLimitMs)
            return lookForRestartedProductAfter (restartLookMs);

        // The product stays where it was: no bootloader comes to take the image. The user is told,
        // and the search connects the product again.
        upgradeRequested = false;
        refuse (notRestartedText);
    }

    restartWaitEnded();
}

void FirmwareUpgradeController::restartWaitEnded()
{
    if (! restartWaiting)
        return;

    restartWaiting = false;
    main.restartDeviceSearch();

    // A product connected by hand: the upgrade returns the tab to automatic detection.
    if (std::exchange (automaticAfterRestart, false))
        if (auto* settings = main.getSettings())
            settings->applyConnectionMode (true);
}

void FirmwareUpgradeController::reportUpgradeResult (int code)
{
    auto* device = MidiController::getInstance();

    if (device != nullptr)
    {
        // The upgrade is over: a reply timeout still armed for a refused step would later
        // replace this result with a timeout, and a pending step must not go out.
        device->endFirmwareProgramming();
        device->waitingForReply = 0;
        device->stopTimer();

        if (code == 0)
        {
            main.setStatusText ("Firmware upgrade finished with SUCCESS, please disconnect the device");
            device->firmwareImageSize = 0;
            imageFromOffer = false;
        }
        else if (device->deviceMode == 0)
        {
            main.setStatusText (juce::String::formatted ("Firmware upgrade finished errorCode: %Xh, please disconnect the device", (unsigned) code));
        }
        else
        {
            main.setStatusText (juce::String::formatted ("Communication error: errorCode: %Xh, please disconnect the device", (unsigned) code));
        }
    }

    if (auto* upgrader = main.getUpgrader())
        upgrader->updateEnablement (editorIdle);

    // An upgrade of a product connected by hand returned the tab to automatic mode, but left the
    // monitor stopped while programming ran: it watches the connected bootloader from now on.
    auto* settings = main.getSettings();

    if (settings != nullptr && settings->autoDetectToggle.getToggleState() && ! main.connectionMonitor.isRunning())
    {
        if (device != nullptr && device->deviceMode == 0)
            main.connectionMonitor.watchBootloader();
        else
            main.restartDeviceSearch();
    }
}

void FirmwareUpgradeController::productLost()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // An upgrade waiting to restart the product does not start.
    cancelPendingStart();

    // A product lost while programming paused between two steps ends the upgrade.
    if (device->isProgrammingFirmware())
        main.reportUpgradeResult (SYSX_REPLY_TIMEOUT);

    // An image accepted for the lost product is not accepted for whatever comes next.
    device->firmwareImageAcceptance = {};
}
