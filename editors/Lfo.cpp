/*
 * Builds the LFO tab: two reset buttons, a red firmware warning and a tab bar of numPages
 * LfoObject pages, all created disabled. The tab reads nothing from the device and writes nothing
 * to it. resetLfos only repaints and asks the host to refresh its full settings. The timer, if it
 * ever runs, only passes the tab to flushEditorWrites. resized places every child as fractions of
 * the tab's width and height.
 */
#include "editors/Lfo.h"
#include "ui/PanelStyle.h"
#include "editors/LfoObject.h"
#include "device/EditorFlush.h"
#include "ui/LayoutRules.h"
#include "ui/EditorHost.h"
#include "device/MidiController.h"

namespace
{

    // Both reset buttons are made here, so they share the accent colour; their text and tooltip go
    // through TRANS and are looked up in the loaded translation.
    std::unique_ptr<juce::TextButton> makeResetButton (const juce::String& name, const char* text, const char* tooltip)
    {
        auto button = std::make_unique<juce::TextButton> (name);
        button->setTooltip (TRANS (tooltip));
        button->setButtonText (TRANS (text));
        button->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
        return button;
    }
}

Lfo::Lfo (EditorHost* ownerComponent) : owner (ownerComponent)
{
    setName ("Lfo");

    buttonResetAll = makeResetButton ("buttonResetAll", "Reset all LFOs", "This will reset all LFOs to their default values");
    buttonResetAll->addListener (this);
    addAndMakeVisible (*buttonResetAll);

    buttonResetCurrent = makeResetButton ("buttonResetCurrent", "Reset selected LFO",
                                          "This will reset the current selected LFO to its default values");
    buttonResetCurrent->addListener (this);
    addAndMakeVisible (*buttonResetCurrent);

    firmwareWarning = std::make_unique<juce::Label> ("new label", TRANS ("MIDI LFOs requires a more recent firmware, "
                                                                         "please upgrade your device to enable MIDI mappers"));
    firmwareWarning->setFont (PanelStyle::regularFont (15.0f));
    firmwareWarning->setJustificationType (juce::Justification::centred);
    firmwareWarning->setEditable (false, false, false);
    firmwareWarning->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    firmwareWarning->setColour (juce::Label::textColourId, juce::Colour (0xffff1f1f));
    firmwareWarning->setColour (juce::TextEditor::textColourId, juce::Colours::black);
    firmwareWarning->setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    addAndMakeVisible (*firmwareWarning);

    // No tab is selected while the bar is still empty; once the pages below are added, the first
    // one is selected without sending a change message.
    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setTabBarDepth (24);
    tabs->setCurrentTabIndex (-1);
    addAndMakeVisible (*tabs);

    setSize (800, 448);

    // Page i is an LfoObject given index i and titled i + 1; the true argument hands the page to
    // the tabbed component, which deletes it.
    for (int i = 0; i < numPages; ++i)
        tabs->addTab (juce::String (i + 1), PanelStyle::pageTabColour, new LfoObject (*this, i), true);

    tabs->setCurrentTabIndex (0, false);

    // The resets and the pages start disabled, and no code in this tab enables them.
    buttonResetAll->setEnabled (false);
    buttonResetCurrent->setEnabled (false);
    tabs->setEnabled (false);
    repaint();

    auto* device = MidiController::getInstance();
    // The warning is hidden when there is no device instance; otherwise it shows only for firmware
    // strictly between 0.1 and 4.15, so 4.1 shows it while 4.15 and an unidentified 0.0 do not.
    firmwareWarning->setVisible (device != nullptr && showsFirmwareWarning (device->hostFirmwareVersion));
}

Lfo::~Lfo()
{
    // The timer is stopped before the children are released, so no flush starts while the tab is
    // being torn down.
    stopTimer();
    buttonResetAll = nullptr;
    buttonResetCurrent = nullptr;
    firmwareWarning = nullptr;
    tabs = nullptr;
}

bool Lfo::showsFirmwareWarning (float hostFirmwareVersion)
{
    return hostFirmwareVersion > 0.1f && hostFirmwareVersion < 4.15f;
}

LfoObject* Lfo::getPage (int index) const
{
    // An index outside 0..getNumTabs()-1, such as -1 or numPages, gives null, and so does a tab
    // whose content is not an LfoObject.
    return juce::isPositiveAndBelow (index, tabs->getNumTabs()) ? dynamic_cast<LfoObject*> (tabs->getTabContentComponent (index))
                                                              : nullptr;
}

void Lfo::resetLfos (bool)
{
    // Both buttons end here alike, because the argument is not read: the tab repaints, and the
    // host, when there is one, refreshes its full settings.
    repaint();

    // Marks of the LFO kind could never be sent and would hold every later chain: none are made.

    if (owner != nullptr)
        owner->refreshFullSettings();
}

void Lfo::timerCallback()
{
    flushEditorWrites (*this);
}

void Lfo::buttonClicked (juce::Button* button)
{
    if (button == buttonResetAll.get())
        resetLfos (false);
    else if (button == buttonResetCurrent.get())
        resetLfos (true);
}

void Lfo::visibilityChanged()
{
    if (isShowing())
        repaint();
}

void Lfo::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void Lfo::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    tabs->setTabBarDepth (scaled (h, 0.06696428));

    // Each button's left edge is its centre, 34% or 66% of the width, minus half its width; its
    // top is the 6.25% height line minus half its height. This centres both buttons on those
    // points.
    const int buttonWidth = scaled (w, 0.2);
    const int buttonHeight = scaled (h, 0.0536);
    const int buttonTop = scaled (h, 0.0625) - buttonHeight / 2;
    buttonResetAll->setBounds (scaled (w, 0.34) - buttonWidth / 2, buttonTop, buttonWidth, buttonHeight);
    buttonResetCurrent->setBounds (scaled (w, 0.66) - buttonWidth / 2, buttonTop, buttonWidth, buttonHeight);
    // The warning has a fixed height of 24 pixels, is centred on the 11.83% height line and spans
    // the full width.
    firmwareWarning->setBounds (0, scaled (h, 0.1183) - 12, w, 24);
    tabs->setBounds (0, scaled (h, 0.1607), w, scaled (h, 0.8393));

    // The height limit runs after the bounds are set, so it acts on the scaled button height.
    LayoutRules::clampControlHeight (*buttonResetAll);
    LayoutRules::clampControlHeight (*buttonResetCurrent);
}
