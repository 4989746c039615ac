/*
 * Each test sets the fixture's product and host firmware and checks the selector rules against
 * them: item count, tooltip, placeholder and editing for each product, how a change of the
 * selector is classified, which preset counts as active, and how list entries are labelled.
 */
#include "support/headless/DeviceTestSupport.h"
#include "settings/PresetSelectorRules.h"

/* What the preset selector offers for a product and firmware, and what a change of it means. */

namespace
{
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    const juce::String noPresetsTip ("There are no presets available for the connected device\n\n"
                                     "Please update your device firmware to enable this feature");
    const juce::String selectTip ("Select preset to use");
    const juce::String renameTip ("Select preset to use\n\nClick to edit preset name (ASCII characters only, 16 characters max)");
}

using PresetSelectorRulesTest = DeviceFixture;

TEST_F (PresetSelectorRulesTest, ItemsTooltipAndEditingFollowProductAndFirmware)
{
    struct Case { const char* name; int product; float host; int items; juce::String tooltip, placeholder; bool editable, enabled; };

    // Renaming is offered on Jorvek from host 2.8 but not at 2.7. Calder 1.0, no product and
    // upgrade mode have no items, show the no-presets tip and the No preset placeholder, and keep
    // the selector disabled.
    const Case cases[] = {
        { "Dorvin 1.1",          productDorvin,      version (1, 1), 4,  selectTip,    "Select preset", false, true },
        { "Jorvek 2.7",          productJorvek,      version (2, 7), 6,  selectTip,    "Select preset", false, true },
        { "Jorvek 2.8",          productJorvek,      version (2, 8), 6,  renameTip,    "Select preset", true,  true },
        { "Norrim 4.5",          productNorrim,      version (4, 5), 12, renameTip,    "Select preset", true,  true },
        { "Lissar 4.5",          productLissar,      version (4, 5), 8,  renameTip,    "Select preset", true,  true },
        { "Calder 1.0",          productCalder,      version (1, 0), 0,  noPresetsTip, "No preset",     false, false },
        { "no product",          productNone,        version (4, 5), 0,  noPresetsTip, "No preset",     true,  false },
        { "upgrade mode",        productUpgradeMode, version (4, 5), 0,  noPresetsTip, "No preset",     true,  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (c.product, c.host);

        EXPECT_EQ (PresetSelectorRules::getNumItems (device()), c.items);
        EXPECT_EQ (PresetSelectorRules::getTooltip (device()), c.tooltip);
        EXPECT_EQ (PresetSelectorRules::getTextWhenNothingSelected (device()), c.placeholder);
        EXPECT_EQ (PresetSelectorRules::isNameEditable (device()), c.editable);
        EXPECT_EQ (PresetSelectorRules::isSelectorEnabled (device(), true), c.enabled);
        // With false as the second argument the selector is disabled in every case, whatever the
        // product.
        EXPECT_FALSE (PresetSelectorRules::isSelectorEnabled (device(), false));
    }
}

TEST_F (PresetSelectorRulesTest, AChangeOfTheSelectorSwitchesRenamesOrRestores)
{
    using Choice = PresetSelectorRules::Choice;
    struct Case { const char* name; int selected, active; juce::String text; Choice choice; };

    // A selected index of -1 means the text was typed rather than picked. Picking the active item
    // again counts as a rename, an empty text restores the name, and a text that breaks the name
    // rule (too long, or with a slash) gives keepText.
    const Case cases[] = {
        { "another item",                  3, 1, "Preset 4",              Choice::switchPreset },
        { "the active item again",         1, 1, "Preset 2",              Choice::renamePreset },
        { "an edited text",               -1, 1, "Chorus",                Choice::renamePreset },
        { "an emptied text",              -1, 1, "",                      Choice::restoreName },
        { "a text of 17 characters",      -1, 1, "abcdefghijklmnopq",     Choice::keepText },
        { "a text with a slash",          -1, 1, "a/b",                   Choice::keepText },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PresetSelectorRules::decide (c.selected, c.active, c.text), c.choice);
    }
}

TEST_F (PresetSelectorRulesTest, TheActivePresetIsTheOneChosenLast)
{
    connectProduct (productJorvek, version (4, 5));
    device().currentPreset = 1;
    // The active preset follows presetSetting, not currentPreset: currentPreset stays 1, yet the
    // setting chosen last gives 4.
    device().presetSetting = 0x4301;
    EXPECT_EQ (PresetSelectorRules::getActivePreset (device()), 1);

    // Chosen, not yet selected on the product.
    device().presetSetting = 0x4304;
    EXPECT_EQ (PresetSelectorRules::getActivePreset (device()), 4);
}

// The selector's list tells presets of one name apart by their number; a default name holds it already.
TEST (PresetSelectorList, PresetsOfOneNameAreToldApartByTheirNumber)
{
    // Only an item whose name equals its own default name is shown plain; any other name, even
    // another preset's default, gets its number and a colon in front.
    const std::tuple<int, const char*, const char*> cases[] = {
        { 1, "Preset 1", "Preset 1" },
        { 2, "Chorus",   "2: Chorus" },
        { 5, "Chorus",   "5: Chorus" },
        { 3, "Preset 1", "3: Preset 1" },   // another preset's default name is a name like any other
        { 12, "Live",    "12: Live" },
    };

    for (const auto& [id, name, shown] : cases)
        EXPECT_EQ (PresetSelectorRules::getListText (id, name), shown) << "item " << id;
}
