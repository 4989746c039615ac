/*
 * Lets the user pick one of the product's TRS outputs and set it to Type A or Type B in the
 * current preset's trsType word, through TrsTypeSetting. fillOutputs lists the outputs. Choosing
 * one in the list only updates enablement and shows its type. A change of the type buttons stores
 * the word, sends it and asks the owning Settings page to refresh its full map. The two buttons
 * share a radio group, so a click on one turns the other off.
 */
#include "settings/SettingsTRSTypes.h"
#include "settings/Settings.h"
#include "ui/PanelStyle.h"
#include "settings/TrsTypeSetting.h"
#include "ui/LayoutRules.h"

namespace
{
    // Radio group id shared by the two type buttons only.
    constexpr int typeGroup = 2;
}

// owner may be null; storeType checks it before calling the page.
SettingsTRSTypes::SettingsTRSTypes (Settings* ownerPage) : owner (ownerPage)
{
    setName ("SettingsTRSTypes");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    PanelStyle::styleGroup (group, TRANS ("TRS Output"));

    typeAButton.setButtonText (TRANS ("Type A"));
    typeAButton.setTooltip (TRANS ("Check this to setup TRS output Type A"));
    typeBButton.setButtonText (TRANS ("Type B"));
    typeBButton.setTooltip (TRANS ("Check this to setup TRS output Type B"));

    for (auto* button : { &typeAButton, &typeBButton })
    {
        button->setName ("new toggle button");
        button->setRadioGroupId (typeGroup);
        button->addListener (this);
    }

    outputList.setName ("new combo box");
    PanelStyle::styleList (outputList, TRANS ("Select a TRS Output..."), TRANS ("(no choices)"),
                             TRANS ("Select here which TRS output to configure\n"
                                    "TRS inputs are compatible with Type A and B without configuration"));
    outputList.addListener (this);

    PanelStyle::styleLabel (noteLabel, "new label", TRANS ("TRS inputs are compatible with Type A and B without configuration"),
                              13.0f, juce::Justification::centred);
    noteLabel.setFont (juce::Font (13.0f, juce::Font::italic));
    noteLabel.setColour (juce::Label::textColourId, juce::Colour (0xffb7b7b7));

    for (juce::Component* child : { (juce::Component*) &group, (juce::Component*) &typeAButton, (juce::Component*) &typeBButton,
                                    (juce::Component*) &outputList, (juce::Component*) &noteLabel })
        addAndMakeVisible (child);

    // The panel starts reset, with Type A on and the mode busy, before any product is known.
    resetControls();
    setSize (800, 202);
}

SettingsTRSTypes::~SettingsTRSTypes() = default;

void SettingsTRSTypes::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void SettingsTRSTypes::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // The group is centred horizontally, and its size is a fraction of the panel's size.
    group.setBounds (w / 2 - scaled (w, 0.13) / 2, scaled (h, 0.3168), scaled (w, 0.13), scaled (h, 0.4852));

    const auto g = group.getBounds();
    // The type buttons are placed by fractions of the group's own bounds, so they move and scale
    // with the group.
    auto placeInGroup = [&g] (juce::Component& child, double y)
    {
        child.setBounds (g.getX() + scaled (g.getWidth(), 0.1154), g.getY() + scaled (g.getHeight(), y),
                         scaled (g.getWidth(), 0.7211), scaled (g.getHeight(), 0.2347));
    };

    placeInGroup (typeAButton, 0.2857);
    placeInGroup (typeBButton, 0.602);

    const int listHeight = scaled (h, 0.1188);
    // The list's centre sits at 0.1782 of the panel height: its top is that point minus half the
    // list's height.
    outputList.setBounds (w / 2 - scaled (w, 0.275) / 2, scaled (h, 0.1782) - listHeight / 2, scaled (w, 0.275), listHeight);
    noteLabel.setBounds (w / 2 - scaled (w, 0.9475) / 2, scaled (h, 0.8713), scaled (w, 0.9475), scaled (h, 0.1188));

    for (juce::Component* control : { (juce::Component*) &outputList, (juce::Component*) &typeAButton, (juce::Component*) &typeBButton })
        LayoutRules::clampControlHeight (*control);
}

//==============================================================================
void SettingsTRSTypes::resetControls()
{
    // The mode stays busy until updateEnablement gives one, and the list is enabled only in the
    // idle mode.
    editorMode = editorBusy;
    outputList.hidePopup();
    outputList.clear (juce::dontSendNotification);
    typeAButton.setToggleState (true, juce::dontSendNotification);
    typeBButton.setToggleState (false, juce::dontSendNotification);
}

void SettingsTRSTypes::fillOutputs()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Each item's id is the output number itself; for example, a first output of 1 and a last of 2
    // give items with ids 1 and 2.
    const auto outputs = TrsTypeSetting::getOutputNumbers (device->productCode);

    // A product without TRS outputs returns before the clear, so the list keeps whatever it held.
    if (outputs.isEmpty())
        return;

    outputList.clear (juce::dontSendNotification);

    for (auto number : outputs)
        outputList.addItem (TrsTypeSetting::getOutputItemText (number), number);
}

void SettingsTRSTypes::refresh()
{
    auto* device = MidiController::getInstance();
    // The index is -1 with nothing selected; getBit then returns -1, and the buttons keep their
    // state.
    const int index = outputList.getSelectedItemIndex();

    if (device == nullptr || TrsTypeSetting::getBit (device->productCode, index) < 0)
        return;

    // The bit for the chosen list position is read from the current preset's word, and a set bit
    // means Type A.
    const bool typeA = TrsTypeSetting::isTypeA (device->trsType[device->currentPreset & 0x0F], device->productCode, index);
    typeAButton.setToggleState (typeA, juce::dontSendNotification);
    typeBButton.setToggleState (! typeA, juce::dontSendNotification);
}

void SettingsTRSTypes::storeType()
{
    auto* device = MidiController::getInstance();

    // store fails without a selected output, and then nothing is refreshed, sent or passed to the
    // page.
    if (device == nullptr || ! TrsTypeSetting::store (*device, outputList.getSelectedItemIndex(), typeAButton.getToggleState()))
        return;

    refresh();

    if (owner != nullptr)
        owner->refreshFullMap();
}

void SettingsTRSTypes::updateEnablement (int mode)
{
    editorMode = mode;
    auto* device = MidiController::getInstance();
    const bool listEnabled = device != nullptr && TrsTypeSetting::isOutputListEnabled (*device, mode);
    // The type buttons need the list to be usable and an output to be selected, so with nothing
    // chosen they stay disabled.
    const bool typesEnabled = listEnabled && outputList.getSelectedItemIndex() >= 0;

    outputList.setEnabled (listEnabled);
    typeAButton.setEnabled (typesEnabled);
    typeBButton.setEnabled (typesEnabled);
}

void SettingsTRSTypes::resetTypes()
{
    // Each preset's word becomes resetWord in memory only; nothing is sent here.
    if (auto* device = MidiController::getInstance())
        for (auto& word : device->trsType)
            word = TrsTypeSetting::resetWord;

    refresh();
}

//==============================================================================
void SettingsTRSTypes::buttonClicked (juce::Button* button)
{
    // Choosing "Type B" turns "Type A" off through the radio group: the notification of "Type A"
    // stores either choice, once.
    if (button == &typeAButton)
        storeType();
}

void SettingsTRSTypes::comboBoxChanged (juce::ComboBox* list)
{
    // Choosing an output stores nothing: it only enables the type buttons for that output and
    // shows its current type.
    if (list == &outputList)
    {
        updateEnablement (editorMode);
        refresh();
    }
}
