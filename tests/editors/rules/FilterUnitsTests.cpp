/*
 * Checks the rules behind the filter editor on a simulated connected device: the list of ports a
 * filter can be chosen for, which controls each mode enables, and how edits change the filter
 * words of a preset and mark entries for writing. The product code and firmware given to
 * connectProduct decide the list and how many entries the edits reach. Every edit goes to the row
 * of the device's current preset. FilterEdits changes filterChannels or filterStatus and records
 * pending writes in pendingRequests, which markedItems reads back. The last test checks when
 * EditorModes reports the filters as known.
 */
#include "support/headless/DeviceTestSupport.h"
#include "editors/FilterEdits.h"
#include "editors/FilterEnablement.h"
#include "editors/FilterPortList.h"
#include "ui/EditorModes.h"

namespace
{
    /** A row as one readable line: "# heading", "---", or "id text" ("id text (unavailable)"). */
    juce::StringArray describe (const FilterPortList& list)
    {
        // Each kind of row becomes one line, so a whole list compares as one string and a failure
        // shows the rows that differ.
        juce::StringArray lines;

        for (auto& row : list.rows)
        {
            switch (row.type)
            {
                case FilterPortList::Row::Type::heading:   lines.add ("# " + row.text); break;
                case FilterPortList::Row::Type::separator: lines.add ("---"); break;
                case FilterPortList::Row::Type::port:
                    lines.add (juce::String (row.itemId) + " " + row.text + (row.available ? "" : " (unavailable)"));
                    break;
            }
        }

        return lines;
    }

    // Eleven ports in one direction, with ids firstId to firstId + 10: eight host ports, two
    // virtual ports and one MIDI port, with a separator between the groups. Inputs start at id 2
    // and so take 2 to 12; outputs take 13 to 23.
    juce::StringArray calderPorts (const juce::String& direction, int firstId)
    {
        juce::StringArray lines;

        for (int i = 0; i < 8; ++i)
            lines.add (juce::String (firstId + i) + " USB-A Host " + direction + " " + juce::String (i + 1));

        lines.add ("---");
        lines.add (juce::String (firstId + 8) + " USB-C Virtual " + direction + " 1");
        lines.add (juce::String (firstId + 9) + " USB-C Virtual " + direction + " 2");
        lines.add ("---");
        lines.add (juce::String (firstId + 10) + " MIDI " + direction + " 1");
        return lines;
    }

    // Scans every item slot of one kind and returns the pending ones in ascending order, for
    // comparison with an exact list.
    std::vector<int> markedItems (const MidiController& d, int kind)
    {
        std::vector<int> items;

        for (int i = 0; i < PendingRequests::numItems; ++i)
            if (d.pendingRequests.isPending (kind, i))
                items.push_back (i);

        return items;
    }

    // 0 to count - 1, the entries a full marking is expected to cover.
    std::vector<int> range (int count)
    {
        std::vector<int> items;

        for (int i = 0; i < count; ++i)
            items.push_back (i);

        return items;
    }
}

//==============================================================================
class FilterPortListOf : public DeviceFixture
{
protected:
    // Sets the firmware from its two digits, then replaces the product name, which the list uses
    // in its headings.
    void connect (int code, const char* name, int major, int minor)
    {
        connectProduct (code, MidiController::firmwareVersionFromDigits (major, minor));
        device().productName = name;
    }
};

TEST_F (FilterPortListOf, CalderListsItsInputsAndOutputsUnderHeadingsFromFirmware055)
{
    connect (productCalder, "Calder Pro", 4, 2);
    const FilterPortList list (device());

    // Each direction has a heading and a separator before its ports.
    juce::StringArray expected { "# Calder Pro Inputs", "---" };
    expected.addArray (calderPorts ("In", 2));
    expected.addArray ({ "# Calder Pro Outputs", "---" });
    expected.addArray (calderPorts ("Out", 13));

    EXPECT_EQ (describe (list).joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_EQ (list.getPlaceholder(), "Select USB / MIDI input or output to filter");
    EXPECT_EQ (list.getKindLabel(), "Input/Output");

    // Output 10, the Calder's MIDI output, is the item with id 23: entry 21.
    EXPECT_EQ (FilterPortList::getEntryOfItemId (23), 21);
    // getPortName takes the entry, not the item id.
    EXPECT_EQ (FilterPortList::getPortName (device(), 21), "MIDI Out 1");
    EXPECT_EQ (FilterPortList::getEntryOfItemId (0), -1) << "no item chosen";
}

TEST_F (FilterPortListOf, CalderBelowFirmware055ListsItsInputsOnly)
{
    // At this firmware only inputs are listed, and the placeholder and kind label leave out
    // outputs.
    connect (productCalder, "Calder Pro", 0, 5);
    const FilterPortList list (device());

    juce::StringArray expected { "# Calder Pro Inputs", "---" };
    expected.addArray (calderPorts ("In", 2));

    EXPECT_EQ (describe (list).joinIntoString ("\n"), expected.joinIntoString ("\n"));
    EXPECT_EQ (list.getPlaceholder(), "Select USB / MIDI input to filter");
    EXPECT_EQ (list.getKindLabel(), "Input");
}

TEST_F (FilterPortListOf, LargestProductsListTheirLastOutputsAsUnavailable)
{
    struct Case { int code; const char* name; int ports; };

    // Both products have more ports than a preset has filter entries.
    for (auto c : { Case { productLissar, "Lissar Pro", 40 }, Case { productNorrim, "Norrim Pro", 44 } })
    {
        connect (c.code, c.name, 4, 5);
        const FilterPortList list (device());

        int ports = 0;
        for (auto& row : list.rows)
        {
            // Headings and separators have no entry, so they are skipped.
            if (row.type != FilterPortList::Row::Type::port)
                continue;

            ++ports;
            // A port is available only while its entry is below numFilterEntries; item ids stay
            // entry + 2 for every port, unavailable ones included.
            EXPECT_EQ (row.available, row.entry < MidiController::numFilterEntries) << c.name << " entry " << row.entry;
            EXPECT_EQ (row.itemId, row.entry + 2) << c.name;
        }

        // Inputs and outputs together, so twice the port count.
        EXPECT_EQ (ports, 2 * c.ports) << c.name << ": every port is listed";
    }
}

//==============================================================================
TEST (FilterEnablementRule, EveryDeviceModeAndEditorMode)
{
    // The two modes and whether a port is chosen decide three controls: the port list, the reset
    // button and editing.
    struct Case { int deviceMode; int editorMode; bool portChosen; bool portList, reset, editing; };

    // Device modes 255 and 0, and the locked editor mode, enable nothing, whether or not a port is
    // chosen.
    const Case cases[] = {
        // Only a product whose application answers can be edited.
        { 255, editorIdle,   true,  false, false, false },
        { 255, editorBusy,   true,  false, false, false },
        { 0,   editorIdle,   true,  false, false, false },
        { 0,   editorBusy,   false, false, false, false },
        { 1,   editorLocked, true,  false, false, false },
        { 1,   editorLocked, false, false, false, false },
        // Idle: everything, the edits once a port is chosen.
        { 1,   editorIdle,   false, true,  true,  false },
        { 1,   editorIdle,   true,  true,  true,  true  },
        // Busy: the port can still be changed, nothing else.
        { 1,   editorBusy,   false, true,  false, false },
        { 1,   editorBusy,   true,  true,  false, false },
    };

    for (auto c : cases)
    {
        const auto e = FilterEnablement::forMode (c.deviceMode, c.editorMode, c.portChosen);
        // The table has no names, so each failure message names the case by its inputs.
        const auto where = ::testing::Message() << "deviceMode " << c.deviceMode << ", mode " << c.editorMode
                                                << (c.portChosen ? ", port chosen" : "");
        EXPECT_EQ (e.portList, c.portList) << where;
        EXPECT_EQ (e.resetButton, c.reset) << where;
        EXPECT_EQ (e.editing, c.editing) << where;
    }
}

//==============================================================================
class FilterEditsOf : public DeviceFixture
{
protected:
    // Preset 2 is current, so an edit written to another preset's row shows up as a change there.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectProduct (productDorvin, MidiController::firmwareVersionFromDigits (1, 1));
        device().currentPreset = 2;
    }
};

TEST_F (FilterEditsOf, ChannelClickedTwiceLeavesTheWordButKeepsItsWriteMark)
{
    // The channel word of entry 5 in preset 2, with one bit for each channel, counted from 0.
    device().filterChannels[2][5] = 0x0101;

    // Channel 4 is bit 4: 0x0101 | 0x0010 gives 0x0111, and the second toggle clears the bit
    // again.
    FilterEdits::toggleChannel (device(), 5, 4);
    EXPECT_EQ (device().filterChannels[2][5], 0x0111);
    FilterEdits::toggleChannel (device(), 5, 4);
    EXPECT_EQ (device().filterChannels[2][5], 0x0101);

    // The word is back to its start, yet the entry stays marked once, as a write, together with
    // the preset it was edited in.
    EXPECT_EQ (markedItems (device(), kindChannelFilter), std::vector<int> { 5 });
    EXPECT_TRUE (device().pendingRequests.isWrite (kindChannelFilter, 5));
    EXPECT_EQ (device().pendingRequests.getPreset (kindChannelFilter, 5), 2) << "the preset edited";
    EXPECT_EQ (device().filterChannels[0][5], 0) << "other presets stay";
}

TEST_F (FilterEditsOf, MessageTypesSetTheirOwnBitsNotTheOrderOfTheirStatusBytes)
{
    struct Case { juce::uint8 status; juce::uint32 word; };

    // The bits follow the table: 0xC0 has bit 3 although 0xB0 sorts before it, and 0xFF has bit
    // 17, the last.
    for (auto c : { Case { 0xC0, 1u << 3 }, Case { 0xB0, 1u << 4 }, Case { 0xF8, 1u << 12 }, Case { 0xFF, 1u << 17 } })
    {
        device().filterStatus[2][7] = 0;
        FilterEdits::setMessageFiltered (device(), 7, c.status, true);
        EXPECT_EQ (device().filterStatus[2][7], c.word) << juce::String::toHexString (c.status);

        FilterEdits::setMessageFiltered (device(), 7, c.status, false);
        EXPECT_EQ (device().filterStatus[2][7], 0u) << juce::String::toHexString (c.status);
    }

    // A status byte without a bit changes nothing, but the entry is marked all the same.
    device().pendingRequests.clearAll();
    // 0x11 sets bits 0 and 4; 0xF4 has no bit, so the word must stay as it is.
    device().filterStatus[2][3] = 0x11;
    FilterEdits::setMessageFiltered (device(), 3, 0xF4, true);
    EXPECT_EQ (device().filterStatus[2][3], 0x11u);
    EXPECT_EQ (markedItems (device(), kindMessageFilter), std::vector<int> { 3 });
}

TEST_F (FilterEditsOf, ResetMarksEveryInputAndFromFirmware055EveryOutput)
{
    struct Case { int major, minor; int entries; };

    // Digits (1, 1) give 30 entries and (0, 5) give 15; marking covers exactly that many of each
    // kind.
    for (auto c : { Case { 1, 1, 30 }, Case { 0, 5, 15 } })
    {
        device().pendingRequests.clearAll();
        device().hostFirmwareVersion = MidiController::firmwareVersionFromDigits (c.major, c.minor);

        FilterEdits::markAllForWrite (device());

        EXPECT_EQ (markedItems (device(), kindChannelFilter), range (c.entries)) << c.major << "." << c.minor;
        EXPECT_EQ (markedItems (device(), kindMessageFilter), range (c.entries)) << c.major << "." << c.minor;
        EXPECT_TRUE (device().pendingRequests.isWrite (kindMessageFilter, c.entries - 1));
    }
}

TEST_F (FilterEditsOf, ClearingOnePresetLeavesTheOthers)
{
    // Every word of every preset is set to all ones, so a word cleared by mistake shows.
    for (int p = 0; p < MidiController::numPresetRows; ++p)
        for (int e = 0; e < MidiController::numFilterEntries; ++e)
        {
            device().filterChannels[p][e] = 0xFFFF;
            device().filterStatus[p][e] = 0x3FFFF;
        }

    // false clears only the current preset, row 2; rows 1 and 3 keep their words.
    FilterEdits::clearFilters (device(), false);
    EXPECT_EQ (device().filterChannels[2][71], 0);
    EXPECT_EQ (device().filterStatus[2][0], 0u);
    EXPECT_EQ (device().filterChannels[1][71], 0xFFFF);
    EXPECT_EQ (device().filterStatus[3][0], 0x3FFFFu);

    // true clears every preset, and neither call marks anything for writing.
    FilterEdits::clearFilters (device(), true);
    EXPECT_EQ (device().filterChannels[15][71], 0);
    EXPECT_EQ (device().filterStatus[0][0], 0u);
    EXPECT_TRUE (markedItems (device(), kindChannelFilter).empty()) << "clearing marks nothing";
}

// Run under the sanitizers too: every access beyond a preset's 72 entries would be reported there.
TEST_F (FilterEditsOf, LargestProductsNeverReachBeyondAPresetsEntries)
{
    for (int code : { (int) productLissar, (int) productNorrim })
    {
        connectProduct (code, MidiController::firmwareVersionFromDigits (4, 5));
        device().pendingRequests.clearAll();

        for (int p = 0; p < MidiController::numPresetRows; ++p)
            for (int e = 0; e < MidiController::numFilterEntries; ++e)
            {
                // A distinct value for each preset and entry, p * 100 + e, so a write into the
                // wrong row or entry is visible.
                device().filterChannels[p][e] = (juce::uint16) (p * 100 + e);
                device().filterStatus[p][e] = (juce::uint32) (p * 100 + e);
            }

        device().currentPreset = 0;
        // The product has more entries than a preset row holds; the loop runs through them and 4
        // past them, and every edit beyond the row must change nothing.
        const int entries = FilterEdits::getNumProductEntries (device());
        EXPECT_GT (entries, MidiController::numFilterEntries);

        for (int entry = 0; entry < entries + 4; ++entry)
        {
            FilterEdits::toggleChannel (device(), entry, 15);
            FilterEdits::setMessageFiltered (device(), entry, 0xFE, true);
            // Toggling channel 15 makes the word nonzero inside the row, even for entry 0, which
            // started at 0; beyond the row getChannelWord reads 0.
            EXPECT_EQ (FilterEdits::getChannelWord (device(), entry) != 0, entry < MidiController::numFilterEntries);
        }

        // Marking stops at the row's size although the product has more entries.
        FilterEdits::markAllForWrite (device());

        EXPECT_EQ (markedItems (device(), kindChannelFilter), range (MidiController::numFilterEntries)) << code;
        EXPECT_EQ (markedItems (device(), kindMessageFilter), range (MidiController::numFilterEntries)) << code;

        // The next preset's entries are untouched.
        bool nextPresetKept = true;
        // Preset 1 must still hold 100 + e in every entry.
        for (int e = 0; e < MidiController::numFilterEntries; ++e)
            nextPresetKept = nextPresetKept && device().filterChannels[1][e] == 100 + e && device().filterStatus[1][e] == (juce::uint32) (100 + e);
        EXPECT_TRUE (nextPresetKept) << code;
    }
}

// "Reset all filters" waits for every filter of the product: a core that keeps none (the device
// core answering before the switch to the host core) has none read, and none to reset.
TEST_F (FilterEditsOf, TheResetWaitsForTheFiltersOfAHostCore)
{
    // The bit of the filterKnowledge result that stands for every filter being known.
    constexpr juce::uint32 allKnown = 2u;
    knowEveryItem (device());
    EXPECT_EQ (EditorModes::filterKnowledge (&device(), 0) & allKnown, allKnown) << "the host core, read";

    // With nothing known, the bit is clear.
    device().knowledge.forgetAll();
    EXPECT_EQ (EditorModes::filterKnowledge (&device(), 0) & allKnown, 0u) << "the host core, not read";

    // Even with every item known, this core never sets the bit.
    connectProduct (productJorvekDevice, MidiController::firmwareVersionFromDigits (4, 5));
    knowEveryItem (device());
    EXPECT_EQ (EditorModes::filterKnowledge (&device(), 0) & allKnown, 0u) << "the device core";
}
