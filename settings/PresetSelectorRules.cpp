/*
 * Maps the device model's firmware version and product state to what the preset selector offers,
 * and turns a selector change into one of the Choice outcomes. Every function depends only on its
 * arguments and the device model it is given.
 */
#include "settings/PresetSelectorRules.h"
#include "settings/PresetName.h"

namespace
{
    bool hasPresets (const MidiController& device)
    {
        return device.hostFirmwareVersion >= 1.05f && device.isProductKnown();
    }
}

int PresetSelectorRules::getNumItems (const MidiController& device)
{
    return hasPresets (device) ? device.getNumPresets() : 0;
}

juce::String PresetSelectorRules::getTooltip (const MidiController& device)
{
    if (! hasPresets (device))
        return "There are no presets available for the connected device\n\n"
               "Please update your device firmware to enable this feature";

    if (! isNameEditable (device))
        return "Select preset to use";

    return "Select preset to use\n\nClick to edit preset name (ASCII characters only, 16 characters max)";
}

juce::String PresetSelectorRules::getTextWhenNothingSelected (const MidiController& device)
{
    return hasPresets (device) ? "Select preset" : "No preset";
}

bool PresetSelectorRules::isNameEditable (const MidiController& device)
{
    return device.hostFirmwareVersion >= 2.75f;
}

bool PresetSelectorRules::isSelectorEnabled (const MidiController& device, bool editorsEnabled)
{
    return editorsEnabled && hasPresets (device);
}

juce::String PresetSelectorRules::getListText (int itemId, const juce::String& name)
{
    // Example: id 3 named "Preset 3" is shown as it is, while id 3 named "Bass" becomes "3: Bass".
    // An id of 0 or below is never prefixed.
    if (itemId <= 0 || name == "Preset " + juce::String (itemId))
        return name;

    return juce::String (itemId) + ": " + name;
}

int PresetSelectorRules::getActivePreset (const MidiController& device)
{
    const int chosen = (int) (device.presetSetting & 0x1F);
    // A value in bits 0-4 at or beyond numPresetRows falls back to the current preset.
    return chosen < MidiController::numPresetRows ? chosen : (device.currentPreset & 0x0F);
}

PresetSelectorRules::Choice PresetSelectorRules::decide (int selectedIndex, int activePreset, const juce::String& shownText)
{
    // Choosing a different item wins over any text; choosing the active item again, or typing a
    // text (index -1), goes on to the name checks.
    if (selectedIndex >= 0 && selectedIndex != activePreset)
        return Choice::switchPreset;

    if (PresetName::check (shownText).valid)
        return Choice::renamePreset;

    // An invalid text that is not empty stays in the box but is not applied.
    return shownText.isEmpty() ? Choice::restoreName : Choice::keepText;
}
