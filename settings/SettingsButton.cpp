/*
 * Shows and edits the action of a short push on the product's button, kept in presetSetting of the
 * MidiController instance. Two toggles in one radio group stand for the two actions. refresh
 * copies the stored action into them without notification, and a click that turns one on goes
 * through writeButtonMode, which stores the action, shows it again and writes presetSetting.
 * updateEnablement decides whether the toggles can be used, and refreshes them only when they can.
 */
#include "settings/SettingsButton.h"
#include "ui/PanelStyle.h"
#include "settings/PresetChangeSetting.h"
#include "ui/LayoutRules.h"

namespace
{
    // Radio group shared by the two action toggles, so that turning one on turns the other off.
    constexpr int buttonActionGroup = 1;
}

SettingsButton::SettingsButton()
{
    setName ("SettingsButton");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    PanelStyle::styleGroup (group, TRANS ("Button Settings (Short push)"));

    changePresetButton.setButtonText (TRANS ("Change current preset"));
    changePresetButton.setTooltip (TRANS ("Use a short push on the button to change current preset"));
    sendPanicButton.setButtonText (TRANS ("Send Panic (All Notes Off)"));
    sendPanicButton.setTooltip (TRANS ("Use a short push on the button to send Panic (All notes OFF to all outputs)"));

    for (auto* button : { &changePresetButton, &sendPanicButton })
    {
        button->setName ("new toggle button");
        button->setRadioGroupId (buttonActionGroup);
        button->addListener (this);
    }

    // Sets the toggles before any product is read, without notification, so nothing is written
    // from the constructor.
    resetControls();

    addAndMakeVisible (group);
    addAndMakeVisible (changePresetButton);
    addAndMakeVisible (sendPanicButton);

    // Design size; resized places every child as a fraction of the real width and height.
    setSize (800, 202);
}

SettingsButton::~SettingsButton() = default;

void SettingsButton::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void SettingsButton::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // The group frame is centred horizontally: its x is half the width less half its own scaled
    // width.
    group.setBounds (w / 2 - scaled (w, 0.73) / 2, scaled (h, 0.0594), scaled (w, 0.73), scaled (h, 0.8614));
    changePresetButton.setBounds (scaled (w, 0.23), scaled (h, 0.198), scaled (w, 0.48), scaled (h, 0.1188));
    sendPanicButton.setBounds (scaled (w, 0.23), scaled (h, 0.3564), scaled (w, 0.48), scaled (h, 0.1188));
}

//==============================================================================
void SettingsButton::resetControls()
{
    // Without notification: buttonClicked would otherwise store and write the default action.
    changePresetButton.setToggleState (true, juce::dontSendNotification);
    sendPanicButton.setToggleState (false, juce::dontSendNotification);
}

void SettingsButton::refresh()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Exactly one toggle ends up on: the panic one when the stored word says so, and the other as
    // its inverse.
    const bool panic = PresetChangeSetting::sendsPanic (device->presetSetting);
    sendPanicButton.setToggleState (panic, juce::dontSendNotification);
    changePresetButton.setToggleState (! panic, juce::dontSendNotification);
}

void SettingsButton::writeButtonMode()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    device->presetSetting = PresetChangeSetting::withButtonAction (device->presetSetting, sendPanicButton.getToggleState());
    // Shown again from the word just stored, so the toggles match what is written.
    refresh();
    device->writePresetSetting();
}

void SettingsButton::updateEnablement (int mode)
{
    auto* device = MidiController::getInstance();

    // With no device, or one where the setting is not available, both toggles are disabled with
    // the firmware tooltip and nothing is refreshed.
    if (device == nullptr || ! PresetChangeSetting::isAvailable (*device))
    {
        for (auto* button : { &changePresetButton, &sendPanicButton })
        {
            button->setTooltip (TRANS ("Please update the firmware to the latest version to enable this feature"));
            button->setEnabled (false);
        }

        return;
    }

    // Puts back the usual tooltips, which an earlier unavailable product may have replaced.
    changePresetButton.setTooltip (TRANS ("Use a short push on the button to change current preset"));
    sendPanicButton.setTooltip (TRANS ("Use a short push on the button to send Panic (All Notes OFF to all outputs)"));

    const bool editable = PresetChangeSetting::isEditable (*device, mode);
    changePresetButton.setEnabled (editable);
    sendPanicButton.setEnabled (editable);

    if (editable)
        refresh();
}

//==============================================================================
void SettingsButton::buttonClicked (juce::Button* button)
{
    // Choosing one action turns the other off through the radio group, which notifies as well:
    // only the action now chosen stores and writes.
    if ((button == &changePresetButton || button == &sendPanicButton) && button->getToggleState())
        writeButtonMode();
}
