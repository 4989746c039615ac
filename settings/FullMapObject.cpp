/*
 * Builds and fills one row of the full-settings map for a single port index, reading the
 * controller singleton on every refresh. The constructor styles and adds the fixed children.
 * refreshAll or the narrower refresh calls fill their texts, and refreshMappers also picks which
 * mapper summaries are shown, lays them out and hands the resulting row height to the owning list.
 * Mapper label sets are created lazily per mapper index, kept once made, and only hidden when a
 * mapper stops using this port. Horizontal positions scale with the row width through
 * LayoutRules::scaled, while vertical positions are fixed pixels.
 */
#include "settings/FullMapObject.h"
#include "ui/PanelStyle.h"
#include "settings/FullMap.h"
#include "settings/FullMapLayout.h"
#include "settings/FullMapMapperTexts.h"
#include "settings/FullMapRowTexts.h"
#include "ui/LayoutRules.h"

#include <optional>

#if PELLION_HAS_RESOURCES
 #include "BinaryData.h"
#endif

namespace
{
    const juce::Colour caption (0xffc0c0c0);
    const juce::Colour mapperNumber (0xffeb663e);
    // Baselines of a mapper's first and second line in the first display slot. Each later slot
    // moves both down by FullMapLayout::mapperLineHeight.
    constexpr int mapperLine1 = 43, mapperLine2 = 62, mapperLabelHeight = 24;

    // Sets the font and justification and turns off editing. The text colour is only set when one
    // is given, so the other labels keep the look-and-feel's colour.
    void style (juce::Label& label, float fontHeight, juce::Justification justification,
                std::optional<juce::Colour> textColour = {})
    {
        label.setFont (juce::Font (fontHeight));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);

        if (textColour.has_value())
            label.setColour (juce::Label::textColourId, *textColour);
    }

    /** A simple padlock for builds without the tool's images: a body and a shackle, closed or open. */
    juce::Image drawPadlock (bool locked)
    {
        // A transparent 64 by 64 canvas. The padlock buttons scale it down into their small
        // bounds.
        juce::Image image (juce::Image::ARGB, 64, 64, true);
        juce::Graphics g (image);
        g.setColour (locked ? juce::Colour (0xffeb663e) : juce::Colour (0xffa0a0a0));
        g.fillRoundedRectangle (10.0f, 28.0f, 44.0f, 32.0f, 4.0f);

        juce::Path shackle;
        // The open shackle's right leg moves out to x 58 and stops at y 22, above the body's top
        // at 28, so it looks lifted. The closed leg ends on the body at x 44.
        const float right = locked ? 44.0f : 58.0f;
        shackle.startNewSubPath (20.0f, 28.0f);
        shackle.lineTo (20.0f, 18.0f);
        shackle.cubicTo (20.0f, 6.0f, right, 6.0f, right, 18.0f);
        shackle.lineTo (right, locked ? 28.0f : 22.0f);
        g.strokePath (shackle, juce::PathStrokeType (6.0f));
        return image;
    }

    juce::Image getPadlockImage (bool locked)
    {
       #if PELLION_HAS_RESOURCES
        // Uses the image from the compiled resources when the build has one. An invalid result
        // falls through to the drawn padlock, so the caller always gets an image.
        auto image = locked ? juce::ImageCache::getFromMemory (BinaryData::locked_png, BinaryData::locked_pngSize)
                            : juce::ImageCache::getFromMemory (BinaryData::unlocked_png, BinaryData::unlocked_pngSize);

        if (image.isValid())
            return image;
       #endif

        return drawPadlock (locked);
    }
}

//==============================================================================
FullMapObject::MapperLabels::MapperLabels()
{
    const auto line1 = juce::Justification::centredLeft;
    style (number, 13.5f, line1, mapperNumber);
    style (source, 13.0f, line1, caption);
    style (destination, 13.0f, line1, caption);
    style (skip, 10.5f, juce::Justification::centred, caption);

    // No colour is passed for the eight value labels, so they keep the default text colour.
    for (auto* value : { &inStatus, &inChannel, &inValue1, &inValue2, &outStatus, &outChannel, &outValue1, &outValue2 })
        style (*value, 13.0f, juce::Justification::centred);

    // Only Src and Dest carry fixed text; refreshMappers fills every other label.
    source.setText ("Src", juce::dontSendNotification);
    destination.setText ("Dest", juce::dontSendNotification);
}

std::array<juce::Label*, 12> FullMapObject::MapperLabels::all()
{
    return { &number, &source, &inStatus, &inChannel, &inValue1, &inValue2,
             &skip, &destination, &outStatus, &outChannel, &outValue1, &outValue2 };
}

//==============================================================================
FullMapObject::FullMapObject (FullMapList* owner, int port) : portIndex (port), list (owner)
{
    for (auto* group : { &mappersGroup, &inputFiltersGroup, &outputFiltersGroup })
        group->setColour (juce::GroupComponent::textColourId, PanelStyle::accent);

    // Only the input filter box gets its own outline colour; the other two groups keep the default
    // outline.
    inputFiltersGroup.setColour (juce::GroupComponent::outlineColourId, juce::Colour (0xff8e989b));

    for (auto* label : { &inputChannelsCaption, &inputMessagesCaption, &outputChannelsCaption, &outputMessagesCaption,
                         &statusHeader, &channelHeader, &value1Header, &value2Header })
        style (*label, 14.0f, juce::Justification::centredLeft, caption);

    for (auto* channels : { &inputChannelList, &outputChannelList })
        style (*channels, 13.5f, juce::Justification::centred);

    for (auto* messages : { &inputMessageList, &outputMessageList })
        style (*messages, 13.5f, juce::Justification::centredTop);

    style (noMapperLabel, 13.5f, juce::Justification::centred);
    noMapperLabel.setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);

    for (auto* name : { &inputName, &outputName })
    {
        style (*name, 15.0f, juce::Justification::centred, juce::Colours::white);
        name->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
        name->setColour (juce::Label::outlineColourId, juce::Colour (0xfff0f8ff));
    }

    for (auto* label : { &sync24SourceLabel, &sync24OutputLabel, &trsLabel })
        style (*label, 13.0f, juce::Justification::centredTop, PanelStyle::accent);

    sync24SourceLabel.setTooltip ("This input is configured as the MIDI source that will trigger Sync-24 signals\n");
    sync24OutputLabel.setTooltip ("This MIDI Output is configured as a Sync-24 Output\n");

    // The highlight buttons have no text and a colour with zero alpha, so they act as invisible
    // click areas over the name labels. The row listens to them until its destructor.
    for (auto* button : { &inputHighlightButton, &outputHighlightButton })
    {
        button->setButtonText ({});
        button->setColour (juce::TextButton::buttonColourId, juce::Colour (0x00a45c94));
        button->addListener (this);
    }

    // Everything here is visible from the start, including the Sync-24 and TRS labels until
    // refreshTrsType hides them. Mapper labels are added later by refreshMappers.
    const std::initializer_list<juce::Component*> shownChildren {
        &mappersGroup, &inputFiltersGroup, &inputChannelsCaption, &inputName, &inputMessagesCaption,
        &inputChannelList, &inputMessageList, &statusHeader, &channelHeader, &value1Header, &value2Header,
        &noMapperLabel, &outputFiltersGroup, &outputChannelsCaption, &outputMessagesCaption, &outputChannelList,
        &outputMessageList, &outputName, &inputHighlightButton, &outputHighlightButton, &sync24SourceLabel,
        &sync24OutputLabel, &trsLabel
    };

    for (auto* child : shownChildren)
        addAndMakeVisible (child);

    // The padlocks start with the open picture and are added hidden. Only refreshReservationIcons
    // shows them, and only for host-slot rows.
    for (auto* padlock : { &inputPadlock, &outputPadlock })
    {
        setPadlock (*padlock, false);
        addChildComponent (padlock);
    }

    setName ("FullMapObject");
    // The row starts at the minimum height; refreshMappers later sets the height for its mapper
    // count.
    setSize (1120, FullMapLayout::minRowHeight);
}

FullMapObject::~FullMapObject()
{
    inputHighlightButton.removeListener (this);
    outputHighlightButton.removeListener (this);
}

//==============================================================================
EditorHost* FullMapObject::getHost() const
{
    // Returns null when the row has no list or the list has no map, so a row built without an
    // owner has no host.
    return list != nullptr && list->fullMap != nullptr ? list->fullMap->getHost() : nullptr;
}

void FullMapObject::refreshAll()
{
    showPortName (inputName, inputHighlightButton, "\nIn");
    showPortName (outputName, outputHighlightButton, "\nOut");
    refreshReservationIcons();
    refreshTrsType();
    refreshInputFilters();
    refreshOutputFilters();
    // refreshMappers runs after the other fills because it also sets the row's height.
    refreshMappers();
    repaint();
}

void FullMapObject::refreshInputName()
{
    showPortName (inputName, inputHighlightButton, "\nIn");
    repaint();
}

void FullMapObject::refreshOutputName()
{
    showPortName (outputName, outputHighlightButton, "\nOut");
    repaint();
}

void FullMapObject::showPortName (juce::Label& name, juce::Button& highlightButton, const juce::String& direction)
{
    auto* device = MidiController::getInstance();

    // Without a controller instance the label keeps its previous text and tooltip.
    if (device == nullptr)
        return;

    // The name as every editor shows it: absent wireless module marked, cable and instance of a
    // host-slot device appended, a custom name first.
    juce::String tooltip;
    name.setText (device->getPortName (portIndex, direction, &tooltip, true, false, true, true, true, true),
                  juce::dontSendNotification);
    // The tooltip that getPortName fills is extended with the click hint, so hovering the
    // invisible button shows both.
    highlightButton.setTooltip (tooltip + "\n\n" + TRANS ("Click to highlight routing"));
}

void FullMapObject::refreshInputFilters()
{
    showFilters (false, inputChannelList, inputMessageList);
}

void FullMapObject::refreshOutputFilters()
{
    showFilters (true, outputChannelList, outputMessageList);
}

void FullMapObject::showFilters (bool output, juce::Label& channels, juce::Label& messages)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // output false describes the input filters and true the output filters. Channel and message
    // texts go to separate labels.
    const auto texts = FullMapRowTexts::describeFilters (*device, portIndex, output);
    channels.setText (texts.channels, juce::dontSendNotification);
    messages.setText (texts.messages, juce::dontSendNotification);
}

bool FullMapObject::usesPortInMapper (int mapperIndex) const
{
    auto* device = MidiController::getInstance();
    return device != nullptr && FullMapRowTexts::usesPortInMapper (*device, mapperIndex, portIndex);
}

void FullMapObject::refreshMappers()
{
    auto* device = MidiController::getInstance();
    // Rebuilt on every call; clearQuick keeps the array's storage.
    shownMappers.clearQuick();

    if (device != nullptr)
    {
        // The preset wraps into the table's rows: if numPresetRows were 8, preset 9 would read row
        // 1.
        const int preset = device->currentPreset % MidiController::numPresetRows;

        // The count is capped at numMapperSlots, the size of mapperLabels, even if the device
        // reports more mappers.
        for (int mapper = 0; mapper < juce::jmin (device->getNumMappers(), numMapperSlots); ++mapper)
        {
            if (! usesPortInMapper (mapper))
                continue;

            auto& labels = mapperLabels[(size_t) mapper];

            // A mapper's labels are made the first time it uses this port and added as hidden
            // children. Later calls reuse them.
            if (labels == nullptr)
            {
                labels = std::make_unique<MapperLabels>();

                for (auto* label : labels->all())
                    addChildComponent (label);
            }

            const auto texts = FullMapMapperTexts::describe (*device, mapper, device->mapperRecords[preset][mapper]);
            labels->number.setText (texts.number, juce::dontSendNotification);
            labels->inStatus.setText (texts.inStatus, juce::dontSendNotification);
            labels->inChannel.setText (texts.inChannel, juce::dontSendNotification);
            labels->inValue1.setText (texts.inValue1, juce::dontSendNotification);
            labels->inValue2.setText (texts.inValue2, juce::dontSendNotification);
            labels->outStatus.setText (texts.outStatus, juce::dontSendNotification);
            labels->outChannel.setText (texts.outChannel, juce::dontSendNotification);
            labels->outValue1.setText (texts.outValue1, juce::dontSendNotification);
            labels->outValue2.setText (texts.outValue2, juce::dontSendNotification);
            labels->skip.setText (texts.skip, juce::dontSendNotification);

            // Every label of a used mapper becomes visible except skip, which shows only when the
            // texts ask for it.
            for (auto* label : labels->all())
                label->setVisible (label != &labels->skip || texts.skipShown);

            // shownMappers lists mapper indices in ascending order. A mapper's position in it is
            // the display slot that sets its vertical place.
            shownMappers.add (mapper);
        }
    }

    // Mappers that no longer take this port keep their labels, hidden, for the next time.
    for (int mapper = 0; mapper < numMapperSlots; ++mapper)
        if (mapperLabels[(size_t) mapper] != nullptr && ! shownMappers.contains (mapper))
            for (auto* label : mapperLabels[(size_t) mapper]->all())
                label->setVisible (false);

    shownMapperCount = shownMappers.size();

    // With no mapper shown, the placeholder label replaces the four column headers.
    const bool anyShown = shownMapperCount > 0;
    noMapperLabel.setVisible (! anyShown);

    for (auto* header : { &statusHeader, &channelHeader, &value1Header, &value2Header })
        header->setVisible (anyShown);

    // Layout must come after shownMappers is final, because it places only the shown sets.
    layoutMapperLabels();
    // Only the group's height changes here; resized sets its position and width.
    mappersGroup.setSize (mappersGroup.getWidth(), FullMapLayout::getMapperBoxHeight (shownMapperCount));

    // The list gets the new height along with the port index. A row without a list resizes itself.
    if (list != nullptr)
        list->setRowHeight (FullMapLayout::getRowHeight (shownMapperCount), portIndex);
    else
        setSize (getWidth(), FullMapLayout::getRowHeight (shownMapperCount));
}

FullMapObject::MapperLabels* FullMapObject::getShownMapperLabels (int mapperIndex) const
{
    // Also returns null for a mapper whose labels exist but which is not shown now.
    return shownMappers.contains (mapperIndex) ? mapperLabels[(size_t) mapperIndex].get() : nullptr;
}

void FullMapObject::refreshReservationIcons()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Ports below the host-port count are USB-host slots. With 2 host ports, only rows 0 and 1 get
    // padlocks.
    const bool hostSlot = portIndex < device->getNumUsbHostPorts();

    if (hostSlot)
    {
        // The reservation is asked per direction: false for the input, true for the output.
        setPadlock (inputPadlock, FullMapRowTexts::isHostSlotReserved (*device, portIndex, false));
        setPadlock (outputPadlock, FullMapRowTexts::isHostSlotReserved (*device, portIndex, true));
    }

    inputPadlock.setVisible (hostSlot);
    outputPadlock.setVisible (hostSlot);
}

void FullMapObject::setPadlock (juce::ImageButton& padlock, bool locked)
{
    // Skips reloading when the stored state already matches and an image is set. A fresh button
    // has no valid image, so its first call always loads one.
    if (padlock.getProperties()["locked"].equals (locked) && padlock.getNormalImage().isValid())
        return;

    const auto image = getPadlockImage (locked);
    // The button is not resized to the image. The same image is rescaled into the button for the
    // normal, over and down states, with no overlay colour.
    padlock.setImages (false, true, true,
                       image, 1.0f, juce::Colours::transparentBlack,
                       image, 1.0f, juce::Colours::transparentBlack,
                       image, 1.0f, juce::Colours::transparentBlack);
    // isPadlockLocked reads this stored flag back.
    padlock.getProperties().set ("locked", locked);
}

bool FullMapObject::isPadlockLocked (const juce::ImageButton& padlock)
{
    // A padlock never set has a void property, which converts to false.
    return (bool) padlock.getProperties()["locked"];
}

void FullMapObject::refreshTrsType()
{
    // All three labels are hidden first, and this method never shows the Sync-24 labels again.
    trsLabel.setVisible (false);
    sync24SourceLabel.setVisible (false);
    sync24OutputLabel.setVisible (false);

    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    const auto text = FullMapRowTexts::describeTrsType (*device, portIndex);

    // An empty description leaves the TRS label hidden.
    if (text.isNotEmpty())
    {
        trsLabel.setText (text, juce::dontSendNotification);
        trsLabel.setVisible (true);
    }
}

void FullMapObject::setInputNameColour (juce::Colour colour)
{
    inputName.setColour (juce::Label::textColourId, colour);
}

void FullMapObject::setOutputNameColour (juce::Colour colour)
{
    outputName.setColour (juce::Label::textColourId, colour);
}

void FullMapObject::buttonClicked (juce::Button* button)
{
    if (list == nullptr)
        return;

    // The list toggles the highlight for this row's port index, input or output depending on which
    // button was clicked.
    if (button == &inputHighlightButton)
        list->toggleInputHighlight (portIndex);
    else if (button == &outputHighlightButton)
        list->toggleOutputHighlight (portIndex);
}

//==============================================================================
void FullMapObject::paint (juce::Graphics& g)
{
    const int w = getWidth();
    // R turns a fraction of the current width into pixels, so x positions and widths follow the
    // row width while y positions and heights stay fixed.
    auto R = [w] (double fraction) { return LayoutRules::scaled (w, fraction); };

    // The joints between the name and its input filter box, the input and mapper boxes, and the
    // output filter box and its name.
    g.setColour (PanelStyle::accent);
    // The first bar ends at 0.0884 of the width, the second is centred on 0.3161, and the third
    // starts at 0.9. All sit at about y 91, level with the name labels.
    g.fillRect (R (0.0884) - R (0.0214), 91, R (0.0214), 2);
    g.fillRect (R (0.3161) - R (0.0214) / 2, 92, R (0.0214), 2);
    g.fillRect (R (0.9), 92, R (0.0214), 2);
}

void FullMapObject::resized()
{
    const int w = getWidth();
    auto R = [w] (double fraction) { return LayoutRules::scaled (w, fraction); };
    // The mapper group's height comes from the shown count, matching what refreshMappers set.
    const int boxHeight = FullMapLayout::getMapperBoxHeight (shownMapperCount);

    // Most boxes are placed by their centre: R of the centre minus half of R of the width.
    mappersGroup.setBounds (R (0.4496) - R (0.2491) / 2, 8, R (0.2491), boxHeight);
    inputFiltersGroup.setBounds (R (0.1973) - R (0.2214) / 2, 8, R (0.2214), 160);
    inputChannelsCaption.setBounds (R (0.196) - 35, 26, 71, 24);
    inputName.setBounds (R (0.0063), 68, R (0.0598), 48);
    inputMessagesCaption.setBounds (R (0.196) - 35, 70, 71, 24);
    inputChannelList.setBounds (R (0.196) - R (0.2152) / 2, 44, R (0.2152), 28);
    inputMessageList.setBounds (R (0.1964) - R (0.2071) / 2, 98, R (0.2071), 64);
    statusHeader.setBounds (R (0.3777), 24, 48, 24);
    channelHeader.setBounds (R (0.4205), 24, 56, 24);
    value1Header.setBounds (R (0.4705), 24, 56, 24);
    value2Header.setBounds (R (0.5196), 24, 56, 24);
    noMapperLabel.setBounds (R (0.45) - R (0.2357) / 2, 27, R (0.2357), 52);
    outputFiltersGroup.setBounds (R (0.7911) - R (0.2214) / 2, 8, R (0.2214), 160);
    outputChannelsCaption.setBounds (R (0.7915) - 35, 26, 71, 24);
    outputMessagesCaption.setBounds (R (0.7915) - 35, 70, 71, 24);
    outputChannelList.setBounds (R (0.7906) - R (0.2152) / 2, 44, R (0.2152), 28);
    outputMessageList.setBounds (R (0.7902) - R (0.2071) / 2, 98, R (0.2071), 64);
    // Right-side items are placed by their right edge: R of the edge minus the width.
    outputName.setBounds (R (0.9812) - R (0.0598), 68, R (0.0598), 48);
    inputHighlightButton.setBounds (R (0.0063), 68, R (0.0571), 48);
    outputHighlightButton.setBounds (R (0.9786) - R (0.0571), 68, R (0.0571), 48);
    sync24SourceLabel.setBounds (R (0.0054), 120, R (0.0634), 40);
    sync24OutputLabel.setBounds (R (0.983) - R (0.0634), 120, R (0.0634), 40);
    // The TRS label takes the same bounds as the Sync-24 output label.
    trsLabel.setBounds (R (0.983) - R (0.0634), 120, R (0.0634), 40);
    // The 14-pixel-wide padlocks are centred on their fraction, 7 pixels each side.
    inputPadlock.setBounds (R (0.0786) - 7, 72, 14, 16);
    outputPadlock.setBounds (R (0.9107) - 7, 72, 14, 16);

    // The mapper labels are placed again here because their x positions depend on the width.
    layoutMapperLabels();
}

void FullMapObject::layoutMapperLabels()
{
    const int w = getWidth();
    auto R = [w] (double fraction) { return LayoutRules::scaled (w, fraction); };

    for (int slot = 0; slot < shownMappers.size(); ++slot)
    {
        // refreshMappers creates a mapper's labels before adding it to shownMappers, so every
        // listed index has a label set.
        auto& labels = *mapperLabels[(size_t) shownMappers[slot]];
        const int y1 = mapperLine1 + FullMapLayout::mapperLineHeight * slot;
        const int y2 = mapperLine2 + FullMapLayout::mapperLineHeight * slot;

        labels.number.setBounds (R (0.32857144), y1, 48, mapperLabelHeight);
        labels.source.setBounds (R (0.35), y1, 48, mapperLabelHeight);
        labels.inStatus.setBounds (R (0.375), y1, 56, mapperLabelHeight);
        labels.inChannel.setBounds (R (0.4205357), y1, 56, mapperLabelHeight);
        labels.inValue1.setBounds (R (0.46785715), y1, 56, mapperLabelHeight);
        labels.inValue2.setBounds (R (0.51785713), y1, 56, mapperLabelHeight);
        labels.skip.setBounds (R (0.31964287), y2, 48, mapperLabelHeight);
        labels.destination.setBounds (R (0.35), y2, 48, mapperLabelHeight);
        labels.outStatus.setBounds (R (0.375), y2, 56, mapperLabelHeight);
        labels.outChannel.setBounds (R (0.4205357), y2, 56, mapperLabelHeight);
        labels.outValue1.setBounds (R (0.46785715), y2, 56, mapperLabelHeight);
        labels.outValue2.setBounds (R (0.51785713), y2, 56, mapperLabelHeight);
    }
}
