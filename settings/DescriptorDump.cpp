#include "settings/DescriptorDump.h"

DescriptorDump::~DescriptorDump()
{
    stopTimer();
}

juce::StringArray DescriptorDump::getHeader (const MidiController& device, const juce::String& applicationVersion)
{
    return { "Software: " + applicationVersion + "\n\n",
             "Product: " + device.productName + "\n\n",
             "Firmware (Device): V" + device.deviceFirmwareText + "\n",
             "Firmware (Host): V" + juce::String::formatted ("%1.1f", (double) device.hostFirmwareVersion) + "\n\n",
             "Waiting data from device...\n" };
}

juce::String DescriptorDump::getCopyNoticeMessage()
{
    return juce::String ("Please paste clipboard into an email and send it to ") + supportAddress
         + "\n\nWe will check if we can find a way to make your device recognized";
}

bool DescriptorDump::isEnabled (const MidiController& device, int editorMode)
{
    return device.deviceMode == 1 && editorMode == editorIdle && device.hostFirmwareVersion >= 2.45f;
}

bool DescriptorDump::start (MidiController& device)
{
    stopTimer();
    device.getConnectionProgress().descriptorDumpActive = 1;

    // Refused now already, or for good (a product told that the tool goes, or restarting): waiting
    // would change nothing.
    if (! device.isProductKnown() || device.isHeldByUpgrade() || device.isConnectionClosed())
        return false;

    if (mustWait (device))
    {
        startTimer (retryIntervalMs);
        return true;
    }

    return sendCommand (device);
}

void DescriptorDump::timerCallback()
{
    auto* device = MidiController::getInstance();

    // The product was lost meanwhile (which ends the dump), or the device object is gone.
    if (device == nullptr || device->getConnectionProgress().descriptorDumpActive == 0)
    {
        stopTimer();
        return;
    }

    if (mustWait (*device))
        return;

    stopTimer();

    // The line was free, but the product was told that the tool goes, or restarts: the dump ends.
    if (! sendCommand (*device))
        device->getConnectionProgress().descriptorDumpActive = 0;
}

bool DescriptorDump::mustWait (const MidiController& device)
{
    return device.isAwaitingReply() || device.isRecoveryPaused();
}

bool DescriptorDump::sendCommand (MidiController& device)
{
    return device.buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_DESCRIPTOR_DUMP) == SYSX_OK && device.sendCommand (4.0f);
}
