/*
 * Reads and edits the preset-change word. Bit 5 enables changes from MIDI, bits 6-9 hold the
 * status high nibble, and bits 10-13 the channel, with bit 14 meaning any channel. Bit 15
 * forwards, bits 16-23 hold the base value, and bit 24 sends panic as the button action. getChoice
 * turns the word into list indexes, and withChoice writes them back while keeping the bits it
 * doesn't own. store and storeButtonAction update device.presetSetting and send it.
 */
#include "settings/PresetChangeSetting.h"
#include "device/ProductTables.h"

namespace
{
    constexpr juce::uint32 changeFromMidiBit = 1u << 5;
    constexpr int statusShift = 6;
    constexpr juce::uint32 statusMask = 0xFu << statusShift;
    constexpr int channelShift = 10;
    constexpr juce::uint32 channelMask = 0xFu << channelShift;
    constexpr juce::uint32 anyChannelBit = 1u << 14;
    constexpr juce::uint32 forwardBit = 1u << 15;
    constexpr int valueShift = 16;
    constexpr juce::uint32 valueMask = 0xFFu << valueShift;
    constexpr juce::uint32 panicBit = 1u << 24;
    constexpr int numMessageItems = 4;

    juce::uint32 withBit (juce::uint32 word, juce::uint32 bit, bool set)
    {
        return set ? (word | bit) : (word & ~bit);
    }

    int getStatus (juce::uint32 word)
    {
        // The four stored bits become a status byte, so a stored 0xB gives 0xB0.
        return (int) ((word & statusMask) >> statusShift) << 4;
    }
}

int PresetChangeSetting::getValueSpan (int productCode)
{
    const auto* row = ProductTables::hostRowOf (productCode);
    // Without a table row for the product, a span of 16 is used.
    return row != nullptr ? row->presets : 16;
}

juce::StringArray PresetChangeSetting::getValueItems (int productCode)
{
    const int span = getValueSpan (productCode);
    juce::StringArray items;

    // Each item is a window of span values that stays within 0-127. With span 16 the items run
    // from "0 to 15" to "112 to 127", 113 entries.
    for (int value = 0; value <= 128 - span; ++value)
        items.add (juce::String (value) + " to " + juce::String (value + span - 1));

    return items;
}

juce::StringArray PresetChangeSetting::getMessageItems (const MidiController& device)
{
    juce::StringArray items;

    for (int i = 0; i < numMessageItems; ++i)
        items.add (MidiController::getStatusName ((juce::uint8) device.messageStatusTable[i]));

    return items;
}

juce::StringArray PresetChangeSetting::getChannelItems()
{
    juce::StringArray items;

    for (int channel = 1; channel <= 16; ++channel)
        items.add (juce::String (channel));

    // "Any" follows the sixteen channels, at index 16.
    items.add ("Any");
    return items;
}

juce::String PresetChangeSetting::getValueLabel (juce::uint32 word)
{
    switch (getStatus (word))
    {
        case 0x80: case 0x90: return "Note number";
        case 0xA0:            return "Key AT value";
        case 0xB0:            return "Ctrl number";
        case 0xC0:            return "Prog number";
        case 0xD0:            return "Chann AT value";
        case 0xE0:            return "Pitch bend MSB";
        default:              return "Value";
    }
}

PresetChangeSetting::Choice PresetChangeSetting::getChoice (juce::uint32 word, const MidiController& device)
{
    Choice choice;
    choice.changeFromMidi = (word & changeFromMidiBit) != 0;

    const int messageIndex = device.statusToMessageIndex (getStatus (word));
    // A status that maps to no list entry gives -1, so no entry is selected.
    choice.messageIndex = juce::isPositiveAndBelow (messageIndex, numMessageItems) ? messageIndex : -1;

    const int value = (int) ((word & valueMask) >> valueShift);
    // A base value whose window would pass 127 gives -1; with span 16, any value above 112 has no
    // item.
    choice.valueIndex = value <= 128 - getValueSpan (device.productCode) ? value : -1;

    // The any-channel bit wins over the stored channel number, which stays in the word.
    choice.channelIndex = (word & anyChannelBit) != 0 ? anyChannelIndex : (int) ((word & channelMask) >> channelShift);
    choice.forward = (word & forwardBit) != 0;
    return choice;
}

juce::uint32 PresetChangeSetting::withChoice (juce::uint32 word, const Choice& choice, const MidiController& device)
{
    word = withBit (word, changeFromMidiBit, choice.changeFromMidi);

    const int status = choice.messageIndex >= 0 ? device.messageIndexToStatus (choice.messageIndex) : 0;
    // A message index of -1 stores 0 in the status field.
    word = (word & ~statusMask) | ((((juce::uint32) status >> 4) << statusShift) & statusMask);

    // No base value chosen: the one the product holds stays.
    if (choice.valueIndex >= 0)
        word = (word & ~valueMask) | (((juce::uint32) choice.valueIndex << valueShift) & valueMask);

    // Choosing "Any" sets bit 14 but keeps the stored channel. A specific channel clears bit 14
    // and replaces the channel. A negative index leaves both as they are.
    if (choice.channelIndex == anyChannelIndex)
        word |= anyChannelBit;
    else if (choice.channelIndex >= 0)
        word = (word & ~(anyChannelBit | channelMask)) | (((juce::uint32) choice.channelIndex << channelShift) & channelMask);

    return withBit (word, forwardBit, choice.forward);
}

bool PresetChangeSetting::sendsPanic (juce::uint32 word)
{
    return (word & panicBit) != 0;
}

juce::uint32 PresetChangeSetting::withButtonAction (juce::uint32 word, bool sendPanic)
{
    return withBit (word, panicBit, sendPanic);
}

bool PresetChangeSetting::isAvailable (const MidiController& device)
{
    return device.hostFirmwareVersion >= 1.05f && device.isProductKnown();
}

bool PresetChangeSetting::isEditable (const MidiController& device, int editorMode)
{
    return isAvailable (device) && device.deviceMode == 1 && editorMode == editorIdle
        && device.isKnown (kindPresetSetting, 0);
}

bool PresetChangeSetting::canShow (const MidiController& device)
{
    return device.deviceMode != 0 && device.hostFirmwareVersion >= 0.1f;
}

void PresetChangeSetting::store (MidiController& device, const Choice& choice)
{
    // The current word is the base, so the panic bit and bits 0-4, which withChoice leaves alone,
    // are kept.
    device.presetSetting = withChoice (device.presetSetting, choice, device);
    device.writePresetSetting();
}

void PresetChangeSetting::storeButtonAction (MidiController& device, bool sendPanic)
{
    device.presetSetting = withButtonAction (device.presetSetting, sendPanic);
    device.writePresetSetting();
}
