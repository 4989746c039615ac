/*
 * Builds the display name, and the tooltip when one is asked for, of one port of the connected
 * product. The index counts the host slots first, then the virtual ports, the wireless port when
 * present, and then the MIDI ports. A host slot with a valid record takes the attached device's
 * name and details, while an empty slot falls back to its connector name. An unknown product is
 * numbered as if it had 24 host and 8 virtual ports.
 */
#include "device/PortNames.h"
#include "device/ProductTables.h"

juce::String PortNames::name (const Product& product, int index, const juce::String& direction, juce::String* tooltip, Style style)
{
    // "In" sorts before "Out", so it gives true and "Out" gives false.
    const bool isInput = direction.compare ("Out") < 0;
    // Without a product's row the ports are numbered as on the largest products.
    const bool knownProduct = ProductTables::isHostCode (product.code);
    // row is null for an unknown code, and it is read only when knownProduct.
    const auto* row = ProductTables::hostRowOf (product.code);
    const int hostPorts = knownProduct ? row->hostPorts : 24;
    const int virtualPorts = knownProduct ? row->virtualPorts : 8;
    const bool usbC = ProductTables::hostHas (product.code, ProductTables::Feature::usbCHostPorts);
    const juce::String hostName = usbC ? "USB-C Host " : "USB-A Host ";
    const juce::String hostConnector = usbC ? "Pellion USB-C Host " : "Pellion USB-A Host ";

    if (index < hostPorts)
    {
        // The output slots' records follow the inputs': with 24 host ports, output index 2 reads
        // record 26, and any record beyond usedHostRecords gives no device.
        const int recordIndex = isInput ? index : hostPorts + index;
        const UsbHostDevice* record = juce::isPositiveAndBelow (recordIndex, usedHostRecords) ? &product.hostRecords[recordIndex] : nullptr;

        // A record counts only when its device handle is not -1 and its name is not empty.
        if (record != nullptr && record->deviceHandle != -1 && record->name[0] != 0)
        {
            auto name = record->getName();

            // The instance suffix appears only above host firmware 3.35, and only when several
            // distinct devices share the vidPid; instance 1 becomes "(2)".
            if (style.appendInstance && product.hostFirmware > 3.35f && record->deviceInstance != 0xFF
                 && record->deviceInstance != 0 && countDeviceInstances (product, record->vidPid) > 1)
                name << "(" << (record->deviceInstance + 1) << ")";

            if (style.appendCable)
                name << "-" << (record->cableIndex + 1);

            if (tooltip != nullptr)
            {
                auto& t = *tooltip;
                t = "Connected MIDI ";
                t << (usbC ? "device to Jorvek USB-C Host " : "device to Pellion USB-A Host ")
                  << direction << juce::String::formatted (" Port %d/%d\n\nDevice: ", index + 1, hostPorts)
                  << record->getName();

                // vidPid holds the vendor id in its upper 16 bits and the product id in its lower
                // 16 bits, both printed in hex; -1 means neither is known.
                if (record->vidPid != -1)
                    t << juce::String::formatted ("\nVendor Id: %0X\nProduct Id: %0X",
                                                  ((juce::uint32) record->vidPid >> 16) & 0xFFFF,
                                                  (juce::uint32) record->vidPid & 0xFFFF);

                // An input slot shows the attached device's output cable and buffer, and an output
                // slot shows its input side.
                if (isInput)
                    t << juce::String::formatted ("\nDevice Output: %d/%d", record->cableIndex + 1, (int) record->outputCables)
                      << juce::String::formatted ("\nBuffer size: %db", (int) record->outputBufferSize);
                else
                    t << juce::String::formatted ("\nDevice Input: %d/%d", record->cableIndex + 1, (int) record->inputCables)
                      << juce::String::formatted ("\nBuffer size: %db", (int) record->inputBufferSize);

                // A hub id of 0xFF marks a device plugged straight into the slot.
                if (record->hubId == 0xFF)
                    t << "\n\nUSB Hub: No hub";
                else
                    t << juce::String::formatted ("\n\nUSB Hub Id: %d", (int) record->hubId)
                      << juce::String::formatted ("\nHub Port: %d/%d", (int) record->hubPort, (int) record->hubPortCount);
            }

            return name;
        }

        if (tooltip != nullptr)
            *tooltip = "No USB MIDI device connected to " + hostConnector + direction + " " + juce::String (index + 1);

        return hostName + direction + " " + juce::String (index + 1);
    }

    // The wireless port sits after the connected product's virtual ports, so its index is
    // hostPorts plus that offset; -1 keeps it from matching any index.
    const int wirelessOffset = wirelessModulePortOffset (product, product.code, style.includeAbsentWireless);
    const int wirelessIndex = wirelessOffset >= 0 ? hostPorts + wirelessOffset : -1;

    if (index == wirelessIndex)
    {
        if (tooltip != nullptr)
        {
            *tooltip = "Optionnal Brisa Core Bluetooth " + direction;

            if (product.wirelessModule == 0)
                *tooltip << "\n\nBrisa Core Not installed";
        }

        auto name = (style.shortNames ? "BC BLE " : "BrisaCore BLE ") + direction;

        if (product.wirelessModule == 0 && style.markNotInstalled)
            name << (style.shortNames ? " (NA)" : " (Not installed)");

        return name;
    }

    if (index < hostPorts + virtualPorts)
    {
        const int n = index - hostPorts + 1;

        if (tooltip != nullptr)
            *tooltip = "USB-C Virtual MIDI " + direction + " " + juce::String (n)
                     + (isInput ? " (From computer USB Out)" : " (To computer USB In)");

        return (style.shortNames ? "USB-C Dev " : "USB-C Virtual ") + direction + " " + juce::String (n);
    }

    // One is taken off when a wireless port comes before the MIDI ports: with 24 host ports, 8
    // virtual ports and the wireless port at 32, index 33 is MIDI 1.
    const int n = index - hostPorts - virtualPorts + 1 - (wirelessIndex >= 0 ? 1 : 0);
    auto name = "MIDI " + direction + " " + juce::String (n);

    if (tooltip != nullptr)
        *tooltip = name;

    return name;
}

int PortNames::countDeviceInstances (const Product& product, juce::int32 vidPid)
{
    // Returns -1 below firmware 3.35; at 3.35 and above the records are counted.
    if (product.hostFirmware < 3.35f)
        return -1;

    const auto* row = ProductTables::hostRowOf (product.code);

    if (row == nullptr)
        return 0;

    juce::Array<juce::int32> handles;

    // Only the first hostPorts records, the inputs, are scanned, and their handles are gathered
    // without duplicates: handles 3, 3 and 5 with this vidPid give 2.
    for (int i = 0; i < row->hostPorts; ++i)
        if (product.hostRecords[i].vidPid == vidPid)
            handles.addIfNotAlreadyThere (product.hostRecords[i].deviceHandle);

    return handles.size();
}

int PortNames::wirelessModulePortOffset (const Product& product, int code, bool includeAbsent)
{
    // The feature is checked on code, while the offset comes from the connected product's row, or
    // is 0 when that product has no row.
    if (! ProductTables::isHostCode (code) || ! ProductTables::has (code, ProductTables::Feature::wirelessModule))
        return -1;

    // The USB-C virtual ports of the connected product come first.
    if (product.wirelessModule != 0 || includeAbsent)
        return ProductTables::isHostCode (product.code) ? ProductTables::hostRowOf (product.code)->virtualPorts : 0;

    return -1;
}
