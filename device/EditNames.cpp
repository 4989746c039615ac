/*
 * Turns a pending setting (kind, preset, item) into the words the user knows it by, and joins such
 * names into one short line. describe picks a phrase per kind, takes port names from the device
 * object and adds the preset, counted from one, for the kinds that carry one. summarise keeps the
 * first few names and counts the rest.
 */
#include "device/EditNames.h"
#include "device/MidiController.h"

namespace
{
    juce::String portName (MidiController& device, int index, bool input)
    {
        return device.getPortName (index, input ? "In" : "Out", nullptr, true, false, false, false, false, true);
    }

    /** A filter entry: the inputs first, then the outputs. */
    juce::String filterEntryName (MidiController& device, int entry)
    {
        // Filter entries number the inputs of all host and local ports first, then the outputs:
        // with 4 host ports and 2 local ones, entry 7 is output 1.
        const int ports = device.getNumUsbHostPorts() + device.getNumLocalPorts();
        return entry < ports ? portName (device, entry, true) : portName (device, entry - ports, false);
    }

    juce::String inPreset (int preset)
    {
        // Presets count from 0 here and from 1 for the user: preset 0 reads " in preset 1".
        return " in preset " + juce::String (preset + 1);
    }
}

juce::String EditNames::describe (MidiController& device, int kind, int preset, int item)
{
    switch (kind)
    {
        case kindRouter:          return "the routing of " + portName (device, item, true) + inPreset (preset);
        case kindChannelFilter:   return "the channel filter of " + filterEntryName (device, item) + inPreset (preset);
        case kindMessageFilter:   return "the message filter of " + filterEntryName (device, item) + inPreset (preset);
        case kindMapper:          return "mapper " + juce::String (item + 1) + inPreset (preset);
        case kindPresetSetting:   return "the preset change";
        case kindTrsType:         return "the TRS types" + inPreset (preset);
        case kindSync24:          return "the Sync-24 setting" + inPreset (preset);
        case kindPresetName:      return "the name of preset " + juce::String (item + 1);
        case kindUsbDevicePorts:  return "the cables of USB device " + juce::String (item + 1);
        // Reservations cover each host port once as an input, then once as an output; jmax keeps
        // the modulo off zero when there are no host ports. With 4 host ports, item 5 is output 1.
        case kindPortReservation: return "the reservation of " + portName (device, item % juce::jmax (1, device.getNumUsbHostPorts()),
                                                                           item < device.getNumUsbHostPorts());
        case kindPowerDown:       return "the power-down setting" + inPreset (preset);
        case kindVelocityCurve:   return "user velocity curve " + juce::String (item + 1);
        case kindUsbProductName:  return "the USB product name";
        default:                  return "setting " + juce::String (kind) + "/" + juce::String (item);
    }
}

juce::String EditNames::summarise (const juce::StringArray& names, int shown)
{
    juce::StringArray first;

    for (int i = 0; i < juce::jmin (shown, names.size()); ++i)
        first.add (names[i]);

    auto text = first.joinIntoString (", ");

    // With two shown and five names the line reads "a, b and 3 more"; an empty list gives an empty
    // string.
    if (names.size() > shown)
        text << " and " << (names.size() - shown) << " more";

    return text;
}
