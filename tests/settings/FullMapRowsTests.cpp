/*
 * Checks the rows of the full-settings list for each connected product: their order, labels,
 * heights, padlocks, TRS label, mapper lines and routing highlight. Each test sets tables on the
 * fixture's device object (`device()`), then calls `refreshRows()` or a refresh method before it
 * reads the rows. This is needed because rows read the tables only when told to, as the stale host
 * name at the start of the last Jorvek test shows. The map is built only after any
 * `connectProduct` or `setProductCode` call, since its row count follows the product known at that
 * time.
 */
#include "support/headless/DeviceTestSupport.h"
#include "settings/FullMap.h"

/* The rows of the full-settings window as components: one per port in display order, the texts
   their labels show, their heights, padlocks, TRS label and the highlight a click toggles. */

namespace
{
    // Wraps the controller's conversion so tests can state a firmware version as two digits, here
    // 4.5.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Port counts used in the expectations: the Jorvek has 16 host ports, numbered first, then its
    // local ports up to 30.
    constexpr int jorvekHostPorts = 16, jorvekPorts = 30, norrimPorts = 44;
    // Indices 16 to 23 are the USB-C virtual ports and 24 to 29 the MIDI ports, as the row names
    // checked below confirm.
    constexpr int firstVirtualPort = jorvekHostPorts, firstMidiPort = jorvekHostPorts + 8;

    /** A Note On mapper taking one local port of the Jorvek as input. */
    MapperRecord noteMapperFromLocalPort (int port)
    {
        MapperRecord r;
        // Mapper input bits count from the first local port, so host ports never reach this
        // helper.
        const int local = port - jorvekHostPorts;
        r.cfg1 = 0x00000F00;                     // Note On, channels 1-16, to Note On channel 1
        r.cfg2 = 0x5Au << 24;
        // Local ports 0 to 7 take bits 0 to 7 and later ones are shifted up by 16. For example,
        // port 17 gives local 1 and bit 1, while port 24 gives local 8 and bit 24.
        r.cfg4 = local < 8 ? 1u << local : 1u << (16 + local);
        // Both value words are the same on input and output, so the mapper passes values through
        // unchanged.
        r.inVal1Val2 = 0x7F007F00;
        r.outVal1Val2 = 0x7F007F00;
        return r;
    }
}

class FullMapRows : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Each test starts with a Jorvek at firmware 4.5 connected; tests that need another
        // product reconnect before building the map.
        connectProduct (productJorvek, version (4, 5));
    }

    /** The full-settings content built for the connected product. */
    std::unique_ptr<FullMap> makeMap()
    {
        // The map is built with no owner. Its width of 1120 carries down to every row, as the row
        // width check in the first test shows.
        auto map = std::make_unique<FullMap> (nullptr);
        map->setSize (1120, 600);
        return map;
    }

    static juce::String text (const juce::Label& label)   { return label.getText(); }
};

TEST_F (FullMapRows, OneRowPerPortLocalPortsFirst)
{
    auto map = makeMap();
    auto& list = map->getList();
    ASSERT_EQ (list.getNumRows(), jorvekPorts);

    // Local ports come first, in 180-pixel rows: the virtual ports fill rows 0 to 7 and the MIDI
    // ports rows 8 to 13.
    EXPECT_EQ (list.getRow (firstVirtualPort)->getY(), 0);
    EXPECT_EQ (list.getRow (firstMidiPort)->getY(), 8 * 180);
    EXPECT_EQ (list.getRow (jorvekPorts - 1)->getY(), 13 * 180);
    // The host ports follow, so host port 0 sits at row 14 and host port 15 at row 29.
    EXPECT_EQ (list.getRow (0)->getY(), 14 * 180);
    EXPECT_EQ (list.getRow (15)->getY(), 29 * 180);
    EXPECT_EQ (list.getHeight(), jorvekPorts * 180);
    EXPECT_EQ (list.getRow (0)->getWidth(), 1120);

    EXPECT_EQ (text (list.getRow (firstMidiPort)->inputName), "MIDI In 1");
    EXPECT_EQ (text (list.getRow (firstMidiPort)->outputName), "MIDI Out 1");
    EXPECT_EQ (text (list.getRow (firstVirtualPort)->inputName), "USB-C Virtual In 1");
    EXPECT_EQ (text (list.getRow (2)->outputName), "USB-C Host Out 3");
    // The tooltip keeps its own text and ends with the click hint.
    EXPECT_TRUE (list.getRow (2)->inputHighlightButton.getTooltip().endsWith ("\n\nClick to highlight routing"));
}

TEST_F (FullMapRows, FiltersPadlocksAndTrsTypeOfTheCurrentPreset)
{
    auto map = makeMap();
    auto& list = map->getList();
    auto& midi3 = *list.getRow (firstMidiPort + 2);
    auto& host2 = *list.getRow (2);

    // Before any change, preset 0's empty tables show these placeholder texts and the TRS label
    // defaults to Type B.
    EXPECT_EQ (text (midi3.inputChannelList), "No channel filtered");
    EXPECT_EQ (text (midi3.inputMessageList), "No message filtered");
    EXPECT_TRUE (midi3.trsLabel.isVisible());
    EXPECT_EQ (text (midi3.trsLabel), "TRS Type B");

    // The change goes into preset 1 and makes it current, so the rows must read the current preset
    // rather than preset 0.
    device().currentPreset = 1;
    // Bits 0 and 15 map to channels 1 and 16.
    device().filterChannels[1][firstMidiPort + 2] = 0x8001;
    // Output filter entries follow all input entries, so port p's output is at `jorvekPorts + p`.
    // Bits 12 and 15 read back as "Clock, Stop".
    device().filterStatus[1][jorvekPorts + firstMidiPort + 2] = (1u << 12) | (1u << 15);
    device().trsType[1] = 1 << 18;
    // A non-zero first word for host port 2 locks that row's input padlock. The zero second word
    // leaves its output padlock visible but unlocked.
    device().portReservations[2] = { 0x0A4D1234, 0x0000 };
    list.refreshRows();

    EXPECT_EQ (text (midi3.inputChannelList), "1, 16");
    EXPECT_EQ (text (midi3.outputChannelList), "No channel filtered");
    EXPECT_EQ (text (midi3.outputMessageList), "Clock, Stop");
    EXPECT_TRUE (midi3.trsLabel.isVisible());
    EXPECT_EQ (text (midi3.trsLabel), "TRS Type A");
    // With TRS Type A shown, neither sync24 label appears on this row.
    EXPECT_FALSE (midi3.sync24SourceLabel.isVisible());
    EXPECT_FALSE (midi3.sync24OutputLabel.isVisible());

    EXPECT_FALSE (midi3.inputPadlock.isVisible()) << "a local port has no padlock";
    EXPECT_FALSE (midi3.outputPadlock.isVisible());
    EXPECT_TRUE (host2.inputPadlock.isVisible());
    EXPECT_TRUE (host2.outputPadlock.isVisible());
    EXPECT_TRUE (FullMapObject::isPadlockLocked (host2.inputPadlock));
    EXPECT_FALSE (FullMapObject::isPadlockLocked (host2.outputPadlock));
    EXPECT_TRUE (host2.inputPadlock.getNormalImage().isValid());
    // Row 23 is the last USB-C virtual port, and only MIDI ports show the TRS label.
    EXPECT_FALSE (list.getRow (firstMidiPort - 1)->trsLabel.isVisible()) << "a USB-C virtual port is no TRS jack";
}

TEST_F (FullMapRows, ARowWithThreeMappersIs192HighAndPushesTheOthersDown)
{
    auto map = makeMap();
    auto& list = map->getList();
    const int port = firstVirtualPort + 1;
    auto& row = *list.getRow (port);

    EXPECT_TRUE (row.noMapperLabel.isVisible());
    EXPECT_FALSE (row.statusHeader.isVisible());
    // With no mapper, the row has the default height of 180 and shows the placeholder label
    // instead of the column headers.
    EXPECT_EQ (row.getHeight(), 180);

    for (int mapper : { 2, 5, 9 })
        device().mapperRecords[0][mapper] = noteMapperFromLocalPort (port);

    // Mapper 7 takes the next port as input, so it belongs to the next row and must not appear on
    // this one.
    device().mapperRecords[0][7] = noteMapperFromLocalPort (port + 1);
    list.refreshRows();

    EXPECT_EQ (row.shownMapperCount, 3);
    EXPECT_EQ (row.getShownMappers(), juce::Array<int> ({ 2, 5, 9 }));
    // Each shown mapper takes 44 pixels on top of 60, with 180 as the floor: 3 × 44 + 60 = 192.
    EXPECT_EQ (row.getHeight(), 192);
    EXPECT_EQ (row.mappersGroup.getHeight(), 172);
    EXPECT_FALSE (row.noMapperLabel.isVisible());
    EXPECT_TRUE (row.statusHeader.isVisible());
    EXPECT_TRUE (row.value2Header.isVisible());

    // Every row below grows its y by the extra 12 pixels, and so does the whole list's height.
    EXPECT_EQ (list.getRow (port + 1)->getY(), 2 * 180 + 12);
    EXPECT_EQ (list.getRow (0)->getY(), 14 * 180 + 12);
    EXPECT_EQ (list.getHeight(), jorvekPorts * 180 + 12);

    // The third mapper sits on the third pair of lines, numbered by its own index.
    auto* third = row.getShownMapperLabels (9);
    ASSERT_NE (third, nullptr);
    EXPECT_EQ (text (third->number), "10");
    // Mapper lines step by 44 pixels per shown mapper, so the third starts at 43 + 88 = 131.
    EXPECT_EQ (third->number.getY(), 43 + 2 * 44);
    EXPECT_EQ (third->outStatus.getY(), 62 + 2 * 44);
    EXPECT_EQ (text (third->inStatus), "Note On");
    EXPECT_TRUE (third->inStatus.isVisible());
    EXPECT_FALSE (third->skip.isVisible());
    EXPECT_EQ (row.getShownMapperLabels (7), nullptr);

    // Taking the mappers away again: no label stays visible and the row shrinks back.
    for (int mapper : { 2, 5, 9 })
        device().mapperRecords[0][mapper] = {};

    list.refreshRows();
    EXPECT_EQ (row.shownMapperCount, 0);
    // The labels of a removed mapper are hidden, not deleted, so the pointer taken earlier is
    // still read here.
    EXPECT_FALSE (third->number.isVisible());
    EXPECT_TRUE (row.noMapperLabel.isVisible());
    EXPECT_EQ (row.getHeight(), 180);
    EXPECT_EQ (list.getRow (port + 1)->getY(), 2 * 180);
}

TEST_F (FullMapRows, ClickingANameTogglesItsHighlight)
{
    auto map = makeMap();
    auto& list = map->getList();
    auto& row3 = *list.getRow (3);
    auto& row20 = *list.getRow (20);
    // The orange colour marks a highlighted name; unhighlighted names are white.
    const auto orange = juce::Colour (0xffeb663e), white = juce::Colours::white;
    auto colourOf = [] (juce::Label& label) { return label.findColour (juce::Label::textColourId); };

    EXPECT_EQ (colourOf (row3.inputName), white);

    row20.buttonClicked (&row20.outputHighlightButton);
    EXPECT_EQ (list.getHighlightedOutput(), 20);
    EXPECT_EQ (colourOf (row20.outputName), orange);

    row3.buttonClicked (&row3.inputHighlightButton);
    EXPECT_EQ (list.getHighlightedInput(), 3);
    // Only one highlight exists at a time, so input and output highlights exclude each other.
    EXPECT_EQ (list.getHighlightedOutput(), -1) << "highlighting an input clears the output's";
    EXPECT_EQ (colourOf (row3.inputName), orange);
    EXPECT_EQ (colourOf (row20.outputName), white);

    // A second click on the same button clears its highlight again.
    row3.buttonClicked (&row3.inputHighlightButton);
    EXPECT_EQ (list.getHighlightedInput(), -1);
    EXPECT_EQ (colourOf (row3.inputName), white);

    row3.buttonClicked (&row3.inputPadlock);
    EXPECT_EQ (list.getHighlightedInput(), -1) << "the padlock is no highlight button";
}

TEST_F (FullMapRows, HighlightedLinesAreDrawnFullyOpaque)
{
    auto map = makeMap();
    auto& list = map->getList();

    // A route from the first virtual port to its own output: a flat line through its row's middle.
    device().routerMasks[0][firstVirtualPort] = 1u << firstVirtualPort;
    list.refreshRows();

    // Only the top 200 pixels are drawn, which covers row 0 and the first part of row 1.
    auto redAt = [&] (int x, int y) { return map->createComponentSnapshot ({ 0, 0, 1120, 200 }).getPixelAt (x, y).getRed(); };

    EXPECT_LT (redAt (700, 90), 0x80) << "a faint line";
    EXPECT_LT (redAt (700, 120), 0x40) << "nothing away from the line";

    list.toggleInputHighlight (firstVirtualPort);
    EXPECT_GT (redAt (700, 90), 0xF0);
    // Rows 89 and 90 both turn fully red once highlighted, because the highlighted line is 2
    // pixels wide.
    EXPECT_GT (redAt (700, 89), 0xF0) << "2 pixels wide";
}

TEST_F (FullMapRows, RowsFollowTheConnectedProduct)
{
    auto map = makeMap();
    auto& list = map->getList();
    list.toggleInputHighlight (20);

    // A second match against the same product reports no change.
    EXPECT_FALSE (list.matchConnectedProduct()) << "the rows already fit the Jorvek";

    connectProduct (productCalder, version (4, 5));
    EXPECT_TRUE (list.matchConnectedProduct());
    // After the switch the list holds 11 rows; row 8 is drawn at the top and the earlier highlight
    // is dropped.
    EXPECT_EQ (list.getNumRows(), 8 + 3);
    EXPECT_EQ (list.getHighlightedInput(), -1) << "a highlight of the former rows goes with them";
    EXPECT_EQ (list.getRow (8)->getY(), 0);
    EXPECT_EQ (list.getHeight(), 11 * 180);

    // A product that is gone leaves the rows as they are; they show no routing any more.
    device().routerMasks[0][8] = 0xFFFFFFFF;
    device().setProductCode (productNone);
    EXPECT_TRUE (map->createComponentSnapshot (map->getLocalBounds()).isValid());
    map->refreshPortName (3);
    map->refreshHostPortName (3);
    EXPECT_EQ (list.getNumRows(), 11);
}

TEST_F (FullMapRows, WithoutAProductThereAreNoRows)
{
    // The product is cleared before the map is built, so the map starts with no rows. Row lookups
    // return null, while drawing and refresh calls still run.
    device().setProductCode (productNone);
    auto map = makeMap();

    EXPECT_EQ (map->getList().getNumRows(), 0);
    EXPECT_EQ (map->getRow (0), nullptr);
    EXPECT_TRUE (map->createComponentSnapshot (map->getLocalBounds()).isValid());
    map->refreshPortName (0);
    map->refreshHostPortName (0);
}

TEST_F (FullMapRows, PortAndHostNamesAreRefreshedOneRowAtATime)
{
    auto map = makeMap();
    auto& row = *map->getRow (1);
    // Host records for outputs follow the 16 input records, so index 17 is host output slot 1,
    // shown on row 1.
    auto& record = device().usbHostDevices()[jorvekHostPorts + 1];   // host output slot 1
    record.deviceHandle = 3;
    std::strcpy (record.name, "Pad Grid");
    record.cableIndex = 1;

    EXPECT_EQ (text (row.outputName), "USB-C Host Out 2") << "names change only when told";
    map->refreshHostPortName (jorvekHostPorts + 1);
    // Host output slot 1 now shows the record's name with the suffix -2, since cableIndex is 1.
    // The input name of the same row is left as it was.
    EXPECT_EQ (text (row.outputName), "Pad Grid-2");
    EXPECT_EQ (text (row.inputName), "USB-C Host In 2");

    // A stored property keyed by the serial text, "::" and the default port name replaces the
    // shown name.
    ui.properties[device().serialText + "::MIDI In 2"] = "Drum Brain";
    map->refreshPortName (firstMidiPort + 1);
    EXPECT_EQ (text (map->getRow (firstMidiPort + 1)->inputName), "Drum Brain");
    EXPECT_EQ (text (map->getRow (firstMidiPort + 1)->outputName), "MIDI Out 2");

    ui.properties[device().serialText + "::MIDI Out 2"] = "Synth";
    // Output ports are addressed as `jorvekPorts + port`, which is the same offset the filter
    // table uses.
    map->refreshPortName (jorvekPorts + firstMidiPort + 1);
    EXPECT_EQ (text (map->getRow (firstMidiPort + 1)->outputName), "Synth");

    // Indices past the end are expected to be ignored without touching any row.
    map->refreshPortName (2 * jorvekPorts);         // past the last output
    map->refreshHostPortName (2 * jorvekHostPorts); // past the last host record
}

//==============================================================================
TEST_F (FullMapRows, NorrimRowsReadNothingBeyondTheTables)
{
    connectProduct (productNorrim, version (4, 5));

    // Everything set: every table the rows read is full of ones, up to its last entry.
    for (int p = 0; p < MidiController::numPresetRows; ++p)
    {
        for (auto& row : device().routerMasks[p])      row = 0xFFFFFFFF;
        for (auto& entry : device().filterChannels[p]) entry = 0xFFFF;
        for (auto& entry : device().filterStatus[p])   entry = 0xFFFFFFFF;

        for (auto& mapper : device().mapperRecords[p])
            mapper = { 0xFFFFFFFF, 0xFFFFFFFF, 0x00F00F00, 0x5A000000, 0xFFFFFFFF, 0xFFFFFFFF };

        device().trsType[p] = -1;
    }

    for (auto& reservation : device().portReservations)
        reservation = { 0x12345678, 0 };

    device().currentPreset = 11;

    auto map = makeMap();
    auto& list = map->getList();
    ASSERT_EQ (list.getNumRows(), norrimPorts);
    // The last output is highlighted so that drawing also walks the final row.
    list.toggleOutputHighlight (43);
    list.refreshRows();
    EXPECT_TRUE (map->createComponentSnapshot ({ 0, 0, 1120, 600 }).isValid());

    EXPECT_EQ (text (list.getRow (27)->outputChannelList), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16");
    // From row 28 onwards the output filter reads as unavailable, while the input filters of those
    // rows remain available.
    EXPECT_EQ (text (list.getRow (28)->outputChannelList), "Not available on this product");
    EXPECT_EQ (text (list.getRow (43)->outputMessageList), "Not available on this product");
    EXPECT_EQ (text (list.getRow (43)->inputChannelList), "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16");
    EXPECT_EQ (list.getRow (40)->shownMapperCount, 0) << "local port 16 cannot be a mapper input";
    EXPECT_EQ (list.getRow (39)->shownMapperCount, 24);
    // Twenty-four mappers on one row give 24 × 44 + 60 pixels, well above the 180 floor.
    EXPECT_EQ (list.getRow (39)->getHeight(), 24 * 44 + 60);
    EXPECT_TRUE (list.getRow (43)->trsLabel.isVisible());
    // Padlocks stop at row 23, so row 24 shows no output padlock.
    EXPECT_TRUE (list.getRow (23)->outputPadlock.isVisible());
    EXPECT_FALSE (list.getRow (24)->outputPadlock.isVisible());
}
