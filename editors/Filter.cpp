/*
 * Builds and runs the MIDI filter tab. A port combo box chooses a filter entry, and the channel
 * buttons and message toggles show and change that entry's two words in the current preset of the
 * MidiController singleton through FilterEdits. Each click edits the model and marks it for
 * writing at once, then restarts a one-second timer whose callback flushes the writes, so a burst
 * of clicks gives one flush; flushEdits() flushes early while the timer runs. Enablement comes
 * from FilterEnablement, using the device mode, the editor mode and what is known of the chosen
 * entry, and is recomputed when the port, the mode or the product changes.
 */
#include "editors/Filter.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "device/EditorFlush.h"
#include "editors/FilterEdits.h"
#include "editors/FilterEnablement.h"
#include "editors/FilterMessageBits.h"
#include "editors/FilterPortList.h"
#include "editors/UnavailablePortMenuItem.h"
#include "ui/LayoutRules.h"
#include "ui/EditorHost.h"
#include "device/MidiController.h"

namespace
{

    // Every edit restarts this wait, so the writes start 1000 ms after the last edit.
    constexpr int debounceMs = 1000;
    constexpr int numChannels = 16;

    // Indexed by filter message bit, so the order must match the bits: a toggle's caption is
    // looked up by its bit.
    const char* const messageCaptions[numFilterMessageBits] =
    {
        "Note Off", "Note On", "Key Pressure", "Program Change", "Control Change", "Channel Pressure", "Pitch Bend",
        "System Exclusive", "Midi Time Code", "Song Pointer Pos", "Song Select", "Tune Request", "Clock", "Start",
        "Continue", "Stop", "Active Sense", "System Reset"
    };

    /** The channel messages: their toggles say that they are filtered on every channel. */
    constexpr int numChannelMessageBits = filterSystemExclusive;

    // Tops of the eight rows of buttons and toggles, as fractions of the height.
    constexpr double rowTops[] = { 0.2924, 0.3638, 0.4353, 0.5067, 0.5781, 0.6495, 0.7210, 0.7924 };

    // Callers check the result for null before using it.
    MidiController* device()
    {
        return MidiController::getInstance();
    }
}

Filter::Filter (EditorHost* ownerComponent) : owner (ownerComponent)
{
    setName ("Filter");

    auto addChannelButton = [this] (int channel)
    {
        auto* button = channelButtons.add (new juce::TextButton ("new button"));
        button->setButtonText (juce::String (channel + 1));
        button->setTooltip (TRANS ("All messages of this MIDI channel will be filtered out"));
        button->setColour (juce::TextButton::buttonOnColourId, PanelStyle::accent);
        // A click does not flip the button itself: showPortFilters sets its state from the model
        // after the edit.
        button->setClickingTogglesState (false);
        button->addListener (this);
        addAndMakeVisible (button);
    };

    // Adds one toggle per bit, in bit order. The toggle's position in messageToggles is then used
    // as its bit by showPortFilters, messageToggleClicked and resized.
    auto addMessageToggles = [this] (int firstBit, int endBit)
    {
        for (int bit = firstBit; bit < endBit; ++bit)
        {
            auto* toggle = messageToggles.add (new juce::ToggleButton ("new toggle button"));
            toggle->setButtonText (TRANS (messageCaptions[bit]));

            // Only channel message bits get the tooltip saying they are filtered on every channel.
            if (bit < numChannelMessageBits)
                toggle->setTooltip (TRANS ("Those message type will be filtered out in all MIDI channels"));

            toggle->addListener (this);
            addAndMakeVisible (toggle);
        }
    };

    auto addLabel = [this] (std::unique_ptr<juce::Label>& label, const char* text, const char* tooltip)
    {
        label = PanelStyle::makeLabel ("new label", TRANS (text), 14.5f, juce::Justification::centred);
        // A null tooltip gives an empty tooltip.
        label->setTooltip (tooltip != nullptr ? TRANS (tooltip) : juce::String());
        addAndMakeVisible (*label);
    };

    // The first channel button is added before the Channels label and the rest after it, which
    // sets the children's order.
    addChannelButton (0);
    addLabel (channelsLabel, "Channels\n", "All messages of the selected below MIDI channels will be filtered out");

    for (int channel = 1; channel < numChannels; ++channel)
        addChannelButton (channel);

    addLabel (messagesLabel, "Messages\n", "When channel message is selected below, it will be filtered for all MIDI channels");
    // The two ranges together cover every bit: channel messages and sysex first, then the common
    // and realtime messages.
    addMessageToggles (filterNoteOff, filterTimeCode);
    addLabel (commonLabel, "Common\n", "When common message is selected below, it will be filtered");
    addLabel (realtimeLabel, "Realtime", "When realtime message is selected below, it will be filtered");
    addMessageToggles (filterTimeCode, numFilterMessageBits);

    portCombo = std::make_unique<juce::ComboBox> ("new combo box");
    portCombo->setTooltip (TRANS ("Select USB or MIDI ports where filtering is applied\n"));
    portCombo->setEditableText (false);
    portCombo->setJustificationType (juce::Justification::centredLeft);
    portCombo->setTextWhenNothingSelected (TRANS ("Select USB / MIDI input to filter"));
    portCombo->setTextWhenNoChoicesAvailable (TRANS ("Select USB / MIDI input to filter"));
    portCombo->addListener (this);
    addAndMakeVisible (*portCombo);

    addLabel (portKindLabel, "Input\n", nullptr);

    buttonReset = std::make_unique<juce::TextButton> ("buttonReset");
    buttonReset->setButtonText (TRANS ("Reset all filters"));
    buttonReset->setTooltip (TRANS ("This will reset  all filters to their default values"));
    buttonReset->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
    buttonReset->addListener (this);
    RiskyControls::guard (*buttonReset);
    addAndMakeVisible (*buttonReset);

    // Clears every preset's words in the model without sending, so the tab starts with all filters
    // off, and then starts locked.
    resetFilters (false, true);
    setSize (800, 448);
    updateEnablement (editorLocked);
}

Filter::~Filter()
{
    stopTimer();
}

//==============================================================================
int Filter::getSelectedEntry() const
{
    // Maps the combo's item id to a filter entry; -1 means no port is chosen.
    return FilterPortList::getEntryOfItemId (portCombo->getSelectedId());
}

void Filter::clearPortSelection()
{
    // Without notification comboBoxChanged does not run, so callers update the display and
    // enablement themselves.
    portCombo->setSelectedId (0, juce::dontSendNotification);
}

void Filter::rebuildPortList()
{
    auto* d = device();

    // Without a product model the old list is left as it is.
    if (d == nullptr)
        return;

    const FilterPortList list (*d);
    // Cleared without notification, so no comboBoxChanged runs for the emptied list.
    portCombo->clear (juce::dontSendNotification);

    for (const auto& row : list.rows)
    {
        switch (row.type)
        {
            case FilterPortList::Row::Type::heading:    portCombo->addSectionHeading (row.text); break;
            case FilterPortList::Row::Type::separator:  portCombo->addSeparator(); break;
            case FilterPortList::Row::Type::port:
                // Unavailable ports are still listed, through UnavailablePortMenuItem rather than
                // as plain items.
                if (row.available)
                    portCombo->addItem (row.text, row.itemId);
                else
                    UnavailablePortMenuItem::addTo (*portCombo, row.itemId, row.text);
                break;
        }
    }

    portCombo->setTextWhenNothingSelected (TRANS (list.getPlaceholder()));
    portCombo->setTextWhenNoChoicesAvailable (TRANS (list.getPlaceholder()));
    portKindLabel->setText (TRANS (list.getKindLabel()), juce::dontSendNotification);

    // Idle for the new product, as far as what it knows allows; the hub's next mode applies again.
    updateEnablement (editorIdle);
    // Forgetting the key makes the next setEditorMode apply its mode even if it equals the last
    // one.
    enablementKey.forget();
    showPortFilters (getSelectedEntry());
}

void Filter::showPortFilters (int entry)
{
    auto* d = device();

    // Only the chosen port's entry is shown, so a refresh for another entry leaves the controls
    // alone.
    if (d == nullptr || entry < 0 || entry != getSelectedEntry())
        return;

    const auto channels = FilterEdits::getChannelWord (*d, entry);
    const auto messages = FilterEdits::getMessageWord (*d, entry);

    // Bit n of the channel word lights button n: a word of 0x0005 lights the buttons captioned 1
    // and 3.
    for (int channel = 0; channel < channelButtons.size(); ++channel)
        channelButtons[channel]->setToggleState (((channels >> channel) & 1u) != 0, juce::dontSendNotification);

    for (int bit = 0; bit < messageToggles.size(); ++bit)
        messageToggles[bit]->setToggleState (((messages >> bit) & 1u) != 0, juce::dontSendNotification);
}

void Filter::updateEnablement (int mode)
{
    // Stored so that later recomputations, after a port change or reset, reuse the hub's mode.
    lastEnablementMode = mode;

    auto* d = device();
    const int entry = getSelectedEntry();
    const auto known = EditorModes::filterKnowledge (d, entry);
    // Without a product, 255 stands in the device-mode argument. Bits 1 and 2 of the knowledge
    // value become two separate flags.
    const auto enablement = FilterEnablement::forMode (d != nullptr ? d->deviceMode : 255, mode, entry >= 0,
                                                       (known & 1u) != 0, (known & 2u) != 0);

    portCombo->setEnabled (enablement.portList);
    buttonReset->setEnabled (enablement.resetButton);

    for (auto* button : channelButtons)
        button->setEnabled (enablement.editing);

    for (auto* toggle : messageToggles)
        toggle->setEnabled (enablement.editing);

    // With no port chosen, every control shows off rather than the words of an earlier port.
    if (entry < 0)
    {
        for (auto* button : channelButtons)
            button->setToggleState (false, juce::dontSendNotification);

        for (auto* toggle : messageToggles)
            toggle->setToggleState (false, juce::dontSendNotification);
    }
}

//==============================================================================
void Filter::toggleChannel (int channel)
{
    auto* d = device();
    const int entry = getSelectedEntry();

    // Edits go only to an entry the model holds; -1 for no port is refused.
    if (d == nullptr || ! FilterEdits::isEntryHeld (entry))
        return;

    FilterEdits::toggleChannel (*d, entry, channel);
    editMade (entry);
}

void Filter::messageToggleClicked (juce::Button& toggle)
{
    auto* d = device();
    const int entry = getSelectedEntry();
    // A button that is not one of the toggles gives -1 and is refused below.
    const int bit = messageToggles.indexOf (dynamic_cast<juce::ToggleButton*> (&toggle));

    if (d == nullptr || bit < 0 || ! FilterEdits::isEntryHeld (entry))
        return;

    // The click has already flipped the toggle, so its state is the new one. The bit is turned
    // into a status for FilterEdits.
    FilterEdits::setMessageFiltered (*d, entry, filterStatusFromBit ((juce::uint8) bit), toggle.getToggleState());
    editMade (entry);
}

void Filter::editMade (int entry)
{
    // Shows the model's words again, which is what lights or clears a channel button after its
    // click.
    showPortFilters (entry);
    stopTimer();
    startTimer (debounceMs);
    refreshFullSettings();
}

void Filter::timerCallback()
{
    flushEditorWrites (*this);
}

void Filter::flushEdits()
{
    // The edits are marked as they are made: only their writes wait for the debounce.
    if (isTimerRunning())
        flushEditorWrites (*this);
}

void Filter::resetFilters (bool send, bool allPresets)
{
    auto* d = device();

    if (d == nullptr)
        return;

    FilterEdits::clearFilters (*d, allPresets);

    // Shows the cleared words if a port is chosen before the selection is cleared below.
    if (getSelectedEntry() >= 0)
        showPortFilters (getSelectedEntry());

    if (send)
    {
        d->postAsyncMessage (statusText, "Writing filter settings...");
        // Marks every entry the product has as whole new values, then asks the device to send the
        // channel filter when free.
        FilterEdits::markAllForWrite (*d);
        d->sendWhenFree (kindChannelFilter);
    }

    clearPortSelection();
    // With no port left chosen, updateEnablement also turns every control's display off.
    updateEnablement (lastEnablementMode);
    refreshFullSettings();
}

void Filter::refreshFullSettings()
{
    // The owner may be null, in which case no full-settings window is refreshed.
    if (owner != nullptr)
        owner->refreshFullSettings();
}

//==============================================================================
void Filter::renamePortItem (int entry)
{
    if (auto* d = device())
        UnavailablePortMenuItem::renameItem (*portCombo, FilterPortList::getItemIdOfEntry (entry),
                                             FilterPortList::getPortName (*d, entry));
}

void Filter::updatePortName (int index)
{
    // The index must name an existing item; an empty list or an index out of range is ignored.
    if (portCombo->getNumItems() == 0 || ! juce::isPositiveAndBelow (index, portCombo->getNumItems()))
        return;

    renamePortItem (index);
}

void Filter::updateHostPortName (int slot)
{
    auto* d = device();

    if (d == nullptr || portCombo->getNumItems() == 0)
        return;

    const int hostPorts = d->getNumUsbHostPorts();

    // Host inputs are the first entries, host outputs the first entries after the inputs.
    if (juce::isPositiveAndBelow (slot, hostPorts))
        renamePortItem (slot);
    else if (juce::isPositiveAndBelow (slot - hostPorts, hostPorts))
        renamePortItem (slot + d->getNumLocalPorts());
}

//==============================================================================
void Filter::productLost()
{
    // Forgets the key so the next mode applies. Stopping the timer keeps pending writes from
    // flushing to a lost product.
    enablementKey.forget();
    stopTimer();

    // Clears all presets, so nothing of the lost product's filters stays shown.
    if (auto* d = device())
        FilterEdits::clearFilters (*d, true);

    showPortFilters (getSelectedEntry());
    clearPortSelection();
    refreshFullSettings();
    updateEnablement (editorLocked);
}

void Filter::refreshFromModel()
{
    showPortFilters (getSelectedEntry());
}

//==============================================================================
void Filter::buttonClicked (juce::Button* button)
{
    if (button == buttonReset.get())
    {
        // Sends at once, clearing only the current preset's words.
        resetFilters (true, false);
        return;
    }

    // Channel buttons are found by position; any other button is treated as a message toggle, and
    // messageToggleClicked refuses it if it is not one.
    const int channel = channelButtons.indexOf (dynamic_cast<juce::TextButton*> (button));

    if (channel >= 0)
        toggleChannel (channel);
    else if (button != nullptr)
        messageToggleClicked (*button);
}

void Filter::comboBoxChanged (juce::ComboBox* combo)
{
    if (combo != portCombo.get())
        return;

    // Shows the new port's words before enablement, which also depends on the chosen entry.
    showPortFilters (getSelectedEntry());
    updateEnablement (lastEnablementMode);
}

//==============================================================================
void Filter::paint (juce::Graphics& g)
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    g.fillAll (PanelStyle::panelBackground);
    g.setColour (PanelStyle::accent);

    // A bar under each of the four headings.
    const int barTop = scaled (h, 0.2377) - 1;
    // The first bar is centred on 0.1169 of the width; the other three start at their fractions.
    g.fillRect (scaled (w, 0.1169) - scaled (w, 0.1212) / 2, barTop, scaled (w, 0.1212), 3);
    g.fillRect (scaled (w, 0.2869), barTop, scaled (w, 0.1613), 3);
    g.fillRect (scaled (w, 0.5569), barTop, scaled (w, 0.1713), 3);
    g.fillRect (scaled (w, 0.8063), barTop, scaled (w, 0.1313), 3);
}

void Filter::resized()
{
    using LayoutRules::scaled;
    using LayoutRules::controlHeight;
    const int w = getWidth(), h = getHeight();

    const int buttonHeight = scaled (h, 0.0536);
    const int toggleHeight = controlHeight (scaled (h, 0.058));

    for (int channel = 0; channel < channelButtons.size(); ++channel)
    {
        // Channels 0 to 7 form the left column and 8 to 15 the right, eight rows each: channel 10
        // goes right, in row 2.
        const double centre = channel < 8 ? 0.0788 : 0.155;
        channelButtons[channel]->setBounds (scaled (w, centre) - 20, scaled (h, rowTops[channel % 8]), 40, buttonHeight);
    }

    const int headingTop = scaled (h, 0.2031);
    channelsLabel->setBounds (scaled (w, 0.115) - 104 / 2, headingTop - 12, 104, 24);
    messagesLabel->setBounds (scaled (w, 0.3675) - 128 / 2, headingTop - 13, 128, 26);
    commonLabel->setBounds (scaled (w, 0.6425) - 136 / 2, headingTop - 13, 136, 26);
    realtimeLabel->setBounds (scaled (w, 0.8712) - 104 / 2, headingTop - 13, 104, 26);

    for (int bit = 0; bit < messageToggles.size(); ++bit)
    {
        // Channel messages and sysex, then the common messages, then the realtime messages.
        const bool realtime = bit >= filterClock;
        const bool common = bit >= filterTimeCode && ! realtime;
        // For example, bit filterClock + 1 is the second realtime toggle, in row 1 of the right
        // column.
        const int row = realtime ? bit - filterClock : common ? bit - filterTimeCode : bit;
        const double left = realtime ? 0.8013 : common ? 0.5513 : 0.2812;

        messageToggles[bit]->setBounds (scaled (w, left), scaled (h, rowTops[row]), realtime ? 120 : 144, toggleHeight);
    }

    const int comboWidth = scaled (w, 0.3725);
    const int comboTop = scaled (h, 0.0893) - scaled (h, 0.0536) / 2;
    // The combo is centred horizontally and vertically on 0.0893 of the height; the reset button
    // follows 43 px to its right at the same top.
    portCombo->setBounds (w / 2 - comboWidth / 2, comboTop, comboWidth, controlHeight (scaled (h, 0.0536)));
    portKindLabel->setBounds (scaled (w, 0.155), scaled (h, 0.0893) - 12, scaled (w, 0.1338), 24);
    buttonReset->setBounds (portCombo->getRight() + 43, portCombo->getY(), 120, controlHeight (scaled (h, 0.0536)));
}
