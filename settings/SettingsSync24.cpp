/*
 * Shows and edits the current preset's sync24 word through Sync24Setting. fillInputs builds the
 * input list from the product's ports, and refresh shows the word without notification. A change
 * to the list or the toggle stores both controls into the word and sends it. updateEnablement
 * keeps the mode it is given, so that a toggle click can work out again which controls are usable.
 */
#include "settings/SettingsSync24.h"
#include "ui/PanelStyle.h"
#include "settings/Sync24Setting.h"
#include "ui/LayoutRules.h"
#include "device/ProductTables.h"

namespace
{
    /** Item ids are the input's port index + 2. */
    constexpr int firstItemId = 2;
}

SettingsSync24::SettingsSync24()
{
    setName ("SettingsSync24");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    inputList.setName ("new combo box");
    PanelStyle::styleList (inputList, TRANS ("Select a USB or MIDI input..."), TRANS ("(no choices)"),
                             TRANS ("Select which USB or MIDI Input will trigger SYNC-24 signals\n"));
    inputList.addListener (this);

    outputToggle.setName ("new toggle button");
    outputToggle.setButtonText (TRANS ("Enable Sync-24 Output"));
    outputToggle.setTooltip (TRANS ("Check to enable SYNC-24 output.\nThat will disable the MIDI output "));
    outputToggle.addListener (this);

    addAndMakeVisible (inputList);
    addAndMakeVisible (outputToggle);

    setSize (800, 202);
}

SettingsSync24::~SettingsSync24() = default;

void SettingsSync24::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void SettingsSync24::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    outputToggle.setBounds (w / 2 - scaled (w, 0.245) / 2, scaled (h, 0.2772), scaled (w, 0.245), scaled (h, 0.1188));
    inputList.setBounds (w / 2 - scaled (w, 0.3088) / 2, scaled (h, 0.5545), scaled (w, 0.3088), scaled (h, 0.1188));
}

//==============================================================================
void SettingsSync24::resetControls()
{
    // The mode stays editorLocked until updateEnablement gives one, so a toggle click before that
    // leaves both controls disabled.
    editorMode = editorLocked;
    inputList.hidePopup();
    inputList.clear (juce::dontSendNotification);
    outputToggle.setToggleState (false, juce::dontSendNotification);
}

void SettingsSync24::fillInputs()
{
    inputList.clear (juce::dontSendNotification);

    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Rows come in port order with item id equal to the port index + 2; a separator row becomes a
    // list separator.
    for (const auto& row : Sync24Setting::getInputList (*device).rows)
    {
        if (row.isSeparator)
            inputList.addSeparator();
        else
            inputList.addItem (row.name, row.itemId);
    }
}

void SettingsSync24::refresh()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || ! ProductTables::hostHas (device->productCode, ProductTables::Feature::sync24))
        return;

    // currentPreset & 0x0F keeps the index within 0 to 15, so only the low four bits of the preset
    // number pick the word.
    const auto word = device->sync24[device->currentPreset & 0x0F];
    outputToggle.setToggleState (Sync24Setting::isOutputOn (word), juce::dontSendNotification);
    // Input index 0 maps to id 2 and index 5 to id 7, the same ids fillInputs gave those ports.
    inputList.setSelectedId (Sync24Setting::getInputIndex (word) + firstItemId, juce::dontSendNotification);
}

void SettingsSync24::writeSync24()
{
    auto* device = MidiController::getInstance();
    // With nothing selected, getSelectedId returns 0, so inputIndex is -2 and nothing is stored.
    const int inputIndex = inputList.getSelectedId() - firstItemId;

    if (device == nullptr || inputIndex < 0)
        return;

    // store also refuses products without the Sync-24 feature; the controls are refreshed only
    // when a word was written.
    if (Sync24Setting::store (*device, inputIndex, outputToggle.getToggleState()))
        refresh();
}

void SettingsSync24::updateEnablement (int mode)
{
    editorMode = mode;

    auto* device = MidiController::getInstance();
    const bool toggleEnabled = device != nullptr && Sync24Setting::isToggleEnabled (*device, mode);

    outputToggle.setEnabled (toggleEnabled);
    // The list is usable only while the toggle is both enabled and on, as the toggle's control
    // shows it.
    inputList.setEnabled (toggleEnabled && outputToggle.getToggleState());
}

void SettingsSync24::resetSync24()
{
    // Each preset's word is zeroed in memory only, with input 0 and the output off. Nothing is
    // sent here, and refresh shows the current preset's cleared word.
    if (auto* device = MidiController::getInstance())
        for (auto& word : device->sync24)
            word = 0;

    refresh();
}

//==============================================================================
void SettingsSync24::comboBoxChanged (juce::ComboBox* list)
{
    if (list == &inputList)
        writeSync24();
}

void SettingsSync24::buttonClicked (juce::Button* button)
{
    if (button != &outputToggle)
        return;

    writeSync24();

    // The input can be chosen as soon as the output is on, even when no input was chosen yet
    // (and nothing could be stored).
    updateEnablement (editorMode);
}
