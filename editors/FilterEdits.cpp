/*
 * Edits the filter words held in the MidiController model. Each entry of the current preset has a
 * 16-bit channel word and a message word, and each edit marks its kind and entry for writing.
 * Entries outside the model's range are refused on edit and read as 0.
 */
#include "editors/FilterEdits.h"
#include "editors/FilterMessageBits.h"
#include "device/MidiController.h"

bool FilterEdits::isEntryHeld (int entry)
{
    return juce::isPositiveAndBelow (entry, MidiController::numFilterEntries);
}

int FilterEdits::getNumProductEntries (const MidiController& device)
{
    const int ports = device.getNumUsbHostPorts() + device.getNumLocalPorts();
    // From host firmware 0.55 the entries double: 2 host ports and 8 local ports give 20 entries
    // instead of 10.
    return device.hostFirmwareVersion >= 0.55f ? 2 * ports : ports;
}

void FilterEdits::toggleChannel (MidiController& device, int entry, int channel)
{
    if (! isEntryHeld (entry) || ! juce::isPositiveAndBelow (channel, 16))
        return;

    // XOR flips one channel's bit: channel 3 flips 0x0008.
    device.filterChannels[device.currentPreset][entry] ^= (juce::uint16) (1u << channel);
    device.markForWrite (kindChannelFilter, entry);
}

void FilterEdits::setMessageFiltered (MidiController& device, int entry, juce::uint8 status, bool filtered)
{
    if (! isEntryHeld (entry))
        return;

    const auto bit = filterBitFromStatus (status);

    // A status with no filter bit changes no word, but its entry is still marked for writing.
    if (bit < numFilterMessageBits)
    {
        auto& word = device.filterStatus[device.currentPreset][entry];
        word = filtered ? (word | (1u << bit)) : (word & ~(1u << bit));
    }

    device.markForWrite (kindMessageFilter, entry);
}

void FilterEdits::clearFilters (MidiController& device, bool allPresets)
{
    // Clearing marks nothing for writing; resetFilters marks the words itself when it sends.
    for (int preset = 0; preset < MidiController::numPresetRows; ++preset)
    {
        if (! allPresets && preset != device.currentPreset)
            continue;

        for (int entry = 0; entry < MidiController::numFilterEntries; ++entry)
        {
            device.filterChannels[preset][entry] = 0;
            device.filterStatus[preset][entry] = 0;
        }
    }
}

void FilterEdits::markAllForWrite (MidiController& device)
{
    // Limited to the entries the model holds, even if the product reports more.
    const int count = juce::jmin (getNumProductEntries (device), (int) MidiController::numFilterEntries);

    // Cleared words are whole new values: the product's words are not needed to build them.
    for (int entry = 0; entry < count; ++entry)
    {
        device.markWholeValueForWrite (kindChannelFilter, entry);
        device.markWholeValueForWrite (kindMessageFilter, entry);
    }
}

juce::uint16 FilterEdits::getChannelWord (const MidiController& device, int entry)
{
    return isEntryHeld (entry) ? device.filterChannels[device.currentPreset][entry] : (juce::uint16) 0;
}

juce::uint32 FilterEdits::getMessageWord (const MidiController& device, int entry)
{
    return isEntryHeld (entry) ? device.filterStatus[device.currentPreset][entry] : 0u;
}
