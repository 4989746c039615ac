/*
 * Works out which rows and host-slot buttons of the routing grid are enabled, from the device
 * model and the tab's two enable flags. compute walks the shown ports. A host-slot row needs an
 * occupied record, and a product's own port follows the flags alone. Input and output rows are all
 * off while the reservation view is open. Each slot's Ports and lock buttons depend on the host
 * firmware version, and its Ports colour marks a stored cable mask with some cables cleared.
 */
#include "routing/RouterGridEnablement.h"

// Returns the first stored mask whose vidPid matches; -1 skips the search. With no match every bit
// is set, so each cable counts as enabled and the Ports button keeps its usual colour.
juce::uint32 RouterGridEnablement::getStoredMask (const MidiController& device, juce::int32 vidPid)
{
    if (vidPid != -1)
        for (auto& entry : device.usbDevicePortMasks)
            if (entry.vidPid == vidPid)
                return entry.mask;

    return 0xFFFFFFFFu;
}

RouterGridEnablement RouterGridEnablement::compute (const MidiController& device, bool enableInputs, bool enableOutputs,
                                                    bool reservationViewOpen)
{
    RouterGridEnablement e;

    const int a = device.getNumUsbHostPorts();
    const int b = device.getNumLocalPorts();

    const int ports = juce::jmin (a + b, RouterGridLayout::portSlotCapacity);
    const int wirelessOffset = device.getWirelessModulePortOffset (device.productCode, true);
    // A product that has a wireless port slot (offset >= 0) but no module fitted: that row is
    // skipped, so its entries keep the values e starts with.
    const bool absentWireless = wirelessOffset >= 0 && device.wirelessModule == 0;
    const bool open = ! reservationViewOpen;

    auto occupied = [&device] (int record)
    {
        return juce::isPositiveAndBelow (record, MidiController::numUsedHostRecords)
            && device.usbHostDevices()[record].deviceHandle != -1;
    };

    for (int i = 0; i < ports; ++i)
    {
        // Example: a = 8 and wirelessOffset = 3 skip i = 11.
        if (absentWireless && i == a + wirelessOffset)
            continue;

        if (i < a)
        {
            const bool inOccupied = occupied (i);
            // The records hold the a input slots first, then the a output slots: with a = 8, slot
            // 2 reads records 2 and 10.
            const bool outOccupied = occupied (a + i);

            e.input[i] = inOccupied && enableInputs && open;
            e.output[i] = outOccupied && enableOutputs && open;

            if (i < RouterGridLayout::hostSlotCapacity)
            {
                auto& slot = e.hostSlots[i];
                // Unlike the rows, the slot buttons ignore the reservation view and need both
                // directions enabled.
                const bool editable = enableInputs && enableOutputs;

                if (device.hostFirmwareVersion > 2.85f)
                {
                    slot.inPorts = inOccupied && editable;
                    slot.outPorts = outOccupied && editable;

                    // Bits 0-15: the device's output cables (host inputs); bits 16-31 its input cables.
                    if ((getStoredMask (device, device.usbHostDevices()[i].vidPid) & 0xFFFFu) != 0xFFFFu)
                        slot.inPortsColour = portsSomeDisabledColour;

                    // The output side uses the high half: 0x7FFFFFFF gives 0x7FFF there and so
                    // changes the Out colour.
                    if ((getStoredMask (device, device.usbHostDevices()[a + i].vidPid) >> 16) != 0xFFFFu)
                        slot.outPortsColour = portsSomeDisabledColour;
                }

                if (device.hostFirmwareVersion > 3.05f)
                {
                    slot.inLock = inOccupied && editable;
                    slot.outLock = outOccupied && editable;
                }
            }
        }
        else
        {
            e.input[i] = enableInputs && open;
            e.output[i] = enableOutputs && open;
        }

        // Rows past the routing table's rows (inputs) or past 32 (outputs) stay disabled, matching
        // the layout's "Not available" tooltips.
        if (i >= MidiController::numRouterRows)
            e.input[i] = false;

        if (i >= 32)
            e.output[i] = false;
    }

    return e;
}
