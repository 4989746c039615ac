/*
 * Shows and edits the power-down word of the current preset: whether USB activity wakes the
 * product, and how long it stays idle before powering down. refresh reads the word chosen by the
 * MidiController instance's current preset into the toggle and the time list, without
 * notification. A user change to either control calls writePowerDown, which hands both values to
 * PowerDownSetting::store and shows the result. The time list has no items after resetControls
 * until fillTimes runs.
 */
#include "settings/SettingsPowerDown.h"
#include "ui/PanelStyle.h"
#include "settings/PowerDownSetting.h"
#include "ui/LayoutRules.h"

SettingsPowerDown::SettingsPowerDown()
{
    setName ("SettingsPowerDown");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    PanelStyle::styleGroup (group, TRANS ("Power Down Settings"));

    wakeUpToggle.setName ("new toggle button");
    wakeUpToggle.setButtonText (TRANS ("Wake-Up from USB device activity"));
    wakeUpToggle.setTooltip (TRANS ("If enabled, the product will exit power down mode when USB activity is detected from "
                                    "USB device connector (USB-C from computer)\n"));
    wakeUpToggle.addListener (this);

    const auto timeTooltip = TRANS ("Select here the time of inactivity (no button pressed, no MIDI sent or received) before "
                                    "the products automatically enters power down");
    timeList.setName ("new combo box");
    PanelStyle::styleList (timeList, TRANS ("Select..."), TRANS ("(no choices)"), timeTooltip);
    timeList.addListener (this);

    PanelStyle::styleLabel (timeLabel, "new label", TRANS ("Time before entering power down"), 15.0f);
    timeLabel.setTooltip (timeTooltip);

    for (juce::Component* child : { (juce::Component*) &group, (juce::Component*) &wakeUpToggle,
                                    (juce::Component*) &timeList, (juce::Component*) &timeLabel })
        addAndMakeVisible (child);

    setSize (800, 202);
}

SettingsPowerDown::~SettingsPowerDown() = default;

void SettingsPowerDown::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void SettingsPowerDown::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    group.setBounds (w / 2 - scaled (w, 0.73) / 2, scaled (h, 0.0594), scaled (w, 0.73), scaled (h, 0.9109));
    wakeUpToggle.setBounds (scaled (w, 0.23), scaled (h, 0.198), scaled (w, 0.48), scaled (h, 0.1238));
    timeList.setBounds (scaled (w, 0.23), scaled (h, 0.3911), scaled (w, 0.1475), scaled (h, 0.1188));
    timeLabel.setBounds (scaled (w, 0.39), scaled (h, 0.3911), scaled (w, 0.3575), scaled (h, 0.1188));

    LayoutRules::clampControlHeight (timeList);
    LayoutRules::clampControlHeight (wakeUpToggle);
}

//==============================================================================
void SettingsPowerDown::resetControls()
{
    // Any open popup is closed before its items are removed.
    timeList.hidePopup();
    timeList.clear (juce::dontSendNotification);
    wakeUpToggle.setToggleState (false, juce::dontSendNotification);
}

void SettingsPowerDown::fillTimes()
{
    timeList.clear (juce::dontSendNotification);

    // Item ids start at 1 because a ComboBox treats id 0 as no item; selection here works by
    // index, from 0 to numTimes - 1.
    for (int i = 0; i < PowerDownSetting::numTimes; ++i)
        timeList.addItem (PowerDownSetting::powerDownTimes[i], i + 1);
}

void SettingsPowerDown::refresh()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // There is one word per preset; the low four bits of currentPreset choose it.
    const auto word = device->powerDown[device->currentPreset & 0x0F];
    wakeUpToggle.setToggleState (PowerDownSetting::wakesUpOnUsb (word), juce::dontSendNotification);
    timeList.setSelectedItemIndex (PowerDownSetting::getTimeIndex (word), juce::dontSendNotification);
}

void SettingsPowerDown::writePowerDown()
{
    if (auto* device = MidiController::getInstance())
    {
        // The list index is passed as it is, -1 when no time is chosen; refresh then shows what
        // store kept.
        PowerDownSetting::store (*device, wakeUpToggle.getToggleState(), timeList.getSelectedItemIndex());
        refresh();
    }
}

void SettingsPowerDown::updateEnablement (int mode)
{
    auto* device = MidiController::getInstance();

    // Without a device, the controls keep their enablement and tooltips.
    if (device == nullptr)
        return;

    // Tooltips and enablement both come from PowerDownSetting for this device and mode; the
    // controls are refreshed only when usable.
    const auto state = PowerDownSetting::getPanelState (*device, mode);
    wakeUpToggle.setTooltip (TRANS (state.toggleTooltip));
    timeList.setTooltip (TRANS (state.listTooltip));
    wakeUpToggle.setEnabled (state.enabled);
    timeList.setEnabled (state.enabled);

    if (state.enabled)
        refresh();
}

void SettingsPowerDown::resetPowerDown()
{
    // Every preset's word is zeroed in memory only; this method writes nothing to the product.
    if (auto* device = MidiController::getInstance())
        for (auto& word : device->powerDown)
            word = 0;

    refresh();
}

//==============================================================================
void SettingsPowerDown::buttonClicked (juce::Button* button)
{
    if (button == &wakeUpToggle)
        writePowerDown();
}

void SettingsPowerDown::comboBoxChanged (juce::ComboBox* list)
{
    // Reached for user changes and notifying setters. refresh and fillTimes use
    // dontSendNotification, so they never come back here as writes.
    if (list == &timeList)
        writePowerDown();
}
