/*
 * Tests that the router grid's layout, the enablement of its rows and buttons, and its route lines
 * are worked out correctly from a device model. The fixture connects a product at a firmware
 * version and fills host-slot records the way the product reports them. Each test then calls
 * RouterGridLayout::compute at a fixed width, RouterGridEnablement::compute or
 * RouteLines::compute, and checks the positions, headings, texts and flags that come back. Columns
 * and headings are turned into strings first, so that a whole column can be checked in one
 * assertion and a failure shows all of it.
 */
#include "support/headless/DeviceTestSupport.h"
#include "routing/RouterGridLayout.h"
#include "routing/RouterGridEnablement.h"
#include "routing/RouteLines.h"

namespace
{
    // Lets a case name a firmware version as two digits, for example version (4, 6), instead of as
    // the float the model stores.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Every layout and route line in these tests is computed at this width. That puts the output
    // column's x at 795 - 230 = 565.
    constexpr int gridWidth = 795;

    /** The y of every shown row of a column, in port order ("-" for a hidden one). */
    juce::String rowsOf (const RouterGridLayout::Row* rows, int from, int to)
    {
        juce::StringArray ys;

        // A hidden row still adds a "-" to the string, so each word keeps its port's place. For
        // example, "412 - 444" means port 1 is hidden.
        for (int i = from; i < to; ++i)
            ys.add (rows[i].shown ? juce::String (rows[i].y) : "-");

        return ys.joinIntoString (" ");
    }

    // Writes each heading as "text @y" and joins them with " | ". For example, "KEYS [In 2/6]
    // @588".
    juce::String headingsOf (const juce::Array<RouterGridLayout::HubHeading>& headings)
    {
        juce::StringArray texts;

        for (auto& h : headings)
            texts.add (h.text + " @" + juce::String (h.y));

        return texts.joinIntoString (" | ");
    }
}

/** A device model with host-slot records written as the product reports them. */
class RouterGridLayoutTest : public DeviceFixture
{
protected:
    /** Fills a host-slot record. */
    void occupy (int record, int handle, const char* name, juce::int32 vidPid, int hubId = 0xFF, int hubPort = 0xFF,
                 int hubPortCount = 0xFF, int cable = 0)
    {
        // The hub fields default to 0xFF. The tests use that value for a device plugged into the
        // host port itself, not behind a hub.
        auto& r = device().usbHostDevices()[record];
        r.deviceHandle = handle;
        r.hubId = (juce::uint8) hubId;
        r.hubPort = (juce::uint8) hubPort;
        r.hubPortCount = (juce::uint8) hubPortCount;
        r.cableIndex = (juce::uint8) cable;
        // Each record gets instance 0 and one cable each way. The cable argument picks which cable
        // of the device the record stands for.
        r.deviceInstance = 0;
        r.inputCables = r.outputCables = 1;
        r.vidPid = vidPid;
        // copyToUTF8 writes at most sizeof (r.name) bytes, counting the terminator, so a long name
        // is cut to fit the record.
        juce::String (name).copyToUTF8 (r.name, sizeof (r.name));
    }

    // Computes the layout again on every call, so it must be called after the occupy() calls it
    // should see.
    RouterGridLayout layout() { return RouterGridLayout::compute (device(), gridWidth); }
};

TEST_F (RouterGridLayoutTest, RowsHeadingsAndHeightOfEachProductWithoutDevices)
{
    // groupY and groupShown are checked against both columns' group labels. localRows is checked
    // against both columns too, because a product's own inputs and outputs share their ys.
    struct Case
    {
        const char* name;
        int product;
        const char* localRows;      // y of the product's own ports, inputs and outputs alike
        int groupY[RouterGridLayout::numGroups];
        bool groupShown[RouterGridLayout::numGroups];
        int noDeviceY, height;
    };

    // Worked numbers: noDeviceY is 32 below the last group label, and the height is 28 more. For
    // Dorvin that is 376 + 32 = 408 and 408 + 28 = 436. A hidden group shares the next group's y,
    // as Calder's 128, 128 shows, and adds no height.
    const Case cases[] = {
        { "Dorvin", productDorvin, "52 84 116 148 224 300 332", { 24, 192, 268, 376 }, { true, true, true, true }, 408, 436 },
        { "Calder", productCalder, "52 84 160", { 24, 128, 128, 204 }, { true, false, true, true }, 236, 264 },
        { "Gavrel", productGavrel, "52 84 116 148 224 256 288 320", { 24, 192, 192, 364 }, { true, false, true, true }, 396, 424 },
        { "Jorvek", productJorvek, "52 84 116 148 180 212 244 276 352 384 416 448 480 512", { 24, 320, 320, 556 },
          { true, false, true, true }, 588, 616 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (c.product, version (4, 6));
        const auto l = layout();
        // Host slots come first in the port order, from 0 to a - 1. The product's own ports follow
        // at a to ports - 1.
        const int a = device().getNumUsbHostPorts(), ports = a + device().getNumLocalPorts();

        EXPECT_EQ (rowsOf (l.inputs, a, ports), c.localRows);
        EXPECT_EQ (rowsOf (l.outputs, a, ports), c.localRows);
        juce::StringArray hidden;
        // With no device recorded, every host slot is expected to read "-".
        for (int i = 0; i < a; ++i)
            hidden.add ("-");
        EXPECT_EQ (rowsOf (l.inputs, 0, a), hidden.joinIntoString (" ")) << "no host slot without a device";

        for (int g = 0; g < RouterGridLayout::numGroups; ++g)
        {
            EXPECT_EQ (l.inputGroups[g].labelBounds.getY(), c.groupY[g]) << "group " << g;
            EXPECT_EQ (l.outputGroups[g].labelBounds.getY(), c.groupY[g]) << "group " << g;
            EXPECT_EQ (l.inputGroups[g].shown, c.groupShown[g]) << "group " << g;
        }

        // Each heading sits one row above the first row of its group.
        EXPECT_EQ (l.inputGroups[RouterGridLayout::midiGroup].labelBounds.getY() + 32,
                   l.inputs[ports - 1].y - 32 * (ports - 1 - a - device().getNumUsbVirtualPorts() - (c.product == productDorvin ? 1 : 0)));

        // With no host device, both "no device" notices show at noDeviceY and neither count line
        // shows. The output notice is 158 wide at x 565.
        EXPECT_TRUE (l.noDeviceIn.shown);
        EXPECT_TRUE (l.noDeviceOut.shown);
        EXPECT_EQ (l.noDeviceIn.bounds, juce::Rectangle<int> (72, c.noDeviceY, 140, 24));
        EXPECT_EQ (l.noDeviceOut.bounds, juce::Rectangle<int> (gridWidth - 230, c.noDeviceY, 158, 24));
        EXPECT_FALSE (l.availableIn.shown);
        EXPECT_FALSE (l.availableOut.shown);
        EXPECT_EQ (l.height, c.height);
    }
}

// Without a product the grid shows no ports: no rows, pencils, headings or notices, and nothing to
// enable. A product's bootloader has no ports either.
TEST_F (RouterGridLayoutTest, WithoutAProductNoPortIsLaidOut)
{
    // Both a missing product and one in its bootloader must lay out nothing.
    for (int code : { (int) productNone, (int) productUpgradeMode })
    {
        SCOPED_TRACE (code);
        device().productCode = code;
        const auto l = layout();
        // Inputs and outputs are both allowed and the reservation view is closed here. So any port
        // enabled in this loop could only come from the product code.
        const auto e = RouterGridEnablement::compute (device(), true, true, false);

        EXPECT_EQ (l.hostPorts + l.localPorts, 0);
        juce::StringArray drawn;

        // Scans the whole slot capacity, not the port count, because the port counts are zero here
        // and would check nothing.
        for (int i = 0; i < RouterGridLayout::portSlotCapacity; ++i)
            if (l.inputs[i].shown || l.outputs[i].shown || l.nameButtonShown[i] || l.inputNames[i].isNotEmpty()
                 || e.input[i] || e.output[i])
                drawn.add (juce::String (i));

        EXPECT_EQ (drawn.joinIntoString (" "), "") << "ports with a row, a pencil, a name or enabled";

        for (auto& group : l.inputGroups)
            EXPECT_FALSE (group.shown);

        EXPECT_FALSE (l.noDeviceIn.shown);
        EXPECT_FALSE (l.availableIn.shown);
        EXPECT_EQ (l.shownHostInputs, 0);
        // Without ports, nothing lies below the first row's y.
        EXPECT_EQ (l.height, RouterGridLayout::firstRowY);
    }
}

TEST_F (RouterGridLayoutTest, DevicesOnTheHostPortItselfAreListedInOrderWithTheirCount)
{
    connectProduct (productDorvin, version (4, 6));
    // Records 0 and 2 hold the same device, handle 5, on cables 1 and 0. Record 8 + 1 is host
    // output 2's record, because output records follow the eight input ones on this product.
    occupy (2, 5, "KEYS", 0x05821234);
    occupy (0, 5, "KEYS", 0x05821234, 0xFF, 0xFF, 0xFF, 1);
    occupy (5, 7, "PADS", 0x1C75A0B2);
    occupy (8 + 1, 5, "KEYS", 0x05821234);

    const auto l = layout();

    // The first host row sits at 408 + 4 = 412 and each further shown slot 32 lower: 412, 444,
    // 476. Names add the cable number plus one, so record 0 (cable 1) reads "KEYS-2" and record 2
    // (cable 0) reads "KEYS-1".
    EXPECT_EQ (rowsOf (l.inputs, 0, 8), "412 - 444 - - 476 - -") << "408 + 4, in slot order";
    EXPECT_EQ (rowsOf (l.outputs, 0, 8), "- 412 - - - - - -");
    EXPECT_EQ (l.inputNames[0], "KEYS-2");
    EXPECT_EQ (l.inputNames[2], "KEYS-1");
    EXPECT_TRUE (l.hubHeadingsIn.isEmpty());
    EXPECT_FALSE (l.noDeviceIn.shown);
    EXPECT_FALSE (l.noDeviceOut.shown);
    EXPECT_TRUE (l.availableIn.shown);
    // The count is free slots: 8 input slots less 3 occupied is 5, and 8 output slots less 1 is 7.
    EXPECT_EQ (l.availableIn.text, "Available host In ports: 5");
    EXPECT_EQ (l.availableOut.text, "Available host Out ports: 7");
    // The count line sits 32 below the last row (476 + 32 = 508), and the height reaches its foot
    // (508 + 24 = 532).
    EXPECT_EQ (l.height, 532) << "three rows and the count line";
    EXPECT_EQ (l.availableIn.bounds, juce::Rectangle<int> (72, 508, 140, 24));
    EXPECT_EQ (l.availableOut.bounds, juce::Rectangle<int> (gridWidth - 230, 508, 140, 24)) << "both count lines at the foot of the grid";
}

TEST_F (RouterGridLayoutTest, HubsAreGroupedWithTheBuiltInHubFirst)
{
    connectProduct (productJorvek, version (4, 6));
    // The Jorvek has 16 host input records, so its output records start at 16.
    const int a = 16;

    // An external hub's device comes first in the records; the built-in hub is listed first anyway.
    occupy (0, 3, "SYNTH", 0x11112222, 2, 3, 4);
    // Hub 1 is the built-in one with six ports. KEYS uses two cables on its port 2 and DRUMS its
    // port 5. Hub 2 is an external hub with four ports.
    occupy (1, 4, "KEYS", 0x33334444, 1, 2, 6);
    occupy (2, 4, "KEYS", 0x33334444, 1, 2, 6, 1);
    occupy (3, 6, "DRUMS", 0x55556666, 1, 5, 6);
    occupy (a + 0, 4, "KEYS", 0x33334444, 1, 2, 6);
    occupy (a + 1, 3, "SYNTH", 0x11112222, 2, 3, 4);

    // Hubs are counted in record order, with repeats. Hub 2 comes first, from record 0, then hub
    // 1, then hub 2 again from output record a + 1. Past the last hub the result is 0xFF.
    EXPECT_EQ (RouterGridLayout::getNthHubId (device(), 0), 2);
    EXPECT_EQ (RouterGridLayout::getNthHubId (device(), 1), 1);
    EXPECT_EQ (RouterGridLayout::getNthHubId (device(), 2), 2) << "the hub met again in the output records";
    EXPECT_EQ (RouterGridLayout::getNthHubId (device(), 3), 0xFF);
    EXPECT_TRUE (RouterGridLayout::isBuiltInHub (device(), 1));
    EXPECT_FALSE (RouterGridLayout::isBuiltInHub (device(), 2));
    EXPECT_EQ (RouterGridLayout::getHubPortCount (device(), 2), 4);
    EXPECT_EQ (RouterGridLayout::getHubPortCount (device(), 0xFF), 0);
    // Unlike getNthHubId, the visit order lists each hub once, with the built-in hub first.
    EXPECT_EQ (RouterGridLayout::getHubVisitOrder (device()), juce::Array<juce::uint8> ({ 1, 2 }));

    const auto l = layout();

    // Host section from 588: built-in port 2 (heading, two slots), built-in port 5, then hub 2's port 3.
    EXPECT_EQ (headingsOf (l.hubHeadingsIn), "KEYS [In 2/6] @588 | DRUMS [In 5/6] @686 | SYNTH [Hub 3/4] @752");
    EXPECT_EQ (rowsOf (l.inputs, 0, 4), "786 622 654 720");
    EXPECT_EQ (headingsOf (l.hubHeadingsOut), "KEYS [Out 2/6] @588 | SYNTH [Hub 3/4] @654");
    EXPECT_EQ (rowsOf (l.outputs, 0, 2), "622 688");
    EXPECT_EQ (l.availableIn.text, "Available host In ports: 12");
    EXPECT_EQ (l.availableOut.text, "Available host Out ports: 14");
    EXPECT_EQ (l.height, 818 + 24);
    EXPECT_EQ (l.inputGroups[RouterGridLayout::hostGroup].labelBounds.getY(), 556);
    EXPECT_TRUE (l.usbCHost);
}

TEST_F (RouterGridLayoutTest, ADeviceBesideTheHubsIsListedAfterThem)
{
    connectProduct (productNorrim, version (4, 6));
    occupy (0, 3, "SYNTH", 0x11112222, 1, 1, 12);
    occupy (1, 4, "DIRECT", 0x33334444);

    const auto l = layout();
    // Host rows start one row (32) below the host group's label.
    const int hostStart = l.inputGroups[RouterGridLayout::hostGroup].labelBounds.getY() + 32;

    EXPECT_EQ (headingsOf (l.hubHeadingsIn), "SYNTH [In 1/12] @" + juce::String (hostStart));
    // The device behind hub 1 comes right after its heading (+34). The device with no hub comes
    // next (+66).
    EXPECT_EQ (l.inputs[0].y, hostStart + 34);
    EXPECT_EQ (l.inputs[1].y, hostStart + 66) << "a slot without a hub is not left out";
    EXPECT_EQ (l.availableIn.text, "Available host In ports: 22");
}

TEST_F (RouterGridLayoutTest, GroupGaps)
{
    connectProduct (productDorvin, version (4, 6));
    // The gap is 44 before a port that starts a group and 0 inside a group. In the bootloader
    // there is no gap at all.
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 0), 44);
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 8), 0);
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 12), 44);
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 13), 44);
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 14), 0);

    connectProduct (productCalder, version (4, 6));
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 10), 44);
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 12), 0);

    device().setProductCode (productUpgradeMode);
    EXPECT_EQ (RouterGridLayout::getPortGroupGap (device(), 0), 0);
}

//==============================================================================
TEST_F (RouterGridLayoutTest, EnablementFollowsTheModeForEveryRow)
{
    connectProduct (productDorvin, version (3, 1));
    occupy (0, 5, "KEYS", 0x05821234);
    occupy (8 + 1, 5, "KEYS", 0x05821234);
    device().wirelessModule = 0;
    // Clears bit 16 of the port mask for the KEYS vid/pid. The "Ports" colours checked below show
    // the effect on the output slot's record only.
    device().setUsbDevicePortMask (0x05821234, 0xFFFEFFFFu, true);    // input cable 1 off

    // inputs and outputs say which columns the mode lets the user click. viewOpen stands for the
    // open reservation view.
    struct Case { const char* name; bool inputs, outputs, viewOpen; };
    const Case cases[] = {
        { "idle", true, true, false }, { "busy", true, false, false }, { "locked", false, false, false },
        { "reservation view open", true, true, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto e = RouterGridEnablement::compute (device(), c.inputs, c.outputs, c.viewOpen);
        // An open reservation view disables every row, whatever the mode allows.
        const bool open = ! c.viewOpen;

        EXPECT_EQ (e.input[0], c.inputs && open) << "an occupied host slot follows the local rows";
        EXPECT_EQ (e.output[1], c.outputs && open);
        EXPECT_FALSE (e.input[1]) << "no device on host input 2";
        EXPECT_FALSE (e.output[0]) << "no device on host output 1";
        EXPECT_EQ (e.input[8], c.inputs && open);
        EXPECT_EQ (e.output[8], c.outputs && open);
        EXPECT_FALSE (e.input[12]) << "the absent wireless port";
        EXPECT_FALSE (e.output[12]) << "the absent wireless port";

        // The "Ports" and padlock buttons need both columns enabled, so the busy and locked modes
        // disable them.
        const bool editable = c.inputs && c.outputs;
        EXPECT_EQ (e.hostSlots[0].inPorts, editable);
        EXPECT_EQ (e.hostSlots[1].outPorts, editable);
        EXPECT_EQ (e.hostSlots[0].inLock, editable);
        EXPECT_FALSE (e.hostSlots[1].inPorts);
        EXPECT_EQ (e.hostSlots[0].inPortsColour, RouterGridEnablement::portsAllEnabledColour);
        EXPECT_EQ (e.hostSlots[1].outPortsColour, RouterGridEnablement::portsSomeDisabledColour)
            << "the output \"Ports\" colour follows the device of the output slot's own record";
    }

    // At firmware 3.0 the "Ports" button stays but the padlock goes. At 2.8 both go.
    device().hostFirmwareVersion = version (3, 0);
    auto e = RouterGridEnablement::compute (device(), true, true, false);
    EXPECT_TRUE (e.hostSlots[0].inPorts);
    EXPECT_FALSE (e.hostSlots[0].inLock) << "padlocks need firmware above 3.05";

    device().hostFirmwareVersion = version (2, 8);
    e = RouterGridEnablement::compute (device(), true, true, false);
    EXPECT_FALSE (e.hostSlots[0].inPorts) << "\"Ports\" needs firmware above 2.85";
    EXPECT_FALSE (e.hostSlots[1].outPorts);
}

TEST_F (RouterGridLayoutTest, PortsBeyondTheTableAreShownDisabled)
{
    // These products have more ports than the table holds. Inputs from 36 and outputs from 32 stay
    // shown but disabled, with a tooltip.
    for (int product : { (int) productLissar, (int) productNorrim })
    {
        SCOPED_TRACE (product);
        connectProduct (product, version (4, 6));
        const int ports = device().getNumUsbHostPorts() + device().getNumLocalPorts();
        const auto l = layout();
        const auto e = RouterGridEnablement::compute (device(), true, true, false);

        for (int i = 24; i < ports; ++i)
        {
            EXPECT_TRUE (l.inputs[i].shown) << i;
            EXPECT_TRUE (l.outputs[i].shown) << i;
            EXPECT_EQ (e.input[i], i < 36) << i;
            EXPECT_EQ (e.output[i], i < 32) << i;
            EXPECT_EQ (l.inputTooltips[i] == "Not available on this product", i >= 36) << i;
            EXPECT_EQ (l.outputTooltips[i] == "Not available on this product", i >= 32) << i;
        }
    }
}

//==============================================================================
TEST_F (RouterGridLayoutTest, RouteLinesAndTicksOfTheSelectedInput)
{
    connectProduct (productDorvin, version (4, 6));
    knowEveryItem (device());
    occupy (0, 5, "KEYS", 0x05821234);
    device().wirelessModule = 0;
    // On Dorvin, port 8 is the first of the product's own inputs, 12 is the wireless port, and 13
    // is another output.
    const int v0 = 8, w = 12, d0 = 13;
    auto& rows = device().routerMasks[0];
    // Clears every row of preset 0, so the only lines drawn come from the bits set below.
    std::fill (std::begin (rows), std::end (rows), 0u);
    rows[v0] = (1u << d0) | (1u << w) | (1u << 1);   // host output 2 has no device: not drawn
    rows[0] = 1u << d0;
    rows[1] = 1u << d0;                                // host input 2 has no device: not drawn

    const auto l = layout();
    const auto lines = RouteLines::compute (device(), l, gridWidth, v0, false);

    // One line from host input 1 to output 13 runs from the input column's edge (212) to the
    // output column (565), faint at 0.25. The selected input's line to the absent wireless port
    // stays faint. Its line to output 13 is full and 2 px thick.
    ASSERT_EQ (lines.lines.size(), 3u);
    EXPECT_EQ (lines.lines[0].line, juce::Line<float> (212.0f, (float) l.inputs[0].centreY(), gridWidth - 230.0f, (float) l.outputs[d0].centreY()));
    EXPECT_EQ (lines.lines[0].opacity, 0.25f);
    EXPECT_EQ (lines.lines[1].opacity, 0.25f) << "the absent wireless port stays faint for the selected input";
    EXPECT_EQ (lines.lines[1].thickness, 1.0f);
    EXPECT_EQ (lines.lines[2].opacity, 1.0f);
    EXPECT_EQ (lines.lines[2].thickness, 2.0f);
    EXPECT_TRUE (lines.ticked[d0]);
    EXPECT_TRUE (lines.ticked[w]);
    EXPECT_FALSE (lines.ticked[1]) << "an output without a device is neither drawn nor ticked";
    // The route to an output without a device is left out of the drawing but kept in the model.
    EXPECT_EQ (rows[v0] & 2u, 2u) << "its route stays in the table";

    EXPECT_TRUE (RouteLines::compute (device(), l, gridWidth, v0, true).lines.empty()) << "the reservation view is open";

    // A row not read from the product shows no route, and ticks nothing, whatever the model holds.
    device().knowledge.setKnown (kindRouter, 0, v0, false);
    // Once row v0 is marked unread, only host input 1's line is left, and nothing is ticked for
    // v0.
    const auto unread = RouteLines::compute (device(), l, gridWidth, v0, false);
    ASSERT_EQ (unread.lines.size(), 1u);
    EXPECT_EQ (unread.lines[0].input, 0);
    EXPECT_FALSE (unread.ticked[d0]);
    EXPECT_FALSE (unread.ticked[w]);
    // After forgetting everything no line is drawn. knowEveryItem restores the knowledge so the
    // last check tests only the bootloader.
    device().knowledge.forgetAll();
    EXPECT_TRUE (RouteLines::compute (device(), l, gridWidth, v0, false).lines.empty()) << "nothing read";
    knowEveryItem (device());

    // In the bootloader no route line is drawn, even though the layout and the masks are
    // unchanged.
    device().setProductCode (productUpgradeMode);
    EXPECT_TRUE (RouteLines::compute (device(), l, gridWidth, v0, false).lines.empty());
}
