/*
 * Keeps, per preset, the file it last came from or went to, and recomputes presets' modified flags
 * against the snapshot. linkFile forgets every file first when the serial differs, then stamps the
 * new link with a rising order and replaces any older use of the same preset and file. forgetFiles
 * and productIdentified clear links but leave fileSnapshot untouched. The check methods use
 * presetFileUrls to choose which presets to compare, and they write device.presetModified.
 */
#include "settings/PresetFileRecords.h"
#include "settings/PresetName.h"

#include <algorithm>

juce::String PresetFileRecords::getShownFileName (const juce::URL& file)
{
    if (file.isLocalFile())
        return file.getLocalFile().getFileName();

    return juce::URL::removeEscapeChars (file.getFileName());
}

void PresetFileRecords::forgetFiles()
{
    for (int p = 0; p < numPresets; ++p)
    {
        presetFileUrls[p].clear();
        presetFileNames[p].clear();
        // Resetting the link sets its order back to 0, which means no link.
        fileLinks[p] = {};
    }

    fileUses.clear();
}

void PresetFileRecords::linkFile (int preset, const juce::URL& file, const juce::String& shownName, const juce::String& serial,
                                  bool saved, const juce::MemoryBlock& content)
{
    if (! juce::isPositiveAndBelow (preset, numPresets))
        return;

    // Another product's files are dropped before linking, so fileUses only ever holds uses by one
    // product.
    if (serial != productSerial)
    {
        forgetFiles();
        productSerial = serial;
    }

    presetFileUrls[preset] = file.toString (false);
    presetFileNames[preset] = shownName;
    // Pre-increment makes the first link's order 1, keeping 0 free for none.
    fileLinks[preset] = { saved, ++linksMade, content };

    // Only the latest use of each preset and URL pair survives, and it is re-appended so fileUses
    // stays in the order made.
    fileUses.erase (std::remove_if (fileUses.begin(), fileUses.end(), [&] (const FileUse& use)
    {
        return use.preset == preset && use.url == presetFileUrls[preset];
    }), fileUses.end());

    fileUses.push_back ({ presetFileUrls[preset], preset, fileLinks[preset] });
}

void PresetFileRecords::productIdentified (const juce::String& serial)
{
    // An empty serial forgets files even when the stored serial is empty too.
    if (serial.isEmpty() || serial != productSerial)
        forgetFiles();

    productSerial = serial;
}

bool PresetFileRecords::checkPresetModified (MidiController& device, const juce::String& nameText) const
{
    if (! PresetName::check (nameText).valid)
        return false;

    // Masking keeps the index within 0 to 15 whatever currentPreset holds.
    const int preset = device.currentPreset & 0x0F;
    const bool modified = fileSnapshot.differsFromDevice (device, preset, nameText);
    device.presetModified[preset] = modified ? 1 : 0;
    return modified;
}

void PresetFileRecords::checkOtherPresetsModified (MidiController& device) const
{
    const int current = device.currentPreset & 0x0F;

    for (int p = 0; p < numPresets; ++p)
        if (p != current && presetFileUrls[p].isNotEmpty())
            checkUnderProductName (device, p, p == fileSnapshot.sharedWordsPreset);
}

void PresetFileRecords::checkCurrentPresetUnderItsProductName (MidiController& device) const
{
    const int current = device.currentPreset & 0x0F;

    if (presetFileUrls[current].isNotEmpty())
        checkUnderProductName (device, current, true);
}

void PresetFileRecords::checkUnderProductName (MidiController& device, int preset, bool compareSharedWords) const
{
    const auto name = PresetName::getDevicePresetName (device, preset);
    device.presetModified[preset] = fileSnapshot.differsFromDevice (device, preset, name, compareSharedWords) ? 1 : 0;
}

juce::Array<int> PresetFileRecords::getPresetsToSaveOnQuit (const MidiController& device) const
{
    juce::Array<int> presets;

    // Mode 0, where only a bootloader answers, yields an empty list.
    if (device.deviceMode == 0)
        return presets;

    // A preset not read (yet) holds the tool's defaults, which are not written over its file.
    for (int p = 0; p < numPresets; ++p)
        if (device.presetModified[p] != 0 && presetFileUrls[p].isNotEmpty() && device.isPresetRead (p))
            presets.add (p);

    return presets;
}
