/*
 * Builds and drives the Presets panel, which edits the product-wide presetSetting word through
 * PresetChangeSetting. fillChoices fills the three lists for the connected product. refresh shows
 * the word's choice in the controls without notification. Any user change to a list or toggle runs
 * writePresetSetting, which rebuilds the word from all five controls, shows it again and sends it.
 * updateEnablement gates the controls on the editor mode and then refreshes, so the enable
 * toggle's state decides whether the other controls can be used.
 */
#include "settings/SettingsPresets.h"
#include "ui/PanelStyle.h"
#include "settings/PresetChangeSetting.h"
#include "ui/LayoutRules.h"

SettingsPresets::SettingsPresets()
{
    setName ("SettingsPresets");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    PanelStyle::styleGroup (group, TRANS ("Preset Settings"));

    // Each caption's raw text goes to styleLabel along with its translation, and its tooltip is
    // translated separately.
    struct Caption { juce::Label& label; const char* text; const char* tooltip; };
    const Caption captions[] = {
        { valueLabel,   "Value",   "Select the base value used to change preset" },
        { channelLabel, "Channel", "Select the MIDI channel used to change preset" },
        { messageLabel, "Message", "Select the MIDI message used to change preset" },
    };

    for (const auto& caption : captions)
    {
        PanelStyle::styleLabel (caption.label, caption.text, TRANS (caption.text), 13.5f);
        caption.label.setTooltip (TRANS (caption.tooltip));
    }

    PanelStyle::styleList (messageList, "Select...", "Select", TRANS ("Select the MIDI message used to change preset"));
    PanelStyle::styleList (valueList, {}, {},
                             TRANS ("Select the values used to change preset.\n"
                                    "This depends on the number of presets available in the connected device"));
    PanelStyle::styleList (channelList, {}, {},
                             TRANS ("Select the MIDI channel used to change preset\n\nSelect \"Any\" to ignore channel\n"));

    enableToggle.setButtonText (TRANS ("Enable changing preset from MIDI messages"));
    enableToggle.setTooltip (TRANS ("Check this box if you want to update current preset from an incoming MIDI message\n"
                                    "If so, select the MIDI message, channel and values used to change preset"));
    forwardToggle.setButtonText (TRANS ("Forward message to MIDI/USB outputs"));
    forwardToggle.setTooltip (TRANS ("Uncheck if the selected message is only used to change preset and should not be sent "
                                     "to MIDI and USB outputs\n\nOnly the message matching above conditions (Status, channel "
                                     "and values) will be discarded"));

    // All three lists report to this panel, and comboBoxChanged tells them apart by pointer.
    for (auto* list : { &messageList, &valueList, &channelList })
    {
        list->setName ("new combo box");
        list->addListener (this);
    }

    for (auto* toggle : { &enableToggle, &forwardToggle })
    {
        toggle->setName ("new toggle button");
        toggle->addListener (this);
    }

    // Each child is cast to Component so that one initializer list can hold the different control
    // types.
    for (juce::Component* child : { (juce::Component*) &group, (juce::Component*) &valueLabel, (juce::Component*) &channelLabel,
                                    (juce::Component*) &messageLabel, (juce::Component*) &messageList, (juce::Component*) &valueList,
                                    (juce::Component*) &channelList, (juce::Component*) &enableToggle, (juce::Component*) &forwardToggle })
        addAndMakeVisible (child);

    // 800 by 202 is the design size, and resized places every control as a fraction of the actual
    // size, so any later size scales the layout.
    setSize (800, 202);
}

SettingsPresets::~SettingsPresets() = default;

void SettingsPresets::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void SettingsPresets::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // Converts fractions of the panel into pixel bounds: x and width scale with w, and y and
    // height scale with h.
    auto place = [w, h] (juce::Component& child, double x, double y, double width, double height)
    {
        child.setBounds (scaled (w, x), scaled (h, y), scaled (w, width), scaled (h, height));
    };

    // The group box is centred horizontally: its left edge is half the panel width minus half its
    // own scaled width.
    group.setBounds (w / 2 - scaled (w, 0.73) / 2, scaled (h, 0.0594), scaled (w, 0.73), scaled (h, 0.8911));
    place (enableToggle,  0.23,   0.2228, 0.41,   0.1188);
    place (messageLabel,  0.23,   0.3911, 0.1575, 0.1188);
    place (channelLabel,  0.445,  0.3911, 0.1225, 0.1188);
    place (valueLabel,    0.5875, 0.3911, 0.1512, 0.1188);
    place (messageList,   0.2325, 0.5198, 0.18,   0.1188);
    place (channelList,   0.45,   0.5198, 0.09,   0.1188);
    place (valueList,     0.59,   0.5198, 0.13,   0.1188);
    place (forwardToggle, 0.23,   0.7426, 0.49,   0.1188);

    // Height clamping runs after all placement, so it acts on the final bounds of the five
    // editable controls.
    for (juce::Component* control : { (juce::Component*) &messageList, (juce::Component*) &channelList, (juce::Component*) &valueList,
                                      (juce::Component*) &enableToggle, (juce::Component*) &forwardToggle })
        LayoutRules::clampControlHeight (*control);
}

//==============================================================================
void SettingsPresets::resetControls()
{
    // Any open popup is closed before its items are removed, and nothing is notified, so resetting
    // never writes the word.
    for (auto* list : { &messageList, &valueList, &channelList })
    {
        list->hidePopup();
        list->clear (juce::dontSendNotification);
    }

    enableToggle.setToggleState (false, juce::dontSendNotification);
    forwardToggle.setToggleState (false, juce::dontSendNotification);
    valueLabel.setText (TRANS ("Value"), juce::dontSendNotification);
}

void SettingsPresets::fillChoices()
{
    auto* device = MidiController::getInstance();

    // The lists are emptied even without a product, so a panel with no device shows no old items.
    for (auto* list : { &messageList, &valueList, &channelList })
        list->clear (juce::dontSendNotification);

    if (device == nullptr)
        return;

    // addItemList numbers the items from id 1 upward, so list position i has id i + 1.
    messageList.addItemList (PresetChangeSetting::getMessageItems (*device), 1);
    valueList.addItemList (PresetChangeSetting::getValueItems (device->productCode), 1);

    const auto channels = PresetChangeSetting::getChannelItems();

    // Channel i gets id i + 1, so its list position stays i to match choice.channelIndex; the
    // separator added before the anyChannelIndex item is not a position, so it shifts nothing.
    for (int i = 0; i < channels.size(); ++i)
    {
        if (i == PresetChangeSetting::anyChannelIndex)
            channelList.addSeparator();

        channelList.addItem (channels[i], i + 1);
    }
}

void SettingsPresets::refresh()
{
    auto* device = MidiController::getInstance();

    // When the product cannot show this setting, nothing changes and the controls keep what they
    // last showed.
    if (device == nullptr || ! PresetChangeSetting::canShow (*device))
        return;

    // The word is read once and decoded into three list positions and two toggle states.
    const auto word = device->presetSetting;
    const auto choice = PresetChangeSetting::getChoice (word, *device);

    enableToggle.setToggleState (choice.changeFromMidi, juce::dontSendNotification);

    // The choices of the message only mean something while it changes presets, and only while
    // the panel can be edited at all.
    const bool choicesUsable = choice.changeFromMidi && enableToggle.isEnabled();

    for (juce::Component* control : { (juce::Component*) &messageList, (juce::Component*) &channelList,
                                      (juce::Component*) &valueList, (juce::Component*) &forwardToggle })
        control->setEnabled (choicesUsable);

    // Selection is by position, so the positions only land on the intended items once fillChoices
    // has filled the lists in the same order.
    messageList.setSelectedItemIndex (choice.messageIndex, juce::dontSendNotification);
    // The value caption is derived from the word rather than fixed; resetControls puts back the
    // plain "Value".
    valueLabel.setText (PresetChangeSetting::getValueLabel (word), juce::dontSendNotification);
    valueList.setSelectedItemIndex (choice.valueIndex, juce::dontSendNotification);
    channelList.setSelectedItemIndex (choice.channelIndex, juce::dontSendNotification);
    forwardToggle.setToggleState (choice.forward, juce::dontSendNotification);
}

void SettingsPresets::writePresetSetting()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Every control is read, not just the one that changed, so the new word always reflects the
    // whole panel.
    PresetChangeSetting::Choice choice;
    choice.changeFromMidi = enableToggle.getToggleState();
    choice.messageIndex = messageList.getSelectedItemIndex();
    choice.valueIndex = valueList.getSelectedItemIndex();
    choice.channelIndex = channelList.getSelectedItemIndex();
    choice.forward = forwardToggle.getToggleState();

    device->presetSetting = PresetChangeSetting::withChoice (device->presetSetting, choice, *device);

    // Shown before the write: the write sets the panel busy as it goes out.
    refresh();
    device->writePresetSetting();
}

void SettingsPresets::updateEnablement (int mode)
{
    auto* device = MidiController::getInstance();

    // With no product, or a mode in which the setting cannot be edited, all five controls are
    // disabled and the word is not read again.
    if (device == nullptr || ! PresetChangeSetting::isEditable (*device, mode))
    {
        for (juce::Component* control : { (juce::Component*) &enableToggle, (juce::Component*) &messageList, (juce::Component*) &channelList,
                                          (juce::Component*) &valueList, (juce::Component*) &forwardToggle })
            control->setEnabled (false);

        return;
    }

    // Only the enable toggle is switched on here; refresh then reads its enabled state together
    // with the word to decide the other four controls.
    enableToggle.setEnabled (true);
    refresh();
}

//==============================================================================
void SettingsPresets::comboBoxChanged (juce::ComboBox* list)
{
    // A list change writes at once. The lists are filled and selected elsewhere with
    // dontSendNotification, so those changes never reach this method.
    if (list == &messageList || list == &valueList || list == &channelList)
        writePresetSetting();
}

void SettingsPresets::buttonClicked (juce::Button* button)
{
    // Either toggle writes the whole word. Switching the enable toggle also changes, through
    // refresh, which controls can be used.
    if (button == &enableToggle || button == &forwardToggle)
        writePresetSetting();
}
