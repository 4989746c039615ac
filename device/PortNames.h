#pragma once

#include "device/DeviceTypes.h"

/** The names and tooltips of the connected product's ports, as the router, the filters and the
    mappers show them: host slots by the USB device attached (or by their connector), the wireless
    module's port, the USB-C virtual ports and the MIDI ports, in that order.

    It keeps nothing: each name is made from what the device model knows of the product, handed
    over as a Product. The user's own names of the ports are the device object's (they are kept
    per product, by its serial).
*/
class PortNames
{
public:
    /** What the names are made from. */
    struct Product
    {
        int code = productNone;
        float hostFirmware = 0.0f;
        int wirelessModule = 0;
        /** The product's records of its host slots (the inputs, then the outputs), usedHostRecords of them. */
        const UsbHostDevice* hostRecords = nullptr;
    };

    static constexpr int usedHostRecords = 48;

    /** How a name is made. */
    struct Style
    {
        bool includeAbsentWireless = false, shortNames = false, markNotInstalled = false;
        bool appendCable = false, appendInstance = false;
    };

    /** The name of port index (0 the first host slot) in direction "In" or "Out"; its tooltip too
        when one is asked for. */
    static juce::String name (const Product& product, int index, const juce::String& direction, juce::String* tooltip, Style style);

    /** The distinct devices among the host-input records with this vidPid: -1 below host firmware
        3.35, 0 without a host core. */
    static int countDeviceInstances (const Product& product, juce::int32 vidPid);

    /** Where the wireless module's port comes after the host slots (-1: none); a product with the
        feature but no module installed has it only when includeAbsent. */
    static int wirelessModulePortOffset (const Product& product, int code, bool includeAbsent);
};
