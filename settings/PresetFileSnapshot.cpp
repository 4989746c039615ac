/*
 * Compares a preset of the device model with what its preset file last held. Each table walk stops
 * at what the product uses and the snapshot's tables can hold. differsFromDevice checks the preset
 * index, the name and the shared words first, then the tables, and returns at the first mismatch.
 * differsInSharedWords looks only at the product-wide words, each one only where the product has
 * that feature.
 */
#include "settings/PresetFileSnapshot.h"
#include "device/ProductTables.h"

int PresetFileSnapshot::getNumRouterRows (const MidiController& device)
{
    // Clamped to the table size, so a product that reports more ports than numRouterRows is still
    // read inside the arrays.
    return juce::jmin (device.getNumUsbHostPorts() + device.getNumLocalPorts(), (int) MidiController::numRouterRows);
}

int PresetFileSnapshot::getNumFilterEntries (const MidiController& device)
{
    // Below host firmware 0.55 only the inputs have filters.
    const int ports = device.getNumUsbHostPorts() + device.getNumLocalPorts();
    // Example: 4 host ports plus 2 local ports give 6 entries below firmware 0.55 and 12 from it;
    // either count is then capped at numFilterEntries.
    return juce::jmin (device.hostFirmwareVersion < 0.55f ? ports : 2 * ports, (int) MidiController::numFilterEntries);
}

int PresetFileSnapshot::getNumMappers (const MidiController& device)
{
    return juce::jmin (device.getNumMappers(), (int) MidiController::numMapperSlots);
}

bool PresetFileSnapshot::differsFromDevice (const MidiController& device, int preset, const juce::String& nameText,
                                            bool compareSharedWords) const
{
    // An index outside the snapshot's presets counts as unchanged, so nothing is read out of
    // range.
    if (! juce::isPositiveAndBelow (preset, numPresets))
        return false;

    if (nameText != filePresetNames[preset])
        return true;

    if (compareSharedWords && differsInSharedWords (device, preset))
        return true;

    for (int i = 0; i < getNumRouterRows (device); ++i)
        if (fileRouterMasks[preset][i] != device.routerMasks[preset][i])
            return true;

    for (int i = 0; i < getNumFilterEntries (device); ++i)
        if (fileFilterChannels[preset][i] != device.filterChannels[preset][i]
             || fileFilterStatus[preset][i] != device.filterStatus[preset][i])
            return true;

    if (device.hostFirmwareVersion > 0.55f)
        for (int m = 0; m < getNumMappers (device); ++m)
            for (int w = 0; w < 6; ++w)
                if (fileMapperRecords[preset][m].getWord (w) != device.mapperRecords[preset][m].getWord (w))
                    return true;

    return false;
}

bool PresetFileSnapshot::differsInSharedWords (const MidiController& device, int preset) const
{
    // Bits 0-4 only say which preset is current.
    if (((filePresetSetting ^ device.presetSetting) & ~0x1Fu) != 0)
        return true;

    using ProductTables::Feature;
    // Each feature word below is compared only when the product has the feature; the snapshot's
    // single copy is set against this preset's entry in the device model.
    auto has = [&device] (Feature feature) { return ProductTables::hostHas (device.productCode, feature); };

    if (has (Feature::trsJacks) && fileTrsType != device.trsType[preset])
        return true;

    if (has (Feature::sync24) && fileSync24 != device.sync24[preset])
        return true;

    if (has (Feature::powerDown) && filePowerDown != device.powerDown[preset])
        return true;

    return false;
}
