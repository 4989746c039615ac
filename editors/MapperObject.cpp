/*
 * Edits one mapper slot of the current preset on the MidiController singleton, as a panel of lists
 * and toggles over the record that MapperRecordCodec packs and unpacks. The controls are built
 * once in the constructor, and rebuildChoices then fills them for the connected device. Edits
 * reach comboBoxChanged or buttonClicked, which usually end in storeToRecord: it packs getChoices
 * into the record, validates it, and asks the owning Mapper for a write only when the mapper is
 * accepted. loadFromRecord goes the other way, putting the record back into the controls. Every
 * list uses item ids equal to position + 1, so position -1 means nothing selected, and input port
 * selection is kept as menu item colours rather than as the list's selection.
 */
#include "editors/MapperObject.h"
#include "ui/PanelStyle.h"
#include "ui/ResourceImage.h"
#include "editors/Mapper.h"
#include "editors/MapperFirmwareGates.h"
#include "editors/MapperRecordCodec.h"
#include "editors/MapperStatusRules.h"
#include "editors/MapperValidator.h"
#include "editors/MapperValueLists.h"
#include "editors/UnavailablePortMenuItem.h"
#include "ui/LayoutRules.h"
#include "ui/ProductReading.h"
#include "ui/EditorHost.h"
#include "device/MidiController.h"
#include "device/ProductTables.h"

#if PELLION_HAS_RESOURCES
 #include "BinaryData.h"
#endif

namespace
{
    // The input port list stores each port's selected state as its menu item colour;
    // isInputSelected compares against selectedInputColour, so these two colours must stay
    // different from each other.
    const juce::Colour messageColour (0xffeb663e);
    const juce::Colour selectedInputColour (0xffeb663e);
    const juce::Colour unselectedInputColour (0xff000000);

    // The last positions, 127 and 15, are the default maxima of the value and channel ranges.
    constexpr int numValues = 128;
    constexpr int numChannels = 16;
    constexpr float statusFontHeight = 14.5f;

    // Can be null; record() dereferences it without a check, so every path that reaches record()
    // first tests device().
    MidiController* device()   { return MidiController::getInstance(); }

    // Without a device the firmware is 0, so every firmware gate judges a missing device as the
    // oldest firmware.
    float hostFirmware()
    {
        auto* d = device();
        return d != nullptr ? d->hostFirmwareVersion : 0.0f;
    }

    // A firmware above 0.1 counts as a connected product; with no device this is false.
    bool hasProduct()          { return hostFirmware() > 0.1f; }

    /** The list's position: its items have the ids position + 1. */
    int positionOf (const juce::ComboBox& list)       { return list.getSelectedId() - 1; }

    // Any negative position gives id 0, which clears the list and shows its nothing-selected text;
    // position 3 selects id 4. No notification is sent, so setting a list from code never
    // re-enters comboBoxChanged.
    void choosePosition (juce::ComboBox& list, int position)
    {
        list.setSelectedId (position >= 0 ? position + 1 : 0, juce::dontSendNotification);
    }

    // Item ids start at 1, so the item at index i gets id i + 1, matching positionOf.
    void fillList (juce::ComboBox& list, const juce::StringArray& items)
    {
        list.clear (juce::dontSendNotification);
        list.addItemList (items, 1);
    }

    // Each field of the state is optional, and an unset field leaves that property of the control
    // unchanged. The if constexpr picks the field at compile time: buttons take the tick, lists
    // take the position.
    template <typename Control>
    void applyState (Control& control, const MapperStatusRules::State& state)
    {
        if (state.enabled.has_value())
            control.setEnabled (*state.enabled);

        if (state.visible.has_value())
            control.setVisible (*state.visible);

        if constexpr (std::is_base_of_v<juce::Button, Control>)
        {
            if (state.ticked.has_value())
                control.setToggleState (*state.ticked, juce::dontSendNotification);
        }
        else
        {
            if (state.position.has_value())
                choosePosition (control, *state.position);
        }
    }
}

//==============================================================================
MapperObject::MapperObject (Mapper& owner, int index) : ownerMapper (owner), mapperIndex (index)
{
    // Controls exist from here on, but the port list, the status lists and most value lists stay
    // empty until rebuildChoices runs.
    buildControls();
    setName ("MapperObject");
    setSize (800, 316);
}

MapperObject::~MapperObject() = default;

// The list is created with new and parented here; the caller takes ownership through a unique_ptr
// field. The listener registration is what routes user changes to comboBoxChanged.
juce::ComboBox* MapperObject::makeList (const juce::String& tooltip)
{
    auto* list = new juce::ComboBox ("new combo box");
    list->setTooltip (tooltip);
    list->setEditableText (false);
    list->setJustificationType (juce::Justification::centredLeft);
    list->setTextWhenNothingSelected ({});
    list->setTextWhenNoChoicesAvailable ({});
    list->addListener (this);
    addAndMakeVisible (list);
    return list;
}

// Same ownership as makeList: the caller's unique_ptr owns the toggle, and clicks reach
// buttonClicked.
juce::ToggleButton* MapperObject::makeToggle (const juce::String& caption, const juce::String& tooltip)
{
    auto* toggle = new juce::ToggleButton ("new toggle button");
    toggle->setButtonText (caption);
    toggle->setTooltip (tooltip);
    toggle->addListener (this);
    addAndMakeVisible (toggle);
    return toggle;
}

void MapperObject::buildControls()
{
    // The helpers wrap the factories so each tooltip and caption passes through TRANS before the
    // field takes ownership.
    auto list = [this] (std::unique_ptr<juce::ComboBox>& field, const char* tooltip)
    {
        field.reset (makeList (TRANS (tooltip)));
    };

    auto toggle = [this] (std::unique_ptr<juce::ToggleButton>& field, const char* caption, const char* tooltip)
    {
        field.reset (makeToggle (TRANS (caption), TRANS (tooltip)));
    };

    // The label is parented before it is returned, so callers only need to store it.
    auto rangeLabel = [this] (const char* text)
    {
        auto label = PanelStyle::makeLabel ("new label", TRANS (text), 13.5f, juce::Justification::centred);
        addAndMakeVisible (*label);
        return label;
    };

    // The status text is written only by validate, which replaces it and recolours it after each
    // check; "\n" is the blank starting text.
    statusText = std::make_unique<juce::TextEditor> ("new text editor");
    statusText->setMultiLine (true, true);
    statusText->setReadOnly (true);
    statusText->setReturnKeyStartsNewLine (false);
    statusText->setScrollbarsShown (false);
    statusText->setCaretVisible (false);
    statusText->setPopupMenuEnabled (false);
    statusText->setColour (juce::TextEditor::textColourId, juce::Colours::white);
    statusText->setColour (juce::TextEditor::backgroundColourId, PanelStyle::panelBackground);
    statusText->setText ("\n");
    addAndMakeVisible (*statusText);

    value2Group = PanelStyle::makeGroup (TRANS ("Value 2"));
    value1Group = PanelStyle::makeGroup (TRANS ("Value 1"));
    channelGroup = PanelStyle::makeGroup (TRANS ("Channel"));
    messageGroup = PanelStyle::makeGroup (TRANS ("Message"));

    // The groups are added before the lists and toggles, so those are stacked in front of the
    // group frames.
    for (auto* group : { value2Group.get(), value1Group.get(), channelGroup.get(), messageGroup.get() })
        addAndMakeVisible (group);

    list (inStatusCombo, "Select the input message to remap");
    inStatusCombo->setTextWhenNothingSelected (TRANS ("Select..."));
    inStatusCombo->setTextWhenNoChoicesAvailable (TRANS ("Select"));
    list (inValue1MinCombo, "Select the input message minimum value 1 to remap");
    list (inValue1MaxCombo, "Select the input message maximum value 1 to remap");
    list (inChannelMinCombo, "Select the input message minimum channel to remap");
    list (inChannelMaxCombo, "Select the input message maximum channel to remap");
    list (inValue2MinCombo, "Select the input message minimum value 2 to remap");
    list (inValue2MaxCombo, "Select the input message maximum value 2 to remap");
    list (outStatusCombo, "Select the output message that will be sent when all mapper conditions are matched");
    outStatusCombo->setTextWhenNothingSelected (TRANS ("Select..."));
    outStatusCombo->setTextWhenNoChoicesAvailable (TRANS ("Select"));
    list (outValue1MinCombo, "Select the output message number that will be sent when all mapper conditions are matched");
    list (outChannelCombo, "Select the output message channel that will be sent when all mapper conditions are matched");
    outChannelCombo->setTextWhenNothingSelected (TRANS ("Select..."));
    outChannelCombo->setTextWhenNoChoicesAvailable (TRANS ("0"));
    // This fill is temporary: setTransposeChannel refills the output channel list with either
    // channels or channel transposes.
    MapperValueLists::fill (*outChannelCombo, MapperValueLists::channels);
    list (outValue2MinCombo, "Select the output message value 2 that will be sent when all mapper conditions are matched");
    list (outValue2MaxCombo, "Select the output message value 2 that will be sent when all mapper conditions are matched");

    toggle (disableInputsToggle, "Disable inputs", "Check to disable this mapper (All inputs will be disabled)");
    // The page starts showing inputs as disabled (ticked, red) until a record is loaded.
    showInputsDisabled (true);

    // Eight captions alternate Min and Max. In resized, indexes 0–1 sit over the input channel
    // lists, 2–3 over input value 1, 4–5 over input value 2, and 6–7 over output value 2;
    // updateCurve hides 6 and 7 when the value 2 curve is on.
    for (int i = 0; i < 8; ++i)
        rangeLabels.add (rangeLabel (i % 2 == 0 ? "Min" : "Max").release());

    toggle (useInValue2Toggle, "Use input value 2", "Check if output value 1 is pulled from input value 2");
    toggle (useInValue1Toggle, "Use input value 1", "Check if output value 2 is pulled from input value 1");
    list (outValue1MaxCombo, "Select the output message number that will be sent when all mapper conditions are matched");
    // Output value 1 has its own captions because updateOutputValueChoices renames them to Octave
    // and Semitone for note transposing.
    outValue1MinLabel = rangeLabel ("Min");
    outValue1MaxLabel = rangeLabel ("Max");
    toggle (followValue1Toggle, "Follow", "Check if output value 1 follows input value\n");
    toggle (followValue2Toggle, "Follow", "Check if output value 2 follows input value");
    toggle (followChannelToggle, "Follow", "Check if output channel is following input channel");
    toggle (invertValue1Toggle, "Invert", "Check if output value 1 is inverted compared to input value\n");
    toggle (invertValue2Toggle, "Invert", "Check if output value 2 is inverted compared to input value\n");
    toggle (keepOriginalToggle, "Keep original", "Check if the orginal message must be kept");
    keepOriginalToggle->setColour (juce::ToggleButton::textColourId, juce::Colours::white);
    toggle (transposeChannelToggle, "Transpose channel", "Check if input channel should be transposed\n");
    toggle (compressValue1Toggle, "Compress/Expand",
            "Check if output value 1 compressed/expanded from input range to output range\n\n"
            "Uncheck if output value 1 is equal to input into the specified output range");
    toggle (compressValue2Toggle, "Compress/Expand",
            "Check if output value 2 compressed/expanded from input range to output range\n\n"
            "Uncheck if output value 2 is equal to input into the specified output range");
    list (skipCombo, "Select the percentage of randomly skipped notes");
    skipLabel = PanelStyle::makeLabel ("new label", TRANS ("Random\nnotes skip"), 13.0f, juce::Justification::centredLeft);
    addAndMakeVisible (*skipLabel);
    toggle (curveValue1Toggle, "Curve", "Check this option to use velocity curves on Value 1");
    toggle (curveValue2Toggle, "Curve", "Check this option to use velocity curves on Value 2");

    // addChildComponent leaves the curve labels hidden; updateCurve shows them only while a curve
    // is on.
    for (auto* label : { &userCurve1Label, &userCurve2Label })
    {
        *label = PanelStyle::makeLabel ("new label", TRANS ("User curve\n"), 13.5f, juce::Justification::centredLeft);
        addChildComponent (label->get());
    }

    list (userCurve1Combo, "Select the user velocity curve to use for Output value 1");
    list (userCurve2Combo, "Select the user velocity curve to use for Output value 2");

    // The user curve lists stay hidden until their curve toggle is on, and they then stand in
    // place of the output range lists.
    for (auto* curveList : { userCurve1Combo.get(), userCurve2Combo.get() })
    {
        curveList->setTextWhenNothingSelected (TRANS ("Select"));
        MapperValueLists::fill (*curveList, MapperValueLists::userCurves);
        curveList->setVisible (false);
    }

   #if PELLION_HAS_RESOURCES
    // Every slot gets the same arrow image. Without resources the images stay invalid and paint
    // skips them.
    for (auto& image : decorationImages)
        image = ResourceImage::fromPng (BinaryData::arrowDown_png, BinaryData::arrowDown_pngSize);
   #endif
}

//==============================================================================
MapperRecord& MapperObject::record() const
{
    // Refers to the slot of whatever preset is current at call time, so a reference kept across a
    // preset change points at a different preset's slot. Needs a non-null device.
    auto& d = *device();
    return d.mapperRecords[d.currentPreset][mapperIndex];
}

// The codec depends on firmware and on the three port counts, so a new one is made at each use
// rather than kept. With no device it gets firmware 0 and no counts.
MapperRecordCodec MapperObject::makeCodec() const
{
    auto* d = device();

    // Both this branch and the next pass arguments in the order firmware, then port counts.
    if (d == nullptr)
        return MapperRecordCodec (0.0f, {});

    return MapperRecordCodec (d->hostFirmwareVersion, { d->getNumUsbHostPorts(), d->getNumLocalPorts(), d->getNumUsbVirtualPorts() });
}

//==============================================================================
void MapperObject::rebuildChoices()
{
    // Order matters: the port list is rebuilt first, the firmware gates are applied after the
    // status lists are filled, and the skip list stays hidden until updateControlsForStatus shows
    // it.
    buildInputPortList();
    fillStatusLists();
    applyFirmwareGates();

    skipCombo->setVisible (false);
    skipLabel->setVisible (false);
    MapperValueLists::fill (*skipCombo, MapperValueLists::skips);

    fillValueLists();
}

// The port list is recreated rather than cleared, because its items, headings and storable ports
// depend on the device's port counts and product.
void MapperObject::buildInputPortList()
{
    // Removing the old list here and resetting the field on the next line deletes it; the new list
    // is parented by makeList.
    if (inputPortCombo != nullptr)
        removeChildComponent (inputPortCombo.get());

    inputPortCombo.reset (makeList (TRANS ("Select USB or MIDI ports where mapping is applied\n")));
    inputPortCombo->setTextWhenNothingSelected (TRANS ("Select USB / MIDI input to map"));
    inputPortCombo->setTextWhenNoChoicesAvailable (TRANS ("Select USB / MIDI input to map"));

    auto* d = device();

    if (d != nullptr)
    {
        // Ports 0 to a-1 are host ports, a to a+c-1 are the next section, and a+c to a+b-1 are
        // MIDI. For a=2, b=5, c=1: ports 0–1 are host, port 2 follows the "USB-C inputs" heading,
        // and ports 3–6 follow "MIDI inputs".
        const int a = d->getNumUsbHostPorts();
        const int b = d->getNumLocalPorts();
        const int c = d->getNumUsbVirtualPorts();
        const auto codec = makeCodec();

        const bool usbC = ProductTables::hostHas (d->productCode, ProductTables::Feature::usbCHostPorts);
        inputPortCombo->addSectionHeading (usbC ? "USB-C Host inputs" : "USB-A Host inputs");
        inputPortCombo->addSeparator();

        for (int port = 0; port < a + b; ++port)
        {
            juce::String unusedTooltip;
            const auto name = d->getPortName (port, "In", &unusedTooltip, true, false, true, true, true, true);

            // A port the record has no bit for is listed, but can't be chosen.
            if (codec.isInputStorable (port))
                inputPortCombo->addItem (name, port + 1);
            else
                UnavailablePortMenuItem::addTo (*inputPortCombo, port + 1, name);

            // Each new item starts unselected; loadFromRecord later colours the ports the record
            // selects.
            setInputSelected (port, false);

            if (port == a - 1)
            {
                inputPortCombo->addSectionHeading ("USB-C inputs");
                inputPortCombo->addSeparator();
            }

            if (port == a + c - 1)
            {
                inputPortCombo->addSectionHeading ("MIDI inputs");
                inputPortCombo->addSeparator();
            }
        }
    }

    // The new list has no bounds until resized runs, and the placeholder text must show the
    // current count.
    updateInputSelectionText();
    resized();
}

// Input and output share the first seven positions, each turned into a status byte name by the
// codec.
void MapperObject::fillStatusLists()
{
    juce::StringArray statuses;

    for (int position = 0; position < 7; ++position)
        statuses.add (MidiController::getStatusName ((juce::uint8) MapperRecordCodec::statusOfPosition (position)));

    fillList (*inStatusCombo, statuses);
    fillList (*outStatusCombo, statuses);

    const auto codec = makeCodec();

    // Ids are positions + 1; a separator goes before each entry that is not a status byte.
    const juce::StringArray inputExtras { "Notes transpose", "Global channel update" };

    // Input positions from 7 up are extra entries, named from inputExtras at index position - 7,
    // each behind its own separator.
    for (int position = 7; position < codec.getNumInputStatusPositions(); ++position)
    {
        inStatusCombo->addSeparator();
        inStatusCombo->addItem (inputExtras[position - 7], position + 1);
    }

    // Filter message is added only when the codec reports more than seven output positions, at the
    // id for positionFilterMessage.
    if (codec.getNumOutputStatusPositions() > 7)
    {
        outStatusCombo->addSeparator();
        outStatusCombo->addItem ("Filter message", MapperRecordCodec::positionFilterMessage + 1);
    }
}

// A gate sets its tooltip whether the feature is open or not. A closed feature has its toggle
// unticked or its list set to position 0, and is disabled along with its user curve list, if it
// has one.
void MapperObject::applyFirmwareGates()
{
    using Gates = MapperFirmwareGates;
    const float firmware = hostFirmware();
    const bool product = hasProduct();

    auto gate = [&] (Gates::Feature feature, juce::Component& control, juce::ComboBox* curveList)
    {
        const auto tooltip = Gates::getTooltip (feature, firmware, product);

        // Only controls that take tooltips, and only non-empty tooltips, are given one; an empty
        // tooltip leaves the control's own tooltip in place.
        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&control); client != nullptr && tooltip.isNotEmpty())
            client->setTooltip (TRANS (tooltip));

        if (Gates::isOpen (feature, firmware))
            return;

        if (auto* toggle = dynamic_cast<juce::Button*> (&control))
            toggle->setToggleState (false, juce::dontSendNotification);
        else if (auto* list = dynamic_cast<juce::ComboBox*> (&control))
            choosePosition (*list, 0);

        control.setEnabled (false);

        if (curveList != nullptr)
        {
            choosePosition (*curveList, 0);
            curveList->setEnabled (false);
        }
    };

    gate (Gates::keepOriginal, *keepOriginalToggle, nullptr);
    gate (Gates::skip, *skipCombo, nullptr);
    gate (Gates::transposeChannel, *transposeChannelToggle, nullptr);
    gate (Gates::curveValue1, *curveValue1Toggle, userCurve1Combo.get());
    gate (Gates::compressValue1, *compressValue1Toggle, nullptr);
    gate (Gates::curveValue2, *curveValue2Toggle, userCurve2Combo.get());
    gate (Gates::compressValue2, *compressValue2Toggle, nullptr);
}

// Resets the value and channel lists to full ranges: input value 1 is 0–127 and enabled, the other
// ranges are disabled until status rules or updateEnablement enable them, and the output channel
// is left unselected.
void MapperObject::fillValueLists()
{
    using Lists = MapperValueLists;
    constexpr auto values = Lists::values;
    constexpr auto channels = Lists::channels;

    auto fill = [] (juce::ComboBox& list, Lists::ListId items, int position, bool enabled)
    {
        Lists::fill (list, items);
        choosePosition (list, position);
        list.setEnabled (enabled);
    };

    fill (*inValue1MinCombo, values, 0, true);
    fill (*inValue1MaxCombo, values, numValues - 1, true);
    fill (*inChannelMinCombo, channels, 0, false);
    fill (*inChannelMaxCombo, channels, numChannels - 1, false);
    fill (*inValue2MinCombo, values, 0, false);
    fill (*inValue2MaxCombo, values, numValues - 1, false);
    choosePosition (*outChannelCombo, -1);
    outChannelCombo->setEnabled (false);
    fill (*outValue1MinCombo, values, 0, false);
    fill (*outValue1MaxCombo, values, numValues - 1, false);
    fill (*outValue2MinCombo, values, 0, false);
    fill (*outValue2MaxCombo, values, numValues - 1, false);

    // All three follow toggles start ticked, so a fresh page copies input ranges to output ranges.
    for (auto* follow : { followChannelToggle.get(), followValue1Toggle.get(), followValue2Toggle.get() })
        follow->setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void MapperObject::resetToDefault (bool allPresets)
{
    // With allPresets the codec resets this slot in every preset, otherwise only in the current
    // preset; the controls are reloaded in either case, and with no device the reload returns at
    // once.
    if (auto* d = device())
        makeCodec().resetSlot (d->mapperRecords, mapperIndex, d->currentPreset, allPresets);

    loadFromRecord();
}

// Returns the validation code, or 0 with no device.
int MapperObject::loadFromRecord()
{
    if (device() == nullptr)
        return 0;

    const auto codec = makeCodec();
    const auto& r = record();
    const auto choices = codec.load (r);

    // These two calls must come first: they choose which items the output value 1 and output
    // channel lists hold (octaves or values, transposes or channels) and set their positions from
    // the record before the remaining lists are positioned.
    updateOutputValueChoices (true);
    setTransposeChannel (false, true);
    outputChannelToBeChosen = false;

    choosePosition (*inStatusCombo, choices.inStatus);
    choosePosition (*outStatusCombo, choices.outStatus);
    choosePosition (*inChannelMinCombo, choices.inChannelMin);
    choosePosition (*inChannelMaxCombo, choices.inChannelMax);
    choosePosition (*inValue1MinCombo, choices.inValue1Min);
    choosePosition (*inValue1MaxCombo, choices.inValue1Max);
    choosePosition (*inValue2MinCombo, choices.inValue2Min);
    choosePosition (*inValue2MaxCombo, choices.inValue2Max);
    choosePosition (*outValue2MinCombo, choices.outValue2Min);
    choosePosition (*outValue2MaxCombo, choices.outValue2Max);
    choosePosition (*skipCombo, choices.skip);

    // Curve toggles are not in this table: updateCurve sets them below from cfg2.
    const std::pair<juce::ToggleButton*, bool> ticks[] = {
        { followChannelToggle.get(), choices.followChannel }, { followValue1Toggle.get(), choices.followValue1 },
        { followValue2Toggle.get(), choices.followValue2 }, { keepOriginalToggle.get(), choices.keepOriginal },
        { useInValue2Toggle.get(), choices.useInValue2 }, { useInValue1Toggle.get(), choices.useInValue1 },
        { invertValue1Toggle.get(), choices.invertValue1 }, { invertValue2Toggle.get(), choices.invertValue2 },
        { compressValue1Toggle.get(), choices.compressValue1 }, { compressValue2Toggle.get(), choices.compressValue2 }
    };

    for (auto [toggle, ticked] : ticks)
        toggle->setToggleState (ticked, juce::dontSendNotification);

    // Must follow the ticks above, because a curve that is on unticks its follow toggle.
    updateCurveValue1 (false, true);
    updateCurveValue2 (false, true);

    // Only ports that the loaded choices cover are coloured; the other items keep their colour.
    for (int port = 0; port < choices.inputSelected.size(); ++port)
        setInputSelected (port, choices.isInputSelected (port));

    showInputsDisabled (choices.disableInputs);
    // Status rules run after every control holds the record's values, since the rules read them
    // back through getChoices.
    updateControlsForStatus();
    updateValueLabels();

    return validate();
}

// Returns the validation code, or 0 with no device. A write is scheduled only for an accepted
// mapper.
int MapperObject::storeToRecord()
{
    if (device() == nullptr)
        return 0;

    // The rules run before packing so the enabled flags that getChoices reports match the current
    // statuses.
    updateControlsForStatus();
    updateValueLabels();

    auto& r = record();
    makeCodec().pack (getChoices(), r);

    // Once a channel has been picked, the empty list asked for by a transpose click is no longer
    // needed.
    if (positionOf (*outChannelCombo) >= 0)
        outputChannelToBeChosen = false;

    // The output channel display has four cases: a followed range as text, an empty list awaiting
    // a choice, a transpose position from cfg1, or the channel in bits 24–27 of cfg1 (cfg1
    // 0x05000000 selects position 5).
    if (followChannelToggle->getToggleState())
        showFollowedChannelRange();
    else if (outputChannelToBeChosen)
        choosePosition (*outChannelCombo, -1);
    else if (transposeChannelToggle->getToggleState())
        choosePosition (*outChannelCombo, MapperRecordCodec::channelTransposePosition (r.cfg1));
    else
        choosePosition (*outChannelCombo, (int) ((r.cfg1 >> 24) & 0x0F));

    // The disable toggle reflects the packed record rather than the click, so it ticks itself once
    // no input remains.
    showInputsDisabled (MapperRecordCodec::hasNoInput (r));

    const int code = validate();

    if (code == MapperValidator::mapperAccepted)
        ownerMapper.scheduleMapperWrite();

    return code;
}

// Shows the input channel range from cfg1, bits 4–7 and 8–11, as one-based text. With those fields
// 0 and 15, the list reads "1-16".
void MapperObject::showFollowedChannelRange()
{
    const auto cfg1 = record().cfg1;
    outChannelCombo->setText (juce::String::formatted ("%d-%d", (int) ((cfg1 >> 4) & 0x0F) + 1, (int) ((cfg1 >> 8) & 0x0F) + 1),
                              juce::dontSendNotification);
}

// Red text marks a mapper whose inputs are all disabled.
void MapperObject::showInputsDisabled (bool disabled)
{
    disableInputsToggle->setToggleState (disabled, juce::dontSendNotification);
    disableInputsToggle->setColour (juce::ToggleButton::textColourId, disabled ? juce::Colour (0xffff0000) : juce::Colours::white);
}

//==============================================================================
MapperChoices MapperObject::getChoices() const
{
    // Each unselected list gives -1.
    MapperChoices c;
    c.inStatus = positionOf (*inStatusCombo);
    c.inChannelMin = positionOf (*inChannelMinCombo);
    c.inChannelMax = positionOf (*inChannelMaxCombo);
    c.inValue1Min = positionOf (*inValue1MinCombo);
    c.inValue1Max = positionOf (*inValue1MaxCombo);
    c.inValue2Min = positionOf (*inValue2MinCombo);
    c.inValue2Max = positionOf (*inValue2MaxCombo);
    c.outStatus = positionOf (*outStatusCombo);
    c.outChannel = positionOf (*outChannelCombo);
    c.outValue1Min = positionOf (*outValue1MinCombo);
    c.outValue1Max = positionOf (*outValue1MaxCombo);
    c.outValue2Min = positionOf (*outValue2MinCombo);
    c.outValue2Max = positionOf (*outValue2MaxCombo);
    c.skip = positionOf (*skipCombo);
    c.userCurve1 = positionOf (*userCurve1Combo);
    c.userCurve2 = positionOf (*userCurve2Combo);

    c.keepOriginal = keepOriginalToggle->getToggleState();
    c.followChannel = followChannelToggle->getToggleState();
    c.transposeChannel = transposeChannelToggle->getToggleState();
    c.followValue1 = followValue1Toggle->getToggleState();
    c.followValue2 = followValue2Toggle->getToggleState();
    c.invertValue1 = invertValue1Toggle->getToggleState();
    c.invertValue2 = invertValue2Toggle->getToggleState();
    c.compressValue1 = compressValue1Toggle->getToggleState();
    c.compressValue2 = compressValue2Toggle->getToggleState();
    c.curveValue1 = curveValue1Toggle->getToggleState();
    c.curveValue2 = curveValue2Toggle->getToggleState();
    c.useInValue2 = useInValue2Toggle->getToggleState();
    c.useInValue1 = useInValue1Toggle->getToggleState();
    c.disableInputs = disableInputsToggle->getToggleState();

    // Enabled counts with every parent: a list on a disabled page is not asked for.
    c.inValue2MinEnabled = inValue2MinCombo->isEnabled();
    c.inValue2MaxEnabled = inValue2MaxCombo->isEnabled();
    c.outValue2MinEnabled = outValue2MinCombo->isEnabled();
    c.outValue2MaxEnabled = outValue2MaxCombo->isEnabled();

    // The selection covers host and local ports; with no device it stays empty.
    if (auto* d = device())
    {
        const int ports = d->getNumUsbHostPorts() + d->getNumLocalPorts();
        c.inputSelected.resize (ports);

        for (int port = 0; port < ports; ++port)
            c.inputSelected.set (port, isInputSelected (port));
    }

    return c;
}

int MapperObject::validate()
{
    // Returns 0 with no device; otherwise the validator's code, even while the unread notice is
    // shown.
    auto* d = device();

    if (d == nullptr)
        return 0;

    // The filter tables of the current preset go to the validator along with this record's cfg1.
    MapperValidator::Context context;
    context.hostFirmwareVersion = d->hostFirmwareVersion;
    context.numHostPorts = d->getNumUsbHostPorts();
    context.numLocalPorts = d->getNumLocalPorts();
    context.deviceMode = d->deviceMode;
    context.storedCfg1 = record().cfg1;
    context.channelFilters = d->filterChannels[d->currentPreset];
    context.statusFilters = d->filterStatus[d->currentPreset];
    context.numFilterEntries = MidiController::numFilterEntries;

    const auto result = MapperValidator (context).validate (getChoices());

    // A mapper that is not read is not judged (its choices are the tool's defaults, not the
    // product's): the page says that the product is being read, until its answer comes.
    if (! d->isKnown (kindMapper, mapperIndex) && ProductReading::isProductFound (*d))
    {
        statusText->setText ("\n" + TRANS (ProductReading::notice), false);
        statusText->applyColourToAllText (messageColour, true);
        return result.code;
    }

    // White text for an acceptable mapper, the message colour otherwise.
    statusText->setText (result.text, false);
    statusText->applyColourToAllText (result.mapperOk ? juce::Colours::white : messageColour, true);
    return result.code;
}

bool MapperObject::hasEffect()
{
    // Only firmware and cfg1 are set in the context; the other fields keep their defaults.
    auto* d = device();

    if (d == nullptr)
        return false;

    MapperValidator::Context context;
    context.hostFirmwareVersion = d->hostFirmwareVersion;
    context.storedCfg1 = record().cfg1;
    return MapperValidator (context).hasEffect (getChoices());
}

//==============================================================================
void MapperObject::updateControlsForStatus()
{
    using R = MapperStatusRules;
    // Rules are computed from the current choices and firmware, and each listed control takes its
    // rule entry. The input status, input channel and port lists are not governed here.
    const R rules (getChoices(), hostFirmware());

    const std::pair<juce::ComboBox*, R::Control> lists[] = {
        { inValue1MinCombo.get(), R::inValue1Min }, { inValue1MaxCombo.get(), R::inValue1Max },
        { inValue2MinCombo.get(), R::inValue2Min }, { inValue2MaxCombo.get(), R::inValue2Max },
        { outStatusCombo.get(), R::outStatus }, { outChannelCombo.get(), R::outChannel },
        { outValue1MinCombo.get(), R::outValue1Min }, { outValue1MaxCombo.get(), R::outValue1Max },
        { outValue2MinCombo.get(), R::outValue2Min }, { outValue2MaxCombo.get(), R::outValue2Max },
        { skipCombo.get(), R::skip }, { userCurve1Combo.get(), R::userCurve1 }, { userCurve2Combo.get(), R::userCurve2 }
    };

    const std::pair<juce::ToggleButton*, R::Control> toggles[] = {
        { keepOriginalToggle.get(), R::keepOriginal }, { useInValue2Toggle.get(), R::useInValue2 },
        { useInValue1Toggle.get(), R::useInValue1 }, { followChannelToggle.get(), R::followChannel },
        { followValue1Toggle.get(), R::followValue1 }, { followValue2Toggle.get(), R::followValue2 },
        { invertValue1Toggle.get(), R::invertValue1 }, { invertValue2Toggle.get(), R::invertValue2 },
        { compressValue1Toggle.get(), R::compressValue1 }, { compressValue2Toggle.get(), R::compressValue2 },
        { transposeChannelToggle.get(), R::transposeChannel }, { curveValue1Toggle.get(), R::curveValue1 },
        { curveValue2Toggle.get(), R::curveValue2 }
    };

    for (auto [list, control] : lists)
        applyState (*list, rules[control]);

    for (auto [toggle, control] : toggles)
        applyState (*toggle, rules[control]);

    // The skip caption has no rule of its own; it follows the skip list's visibility.
    skipLabel->setVisible (skipCombo->isVisible());

    // The rules may require the output status to be cleared, which then shows the placeholder set
    // on the next line.
    if (rules.outStatusCleared)
        choosePosition (*outStatusCombo, -1);

    outStatusCombo->setTextWhenNothingSelected (TRANS (rules.outStatusPlaceholder));
}

bool MapperObject::undoLockedEdit()
{
    // Callers return at once when this is true, so the locked page never stores.
    if (editingAllowed)
        return false;

    // A notification of a control that is locked (its record unread, or a write out) edits
    // nothing: the page goes back to the record it shows.
    loadFromRecord();
    return true;
}

// Sets the group titles. Input position 2 gives "Control" and "Amount"; with output position 0
// they become "Control -> Note" and "Amount -> Velocity".
void MapperObject::updateValueLabels()
{
    // Value 1 and value 2 of each input status, then what the output status adds.
    static const char* const inputNames[][2] = {
        { "Note", "Velocity" }, { "Note", "Velocity" }, { "Control", "Amount" }, { "Patch", "Not used" },
        { "Bend LSB", "Bend MSB" }, { "Pressure", "Not used" }, { "Note", "Pressure" }, { "Note -> Transpose", "Velocity" }
    };

    const int p = positionOf (*inStatusCombo);
    const int q = positionOf (*outStatusCombo);

    // No input status restores the generic titles. Output positions from 7 up add nothing to the
    // titles.
    if (p == -1)
    {
        value1Group->setText ("Value 1");
        value2Group->setText ("Value 2");
    }
    else if (juce::isPositiveAndBelow (p, 8))
    {
        value1Group->setText (inputNames[p][0]);
        value2Group->setText (inputNames[p][1]);
    }

    if (juce::isPositiveAndBelow (q, 7))
    {
        value1Group->setText (value1Group->getText() + " -> " + inputNames[q][0]);
        value2Group->setText (value2Group->getText() + " -> " + inputNames[q][1]);
    }
}

void MapperObject::updateOutputValueChoices (bool fromRecord)
{
    const auto& r = record();
    // From the record, the input status is the low four bits of cfg1; otherwise it is the input
    // list's current position.
    const bool transpose = fromRecord ? (r.cfg1 & 0x0F) == MapperRecordCodec::positionNotesTranspose
                                      : positionOf (*inStatusCombo) == MapperRecordCodec::positionNotesTranspose;

    if (fromRecord && transpose)
        choosePosition (*inStatusCombo, MapperRecordCodec::positionNotesTranspose);

    // The stored output value 1 range is held in bytes 2 and 3 of outVal1Val2: 0x30040000 gives
    // min 4 and max 48.
    const int storedMin = (int) ((r.outVal1Val2 >> 16) & 0xFF);
    const int storedMax = (int) ((r.outVal1Val2 >> 24) & 0xFF);

    // Transposing notes has no output status, so that list is cleared and disabled, and the output
    // value 1 lists switch to octaves and semitones.
    if (transpose)
    {
        outValue1MinLabel->setText (TRANS ("Octave"), juce::dontSendNotification);
        outValue1MaxLabel->setText (TRANS ("Semitone"), juce::dontSendNotification);
        choosePosition (*outStatusCombo, -1);
        outStatusCombo->setTextWhenNothingSelected (TRANS ("Transposed Notes"));
        outStatusCombo->setEnabled (false);
        MapperValueLists::fill (*outValue1MinCombo, MapperValueLists::octaves);
        MapperValueLists::fill (*outValue1MaxCombo, MapperValueLists::semitones);
        // A user switch to transposing starts at positions 4 and 48; a load uses the stored bytes.
        choosePosition (*outValue1MinCombo, fromRecord ? storedMin : 4);
        choosePosition (*outValue1MaxCombo, fromRecord ? storedMax : 48);
    }
    else
    {
        // Any other status restores the value range lists and an editable output status.
        outValue1MinLabel->setText (TRANS ("Min"), juce::dontSendNotification);
        outValue1MaxLabel->setText (TRANS ("Max"), juce::dontSendNotification);
        outStatusCombo->setTextWhenNothingSelected (TRANS ("Select..."));
        outStatusCombo->setEnabled (true);
        MapperValueLists::fill (*outValue1MinCombo, MapperValueLists::values);
        MapperValueLists::fill (*outValue1MaxCombo, MapperValueLists::values);
        choosePosition (*outValue1MinCombo, fromRecord ? storedMin : 0);
        choosePosition (*outValue1MaxCombo, fromRecord ? storedMax : numValues - 1);
    }
}

// cfg1 is edited directly in the record; the storeToRecord that follows a click packs the rest.
void MapperObject::setTransposeChannel (bool clicked, bool fromRecord)
{
    auto& cfg1 = record().cfg1;
    constexpr juce::uint32 channelBits = 0x0F000000u, transposeBit = 1u << 29;

    // From the record, the transpose bit is bit 29 of cfg1. A click takes the toggle as ticked. A
    // follow change keeps transposing only if following is off, so ticking Follow turns
    // transposing off.
    const bool transpose = fromRecord ? (cfg1 & transposeBit) != 0
                         : clicked    ? transposeChannelToggle->getToggleState()
                                      : transposeChannelToggle->getToggleState() && ! followChannelToggle->getToggleState();

    transposeChannelToggle->setToggleState (transpose, juce::dontSendNotification);
    outChannelCombo->setTextWhenNothingSelected (TRANS ("Select..."));
    // After a click the output channel list stays empty until the user picks one; storeToRecord
    // honours this flag.
    outputChannelToBeChosen = clicked;

    if (transpose)
    {
        followChannelToggle->setToggleState (false, juce::dontSendNotification);
        MapperValueLists::fill (*outChannelCombo, MapperValueLists::channelTransposes);

        // Clicking transpose on clears the old channel in bits 24–27, so a plain channel is not
        // read back as a transpose.
        if (clicked)
            cfg1 &= ~channelBits;

        choosePosition (*outChannelCombo, fromRecord ? MapperRecordCodec::channelTransposePosition (cfg1) : -1);
    }
    else
    {
        MapperValueLists::fill (*outChannelCombo, MapperValueLists::channels);

        // Clicking transpose off clears both the channel and the transpose bit.
        if (clicked)
            cfg1 &= ~(channelBits | transposeBit);

        choosePosition (*outChannelCombo, fromRecord ? (int) ((cfg1 >> 24) & 0x0F) : -1);
    }
}

void MapperObject::updateCurveValue1 (bool clicked, bool fromRecord)   { updateCurve (1, clicked, fromRecord); }
void MapperObject::updateCurveValue2 (bool clicked, bool fromRecord)   { updateCurve (2, clicked, fromRecord); }

// value 1 selects the output value 1 controls, and any other value selects the output value 2
// controls.
void MapperObject::updateCurve (int value, bool clicked, bool fromRecord)
{
    const bool first = value == 1;
    auto& curveToggle = first ? *curveValue1Toggle : *curveValue2Toggle;
    auto& curveList = first ? *userCurve1Combo : *userCurve2Combo;
    auto& curveLabel = first ? *userCurve1Label : *userCurve2Label;
    auto& followToggle = first ? *followValue1Toggle : *followValue2Toggle;
    auto& minList = first ? *outValue1MinCombo : *outValue2MinCombo;
    auto& maxList = first ? *outValue1MaxCombo : *outValue2MaxCombo;
    juce::Component& minLabel = first ? *outValue1MinLabel : *rangeLabels[6];
    juce::Component& maxLabel = first ? *outValue1MaxLabel : *rangeLabels[7];

    const auto cfg2 = record().cfg2;
    // cfg2 holds a curve enable bit (16 or 20), a follow bit (1 or 2) and a two-bit curve choice
    // (bits 17–18 or 21–22). For value 1, cfg2 0x00050000 gives curve on with choice 2 when bit 1
    // is clear.
    const int curveBit = first ? 16 : 20, followBit = first ? 1 : 2, curveShift = first ? 17 : 21;

    // From the record, the curve is on only when its bit is set, following is off and the gate is
    // open. Otherwise it is on only for a click on a ticked toggle, so a Follow click always turns
    // the curve off.
    const bool on = fromRecord ? ((cfg2 >> curveBit) & 1u) != 0 && ((cfg2 >> followBit) & 1u) == 0
                                   && MapperFirmwareGates::isOpen (MapperFirmwareGates::curveValue1, hostFirmware())
                  : clicked && curveToggle.getToggleState();

    curveToggle.setToggleState (on, juce::dontSendNotification);
    // The curve choice always comes from the record, even when the toggle was just clicked.
    choosePosition (curveList, (int) ((cfg2 >> curveShift) & 0x03));

    // A curve replaces the output range: the lists and their captions hide, and the curve caption
    // and list take their places in resized.
    for (juce::Component* output : { (juce::Component*) &minList, (juce::Component*) &maxList, &minLabel, &maxLabel })
        output->setVisible (! on);

    curveLabel.setVisible (on);
    curveList.setVisible (on);

    if (on)
        followToggle.setToggleState (false, juce::dontSendNotification);

    // The curve on value 2 takes the place of following the input.
    if (! first)
        followToggle.setEnabled (! on);
}

//==============================================================================
int MapperObject::applyFollowValue1()
{
    // When following, the output value 1 range copies the input value 2 range if "Use input value
    // 2" is ticked, and the input value 1 range otherwise. It always stores, and returns the
    // store's code.
    if (followValue1Toggle->getToggleState())
    {
        const bool fromValue2 = useInValue2Toggle->getToggleState();
        choosePosition (*outValue1MinCombo, positionOf (fromValue2 ? *inValue2MinCombo : *inValue1MinCombo));
        choosePosition (*outValue1MaxCombo, positionOf (fromValue2 ? *inValue2MaxCombo : *inValue1MaxCombo));
    }

    return storeToRecord();
}

int MapperObject::applyFollowValue2()
{
    // The mirror of applyFollowValue1: output value 2 copies input value 1 when "Use input value
    // 1" is ticked.
    if (followValue2Toggle->getToggleState())
    {
        const bool fromValue1 = useInValue1Toggle->getToggleState();
        choosePosition (*outValue2MinCombo, positionOf (fromValue1 ? *inValue1MinCombo : *inValue2MinCombo));
        choosePosition (*outValue2MaxCombo, positionOf (fromValue1 ? *inValue1MaxCombo : *inValue2MaxCombo));
    }

    return storeToRecord();
}

void MapperObject::applyFollows (bool value2First)
{
    // Each step stores and validates, so the second step packs the result of the first, and the
    // status text shows the second step's result.
    if (value2First)
    {
        applyFollowValue2();
        applyFollowValue1();
    }
    else
    {
        applyFollowValue1();
        applyFollowValue2();
    }
}

//==============================================================================
bool MapperObject::isInputSelected (int port) const
{
    // Looks up the menu item whose id is port + 1; a missing list or item counts as unselected.
    if (inputPortCombo == nullptr)
        return false;

    for (juce::PopupMenu::MenuItemIterator it (*inputPortCombo->getRootMenu()); it.next();)
        if (it.getItem().itemID == port + 1)
            return it.getItem().colour == selectedInputColour;

    return false;
}

void MapperObject::setInputSelected (int port, bool selected)
{
    if (inputPortCombo == nullptr)
        return;

    // The iterator gives access to the live menu items, so the colour change stays in the list's
    // menu.
    for (juce::PopupMenu::MenuItemIterator it (*inputPortCombo->getRootMenu()); it.next();)
        if (it.getItem().itemID == port + 1)
            it.getItem().colour = selected ? selectedInputColour : unselectedInputColour;

    updateInputSelectionText();
}

void MapperObject::updateInputSelectionText()
{
    if (inputPortCombo == nullptr)
        return;

    // Only real items count: headings and separators have id 0. With three coloured items the text
    // reads "3 selected inputs".
    int selected = 0;

    for (juce::PopupMenu::MenuItemIterator it (*inputPortCombo->getRootMenu()); it.next();)
        if (it.getItem().itemID != 0 && it.getItem().colour == selectedInputColour)
            ++selected;

    inputPortCombo->setTextWhenNothingSelected (selected == 0 ? TRANS ("Select USB / MIDI input to map")
                                              : selected == 1 ? juce::String::formatted ("%d selected input", selected)
                                                              : juce::String::formatted ("%d selected inputs", selected));
    // The list never keeps a selection, so picking the same port again still raises a change and
    // toggles it back.
    inputPortCombo->setSelectedId (0, juce::dontSendNotification);
}

void MapperObject::renameInput (int port)
{
    auto* d = device();

    // An empty list has nothing to rename, so the call is skipped.
    if (d == nullptr || inputPortCombo == nullptr || inputPortCombo->getNumItems() == 0)
        return;

    juce::String unusedTooltip;
    UnavailablePortMenuItem::renameItem (*inputPortCombo, port + 1,
                                         d->getPortName (port, "In", &unusedTooltip, true, false, true, true, true, true));
}

void MapperObject::updateHostPortName (int slot)
{
    // Only host port slots are renamed here.
    if (auto* d = device())
        if (juce::isPositiveAndBelow (slot, d->getNumUsbHostPorts()))
            renameInput (slot);
}

void MapperObject::updatePortName (int port)
{
    // The bound is the smaller of the list's item count and the host plus local port count.
    if (auto* d = device(); d != nullptr && inputPortCombo != nullptr)
        if (juce::isPositiveAndBelow (port, juce::jmin (inputPortCombo->getNumItems(), d->getNumUsbHostPorts() + d->getNumLocalPorts())))
            renameInput (port);
}

//==============================================================================
void MapperObject::updateEnablement (bool allowed)
{
    // The flag is read by undoLockedEdit on every notification.
    editingAllowed = allowed;

    // The status rules enable what an editable page offers; a page that may not be edited is locked
    // as a whole, so that every control of it shows disabled whatever the rules say.
    setEnabled (allowed);
    const float firmware = hostFirmware();
    using Gates = MapperFirmwareGates;

    // These controls have no status rule or gate, so the flag alone decides them; the port list
    // may not exist yet.
    for (juce::Component* control : { (juce::Component*) inputPortCombo.get(), (juce::Component*) inValue1MinCombo.get(),
                                      (juce::Component*) inValue1MaxCombo.get(), (juce::Component*) inChannelMinCombo.get(),
                                      (juce::Component*) inChannelMaxCombo.get(), (juce::Component*) followChannelToggle.get(),
                                      (juce::Component*) followValue1Toggle.get(), (juce::Component*) followValue2Toggle.get(),
                                      (juce::Component*) useInValue2Toggle.get(), (juce::Component*) useInValue1Toggle.get() })
        if (control != nullptr)
            control->setEnabled (allowed);

    keepOriginalToggle->setEnabled (allowed && Gates::isOpen (Gates::keepOriginal, firmware));
    transposeChannelToggle->setEnabled (allowed && Gates::isOpen (Gates::transposeChannel, firmware));
    compressValue1Toggle->setEnabled (allowed && Gates::isOpen (Gates::compressValue1, firmware));
    compressValue2Toggle->setEnabled (allowed && Gates::isOpen (Gates::compressValue2, firmware));

    // Both curve toggles and both curve lists follow the curveValue1 gate.
    for (juce::Component* curve : { (juce::Component*) curveValue1Toggle.get(), (juce::Component*) curveValue2Toggle.get(),
                                    (juce::Component*) userCurve1Combo.get(), (juce::Component*) userCurve2Combo.get() })
        curve->setEnabled (allowed && Gates::isOpen (Gates::curveValue1, firmware));

    // A locked page disables the rule-governed lists explicitly; an open page lets the status
    // rules re-enable them below.
    if (! allowed)
    {
        for (auto* list : { inValue2MinCombo.get(), inValue2MaxCombo.get(), outChannelCombo.get(), outValue1MinCombo.get(),
                            outValue1MaxCombo.get(), outValue2MinCombo.get(), outValue2MaxCombo.get() })
            list->setEnabled (false);

        return;
    }

    updateControlsForStatus();
    updateValueLabels();
}

//==============================================================================
void MapperObject::disableAllInputs()
{
    // Clears cfg3 and cfg4 of the record and reloads the page from the result. The write is
    // scheduled without the validation check that storeToRecord applies.
    auto& r = record();
    r.cfg3 = 0;
    r.cfg4 = 0;
    loadFromRecord();
    ownerMapper.scheduleMapperWrite();
}

void MapperObject::comboBoxChanged (juce::ComboBox* list)
{
    // Without a device nothing is stored; on a locked page the edit is undone.
    if (device() == nullptr || undoLockedEdit())
        return;

    if (list == inputPortCombo.get())
    {
        // Picking a port toggles its colour. Port numbers the codec cannot store, and headings,
        // only reset the list's text.
        const int port = list->getSelectedId() - 1;

        if (port >= 0 && makeCodec().isInputStorable (port))
            setInputSelected (port, ! isInputSelected (port));
        else
            updateInputSelectionText();

        storeToRecord();
    }
    else if (list == inStatusCombo.get())
    {
        // The output value 1 lists change with the input status, so they are refilled before
        // storing.
        updateOutputValueChoices (false);
        storeToRecord();
    }
    else if (list == inValue1MinCombo.get() || list == inValue1MaxCombo.get())
    {
        // A change to input value 1 copies into output value 1 first; a change to input value 2
        // copies into output value 2 first.
        applyFollows (false);
    }
    else if (list == inValue2MinCombo.get() || list == inValue2MaxCombo.get())
    {
        applyFollows (true);
    }
    else
    {
        storeToRecord();
    }
}

void MapperObject::buttonClicked (juce::Button* button)
{
    if (device() == nullptr || undoLockedEdit())
        return;

    // The disable toggle clears the record's inputs whatever its tick state.
    if (button == disableInputsToggle.get())
    {
        disableAllInputs();
        validate();
    }
    else if (button == useInValue2Toggle.get() || button == invertValue1Toggle.get()
             || button == compressValue1Toggle.get() || button == compressValue2Toggle.get())
    {
        applyFollows (false);
    }
    else if (button == useInValue1Toggle.get() || button == invertValue2Toggle.get())
    {
        applyFollows (true);
    }
    else if (button == followValue1Toggle.get())
    {
        // Any click on a Follow toggle turns that value's curve off before the ranges are copied.
        updateCurveValue1 (false, false);
        applyFollows (false);
    }
    else if (button == followValue2Toggle.get())
    {
        updateCurveValue2 (false, false);
        applyFollows (true);
    }
    else if (button == curveValue1Toggle.get())
    {
        updateCurveValue1 (true, false);
        applyFollows (false);
    }
    else if (button == curveValue2Toggle.get())
    {
        updateCurveValue2 (true, false);
        applyFollows (false);
    }
    else if (button == followChannelToggle.get())
    {
        // Ticking Follow may turn transposing off; see setTransposeChannel.
        setTransposeChannel (false, false);
        storeToRecord();
    }
    else if (button == transposeChannelToggle.get())
    {
        setTransposeChannel (true, false);
        storeToRecord();
    }
    else if (button == keepOriginalToggle.get())
    {
        storeToRecord();
    }
}

void MapperObject::visibilityChanged()
{
    // Re-validating on show keeps the status text current with what the device has read since the
    // page was last shown.
    if (isShowing())
        validate();
}

//==============================================================================
void MapperObject::paint (juce::Graphics& g)
{
    using LayoutRules::scaled;
    // Positions are fractions of the component's width and height, passed through
    // LayoutRules::scaled.
    const int w = getWidth(), h = getHeight();

    g.fillAll (PanelStyle::panelBackground);

    // Arrows from each input list down to its output list.
    for (auto x : { 0.1125, 0.34, 0.585, 0.845 })
    {
        const auto& image = decorationImages[0];

        // Four arrows at 0.5601 of the height link each input list to its output list. Each image
        // fits a 16-pixel box and is only ever shrunk.
        if (image.isValid())
            g.drawImageWithin (image, scaled (w, x), scaled (h, 0.5601), 16, 16,
                               juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }

    // Rules under the titles, each title on a box that interrupts its rule.
    const int topRule = scaled (h, 0.0411);
    const int configRule = scaled (h, 0.25);
    g.setColour (PanelStyle::accent);
    g.fillRect (0, topRule, w, 1);
    g.fillRect (0, configRule, w, 1);

    const auto drawTitle = [&] (const juce::String& title, int x, int ruleY, int width)
    {
        // The box is 24 pixels tall and centred on the rule, and is filled with the background so
        // the rule looks broken behind the title.
        const juce::Rectangle<int> box (x, ruleY - 12, width, 24);
        g.setColour (PanelStyle::panelBackground);
        g.fillRect (box);
        g.setColour (PanelStyle::accent);
        g.setFont (PanelStyle::regularFont (15.0f));
        g.drawText (TRANS (title), box, juce::Justification::centred, true);
    };

    drawTitle ("Inputs", scaled (w, 0.0175), topRule, 68);
    drawTitle ("Mapper Status", scaled (w, 0.7365) - 60, topRule, 120);
    drawTitle ("Config", scaled (w, 0.0175), configRule, 68);
}

void MapperObject::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // Takes the centre x and the top as fractions, and offsets left by half the scaled width.
    const auto centred = [&] (juce::Component* c, double centreX, double top, double width, double height)
    {
        const int cw = scaled (w, width);
        c->setBounds (scaled (w, centreX) - cw / 2, scaled (h, top), cw, scaled (h, height));
    };

    disableInputsToggle->setBounds (scaled (w, 0.0275), scaled (h, 0.1139), scaled (w, 0.145), scaled (h, 0.076));

    // The port list sits 8 pixels right of the disable toggle, on the same top; it may not exist
    // before rebuildChoices.
    if (inputPortCombo != nullptr)
        inputPortCombo->setBounds (disableInputsToggle->getRight() + 8, disableInputsToggle->getY(), scaled (w, 0.275),
                                   scaled (h, 0.07594936));

    // The status text is vertically centred on 0.1598 of the height.
    statusText->setBounds (scaled (w, 0.48), scaled (h, 0.1598) - scaled (h, 0.1487) / 2, scaled (w, 0.5125), scaled (h, 0.1487));

    centred (messageGroup.get(), 0.125, 0.3101, 0.21, 0.6835);
    centred (channelGroup.get(), 0.3488, 0.3101, 0.2225, 0.6835);
    centred (value1Group.get(), 0.595, 0.3101, 0.255, 0.6835);
    centred (value2Group.get(), 0.855, 0.3101, 0.25, 0.6835);

    constexpr double inputRow = 0.4399, outputRow = 0.6614, rowHeight = 0.076;
    constexpr double inputCaptions = 0.3766, outputCaptions = 0.5981, captionHeight = 0.0633;

    centred (inStatusCombo.get(), 0.1237, inputRow, 0.18, rowHeight);
    centred (inChannelMinCombo.get(), 0.2963, inputRow, 0.09, rowHeight);
    centred (inChannelMaxCombo.get(), 0.4012, inputRow, 0.09, rowHeight);
    centred (inValue1MinCombo.get(), 0.535, inputRow, 0.1, rowHeight);
    centred (inValue1MaxCombo.get(), 0.6525, inputRow, 0.1, rowHeight);
    centred (inValue2MinCombo.get(), 0.7963, inputRow, 0.1, rowHeight);
    centred (inValue2MaxCombo.get(), 0.9125, inputRow, 0.1, rowHeight);

    centred (outStatusCombo.get(), 0.125, outputRow, 0.18, rowHeight);
    centred (outChannelCombo.get(), 0.3488, outputRow, 0.19, rowHeight);
    centred (outValue1MinCombo.get(), 0.535, outputRow, 0.1, rowHeight);
    centred (outValue1MaxCombo.get(), 0.6525, outputRow, 0.1, rowHeight);
    centred (outValue2MinCombo.get(), 0.7963, outputRow, 0.1, rowHeight);
    centred (outValue2MaxCombo.get(), 0.9125, outputRow, 0.1, rowHeight);

    // The user curves take the places of the output value lists they replace.
    centred (userCurve1Label.get(), 0.535, outputRow, 0.1, rowHeight);
    centred (userCurve1Combo.get(), 0.6525, outputRow, 0.1, rowHeight);
    centred (userCurve2Label.get(), 0.7963, outputRow, 0.1, rowHeight);
    centred (userCurve2Combo.get(), 0.9125, outputRow, 0.1, rowHeight);

    // "Min" and "Max" over the input channel, input value 1, input value 2 and output value 2 lists.
    const double captionCentres[] = { 0.2963, 0.4012, 0.535, 0.6525, 0.7963, 0.9125, 0.7963, 0.9125 };

    // The first six captions sit over the input row and the last two over the output row; the
    // first two are narrower to match the channel lists.
    for (int i = 0; i < rangeLabels.size(); ++i)
        centred (rangeLabels[i], captionCentres[i], i < 6 ? inputCaptions : outputCaptions, i < 2 ? 0.09 : 0.1, captionHeight);

    centred (outValue1MinLabel.get(), 0.535, outputCaptions, 0.1, captionHeight);
    centred (outValue1MaxLabel.get(), 0.6525, outputCaptions, 0.1, captionHeight);

    const int rows[] = { scaled (h, 0.769), scaled (h, 0.8323), scaled (h, 0.8956) };
    // Toggles take one of three fixed rows and are 18 pixels tall.
    const auto place = [&] (juce::Component* c, double left, int row, double width)
    {
        c->setBounds (scaled (w, left), rows[row], scaled (w, width), 18);
    };

    place (keepOriginalToggle.get(), 0.035, 0, 0.1625);
    place (followChannelToggle.get(), 0.2575, 0, 0.0775);
    place (transposeChannelToggle.get(), 0.2575, 1, 0.17);

    for (int value = 0; value < 2; ++value)
    {
        const double left = value == 0 ? 0.4888 : 0.7488;
        place (value == 0 ? followValue1Toggle.get() : followValue2Toggle.get(), left, 0, 0.0775);
        place (value == 0 ? invertValue1Toggle.get() : invertValue2Toggle.get(), left + 0.0775, 0, 0.0725);
        place (value == 0 ? curveValue1Toggle.get() : curveValue2Toggle.get(), left + 0.15, 0, 0.0725);
        place (value == 0 ? useInValue2Toggle.get() : useInValue1Toggle.get(), left, 1, 0.2);
        place (value == 0 ? compressValue1Toggle.get() : compressValue2Toggle.get(), left, 2, 0.2);
    }

    skipLabel->setBounds (scaled (w, 0.035), scaled (h, 0.8323), scaled (w, 0.09), scaled (h, 0.1));
    skipCombo->setBounds (scaled (w, 0.125), scaled (h, 0.845), scaled (w, 0.095), scaled (h, rowHeight));

    // Every list, plus the disable toggle, has its height clamped after placement.
    for (auto* c : getChildren())
        if (dynamic_cast<juce::ComboBox*> (c) != nullptr || c == disableInputsToggle.get())
            LayoutRules::clampControlHeight (*c);

    // The status text follows the window's size, within readable limits.
    if (auto* d = device(); d != nullptr && d->baseContentHeight > 1.0f)
    {
        if (auto* host = EditorHost::findHostComponent (ownerMapper))
        {
            // The font scales with the host's height over the base content height, within 11 to
            // 14.5. For base 600, a host of 500 gives about 12.08, and a host of 900 gives 21.75,
            // clamped to 14.5.
            const float height = juce::jlimit (11.0f, statusFontHeight, statusFontHeight * (float) host->getHeight() / d->baseContentHeight);
            statusText->applyFontToAllText (juce::Font (height), true);
        }
    }
}
