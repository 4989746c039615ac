/*
 * Converts preset names between strings and the four 32-bit words the device model stores for each
 * preset, and checks typed names against the length rule. Storing compares word by word, so the
 * product is sent a name only when a word actually changed.
 */
#include "settings/PresetName.h"

void packPresetName (const juce::String& name, juce::uint32 (&words)[4])
{
    // Unused character slots stay zero, which unpack reads as the end of the name.
    std::fill (std::begin (words), std::end (words), 0u);

    auto c = name.getCharPointer();

    for (int i = 0; i < PresetName::maxLength && ! c.isEmpty(); ++i)
        words[i / 4] |= ((juce::uint32) c.getAndAdvance() & 0x7F) << (24 - 8 * (i % 4));
}

TypedNameCheck PresetName::check (const juce::String& name)
{
    return checkTypedName (name, maxLength);
}

juce::String PresetName::fromFileName (const juce::String& fileName)
{
    // Only the part after the last backslash is kept.
    auto name = fileName.fromLastOccurrenceOf ("\\", false, false);
    const int dot = name.lastIndexOfChar ('.');

    // The test dot > 0 keeps a name that starts with a dot, such as ".pvp", whole instead of
    // emptying it.
    return dot > 0 ? name.substring (0, dot) : name;
}

juce::String PresetName::unpack (const juce::uint32 (&words)[4])
{
    juce::String name;

    for (int i = 0; i < maxLength; ++i)
    {
        const auto c = (words[i / 4] >> (24 - 8 * (i % 4))) & 0x7F;

        // A zero byte ends the name early; otherwise all maxLength slots are read.
        if (c == 0)
            break;

        name += juce::String::charToString ((juce::juce_wchar) c);
    }

    return name;
}

juce::String PresetName::getDevicePresetName (const MidiController& device, int preset)
{
    if (! juce::isPositiveAndBelow (preset, MidiController::numPresetRows) || device.hostFirmwareVersion <= 2.75f)
        return {};

    return unpack (device.presetNames[preset]);
}

bool PresetName::storeWords (MidiController& device, int preset, const juce::String& name)
{
    if (! juce::isPositiveAndBelow (preset, MidiController::numPresetRows))
        return false;

    juce::uint32 words[4];
    packPresetName (name, words);
    bool changed = false;

    for (int w = 0; w < 4; ++w)
    {
        if (device.presetNames[preset][w] != words[w])
        {
            device.presetNames[preset][w] = words[w];
            changed = true;
        }
    }

    return changed;
}

bool PresetName::storeAndSend (MidiController& device, int preset, const juce::String& name)
{
    // Nothing is sent when the preset is out of range or the words were already equal.
    if (! storeWords (device, preset, name))
        return false;

    if (device.hostFirmwareVersion >= 2.75f)
    {
        device.markForWrite (kindPresetName, preset);
        device.sendWhenFree (kindPresetName);
    }

    return true;
}
