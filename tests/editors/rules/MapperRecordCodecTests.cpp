/*
 * Checks MapperRecordCodec, which converts between a MapperRecord's words (inVal1Val2,
 * outVal1Val2, cfg1 to cfg4) and the MapperChoices a mapper page edits, for a given firmware and a
 * set of host, local and virtual port counts. Most tests go through packed(), which runs
 * makeDefault, load, an edit of the choices, and pack back onto the same record, so fields the
 * edit or the packing rules leave alone keep their default bits. Checks then read raw bit fields
 * with field() and load the record again to see which choices come back. Firmware decides the
 * status code encoding and whether skip and curves are stored; the port counts decide which cfg3
 * and cfg4 bits exist.
 */
#include "support/headless/DeviceTestSupport.h"
#include "editors/MapperRecordCodec.h"

namespace
{
    // Builds each firmware value with MidiController's own conversion of the digits, so cases name
    // versions by major and minor rather than by a float literal.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Port counts in the order host, local, virtual, as InputWordsPerProduct builds them from the
    // device. The Jorvek's 16 host ports fill cfg3 bits 0-15, and its 14 local ports take cfg4
    // bits 0-7 and 24-29.
    const MapperRecordCodec::Ports jorvekPorts { 16, 14, 8 };
    // The Norrim has 24 host and 20 local ports, but cfg3 bits 0-23 and cfg4 bits 0-7 and 24-31
    // give a bit to only 16 of its local ports, which NorrimInputsWithoutBit relies on.
    const MapperRecordCodec::Ports norrimPorts { 24, 20, 8 };

    // Extracts width bits starting at bit shift. For example, field (0x06200B20, 20, 4) shifts to
    // 0x062 and masks with 0xF to give 2, the packed output status in EveryFieldRoundTrips; the
    // widths used here run from 1 to 8.
    juce::uint32 field (juce::uint32 word, int shift, int width) { return (word >> shift) & ((1u << width) - 1u); }

    /** A record as the page would leave it after the user chose statuses on a default mapper. */
    MapperRecord packed (const MapperRecordCodec& codec, std::function<void (MapperChoices&)> edit)
    {
        // Loads the firmware's default before editing, so the edit changes only what a user would
        // change on a freshly reset mapper.
        auto record = codec.makeDefault();
        auto choices = codec.load (record);
        edit (choices);
        // Packs onto the same default record, so fields the choices leave without a choice, or
        // that the rules skip, keep their default bits; several PackingRules cases depend on this.
        codec.pack (choices, record);
        return record;
    }
}

TEST (MapperRecordCodec, DefaultsPerFirmware)
{
    struct Case { const char* name; float firmware; juce::uint32 cfg1; };
    // Only cfg1 depends on firmware. Below 3.4, and with no product, both status fields hold 0;
    // from 3.4 they hold 15 (bits 0-3 and 20-23). Either value loads as no choice. The channel
    // range 0-15 sits in bits 4-11 as 0x0F00 in every case.
    const Case cases[] = {
        { "no product", 0.0f,          0x00000F00 },
        { "3.3",        version (3, 3), 0x00000F00 },
        { "3.4",        version (3, 4), 0x00F00F0F },
        { "4.5",        version (4, 5), 0x00F00F0F },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MapperRecordCodec codec (c.firmware, jorvekPorts);
        const auto record = codec.makeDefault();

        // Each value word holds four bytes, and 0x7F007F00 gives value 1 and value 2 the full
        // range 0 to 127; EveryFieldRoundTrips shows the byte order.
        EXPECT_EQ (record.inVal1Val2, 0x7F007F00u);
        EXPECT_EQ (record.outVal1Val2, 0x7F007F00u);
        EXPECT_EQ (record.cfg1, c.cfg1);
        // The default cfg2 has 0x5A in its top byte, the follow bits 0-2 set and the compress bits
        // 7-8 set, matching the choices checked below.
        EXPECT_EQ (record.cfg2, 0x5A000187u);
        EXPECT_EQ (record.cfg3, 0u);
        EXPECT_EQ (record.cfg4, 0u);

        // A default mapper is disabled and has no status to map.
        const auto choices = codec.load (record);
        EXPECT_EQ (choices.inStatus, MapperChoices::noChoice);
        EXPECT_EQ (choices.outStatus, MapperChoices::noChoice);
        // With cfg3 and cfg4 both 0, the loaded choices report the inputs as disabled.
        EXPECT_TRUE (choices.disableInputs);
        EXPECT_TRUE (choices.followChannel && choices.followValue1 && choices.followValue2);
        EXPECT_TRUE (choices.compressValue1 && choices.compressValue2);
        EXPECT_EQ (choices.inChannelMin, 0);
        EXPECT_EQ (choices.inChannelMax, 15);
    }
}

TEST (MapperRecordCodec, ResetSlotTouchesOnlyThatSlot)
{
    // resetSlot takes the slot, then the preset, then whether to reset that slot in every preset;
    // records are indexed [preset][slot], giving 16 presets of 24 slots.
    const MapperRecordCodec codec (version (4, 5), jorvekPorts);
    MapperRecord records[16][24];
    MapperRecord edited;
    // A cfg1 value that differs from every default marks the records that must stay untouched.
    edited.cfg1 = 0x12345678;

    for (auto& preset : records)
        for (auto& record : preset)
            record = edited;

    // Resets slot 3 of preset 2 only: the same slot in preset 1 and slot 4 in preset 2 keep the
    // marker value.
    codec.resetSlot (records, 3, 2, false);
    EXPECT_EQ (records[2][3].cfg2, 0x5A000187u);
    EXPECT_EQ (records[1][3].cfg1, edited.cfg1);
    EXPECT_EQ (records[2][4].cfg1, edited.cfg1);

    // With the last argument true, slot 5 is reset in all 16 presets, not only in preset 0, to the
    // 4.5 default cfg1; slot 6 keeps the marker.
    codec.resetSlot (records, 5, 0, true);
    for (int p = 0; p < 16; ++p)
        EXPECT_EQ (records[p][5].cfg1, 0x00F00F0Fu) << p;
    EXPECT_EQ (records[0][6].cfg1, edited.cfg1);

    codec.resetSlot (records, 24, 0, true);     // no such slot: nothing written
    // Slot -1 lies below the range 0-23 just as 24 lies above it; no expectation follows these
    // calls.
    codec.resetSlot (records, -1, 0, true);
}

TEST (MapperRecordCodec, StatusCodesInBothEncodings)
{
    struct Case { const char* name; float firmware; int position; bool isOutput; int code; };
    // position is the entry in the page's status list, and code is what lands in the 4-bit field.
    // From 3.4 the code equals the position (input 0-8, output 0-7). At 3.3 the input codes 8 to
    // 0xE come in a different order, and Notes transpose keeps 7.
    const Case cases[] = {
        { "new Note On",               version (3, 4), 0, false, 0 },
        { "new Note Off",              version (3, 4), 1, false, 1 },
        { "new Ctrl Change",           version (3, 4), 2, false, 2 },
        { "new Prog Change",           version (3, 4), 3, false, 3 },
        { "new Pitch bend",            version (3, 4), 4, false, 4 },
        { "new Chann Aftertouch",      version (3, 4), 5, false, 5 },
        { "new Key Aftertouch",        version (3, 4), 6, false, 6 },
        { "new Notes transpose",       version (3, 4), 7, false, 7 },
        { "new Global channel update", version (3, 4), 8, false, 8 },
        { "new out Note On",           version (3, 4), 0, true,  0 },
        { "new out Key Aftertouch",    version (3, 4), 6, true,  6 },
        { "new out Filter message",    version (3, 4), 7, true,  7 },
        { "old Note On",               version (3, 3), 0, false, 9 },
        { "old Note Off",              version (3, 3), 1, false, 8 },
        { "old Ctrl Change",           version (3, 3), 2, false, 0xB },
        { "old Prog Change",           version (3, 3), 3, false, 0xC },
        { "old Pitch bend",            version (3, 3), 4, false, 0xE },
        { "old Chann Aftertouch",      version (3, 3), 5, false, 0xD },
        { "old Key Aftertouch",        version (3, 3), 6, false, 0xA },
        { "old Notes transpose",       version (3, 3), 7, false, 7 },
        { "old out Note On",           version (3, 3), 0, true,  9 },
        { "old out Chann Aftertouch",  version (3, 3), 5, true,  0xD },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MapperRecordCodec codec (c.firmware, jorvekPorts);
        const auto record = packed (codec, [&] (MapperChoices& choices)
        {
            (c.isOutput ? choices.outStatus : choices.inStatus) = c.position;
            // Output cases also choose the input Note Off (position 1), so the output code is
            // packed under an input other than Notes transpose, whose packing clears the output
            // field (see PackingRules).
            if (c.isOutput)
                choices.inStatus = 1;
        });

        // The input code sits in cfg1 bits 0-3 and the output code in bits 20-23; loading must
        // turn the code back into the same list position.
        EXPECT_EQ ((int) field (record.cfg1, c.isOutput ? 20 : 0, 4), c.code);

        const auto loaded = codec.load (record);
        EXPECT_EQ (c.isOutput ? loaded.outStatus : loaded.inStatus, c.position);
    }
}

TEST (MapperRecordCodec, StatusCodesWithoutListEntry)
{
    struct Case { const char* name; float firmware; int code; bool isOutput; };
    // Codes with no list entry: 15 is the no-status code from 3.4 and 0 the one at 3.3; code 9,
    // and output code 8, lie past the new lists; old output 7 and old 15 have no old entry; Notes
    // transpose has none at version (0, 5).
    const Case cases[] = {
        { "new no status",                      version (3, 4), 15, false },
        { "new code 9",                         version (3, 4), 9,  false },
        { "new output code 8",                  version (3, 4), 8,  true },
        { "old no status",                      version (3, 3), 0,  false },
        { "old output code 7",                  version (3, 3), 7,  true },
        { "old code 15",                        version (3, 3), 15, false },
        { "Notes transpose before firmware 0.55", version (0, 5), 7, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MapperRecordCodec codec (c.firmware, jorvekPorts);
        // decodeStatus gives MapperChoices::noChoice for each of them, which is how the page shows
        // a code it cannot list.
        EXPECT_EQ (codec.decodeStatus (c.code, c.isOutput), MapperChoices::noChoice);
    }

    // Positions the lists don't have at that firmware are not stored: the field keeps its code.
    EXPECT_EQ (MapperRecordCodec (version (3, 4), jorvekPorts).encodeStatus (8, true), -1);
    EXPECT_EQ (MapperRecordCodec (version (3, 3), jorvekPorts).encodeStatus (8, false), -1);
    EXPECT_EQ (MapperRecordCodec (version (3, 3), jorvekPorts).encodeStatus (7, true), -1);
    // A position of -1, meaning no choice, also encodes to -1, so packing leaves the status field
    // as it was.
    EXPECT_EQ (MapperRecordCodec (version (3, 4), jorvekPorts).encodeStatus (-1, false), -1);
}

TEST (MapperRecordCodec, ChannelTransposePositions)
{
    struct Case { int position; juce::uint32 amount; bool upward; };
    // Position p of the output channel list stores a transposition of |15 - p| in cfg1 bits 24-27,
    // with bit 29 marking a transposition and bit 30 set for upward moves. Position 15 gives 0 and
    // counts as upward, and position 30 gives 15 downward.
    const Case cases[] = {
        { 0,  15, true },     // "+15"
        { 14, 1,  true },     // "+1"
        { 15, 0,  true },     // "0"
        { 16, 1,  false },    // "-1"
        { 30, 15, false },    // "-15"
    };

    const MapperRecordCodec codec (version (4, 5), jorvekPorts);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position);
        const auto record = packed (codec, [&] (MapperChoices& choices)
        {
            // Chooses a status and clears followChannel so that outChannel is stored; while
            // following, packing zeroes bits 24-29 (PackingRules, "follow channel keeps the
            // channel").
            choices.inStatus = 0;
            choices.followChannel = false;
            choices.transposeChannel = true;
            choices.outChannel = c.position;
        });

        EXPECT_EQ (field (record.cfg1, 24, 4), c.amount);
        EXPECT_EQ (field (record.cfg1, 29, 1), 1u);
        EXPECT_EQ (field (record.cfg1, 30, 1), c.upward ? 1u : 0u);
        // cfg2 bit 0, the follow-channel bit, is clear once a transposition is packed.
        EXPECT_EQ (field (record.cfg2, 0, 1), 0u);

        auto withFollowBit = record;
        withFollowBit.cfg2 |= 1;                // transposing wins over a stale follow bit
        const auto loaded = codec.load (withFollowBit);
        // Loading turns the amount and direction back into a list position, e.g. 1 downward loads
        // as 16 and 0 as 15.
        EXPECT_EQ (loaded.outChannel, c.position);
        EXPECT_TRUE (loaded.transposeChannel);
        EXPECT_FALSE (loaded.followChannel);
    }
}

using MapperRecordInputs = DeviceFixture;

TEST_F (MapperRecordInputs, InputWordsPerProduct)
{
    struct Case { int productCode; juce::uint32 cfg3; juce::uint32 cfg4; };
    const Case cases[] = {
        { productDorvin, 0x000000FF, 0x0070000F },
        { productCalder, 0x000000FF, 0x00040003 },
        { productGavrel, 0x00000FFF, 0x00F0000F },
        { productJorvek, 0x0000FFFF, 0x3F0000FF },
        { productLissar, 0x00FFFFFF, 0xFF0000FF },
        { productNorrim, 0x00FFFFFF, 0xFF0000FF },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.productCode);
        // Switching the fixture device's product changes its port counts, which feed the codec
        // built next.
        device().setProductCode (c.productCode);
        const MapperRecordCodec codec (version (4, 5), { device().getNumUsbHostPorts(), device().getNumLocalPorts(),
                                                         device().getNumUsbVirtualPorts() });
        // Input indices run over the host ports, then the local ports; the virtual port count is
        // not added.
        const int numPorts = device().getNumUsbHostPorts() + device().getNumLocalPorts();

        const auto all = packed (codec, [&] (MapperChoices& choices)
        {
            for (int port = 0; port < numPorts; ++port)
                choices.inputSelected.set (port, true);
        });
        // With every port selected the words show each product's layout. For example, the Jorvek
        // gives cfg3 0xFFFF for 16 host ports and cfg4 0x3F0000FF for its 14 local ports, in bits
        // 0-7 and 24-29.
        EXPECT_EQ (all.cfg3, c.cfg3);
        EXPECT_EQ (all.cfg4, c.cfg4);
        EXPECT_FALSE (codec.load (all).disableInputs);

        // Each storable port on its own sets one bit and loads back as the only selected entry.
        for (int port = 0; port < numPorts; ++port)
        {
            // Skips ports with no bit, such as the Norrim's last four local ports, which
            // NorrimInputsWithoutBit covers.
            if (! codec.isInputStorable (port))
                continue;

            const auto one = packed (codec, [&] (MapperChoices& choices) { choices.inputSelected.set (port, true); });
            // A single port sets exactly one bit across both words, so no two ports share a bit.
            EXPECT_EQ (juce::countNumberOfBits (one.cfg3) + juce::countNumberOfBits (one.cfg4), 1) << port;

            const auto loaded = codec.load (one);
            for (int other = 0; other < numPorts; ++other)
                EXPECT_EQ (loaded.isInputSelected (other), other == port) << port << " " << other;
        }
    }
}

TEST (MapperRecordCodec, LocalPortBitsAfterTheVirtualPorts)
{
    MapperRecord record;
    // Jorvek local index 8, the first one past its 8 virtual ports, lands on cfg4 bit 24 rather
    // than continuing from bit 7.
    MapperRecordCodec (version (4, 5), jorvekPorts).setInputSelected (record, 16 + 8, true);
    EXPECT_EQ (record.cfg4, 1u << 24);          // the first MIDI port of the Jorvek

    record = {};
    // With ports { 8, 3, 2 }, local index 2 lands on cfg4 bit 18, the lone high bit of the
    // Calder's 0x00040003 in InputWordsPerProduct.
    MapperRecordCodec (version (4, 5), { 8, 3, 2 }).setInputSelected (record, 8 + 2, true);
    EXPECT_EQ (record.cfg4, 1u << 18);          // the Calder's MIDI port

    record = {};
    MapperRecordCodec (0.0f, {}).setInputSelected (record, 0, true);
    EXPECT_EQ (record.cfg3, 0u);                // no product: no port
}

TEST (MapperRecordCodec, NorrimInputsWithoutBit)
{
    const MapperRecordCodec codec (version (4, 5), norrimPorts);
    // 24 host ports plus the 16 local ports that have a bit make ports 40 to 43 the ones without a
    // bit.
    const int firstUnavailable = 24 + 16;

    for (int port = firstUnavailable; port < firstUnavailable + 4; ++port)
    {
        SCOPED_TRACE (port);
        EXPECT_FALSE (codec.isInputStorable (port));

        // Chosen alone they leave the mapper without input and touch no other port's bit.
        const auto alone = packed (codec, [&] (MapperChoices& choices) { choices.inputSelected.set (port, true); });
        EXPECT_EQ (alone.cfg3, 0u);
        EXPECT_EQ (alone.cfg4, 0u);
        EXPECT_TRUE (MapperRecordCodec::hasNoInput (alone));

        auto record = codec.makeDefault();
        // Bit 0 of cfg4 belongs to another port; setting and then clearing an unavailable port
        // must leave it exactly as it was.
        record.cfg4 = 0x00000001;
        codec.setInputSelected (record, port, true);
        EXPECT_EQ (record.cfg4, 0x00000001u);
        codec.setInputSelected (record, port, false);
        EXPECT_EQ (record.cfg4, 0x00000001u);
    }

    EXPECT_TRUE (codec.isInputStorable (firstUnavailable - 1));
    // Port 44 lies beyond the 24 + 20 ports, so it is not storable either.
    EXPECT_FALSE (codec.isInputStorable (firstUnavailable + 4));

    // A record with every bit set never shows them selected.
    auto full = codec.makeDefault();
    // Every bit set, including bits no port uses, still loads only ports below 40 as selected.
    full.cfg3 = full.cfg4 = 0xFFFFFFFF;
    const auto loaded = codec.load (full);
    // inputSelected is sized to all 44 host and local ports, not only the storable ones.
    EXPECT_EQ (loaded.inputSelected.size(), 44);
    for (int port = 0; port < 44; ++port)
        EXPECT_EQ (loaded.isInputSelected (port), port < firstUnavailable) << port;

    EXPECT_STREQ (MapperRecordCodec::unavailableInputTooltip, "Not available on this product");
}

TEST (MapperRecordCodec, MarkerKeptAndCurvesOnlyAboveTheirFirmware)
{
    struct Case { const char* name; float firmware; bool curves; };
    // Curves are stored from 3.9; at 3.8 their bits pack as 0.
    const Case cases[] = {
        { "3.8", version (3, 8), false },
        { "3.9", version (3, 9), true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MapperRecordCodec codec (c.firmware, jorvekPorts);
        const auto record = packed (codec, [] (MapperChoices& choices)
        {
            choices.inStatus = 0;
            choices.followValue1 = choices.followValue2 = false;
            choices.curveValue1 = choices.curveValue2 = true;
            choices.userCurve1 = 2;
            choices.userCurve2 = 3;
        });

        // In cfg2, bit 16 turns curve 1 on and bits 17-18 hold userCurve1, while bit 20 and bits
        // 21-22 do the same for value 2; the top byte stays 0x5A throughout.
        EXPECT_EQ (field (record.cfg2, 24, 8), 0x5Au);
        EXPECT_EQ (field (record.cfg2, 16, 1), c.curves ? 1u : 0u);
        EXPECT_EQ (field (record.cfg2, 20, 1), c.curves ? 1u : 0u);
        EXPECT_EQ (field (record.cfg2, 17, 2), c.curves ? 2u : 0u);
        EXPECT_EQ (field (record.cfg2, 21, 2), c.curves ? 3u : 0u);

        auto stored = record;
        // Forces bits 16, 20 and 17 on. At 3.9 userCurve1's field goes from 2 to 3, and at 3.8
        // from 0 to 1. Loading ticks the curves only at 3.9.
        stored.cfg2 |= (1u << 16) | (1u << 20) | (1u << 17);
        const auto loaded = codec.load (stored);
        EXPECT_EQ (loaded.curveValue1, c.curves);
        EXPECT_EQ (loaded.curveValue2, c.curves);
        EXPECT_EQ (loaded.userCurve1, c.curves ? 3 : 1);    // the list shows the stored curve either way
    }

    // No combination of toggles clears the marker.
    const MapperRecordCodec codec (version (4, 5), jorvekPorts);
    // Sets every toggle off, then every toggle on, with skip and both user curves set, to check
    // the marker byte against both extremes.
    for (bool ticked : { false, true })
    {
        const auto record = packed (codec, [&] (MapperChoices& choices)
        {
            choices.keepOriginal = choices.followChannel = choices.transposeChannel = ticked;
            choices.followValue1 = choices.followValue2 = choices.invertValue1 = choices.invertValue2 = ticked;
            choices.compressValue1 = choices.compressValue2 = choices.curveValue1 = choices.curveValue2 = ticked;
            choices.useInValue1 = choices.useInValue2 = ticked;
            choices.skip = ticked ? 100 : 0;
            choices.userCurve1 = choices.userCurve2 = 3;
        });
        EXPECT_EQ (field (record.cfg2, 24, 8), 0x5Au) << ticked;
    }
}

TEST (MapperRecordCodec, EveryFieldRoundTrips)
{
    const MapperRecordCodec codec (version (4, 5), jorvekPorts);

    MapperChoices choices;
    // Every field gets a value that differs from its default, so a swapped or shifted field shows
    // up in the raw words below.
    choices.inStatus = 0;
    choices.inChannelMin = 2;   choices.inChannelMax = 11;
    choices.inValue1Min = 10;   choices.inValue1Max = 100;
    choices.inValue2Min = 20;   choices.inValue2Max = 90;
    choices.outStatus = 2;
    choices.outChannel = 6;
    choices.outValue1Min = 30;  choices.outValue1Max = 40;
    choices.outValue2Min = 50;  choices.outValue2Max = 60;
    choices.skip = 37;
    choices.userCurve1 = 0;     choices.userCurve2 = 2;   // a curve is stored only while it is on
    choices.curveValue2 = true;
    choices.invertValue1 = choices.invertValue2 = true;
    choices.compressValue2 = true;
    choices.useInValue1 = choices.useInValue2 = true;
    choices.disableInputs = false;
    // 30 entries cover the Jorvek's 16 host and 14 local ports.
    choices.inputSelected.resize (30);
    choices.inputSelected.set (3, true);
    choices.inputSelected.set (17, true);
    choices.inputSelected.set (29, true);

    auto record = codec.makeDefault();
    codec.pack (choices, record);

    // inVal1Val2 bytes from the top: value 1 max 100 (0x64), value 1 min 10 (0x0A), value 2 max 90
    // (0x5A), value 2 min 20 (0x14). outVal1Val2 follows the same order with 40, 30, 60 and 50.
    EXPECT_EQ (record.inVal1Val2, 0x640A5A14u);
    EXPECT_EQ (record.outVal1Val2, 0x281E3C32u);
    // cfg1 0x06200B20 holds input status 0 in bits 0-3, channel min 2 and max 11 (0xB) in bits
    // 4-11, output status 2 in bits 20-23 and output channel 6 in bits 24-27.
    EXPECT_EQ (record.cfg1, 0x06200B20u);
    // cfg2 0x5A504B78 holds the marker 0x5A, curve 2 on with userCurve2 2 (0x50), skip 37 in bits
    // 9-15, bits 3-6 for both swaps and both inverts, and bit 8 for compressValue2; the follow
    // bits 0-2 are clear.
    EXPECT_EQ (record.cfg2, 0x5A504B78u);
    // Port 3 is cfg3 bit 3, and Jorvek local ports 17 and 29 map to cfg4 bits 1 and 29.
    EXPECT_EQ (record.cfg3, 0x00000008u);
    EXPECT_EQ (record.cfg4, 0x20000002u);

    const auto loaded = codec.load (record);
    // Gathers every scalar choice so that one EXPECT_EQ compares them all; inputSelected is
    // compared port by port below.
    const auto asTuple = [] (const MapperChoices& c)
    {
        return std::make_tuple (c.inStatus, c.inChannelMin, c.inChannelMax, c.inValue1Min, c.inValue1Max,
                                c.inValue2Min, c.inValue2Max, c.outStatus, c.outChannel, c.outValue1Min,
                                c.outValue1Max, c.outValue2Min, c.outValue2Max, c.skip, c.userCurve1, c.userCurve2,
                                std::make_tuple (c.keepOriginal, c.followChannel, c.transposeChannel, c.followValue1,
                                                 c.followValue2, c.invertValue1, c.invertValue2, c.compressValue1,
                                                 c.compressValue2, c.curveValue1, c.curveValue2, c.useInValue1,
                                                 c.useInValue2, c.disableInputs));
    };
    EXPECT_EQ (asTuple (loaded), asTuple (choices));

    for (int port = 0; port < 30; ++port)
        EXPECT_EQ (loaded.isInputSelected (port), choices.isInputSelected (port)) << port;
}

TEST (MapperRecordCodec, PackingRules)
{
    using Edit = std::function<void (MapperChoices&)>;
    // word indexes MapperRecord::getWord: as the expected values show, 0 is inVal1Val2, 1
    // outVal1Val2, 2 cfg1 and 3 cfg2. mask picks the bits that a rule affects.
    struct Case { const char* name; float firmware; Edit edit; int word; juce::uint32 mask; juce::uint32 expected; };

    const float fw = version (4, 5);
    // Skip is held at 100 in cfg2 bits 9-15 and stored as 0 without a choice. Notes transpose
    // (input 7) clears keep original (cfg1 bit 28) and the output status. Values or channels
    // without a choice, or out of range, keep their default bits. Following the channel or a value
    // leaves the default output bits, and clearing a follow clears its bit. A curve on value 1
    // clears follow 1, and with follow 2 ticked and curve 2 off, curve 2's bits end up clear.
    const Case cases[] = {
        { "skip 100",                         fw, [] (MapperChoices& c) { c.skip = 100; },                 3, 0x0000FE00, 100u << 9 },
        { "skip without choice is 0",         fw, [] (MapperChoices& c) { c.skip = -1; },                  3, 0x0000FE00, 0 },
        { "skip held at 100",                 fw, [] (MapperChoices& c) { c.skip = 127; },                 3, 0x0000FE00, 100u << 9 },
        { "keep original",                    fw, [] (MapperChoices& c) { c.inStatus = 0; c.keepOriginal = true; },
                                                                                                            2, 1u << 28, 1u << 28 },
        { "no keep original when transposing", fw, [] (MapperChoices& c) { c.inStatus = 7; c.keepOriginal = true; },
                                                                                                            2, 1u << 28, 0 },
        { "transposing clears the output status", fw, [] (MapperChoices& c) { c.inStatus = 7; c.outStatus = 3; },
                                                                                                            2, 0x00F00000, 0 },
        { "output status without choice kept", fw, [] (MapperChoices& c) { c.inStatus = 8; c.outStatus = -1; },
                                                                                                            2, 0x00F00000, 0x00F00000 },
        { "input value without choice kept",  fw, [] (MapperChoices& c) { c.inValue1Min = -1; c.inValue1Max = 20; },
                                                                                                            0, 0xFFFF0000, 0x14000000 },
        { "position out of range kept",       fw, [] (MapperChoices& c) { c.inValue1Max = 200; c.inChannelMax = 16; },
                                                                                                            0, 0xFFFF0000, 0x7F000000 },
        { "channel out of range kept",        fw, [] (MapperChoices& c) { c.inChannelMax = 16; },          2, 0x00000FF0, 0x00000F00 },
        { "follow channel keeps the channel", fw, [] (MapperChoices& c) { c.outChannel = 9; c.followChannel = true; },
                                                                                                            2, 0x2F000000, 0 },
        { "fixed output channel",             fw, [] (MapperChoices& c) { c.outChannel = 9; c.followChannel = false; },
                                                                                                            2, 0x2F000000, 0x09000000 },
        { "follow value 1 keeps its outputs", fw, [] (MapperChoices& c) { c.outValue1Min = 5; c.outValue1Max = 6; },
                                                                                                            1, 0xFFFF0000, 0x7F000000 },
        { "output value 1 clears follow",     fw, [] (MapperChoices& c) { c.followValue1 = false; c.outValue1Min = 5; c.outValue1Max = 6; },
                                                                                                            3, 1u << 1, 0 },
        { "octave and semitone positions",    fw, [] (MapperChoices& c) { c.inStatus = 7; c.followValue1 = false; c.outValue1Min = 5; c.outValue1Max = 46; },
                                                                                                            1, 0xFFFF0000, 0x2E050000 },
        { "follow value 2 keeps its outputs", fw, [] (MapperChoices& c) { c.outValue2Min = 5; c.outValue2Max = 6; },
                                                                                                            1, 0x0000FFFF, 0x00007F00 },
        { "output value 2 clears follow",     fw, [] (MapperChoices& c) { c.followValue2 = false; c.outValue2Min = 5; },
                                                                                                            3, 1u << 2, 0 },
        { "swaps and inverts",                fw, [] (MapperChoices& c) { c.useInValue2 = true; c.invertValue2 = true; },
                                                                                                            3, 0x78, 0x48 },
        { "compress both off",                fw, [] (MapperChoices& c) { c.compressValue1 = c.compressValue2 = false; },
                                                                                                            3, 0x180, 0 },
        { "curve 1 clears follow 1",          fw, [] (MapperChoices& c) { c.curveValue1 = true; c.userCurve1 = 3; },
                                                                                                            3, 0x70002, 0x70000 },
        { "follow clears curve 2",            fw, [] (MapperChoices& c) { c.followValue2 = true; c.curveValue2 = false; },
                                                                                                            3, 0x700004, 0x4 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MapperRecordCodec codec (c.firmware, jorvekPorts);
        auto record = codec.makeDefault();
        record.cfg2 |= (1u << 16) | (1u << 20);     // curve bits that the choices may clear
        auto choices = codec.load (record);
        c.edit (choices);
        codec.pack (choices, record);
        // Only the masked bits count, so the defaults elsewhere in the word don't affect the case.
        EXPECT_EQ (record.getWord (c.word) & c.mask, c.expected);
    }

    // transposeSemitones takes the same two positions as the octave and semitone case, 5 and 46,
    // and gives 10; positions 4 and 48 give 0.
    EXPECT_EQ (MapperRecordCodec::transposeSemitones (5, 46), 10);
    EXPECT_EQ (MapperRecordCodec::transposeSemitones (4, 48), 0);
}

TEST (MapperRecordCodec, LoadingRules)
{
    using Change = std::function<void (MapperRecord&)>;
    using Check = std::function<void (const MapperChoices&)>;
    struct Case { const char* name; float firmware; Change change; Check check; };

    // Puts an input code in cfg1 bits 0-3 and an output code in bits 20-23, with every other bit
    // zero; withCodes (0, 7) is 0x00700000. Cases that assign it also replace the default channel
    // range.
    const auto withCodes = [] (int in, int out) { return (juce::uint32) (in | (out << 20)); };
    // An output Filter message unticks keep original, while old firmware has no such entry. Skip
    // loads for Note On or Notes transpose input, at version (2, 5) but not (2, 4), and not while
    // keeping the original. Notes transpose shows output value 1 as list positions with no output
    // status, and as -1 past the lists. Values above 127 load as -1. Stored outputs and a fixed
    // channel still load while following.
    const Case cases[] = {
        { "filter message drops keep original", version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (0, 7) | (1u << 28); },
          [] (const MapperChoices& c) { EXPECT_EQ (c.outStatus, 7); EXPECT_FALSE (c.keepOriginal); } },
        { "old firmware has no filter message", version (3, 3),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (9, 7) | (1u << 28); },
          [] (const MapperChoices& c) { EXPECT_EQ (c.outStatus, -1); EXPECT_TRUE (c.keepOriginal); } },
        { "skip shown for Note On",             version (2, 5),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (9, 9); r.cfg2 |= 42u << 9; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.skip, 42); } },
        { "skip shown for Notes transpose",     version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (7, 0); r.cfg2 |= 42u << 9; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.skip, 42); } },
        { "no skip before firmware 2.45",       version (2, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (9, 9); r.cfg2 |= 42u << 9; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.skip, 0); } },
        { "no skip while keeping the original", version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (0, 0) | (1u << 28); r.cfg2 |= 42u << 9; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.skip, 0); } },
        { "no skip for Ctrl Change",            version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (2, 2); r.cfg2 |= 42u << 9; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.skip, 0); } },
        { "octave and semitone positions",      version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (7, 0); r.outVal1Val2 = 0x2E057F00; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.outValue1Min, 5); EXPECT_EQ (c.outValue1Max, 46); EXPECT_EQ (c.outStatus, -1); } },
        { "positions beyond the transpose lists", version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 = withCodes (7, 0); },
          [] (const MapperChoices& c) { EXPECT_EQ (c.outValue1Min, 0); EXPECT_EQ (c.outValue1Max, -1); } },
        { "stored outputs shown while following", version (3, 4),
          [&] (MapperRecord& r) { r.outVal1Val2 = 0x14057F00; },
          [] (const MapperChoices& c) { EXPECT_TRUE (c.followValue1); EXPECT_EQ (c.outValue1Min, 5); EXPECT_EQ (c.outValue1Max, 20); } },
        { "values above 127 show no choice",    version (3, 4),
          [&] (MapperRecord& r) { r.inVal1Val2 = 0xFF00FF80; },
          [] (const MapperChoices& c) { EXPECT_EQ (c.inValue1Max, -1); EXPECT_EQ (c.inValue2Min, -1); } },
        { "fixed channel while following",      version (3, 4),
          [&] (MapperRecord& r) { r.cfg1 |= 0x0B000000; },
          [] (const MapperChoices& c) { EXPECT_TRUE (c.followChannel); EXPECT_EQ (c.outChannel, 11); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const MapperRecordCodec codec (c.firmware, jorvekPorts);
        // Each case edits a default record, so the words it leaves untouched keep their defaults,
        // such as the follow bits.
        auto record = codec.makeDefault();
        c.change (record);
        c.check (codec.load (record));
    }
}
