#include "app/ConnectionMonitor.h"
#include "app/WindowViews.h"
#include "app/StatusLine.h"
#include "app/NoProductNotice.h"
#include "settings/Settings.h"
#include "device/MidiController.h"
#include "device/ProductTables.h"
#include "device/DeviceClock.h"

ConnectionMonitor::ConnectionMonitor (WindowViews& views, StatusLine& statusLine) : window (views), status (statusLine) {}

ConnectionMonitor::~ConnectionMonitor()
{
    stopTimer();
}

void ConnectionMonitor::restartDeviceSearch()
{
    connectionState = 0;
    selectedInputIndex = 255;
    selectedOutputIndex = 255;

    if (auto* device = MidiController::getInstance())
    {
        // The connection of the moment ends here: the edits the editors still hold are named with
        // those it held, and nothing of it goes on beside the next one.
        window.flushEditorEdits();
        [[maybe_unused]] const auto notWritten = device->endConnection (DeviceConnection::End::closedByTool);
        device->inputIdentifier.clear();
        device->outputIdentifier.clear();
    }

    if (auto* settings = window.getSettings())
        settings->scanMidiPorts();

    startTimer (intervalMs);
}

void ConnectionMonitor::watchBootloader()
{
    connectionState = productUpgradeMode;
    startTimer (intervalMs);
}

void ConnectionMonitor::forgetProduct()
{
    connectionState = 0;
    lastScanCode = -1;
}

bool ConnectionMonitor::connect (int code)
{
    auto* device = MidiController::getInstance();

    if (device != nullptr && device->connectToProduct (code))
        return true;

    status.setStatusText ("Error: cannot open the MIDI ports of the device");
    return false;
}

void ConnectionMonitor::tick()
{
    auto* device = MidiController::getInstance();
    auto* settings = window.getSettings();

    if (device == nullptr || settings == nullptr)
        return;

    // A tick that comes before the scheduled disconnect has run would find the same loss, and its
    // second disconnect would cut off whatever was connected after the first.
    if (disconnectScheduled)
    {
        startTimer (intervalMs);
        return;
    }

    // One listing of the computer's inputs and outputs serves the tick's loss check and its scan.
    const auto ports = MidiPortSystem::get().listPorts();

    // While a reply is awaited the tick only looks whether the ports it has open are still there:
    // the answer of a product that dropped off the bus cannot come, and is not waited for.
    if (device->waitingForReply != 0)
    {
        if (connectionState != 0 && device->openPortsAreGone (ports))
            scheduleDisconnect();

        startTimer (intervalMs);
        return;
    }

    const int previousInput = selectedInputIndex;
    const int previousOutput = selectedOutputIndex;
    bool lost = false;

    if (connectionState == productUpgradeMode)
    {
        lost = device->openPortsAreGone (ports) || settings->scanPorts (ports.inputs, ports.outputs) != productUpgradeMode;
    }
    else if (connectionState == 0)
    {
        lastScanCode = settings->scanPorts (ports.inputs, ports.outputs);

        if (lastScanCode == productNone)
        {
            status.setStatusText (NoProductNotice::statusText (ports));
            status.setInfoText (NoProductNotice::noDevice);
        }
        else if (lastScanCode == productUpgradeMode)
        {
            connectionState = productUpgradeMode;
            device->upgradeInProgress = 0;
            status.setStatusText ("Kelmora Saffrel Bootloader found");

            // The product code is not set on this road.
            if (! connect (-1))
                connectionState = 0;
        }
        else
        {
            connectionState = lastScanCode;
            device->upgradeInProgress = 0;

            if (! connect (lastScanCode))
                connectionState = 0;
        }
    }
    else if (connectionState > 0)
    {
        // A product that dropped off the bus and came back between two ticks is found in the same
        // places under the same name: only its ports' identifiers tell. They are looked at even
        // while edits wait, which would go nowhere through the dead ports.
        if (device->openPortsAreGone (ports))
        {
            lost = true;
        }
        else if (device->getFirstPendingKind() == 0xFF)
        {
            const int result = settings->scanPorts (ports.inputs, ports.outputs);
            lost = result != lastScanCode || selectedInputIndex != previousInput || selectedOutputIndex != previousOutput;
        }
    }

    if (lost)
        scheduleDisconnect();

    startTimer (intervalMs);

    if (lost)
        return;

    // The product is still there: what a lost or refused request left unknown is read again. A
    // product that has just been asked needs no keep-alive.
    if (connectionState > 0 && connectionState != productUpgradeMode && ! device->readUnknownSettings())
        sendKeepAlive();
}

void ConnectionMonitor::productGone()
{
    if (connectionState != 0 && ! disconnectScheduled)
        scheduleDisconnect();
}

void ConnectionMonitor::scheduleDisconnect()
{
    auto* device = MidiController::getInstance();
    int delay = 10;

    if (device != nullptr && device->manualConnect == 1)
    {
        device->manualConnect = 0;

        if (device->closeConnection() == SYSX_OK)
            delay = 400;
    }

    disconnectScheduled = true;
    juce::WeakReference<ConnectionMonitor> safeThis (this);
    DeviceClock::get().callAfter (delay, [safeThis]
    {
        if (auto* monitor = safeThis.get())
        {
            monitor->disconnectScheduled = false;
            monitor->window.onDeviceDisconnected();
        }
    });
}

void ConnectionMonitor::sendKeepAlive()
{
    auto* device = MidiController::getInstance();

    // A product that powers down (Feature::powerDown) does so after a quiet while unless it hears from
    // the tool. Its bootloader does not, and a byte between two programming steps would disturb them.
    if (device != nullptr && device->deviceMode == 1 && device->waitingForReply == 0 && ! device->isProgrammingFirmware()
         && device->hostFirmwareVersion >= 3.75f
         && ProductTables::hostHas (device->productCode, ProductTables::Feature::powerDown)
         && (device->powerDown[device->currentPreset & 0x0F] & 0x3FC) != 0
         && device->getFirstPendingKind() == 0xFF
         && device->midiOutput != nullptr && ! device->isSendingHeld())
    {
        device->midiOutput->sendMessageNow (juce::MidiMessage (0xFE, 0.0));
    }
}
