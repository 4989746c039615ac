/*
 * Holds one USB device's cable mask while its panel is open and decides each change made to it.
 * setCable and resetAll change only a private copy, after checking that the device still has, or
 * can get, an entry in the model's mask table. close alone writes the copy into the model, marks
 * that entry for writing and can empty the reservations of cables just switched off.
 */
#include "routing/UsbPortMaskEdit.h"

// The opening mask is read from the model once, here, and the copy starts equal to it.
UsbPortMaskEdit::UsbPortMaskEdit (const MidiController& device, const UsbHostDevice& hostRecord)
    : record (hostRecord), openingMask (getStoredMask (device)), mask (openingMask)
{
}

juce::uint32 UsbPortMaskEdit::getStoredMask (const MidiController& device) const
{
    // A record with vidPid -1 never matches an entry, so it gets the all-enabled mask.
    if (record.vidPid != -1)
        for (auto& entry : device.usbDevicePortMasks)
            if (entry.vidPid == record.vidPid)
                return entry.mask;

    return allEnabled;
}

int UsbPortMaskEdit::findSlot (const MidiController& device) const
{
    // The device's own entry is preferred. Only when it has none is the first free entry (vidPid
    // -1) used; for example, with entries 0 to 2 taken by other devices and 3 free, the result is
    // 3.
    for (int i = 0; i < MidiController::numUsbDevicePortMasks; ++i)
        if (device.usbDevicePortMasks[i].vidPid == record.vidPid)
            return i;

    for (int i = 0; i < MidiController::numUsbDevicePortMasks; ++i)
        if (device.usbDevicePortMasks[i].vidPid == -1)
            return i;

    return -1;
}

bool UsbPortMaskEdit::keepsSomeCable (juce::uint32 candidate) const
{
    // Only cables the device has are counted. For a device with two output cables and no input
    // cables, 0xFFFFFFFC keeps none, because bits 0 and 1 are clear, even though every other bit
    // is set.
    for (int cable = 0; cable < 16; ++cable)
        if ((hasOutputCable (cable) && (candidate >> cable) & 1) || (hasInputCable (cable) && (candidate >> (16 + cable)) & 1))
            return true;

    return false;
}

UsbPortMaskEdit::Result UsbPortMaskEdit::keep (const MidiController& device, juce::uint32 newMask)
{
    // A full table is reported before a no-op, so even an unchanged click is refused when the
    // device has no entry.
    if (findSlot (device) < 0)
        return Result::tableFull;

    if (newMask == mask)
        return Result::unchanged;

    mask = newMask;
    return Result::stored;
}

UsbPortMaskEdit::Result UsbPortMaskEdit::setCable (const MidiController& device, bool inputCable, int cable, bool enabled)
{
    // Clicks on cables the device lacks change nothing.
    if (inputCable ? ! hasInputCable (cable) : ! hasOutputCable (cable))
        return Result::unchanged;

    // For example, input cable 3 is bit 1 << 19 and output cable 3 is bit 1 << 3.
    const juce::uint32 bit = 1u << (inputCable ? 16 + cable : cable);
    const auto newMask = enabled ? (mask | bit) : (mask & ~bit);

    if (! keepsSomeCable (newMask))
        return Result::lastCableRefused;

    return keep (device, newMask);
}

UsbPortMaskEdit::Result UsbPortMaskEdit::resetAll (const MidiController& device)
{
    return keep (device, allEnabled);
}

juce::Array<int> UsbPortMaskEdit::close (MidiController& device, ReservationTable& reservations, bool freeReservations)
{
    juce::Array<int> emptied;

    // A copy without any cable on never leaves the panel.
    if (! keepsSomeCable (mask))
        mask = openingMask;

    // Back where it started: nothing to store or write. A write of the device's mask that still
    // waits from an earlier close, and every other mark, stay as they are.
    if (mask == openingMask)
        return emptied;

    // The entry is looked up again against the model as it is now, because other devices may have
    // taken the free entries while the panel was open.
    const int slot = findSlot (device);

    if (slot < 0)
        return emptied;

    device.setUsbDevicePortMask (record.vidPid, mask, true);

    if (freeReservations && device.hostFirmwareVersion > instanceFirmware)
    {
        // a is the host port count. Host input entries are 0 to a - 1 and host output entries are
        // a to 2a - 1.
        const int a = device.getNumUsbHostPorts();

        for (int cable = 0; cable < 16; ++cable)
        {
            // Output cables reach the product on host inputs, input cables leave it on host outputs.
            for (int direction = 0; direction < 2; ++direction)
            {
                const bool inputSide = direction == 0;

                // Cables still enabled keep their reservations. With a = 4, a disabled input cable
                // 2 makes the loop search entries 4 to 7.
                if (((mask >> (inputSide ? cable : 16 + cable)) & 1) != 0)
                    continue;

                for (int k = 0; k < a; ++k)
                {
                    const int e = inputSide ? k : a + k;
                    const auto reservation = reservations.get (device, e);

                    // The low byte of the reservation's cable is the cable number and the high
                    // byte is the instance. So 0x0102 matches only cable 2 of instance 1 of this
                    // vidPid.
                    if (reservation.vidPid == record.vidPid && (reservation.cable & 0xFF) == cable
                         && (reservation.cable >> 8) == record.deviceInstance)
                    {
                        reservations.set (device, e, ReservationTable::emptyEntry, true);
                        emptied.add (e);
                    }
                }
            }
        }
    }

    // marked tells the panel to refresh the grid and start the write timer.
    device.markForWrite (kindUsbDevicePorts, slot);
    marked = true;
    return emptied;
}
