/*
 * Checks MapperValidator's verdict on one mapper, built through MapperRecordCodec: a default
 * record is loaded into choices, a case edits them, and they are packed back so the stored cfg1
 * matches before the validator runs. The validator's Context carries the fixture's firmware, port
 * counts, device mode and the preset's channel and status filter tables. Test bodies change those
 * fixture fields and the filter vectors before calling check, and each call reads their current
 * values. Most tests are case tables whose loops compare code, text, mayBeWritten or mapperOk,
 * with SCOPED_TRACE naming the failing case.
 */
#include <gtest/gtest.h>
#include "device/MidiController.h"
#include "editors/MapperRecordCodec.h"
#include "editors/MapperValidator.h"

namespace
{
    // Lets cases name a firmware by its major and minor digits, so version (4, 5) gives the
    // fixture's default.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    using Edit = std::function<void (MapperChoices&)>;

    // Expected text for a mapper that passes but changes nothing; it is compared whole, so it must
    // match the validator's string character for character.
    const juce::String noEffect = "This mapper has no effect (Output message will be identiqual to input)";
    // Expected text for a mapper that passes and has an effect; the leading newline is part of the
    // compared string.
    const juce::String mapperOk = "\nMapper Ok";

    /** A Jorvek (16 host ports, 14 local ports) on host firmware 4.5 with the filters of one
        preset, and a "Note On" to "Note On" mapper on host input 3 that changes nothing. */
    class MapperValidation : public ::testing::Test
    {
    protected:
        // The edit is applied after the baseline, so a case only states what it changes. Baseline:
        // input and output status 0, only input index 2 selected, inputs enabled. With an empty
        // Edit the validator reports this baseline as having no effect.
        MapperValidator::Result check (const Edit& edit = {})
        {
            // Built from the fixture's current firmware and port counts, so a test that changes
            // them before check gets a codec for the new values.
            const MapperRecordCodec codec (firmware, { numHostPorts, numLocalPorts, 8 });
            auto record = codec.makeDefault();
            auto choices = codec.load (record);
            choices.inStatus = 0;
            choices.outStatus = 0;
            // Index 2 is host input 3 counting from 0, the same port FilterConflicts names
            // hostInput3.
            choices.inputSelected.set (2, true);
            choices.disableInputs = false;

            // A default-constructed std::function is empty, so check() with no argument leaves the
            // baseline untouched.
            if (edit)
                edit (choices);

            // The page packs before it validates: the stored statuses come from the same choices.
            codec.pack (choices, record);

            // Every Context field is read from the fixture at call time, so a case can change one
            // field and keep the rest.
            MapperValidator::Context context;
            context.hostFirmwareVersion = firmware;
            context.numHostPorts = numHostPorts;
            context.numLocalPorts = numLocalPorts;
            context.deviceMode = deviceMode;
            // Taken from the packed record, so it reflects the edited choices rather than the
            // default record.
            context.storedCfg1 = record.cfg1;
            // The validator receives raw pointers into the vectors; they must not be resized while
            // check runs.
            context.channelFilters = channelFilters.data();
            context.statusFilters = statusFilters.data();
            // Only the first 72 entries are the current preset; the vectors hold twice that, and
            // OutputEntriesBeyondThePresetFilterNothing checks that entries past 72 are not read
            // as this preset's.
            context.numFilterEntries = entriesPerPreset;
            return MapperValidator (context).validate (choices);
        }

        /** Output entry of a port: the outputs follow the A + B inputs. */
        int outputEntry (int port) const { return numHostPorts + numLocalPorts + port; }

        // Default firmware 4.5; NoEffectAgainstMapperOk overwrites it per case, and the value
        // stays for later cases.
        float firmware = version (4, 5);
        // Mode 1 counts as a connected device in NoDeviceAndDisabledMapper, while modes 0 and 255
        // give "No device connected".
        int numHostPorts = 16, numLocalPorts = 14, deviceMode = 1;
        // The current preset's entries, followed by the next preset's as in the device's tables.
        static constexpr int entriesPerPreset = 72;
        // A zero mask filters nothing, so by default no filter conflict can be reported.
        std::vector<juce::uint16> channelFilters = std::vector<juce::uint16> (2 * entriesPerPreset, 0);
        std::vector<juce::uint32> statusFilters = std::vector<juce::uint32> (2 * entriesPerPreset, 0);
    };
}

// The validator reports the first failing check, in an order that is not the code order: code 2
// wins over a missing output status (5), 6 wins over a reversed input channel (4), 4 wins over 5,
// and 5 wins over a missing output channel (12).
TEST_F (MapperValidation, CodesInTheirOrder)
{
    struct Case { const char* name; Edit edit; int code; const char* text; };
    // A case's edit is the only departure from the baseline, which passes with code 0, so each
    // failure comes from that edit. An input value set to -1 counts as "not chosen"; a max of -1
    // against a min is reported as reversed (code 2).
    const Case cases[] = {
        { "fresh default mapper", [] (MapperChoices& c) { c.inStatus = -1; c.outStatus = -1; },
          1, "\nSelect an input message status to map" },
        { "input value 2 min missing", [] (MapperChoices& c) { c.inValue2Min = -1; },
          8, "\nSelect an input minimum value" },
        { "input value 2 max missing before its order", [] (MapperChoices& c) { c.inValue2Max = -1; },
          9, "\nSelect an input maximum value" },
        { "output value 2 min missing", [] (MapperChoices& c) { c.outValue2Min = -1; },
          10, "\nSelect an output minimum value" },
        { "output value 2 max missing", [] (MapperChoices& c) { c.outValue2Max = -1; },
          11, "\nSelect an output maximum value" },
        { "input value 1 reversed", [] (MapperChoices& c) { c.inValue1Min = 100; c.inValue1Max = 20; },
          2, "\nInput value 1 Min is higher than input value 1 Max" },
        { "input value 1 reversed before the output status", [] (MapperChoices& c) { c.inValue1Min = 100; c.inValue1Max = 20; c.outStatus = -1; },
          2, "\nInput value 1 Min is higher than input value 1 Max" },
        { "input value 1 max without choice", [] (MapperChoices& c) { c.inValue1Max = -1; },
          2, "\nInput value 1 Min is higher than input value 1 Max" },
        { "input value 2 reversed", [] (MapperChoices& c) { c.inValue2Min = 100; c.inValue2Max = 20; },
          3, "\nInput value 2 Min is higher than input value 2 Max" },
        { "output value 1 reversed", [] (MapperChoices& c) { c.followValue1 = false; c.outValue1Min = 9; c.outValue1Max = 8; },
          6, "\nOutput value 1 Min is higher than output value 1 Max" },
        { "output value 1 before input channel", [] (MapperChoices& c) { c.outValue1Min = 9; c.outValue1Max = 8; c.inChannelMin = 5; c.inChannelMax = 1; },
          6, "\nOutput value 1 Min is higher than output value 1 Max" },
        { "output value 2 reversed", [] (MapperChoices& c) { c.outValue2Min = 9; c.outValue2Max = 8; },
          7, "\nOutput value 2 Min is higher than output value 2 Max" },
        { "input channel reversed before output status", [] (MapperChoices& c) { c.inChannelMin = 5; c.inChannelMax = 1; c.outStatus = -1; },
          4, "\nInput channel Min is higher than input channel Max" },
        { "no output status before no channel", [] (MapperChoices& c) { c.outStatus = -1; c.followChannel = false; c.outChannel = -1; },
          5, "\nSelect an output message status to map to" },
        { "no output channel", [] (MapperChoices& c) { c.followChannel = false; c.outChannel = -1; },
          12, "\nSelect an output channel to map to" },
        { "disabled lists are not asked", [] (MapperChoices& c) { c.inValue2Min = -1; c.inValue2MinEnabled = false; },
          0, "\nMapper Ok" },
        { "Notes transpose needs no output status", [] (MapperChoices& c) { c.inStatus = 7; c.outStatus = -1; c.outValue1Min = 5; c.outValue1Max = 48; },
          0, "\nMapper Ok" },
        { "Global channel update needs no output status", [] (MapperChoices& c) { c.inStatus = 8; c.outStatus = -1; },
          0, "\nMapper Ok" },
        // Octave and semitone are not a range: a semitone position below the octave position is a valid shift.
        { "transpose down 46 semitones", [] (MapperChoices& c) { c.inStatus = 7; c.outValue1Min = 4; c.outValue1Max = 2; },
          0, "\nMapper Ok" },
        { "transpose still needs its value 2 choices", [] (MapperChoices& c) { c.inStatus = 7; c.outValue2Max = -1; },
          11, "\nSelect an output maximum value" },
    };

    for (const auto& c : cases)
    {
        // Names the case in any failure message, since all cases share one test body.
        SCOPED_TRACE (c.name);
        const auto result = check (c.edit);
        EXPECT_EQ (result.code, c.code);
        EXPECT_EQ (result.text, c.text);
        // mayBeWritten is true exactly when the code is 0, including for mappers that pass without
        // any effect.
        EXPECT_EQ (result.mayBeWritten(), c.code == 0);
    }
}

// The device check comes before input errors ("errors wait for a device"), but a disabled mapper
// is reported only once the choices have no error ("errors before disabled"). Zero local ports
// counts as no device even with 16 host ports.
TEST_F (MapperValidation, NoDeviceAndDisabledMapper)
{
    struct Case { const char* name; int hostPorts, localPorts, mode; Edit edit; const char* text; };
    const Case cases[] = {
        { "no product",          0,  0,  255, {},                                                   "\nNo device connected" },
        { "no local ports",      16, 0,  1,   {},                                                   "\nNo device connected" },
        { "bootloader only",     16, 14, 0,   {},                                                   "\nNo device connected" },
        { "errors wait for a device", 0, 0, 255, [] (MapperChoices& c) { c.inStatus = -1; },        "\nNo device connected" },
        { "no input selected",   16, 14, 1,   [] (MapperChoices& c) { c.inputSelected.set (2, false); c.disableInputs = true; },
                                                                            "\nMapper is disabled (No MIDI/USB input is selected)" },
        { "errors before disabled", 16, 14, 1, [] (MapperChoices& c) { c.inStatus = -1; c.disableInputs = true; },
                                                                            "\nSelect an input message status to map" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The fixture fields are assigned because check reads them, and they carry over to the
        // next case, so every case sets all three.
        numHostPorts = c.hostPorts;
        numLocalPorts = c.localPorts;
        deviceMode = c.mode;
        EXPECT_EQ (check (c.edit).text, c.text);
    }
}

// Each case sets bits in the shared filter tables, applies a mapper edit, and checks the one
// message the validator picks among filter conflicts.
TEST_F (MapperValidation, FilterConflicts)
{
    using Filters = std::function<void()>;
    struct Case { const char* name; Filters filters; Edit edit; const char* text; };

    // Bit k stands for channel k + 1, so channel (hostInput3, 4) yields "Input channel 5" in the
    // expected text.
    const auto channel = [this] (int entry, int k) { return [this, entry, k] { channelFilters[(size_t) entry] |= (juce::uint16) (1u << k); }; };
    const auto status = [this] (int entry, int bit) { return [this, entry, bit] { statusFilters[(size_t) entry] |= 1u << bit; }; };
    // Filters every status bit of an entry, so only positions the mapper never maps to can stay
    // silent.
    const auto all = [this] (int entry)             { return [this, entry] { statusFilters[(size_t) entry] = 0xFFFFFFFF; }; };
    // Runs two filter setters in order, so a case can set bits on several entries.
    const auto both = [] (Filters first, Filters second) { return [=] { first(); second(); }; };
    // Inverting value 2 gives the baseline an effect, so a filter message is not replaced by the
    // no-effect text.
    const Edit hasEffect = [] (MapperChoices& c) { c.invertValue2 = true; };
    // Applies hasEffect first and then the case's own edit, so the edit can still override it.
    const auto then = [=] (Edit more) { return [=] (MapperChoices& c) { hasEffect (c); more (c); }; };

    // Local ports start at entry 16 because this fixture has 16 host ports.
    const int hostInput3 = 2, firstLocal = 16;
    // Outputs follow the 16 + 14 = 30 inputs, as in outputEntry, so host output 3 is entry 32 and
    // the first local output is entry 46.
    const int hostOutput3 = 30 + hostInput3, firstLocalOutput = 30 + firstLocal;
    // Bit positions in the status masks: with outStatus = 2 the filtered bit is 4, reported as
    // 'Ctrl Change', so a status choice and its bit position are not the same number.
    const int noteOff = 0, noteOn = 1, ctrlChange = 4, systemReset = 17;

    // When both input and output are filtered, the output text is reported. If the original
    // message is kept, a filter on the input status at the output port takes priority. Among
    // several channels the lowest is named, e.g. bits 6 and 9 give channel 7.
    const Case cases[] = {
        { "channel 5 on USB input 3", channel (hostInput3, 4), hasEffect,
          "Input channel 5 is filtered on USB input 3, this mapper may be affected" },
        { "channel outside the range", channel (hostInput3, 4), then ([] (MapperChoices& c) { c.inChannelMin = 5; }),
          "\nMapper Ok" },
        { "lowest channel reported", both (channel (hostInput3, 9), channel (hostInput3, 6)), hasEffect,
          "Input channel 7 is filtered on USB input 3, this mapper may be affected" },
        { "port not selected", channel (4, 0), hasEffect,
          "\nMapper Ok" },
        { "first local port is MIDI input 1", channel (firstLocal, 0), then ([=] (MapperChoices& c) { c.inputSelected.set (firstLocal, true); c.inputSelected.set (hostInput3, false); }),
          "Input channel 1 is filtered on MIDI input 1, this mapper may be affected" },
        { "transposed Notes Off", both (status (hostInput3, noteOff), status (hostInput3, noteOn)), [] (MapperChoices& c) { c.inStatus = 7; c.outValue1Min = 5; },
          "Notes Off are filtered on USB input 3, transposing Notes Off will have no effect" },
        { "transposed Notes On", status (hostInput3, noteOn), [] (MapperChoices& c) { c.inStatus = 7; c.outValue1Min = 5; },
          "Notes On are filtered on USB input 3, transposing Notes On will have no effect" },
        { "input status", status (hostInput3, noteOn), hasEffect,
          "'Note On' are filtered on USB input 3, this mapper may be affected" },
        { "output status", status (hostOutput3, ctrlChange), then ([] (MapperChoices& c) { c.outStatus = 2; }),
          "'Ctrl Change' are filtered on USB output 3, this mapper may be affected" },
        { "output text replaces input text", both (status (hostInput3, noteOn), status (hostOutput3, ctrlChange)), then ([] (MapperChoices& c) { c.outStatus = 2; }),
          "'Ctrl Change' are filtered on USB output 3, this mapper may be affected" },
        { "kept original wins", both (status (hostInput3, noteOn), both (status (hostOutput3, ctrlChange), status (hostOutput3, noteOn))),
          then ([] (MapperChoices& c) { c.outStatus = 2; c.keepOriginal = true; }),
          "'Note On' are filtered on USB output 3, and original message is kept, this mapper may be affected" },
        { "local output", status (firstLocalOutput, ctrlChange), then ([=] (MapperChoices& c) { c.outStatus = 2; c.inputSelected.set (firstLocal, true); c.inputSelected.set (hostInput3, false); }),
          "'Ctrl Change' are filtered on MIDI output 1, this mapper may be affected" },
        // Positions without a filter bit never match, whatever the port filters.
        { "no output choice", all (hostOutput3),
          [] (MapperChoices& c) { c.inStatus = 8; c.outStatus = -1; },
          "\nMapper Ok" },
        { "Global channel update", all (hostInput3),
          [] (MapperChoices& c) { c.inStatus = 8; c.outStatus = -1; c.keepOriginal = true; },
          "\nMapper Ok" },
        { "Filter message", both (status (hostOutput3, noteOn), status (hostOutput3, systemReset)),
          [] (MapperChoices& c) { c.outStatus = 7; },
          "\nMapper Ok" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The setters OR bits into the shared vectors, so both tables are cleared before each
        // case.
        std::fill (channelFilters.begin(), channelFilters.end(), 0);
        std::fill (statusFilters.begin(), statusFilters.end(), 0);
        // Filters are set before check, which reads them through the Context pointers.
        c.filters();
        EXPECT_EQ (check (c.edit).text, c.text);
    }
}

// Tests that output entries at or past the preset row of 72 are ignored rather than read from the
// next preset's half of the vectors.
TEST_F (MapperValidation, OutputEntriesBeyondThePresetFilterNothing)
{
    // A Norrim: the outputs of local ports 4 to 19 (entries 72 to 87) are not held in a preset's row;
    // what follows the row belongs to the next preset and must not be taken for them.
    numHostPorts = 24;
    // 24 host plus 20 local inputs put the outputs at entry 44 onward, so local port j's output is
    // entry 68 + j and j = 4 is entry 72, the first past the row.
    numLocalPorts = 20;
    // Every entry, including the next preset's half, filters status bits 0 to 6 and all channels,
    // so reading any entry past the row would report a conflict.
    std::fill (statusFilters.begin(), statusFilters.end(), 0x7Fu);
    std::fill (channelFilters.begin(), channelFilters.end(), 0xFFFF);

    // Builds an edit that maps to Ctrl Change from the given local ports only; the mapper gets an
    // effect so the filter text is not hidden by the no-effect text.
    const auto localOnly = [this] (std::vector<int> locals)
    {
        return [this, locals] (MapperChoices& c)
        {
            c.outStatus = 2;
            c.invertValue2 = true;
            // Host input 3 is deselected so its filtered entry plays no part.
            c.inputSelected.set (2, false);
            for (int j : locals)
            {
                c.inputSelected.set (numHostPorts + j, true);
                // Clears the selected local ports' input filters, so only their output entries can
                // conflict.
                channelFilters[(size_t) (numHostPorts + j)] = 0;
                statusFilters[(size_t) (numHostPorts + j)] = 0;
            }
        };
    };

    // 24 + 20 + 27 = 71, the last entry inside the row.
    EXPECT_EQ (outputEntry (numHostPorts + 3), 71);
    // Entry 71 holds bit 4, so the Ctrl Change output of local port 3, shown as MIDI output 4, is
    // reported.
    EXPECT_EQ (check (localOnly ({ 3 })).text, "'Ctrl Change' are filtered on MIDI output 4, this mapper may be affected");
    // Entries 72 and 83 lie past the row, so their filter bits are not read and the mapper passes.
    EXPECT_EQ (check (localOnly ({ 4, 15 })).text, "\nMapper Ok");
}

// With input value 1 at 10..20, outputs 0..10 and 20..30 share only an end value and are reported
// as not overlapping, while 0..11 passes. A single output value, compression, or transpose (status
// 7) suppresses the warning.
TEST_F (MapperValidation, RangesThatDoNotOverlap)
{
    struct Case { const char* name; Edit edit; const char* text; };
    const Case cases[] = {
        { "output below, touching the input minimum", [] (MapperChoices& c) { c.outValue1Min = 0; c.outValue1Max = 10; },
          "Value 1 Output range does not overlap with Value 1 Input range\nA fixed value 1 output will be generated if compress/expand mode is not used" },
        { "output from the input maximum", [] (MapperChoices& c) { c.outValue1Min = 20; c.outValue1Max = 30; },
          "Value 1 Output range does not overlap with Value 1 Input range\nA fixed value 1 output will be generated if compress/expand mode is not used" },
        { "one shared value overlaps", [] (MapperChoices& c) { c.outValue1Min = 0; c.outValue1Max = 11; },
          "\nMapper Ok" },
        { "inside the input range", [] (MapperChoices& c) { c.outValue1Min = 11; c.outValue1Max = 19; },
          "\nMapper Ok" },
        { "a single output value", [] (MapperChoices& c) { c.outValue1Min = 5; c.outValue1Max = 5; },
          "\nMapper Ok" },
        { "compressed", [] (MapperChoices& c) { c.outValue1Min = 0; c.outValue1Max = 10; c.compressValue1 = true; },
          "\nMapper Ok" },
        { "value 1 from input value 2", [] (MapperChoices& c) { c.useInValue2 = true; c.inValue2Min = 30; c.inValue2Max = 40; c.outValue2Min = 30; c.outValue2Max = 40; c.outValue1Min = 0; c.outValue1Max = 10; },
          "Value 1 Output range does not overlap with Value 2 Input range\nA fixed value 1 output will be generated if compress/expand mode is not used" },
        { "value 2", [] (MapperChoices& c) { c.outValue1Min = 10; c.outValue1Max = 20; c.compressValue2 = false; c.inValue2Min = 10; c.inValue2Max = 20; c.outValue2Min = 0; c.outValue2Max = 10; },
          "Value 2 Output range does not overlap with Value 2 Input range\nA fixed value 2 output will be generated if compress/expand mode is not used" },
        { "value 2 from input value 1", [] (MapperChoices& c) { c.outValue1Min = 10; c.outValue1Max = 20; c.compressValue2 = false; c.useInValue1 = true; c.outValue2Min = 50; c.outValue2Max = 60; },
          "Value 2 Output range does not overlap with Value 1 Input range\nA fixed value 2 output will be generated if compress/expand mode is not used" },
        { "octave and semitone are not a range", [] (MapperChoices& c) { c.inStatus = 7; c.outValue1Min = 5; c.outValue1Max = 46; },
          "\nMapper Ok" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The common base is applied first and the case edit after it, so a case can override any
        // of these four fields.
        EXPECT_EQ (check ([&] (MapperChoices& choices)
        {
            // Following value 1 and compressing it are both turned off, so the output range can
            // trigger the overlap warning.
            choices.followValue1 = false;
            choices.compressValue1 = false;
            choices.inValue1Min = 10;
            choices.inValue1Max = 20;
            c.edit (choices);
        }).text, c.text);
    }
}

// Skipping together with keeping the original gives a warning; skipping alone passes with mapperOk
// text.
TEST_F (MapperValidation, KeepingTheOriginalWhileSkipping)
{
    EXPECT_EQ (check ([] (MapperChoices& c) { c.skip = 10; c.keepOriginal = true; }).text,
               "Both 'Keep original message' and 'skip notes' are enabled, this will result in notes not being skipped");
    EXPECT_EQ (check ([] (MapperChoices& c) { c.skip = 10; }).text, mapperOk);
}

// Every case passes with code 0; only the text and mapperOk tell an effective mapper from one that
// changes nothing. Curve on value 2 counts as an effect at 4.5 but not at 3.8, inverting value 2
// adds no effect on Prog Change to Prog Change, and transpose with 4 and 48 counts as no shift.
TEST_F (MapperValidation, NoEffectAgainstMapperOk)
{
    struct Case { const char* name; float firmware; Edit edit; bool effect; };
    const float fw = version (4, 5);
    const Case cases[] = {
        { "Note On to Note On, all following",  fw, {},                                                        false },
        { "invert value 2",                     fw, [] (MapperChoices& c) { c.invertValue2 = true; },          true },
        { "skip",                               fw, [] (MapperChoices& c) { c.skip = 1; },                     true },
        { "another status",                     fw, [] (MapperChoices& c) { c.outStatus = 1; },                true },
        { "fixed channel",                      fw, [] (MapperChoices& c) { c.followChannel = false; c.outChannel = 0; }, true },
        { "invert value 1",                     fw, [] (MapperChoices& c) { c.invertValue1 = true; },          true },
        { "value 1 from value 2",               fw, [] (MapperChoices& c) { c.useInValue2 = true; },           true },
        { "other value 1 outputs",              fw, [] (MapperChoices& c) { c.outValue1Max = 100; },           true },
        { "curve on value 2",                   fw, [] (MapperChoices& c) { c.curveValue2 = true; },           true },
        { "curve before its firmware",          version (3, 8), [] (MapperChoices& c) { c.curveValue2 = true; }, false },
        { "value 2 from value 1",               fw, [] (MapperChoices& c) { c.useInValue1 = true; },           true },
        { "other value 2 outputs",              fw, [] (MapperChoices& c) { c.outValue2Min = 1; },             true },
        { "Prog Change to Chann Aftertouch",    fw, [] (MapperChoices& c) { c.inStatus = 3; c.outStatus = 5; }, true },
        { "Prog Change to Prog Change",         fw, [] (MapperChoices& c) { c.inStatus = 3; c.outStatus = 3; c.invertValue2 = true; }, false },
        { "Prog Change, old status codes",      version (3, 3), [] (MapperChoices& c) { c.inStatus = 3; c.outStatus = 3; c.invertValue2 = true; }, false },
        { "transpose by nothing",               fw, [] (MapperChoices& c) { c.inStatus = 7; c.outValue1Min = 4; c.outValue1Max = 48; }, false },
        { "transpose by 10 semitones",          fw, [] (MapperChoices& c) { c.inStatus = 7; c.outValue1Min = 5; c.outValue1Max = 46; }, true },
        { "Global channel update",              fw, [] (MapperChoices& c) { c.inStatus = 8; c.outStatus = -1; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // firmware stays set in the fixture after the case, so every case gives its own.
        firmware = c.firmware;
        const auto result = check (c.edit);
        EXPECT_EQ (result.code, 0);
        EXPECT_EQ (result.text, c.effect ? mapperOk : noEffect);
        // mapperOk mirrors the effect column, matching the text check above.
        EXPECT_EQ (result.mapperOk, c.effect);
    }
}
