/*
 * Tests reading and loading of preset files. PresetFileReader::read turns bytes into
 * PresetFileContents and returns an error text that is empty on success.
 * PresetFileLoader::loadData and loadFile take a file into one preset of the device model and mark
 * each changed kind and item for writing, sending the first write or taking its own marks back.
 * They also record the file in PresetFileRecords, with its values in fileSnapshot. The
 * PresetFileLoading fixture sends UTF-8 text through loadData with a fixed source URL. The
 * PresetFileText fixture calls the reader alone on a Calder at host 2.9.
 */
#include "support/headless/PresetFileTestSupport.h"
#include "settings/PresetFileLoader.h"
#include "settings/PresetFileReader.h"
#include "settings/PresetFileWriter.h"
#include "settings/PresetName.h"

#include <cstdio>
#include <fstream>
#include <sys/stat.h>

using namespace PresetFileTest;

namespace
{
    /** A whole Calder file holding what fillModel gives a preset, but for one value of every kind
        it carries: router rows 0 and 1, the first entry of each filter, mapper 0's "cfg1", the
        preset setting and the name. */
    juce::String calderFile()
    {
        // Product "22" with the name "Live"; the four listed entries, mapper 0's cfg1 and the
        // preset setting differ from what fillModel gives. The three optional words other than
        // PresetSetting are removed, so PresetSetting is the only optional word the file carries.
        return wholeFile ("22", 16, "Live", [] (juce::DynamicObject& f)
        {
            setEntry (f, "Router", 0, "1");
            setEntry (f, "Router", 1, "2");
            setEntry (f, "FilterChannels", 0, "F");
            setEntry (f, "FilterStatus", 0, "3ffff");
            setMapperWord (f, 0, "cfg1", "7");
            f.setProperty ("PresetSetting", "4320");
            f.removeProperty ("TrsType");
            f.removeProperty ("Sync-24");
            f.removeProperty ("Power-Down");
        });
    }

    // The members are appended after PresetName and must start with their own comma.
    juce::String fileWith (const char* members)
    {
        return juce::String ("{ \"ProductID\": \"22\", \"PresetName\": \"Live\"") + members + " }";
    }

    /** Marks as "write 0/3 (preset 2)", "read 1/4", one per line, kinds in order. */
    juce::String describeMarks (const MidiController& d)
    {
        // Walks every kind and then every item in ascending order, so the expected strings in the
        // tests are listed in that order; the preset appears only when the mark holds one.
        juce::StringArray marks;

        for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        {
            for (int item = 0; item < PendingRequests::numItems; ++item)
            {
                if (! d.pendingRequests.isPending (kind, item))
                    continue;

                auto text = juce::String (d.pendingRequests.isWrite (kind, item) ? "write " : "read ") + juce::String (kind)
                          + "/" + juce::String (item);

                if (d.pendingRequests.getPreset (kind, item) != PendingRequests::noPreset)
                    text << " (preset " << d.pendingRequests.getPreset (kind, item) << ")";

                marks.add (text);
            }
        }

        return marks.joinIntoString ("\n");
    }

    /** A Jorvek file written from the model and edited. */
    juce::String editedFile (const MidiController& d, int preset, const juce::String& name,
                             std::function<void (juce::DynamicObject&)> edit)
    {
        // The writer's text is parsed and edited as an object, then serialised again, so each edit
        // changes exactly the member it touches.
        auto parsed = juce::JSON::parse (PresetFileWriter::createText (d, preset, name));
        edit (*parsed.getDynamicObject());
        return juce::JSON::toString (parsed);
    }

    void setArrayValue (juce::DynamicObject& file, const char* key, int index, const juce::String& value)
    {
        // Replaces one element of a top-level array by index, keeping the array's length.
        file.getProperty (key).getArray()->set (index, value);
    }
}

class PresetFileLoading : public WiredDeviceFixture
{
protected:
    // The text is passed as its UTF-8 bytes and their count. With preset -1 the file goes into the
    // device's current preset: later tests set currentPreset to 2 or 3 and find the result there.
    PresetFileLoader::Result load (const juce::String& text, int preset = -1, bool send = true)
    {
        const auto bytes = text.toRawUTF8();
        return PresetFileLoader::loadData (device(), records, bytes, text.getNumBytesAsUTF8(), source, preset, send);
    }

    PresetFileRecords records;
    // The source file is never created; loadData only records its URL and name. The spaces in the
    // name show the difference between the percent-encoded URL and the decoded name kept in the
    // records.
    const juce::File sourceFile { juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("My Live Set.pvp") };
    const juce::URL source { sourceFile };
};

TEST_F (PresetFileLoading, RefusedFilesChangeNothing)
{
    struct Case { const char* name; int product; juce::String text; const char* error; };

    // One hundred thousand levels are far past the 16 levels accepted in JsonSyntax, so the depth
    // limit must hold without exhausting the stack.
    const juce::String deep = juce::String::repeatedString ("[", 100000) + juce::String::repeatedString ("]", 100000);
    // A valid file followed by 1 MiB of blanks is over the limit even though blanks alone would be
    // valid JSON.
    const juce::String tooLarge = calderFile() + juce::String::repeatedString (" ", 1024 * 1024);

    // A valid JSON value that is not an object, such as the top-level array, is refused as lacking
    // ProductID rather than as invalid JSON. A numeric-looking but wrong ProductID is refused as a
    // mismatch, and an empty one as not a hexadecimal value.
    const Case cases[] = {
        { "no product",           productNone,        calderFile(), "Error: No product connected" },
        { "upgrade mode",         productUpgradeMode, calderFile(), "Error: No product connected" },
        { "a device core",        productCalderDevice, calderFile(), "Error: No product connected" },
        { "above 1 MiB",          productCalder,      tooLarge,   "Error: Preset file is larger than 1 MiB" },
        { "no JSON",              productCalder,      "Live",     "Error: Settings file is not valid JSON" },
        { "an array",             productCalder,      "[ { \"ProductID\": \"22\" } ]", "Error: ProductID not found in settings file" },
        { "no product id",        productCalder,      "{ \"PresetName\": \"Live\" }", "Error: ProductID not found in settings file" },
        { "nested too deep",      productCalder,      fileWith ((", \"Extra\": " + deep).toRawUTF8()), "Error: Settings file is not valid JSON at \"Extra\"" },
        { "a Jorvek's file",      productCalder,      "{ \"ProductID\": \"26\", \"PresetName\": \"Live\" }", "Error: ProductID does not match connected product" },
        { "an empty product id",  productCalder,      "{ \"ProductID\": \"\", \"PresetName\": \"Live\" }", "Error: ProductID in settings file is not an 8-bit hexadecimal value" },
        { "no preset name",       productCalder,      "{ \"ProductID\": \"22\", \"Router\": [ \"1\" ] }", "Error: Preset name not found in settings file" },
        { "router rows as text",  productCalder,      fileWith (", \"Router\": \"1\""), "Error: Routers not found in settings file" },
        { "router rows null",     productCalder,      fileWith (", \"Router\": null"), "Error: Routers not found in settings file" },
        { "channel filters",      productCalder,      fileWith (", \"FilterChannels\": { }"), "Error: Filter Channels not found in settings file" },
        { "message filters",      productCalder,      fileWith (", \"FilterStatus\": 5"), "Error: Filter Status not found in settings file" },
        { "mappers",              productCalder,      fileWith (", \"Mapper\": \"x\", \"PresetSetting\": \"4320\""),
                                                      "Error: Mappers not found in settings file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every case starts from a reset device connected to its own product, so the refusals are
        // checked one at a time.
        resetDeviceForTest (device());
        device().userInterface = &ui;
        connectReadProduct (c.product, version (2, 9));
        fillModel (device(), 1);

        // An editor's edit waits to be written and a read is under way.
        device().routerMasks[1][0] = 0x55;
        device().markForWrite (kindRouter, 0);
        device().markForRead (kindMessageFilter, 0);
        records.presetFileUrls[1] = "file:///home/earlier.pvp";
        records.presetFileNames[1] = "earlier.pvp";

        const auto modelBefore = modelImage (device());
        const auto pendingBefore = pendingImage (device());
        const auto recordsBefore = recordsImage (records);

        const auto result = load (c.text);

        EXPECT_EQ (result.error, c.error);
        EXPECT_TRUE (modelImage (device()) == modelBefore);
        EXPECT_TRUE (pendingImage (device()) == pendingBefore);
        EXPECT_EQ (recordsImage (records), recordsBefore);
        // A refused file also sends nothing to the device.
        EXPECT_TRUE (sent->isEmpty());
    }
}

TEST_F (PresetFileLoading, RefusedFilesOnDisk)
{
    connectReadProduct (productCalder, version (2, 9));
    TemporaryFolder temporary;

    const auto large = temporary.folder.getChildFile ("Large.pvp");
    ASSERT_TRUE (large.replaceWithText (calderFile() + juce::String::repeatedString (" ", 1024 * 1024), false, false, nullptr));

    const auto exact = temporary.folder.getChildFile ("Exact.pvp");
    // The blanks bring the UTF-8 size to exactly 1024 * 1024 bytes, and this case must load, so a
    // file of exactly 1 MiB is within the limit.
    ASSERT_TRUE (exact.replaceWithText (calderFile()
                                        + juce::String::repeatedString (" ", 1024 * 1024 - (int) calderFile().getNumBytesAsUTF8()),
                                        false, false, nullptr));

    // A pipe that nobody writes to would block the message thread; a device would be read without end.
    const auto pipe = temporary.folder.getChildFile ("Pipe.pvp");
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A name on the disk that is no UTF-8 reaches the loader with U+FFFD in its place, as the file
    // chooser lists it: a name the system does not know.
    const std::string rawName = "Live\xE0\x80\x80" + std::string (200, 'y') + ".pvp";
    const auto rawPath = temporary.folder.getFullPathName().toStdString() + "/" + rawName;
    // The file is written through its raw byte name with std::ofstream, which does not go through
    // juce::String, and is removed by the same path at the end.
    std::ofstream (rawPath) << calderFile().toStdString();
    const auto undecodable = temporary.folder.getChildFile (juce::String (juce::CharPointer_UTF8 (rawName.c_str())));

    struct Case { const char* name; juce::URL url; const char* error; };
    const Case cases[] = {
        { "no such file",    juce::URL (temporary.folder.getChildFile ("Missing.pvp")), "Error: Cannot create file input stream" },
        { "a folder",        juce::URL (temporary.folder), "Error: Cannot create file input stream" },
        { "a pipe",          juce::URL (pipe), "Error: Cannot create file input stream" },
        { "a device",        juce::URL (juce::File ("/dev/zero")), "Error: Cannot create file input stream" },
        { "above 1 MiB",     juce::URL (large), "Error: Preset file is larger than 1 MiB" },
        { "undecodable name", juce::URL (undecodable), "Error: The file name is not valid UTF-8, rename the file and choose it again" },
        { "exactly 1 MiB",   juce::URL (exact), "" },
        { "no URL",          juce::URL(), "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (PresetFileLoader::loadFile (device(), records, c.url, 0, false).error, c.error);
    }

    // Only the exact-size file was accepted. The empty URL, read after it, left the record of
    // preset 0 at "Exact.pvp".
    EXPECT_EQ (records.presetFileNames[0], "Exact.pvp");
    std::remove (rawPath.c_str());
}

TEST_F (PresetFileLoading, AFileIsTakenWhereItDiffersAndMarkedForThePresetLoaded)
{
    connectReadProduct (productCalder, version (2, 9));
    fillModel (device(), 1);
    // Row 1 already holds the file's value 2, so no router mark is made for item 1: the expected
    // marks list kind 0 only at item 0.
    device().routerMasks[1][1] = 2;         // already as in the file
    device().markForWrite (kindChannelFilter, 9);   // another editor's edit

    const auto result = load (calderFile(), 1);

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.preset, 1);
    EXPECT_EQ (result.presetName, "Live");
    EXPECT_EQ (result.firstKind, kindPresetName);
    // One bit per changed kind, shifted by the kind's number; row 1 matched, but row 0 changed, so
    // the router kind is still set.
    EXPECT_EQ (result.changedKinds, (1u << kindPresetName) | (1u << kindRouter) | (1u << kindChannelFilter)
                                    | (1u << kindMessageFilter) | (1u << kindMapper) | (1u << kindPresetSetting));
    EXPECT_EQ (result.saveDialogTitle, "");

    EXPECT_EQ (device().routerMasks[1][0], 1u);
    EXPECT_EQ (device().filterChannels[1][0], 0xF);
    EXPECT_EQ (device().filterStatus[1][0], 0x3FFFFu);
    EXPECT_EQ (device().mapperRecords[1][0].cfg1, 7u);
    // The file changes only cfg1 of mapper 0, so its other words keep the model's values.
    EXPECT_EQ (device().mapperRecords[1][0].cfg2, 0x5A000000u);   // as in the model
    // The file's 0x4320 is taken with its low bits replaced: here they read 1. The snapshot below
    // keeps the file's own 0x4320.
    EXPECT_EQ (device().presetSetting, 0x4321u);
    EXPECT_EQ (PresetName::getDevicePresetName (device(), 1), "Live");
    EXPECT_EQ (device().routerMasks[1][2], 0xA0000002u);

    EXPECT_EQ (describeMarks (device()), juce::StringArray ({ "write 0/0 (preset 1)", "write 1/0 (preset 1)", "write 1/9 (preset 1)",
                                                              "write 2/0 (preset 1)", "write 3/0 (preset 1)", "write 4/0",
                                                              "write 7/1" }).joinIntoString ("\n"));
    // Several items are marked, but only one message has gone out; the other marks wait.
    ASSERT_EQ (sent->size(), 1);
    EXPECT_TRUE (lastSentHex().startsWith ("F0 00 4B 1D 0F 22 03 07 04 01"));

    // The file became the preset's file, under its decoded name.
    EXPECT_EQ (records.presetFileUrls[1], source.toString (false));
    // The stored URL percent-encodes the spaces, while the stored file name is decoded.
    EXPECT_TRUE (records.presetFileUrls[1].contains ("My%20Live%20Set.pvp"));
    EXPECT_EQ (records.presetFileNames[1], "My Live Set.pvp");
    // The snapshot holds the file's values, including row 1, which the model already matched.
    EXPECT_EQ (records.fileSnapshot.filePresetNames[1], "Live");
    EXPECT_EQ (records.fileSnapshot.fileRouterMasks[1][1], 2u);
    EXPECT_EQ (records.fileSnapshot.filePresetSetting, 0x4320u);
}

TEST_F (PresetFileLoading, TheFirstWriteIsTheNameThenTheLowestChangedKind)
{
    connectReadProduct (productNorrim, version (4, 5));
    fillModel (device(), 2);

    using Edit = std::function<void (juce::DynamicObject&)>;
    struct Case { const char* name; juce::String presetName; Edit edit; int firstKind; juce::uint32 changedKinds; };

    // The name comes first when it changed; otherwise the first kind is the lowest changed kind.
    // With nothing changed, firstKind is -1 and the mask is 0. In "Sync-24 and power-down" the
    // first kind is kindSync24, which places it below kindPowerDown.
    const Case cases[] = {
        { "nothing differs",    "",      [] (juce::DynamicObject&) {}, -1, 0 },
        { "only the TRS types", "",      [] (juce::DynamicObject& f) { f.setProperty ("TrsType", "FFFFFFFE"); }, kindTrsType, 1u << kindTrsType },
        { "Sync-24 and power-down", "",  [] (juce::DynamicObject& f) { f.setProperty ("Sync-24", "5"); f.setProperty ("Power-Down", "0"); },
          kindSync24, (1u << kindSync24) | (1u << kindPowerDown) },
        { "a mapper and a row", "",      [] (juce::DynamicObject& f)
                                         {
                                             setArrayValue (f, "Router", 30, "7");
                                             f.getProperty ("Mapper")[23].getDynamicObject()->setProperty ("cfg4", "0");
                                         }, kindRouter, (1u << kindRouter) | (1u << kindMapper) },
        { "a name and a filter", "Chorus", [] (juce::DynamicObject& f) { setArrayValue (f, "FilterStatus", 71, "0"); },
          kindPresetName, (1u << kindPresetName) | (1u << kindMessageFilter) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each case refills preset 2 and clears all marks, so the previous case's load leaves
        // nothing behind.
        fillModel (device(), 2);
        const auto file = editedFile (device(), 2, c.presetName, c.edit);
        device().pendingRequests.clearAll();

        const auto result = load (file, 2, false);

        EXPECT_EQ (result.error, "");
        EXPECT_EQ (result.firstKind, c.firstKind);
        EXPECT_EQ (result.changedKinds, c.changedKinds);
        EXPECT_EQ (describeMarks (device()), "");   // without sending, the load takes its marks back
    }

    EXPECT_TRUE (sent->isEmpty());
}

TEST_F (PresetFileLoading, AFileEqualToThePresetQueuesNothingAndLeavesItUnmodified)
{
    connectReadProduct (productJorvek, version (4, 5));
    fillModel (device(), 2);
    PresetName::storeWords (device(), 2, "Stage Left");

    const auto result = load (PresetFileWriter::createText (device(), 2, "Stage Left"), 2);

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.changedKinds, 0u);
    EXPECT_EQ (describeMarks (device()), "");
    EXPECT_TRUE (sent->isEmpty());
    EXPECT_FALSE (records.checkPresetModified (device(), "Stage Left"));

    // Bits 0-4 of the preset setting alone don't count.
    device().presetSetting = (device().presetSetting & ~0x1Fu) | 3;
    EXPECT_FALSE (records.checkPresetModified (device(), "Stage Left"));
    // Bit 5 is outside the ignored low five bits, so flipping it makes the preset count as
    // modified.
    device().presetSetting ^= 0x20;
    EXPECT_TRUE (records.checkPresetModified (device(), "Stage Left"));
}

TEST_F (PresetFileLoading, ThePresetSettingKeepsThePresetLoadedAndNeverTheChangeFlag)
{
    connectReadProduct (productCalder, version (2, 9));
    device().presetSetting = 0x4302;
    device().currentPreset = 2;

    // Worked through: the file's 0x80014325 loses bit 31, giving 0x00014325 in the snapshot. Its
    // low bits are then replaced by 2, the preset loaded, so 0x00014325 & ~0x1F | 2 = 0x00014322.
    const auto result = load (fileWith (", \"PresetSetting\": \"80014325\""));

    EXPECT_EQ (result.preset, 2);
    EXPECT_EQ (device().presetSetting, 0x00014322u);
    EXPECT_EQ (records.fileSnapshot.filePresetSetting, 0x00014325u);
    EXPECT_TRUE (device().pendingRequests.isWrite (kindPresetSetting, 0));

    // Below host firmware 1.05 files carry no preset setting for this product.
    device().hostFirmwareVersion = version (1, 0);
    device().pendingRequests.clearAll();
    // At host 1.0 the same file changes no kind and leaves the model's value as it was.
    EXPECT_EQ (load (fileWith (", \"PresetSetting\": \"4320\"")).changedKinds, 0u);
    EXPECT_EQ (device().presetSetting, 0x00014322u);
}

TEST_F (PresetFileLoading, OldMapperFormatIsConvertedAboveHostFirmware385)
{
    // Every mapper of an old file lacks the marker but one.
    const auto oldFile = wholeFile ("26", 16, "Old", [] (juce::DynamicObject& f)
    {
        // All 16 mappers hold cfg2 0x12345678 except mapper 1, which holds 0x5A000001.
        for (int m = 0; m < 16; ++m)
            setMapperWord (f, m, "cfg2", m == 1 ? "5A000001" : "12345678");
    });

    struct Case { float host; juce::uint32 cfg2; const char* title; };
    // At host 4.5, mapper 0's cfg2 keeps the file's low half 0x5678 under an upper half of 0x5A00,
    // and the save dialog offers to update the file. At 3.8 the word stays as written and no title
    // is given.
    const Case cases[] = { { version (4, 5), 0x5A005678, "Update preset file with new format..." },
                           { version (3, 8), 0x12345678, "" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        connectReadProduct (productJorvek, c.host);
        const auto result = load (oldFile, 0, false);

        EXPECT_EQ (result.error, "");
        EXPECT_EQ (device().mapperRecords[0][0].cfg2, c.cfg2);
        EXPECT_EQ (device().mapperRecords[0][1].cfg2, 0x5A000001u);
        // The snapshot holds the converted value, so the file's record agrees with the model after
        // conversion.
        EXPECT_EQ (records.fileSnapshot.fileMapperRecords[0][0].cfg2, c.cfg2);
        EXPECT_EQ (result.saveDialogTitle, c.title);
    }
}

TEST_F (PresetFileLoading, ArraysAreTakenAsFarAsTheProductAndTheTablesReach)
{
    auto arrayOf = [] (int count, const char* value)
    {
        juce::StringArray values;
        for (int i = 0; i < count; ++i)
            values.add (juce::String ("\"") + value + "\"");
        return "[ " + values.joinIntoString (", ") + " ]";
    };

    auto mappersOf = [] (int count)
    {
        juce::StringArray objects;
        for (int i = 0; i < count; ++i)
            objects.add (R"({ "inVal1Val2": "0", "outVal1Val2": "0", "cfg1": "1", "cfg2": "5A000000", "cfg3": "0", "cfg4": "0" })");
        return "[ " + objects.joinIntoString (", ") + " ]";
    };

    auto fileFor = [&] (const char* id, int rows, int entries, int mappers)
    {
        return juce::String ("{ \"ProductID\": \"") + id + "\", \"PresetName\": \"\", \"Router\": " + arrayOf (rows, "1")
             + ", \"FilterChannels\": " + arrayOf (entries, "1") + ", \"FilterStatus\": " + arrayOf (entries, "1")
             + ", \"Mapper\": " + mappersOf (mappers) + " }";
    };

    // Every file holds the 36 rows and 72 entries of the tables (shorter or longer ones are refused).
    struct Case { const char* name; int product; float host; juce::String file; int rows, entries, mappers; };
    // Every file fills all 36 rows and 72 entries. The last three numbers are how far each product
    // takes them: Calder 11 rows and 22 entries with 16 mappers, or 11 entries and no mappers
    // below 0.55. Jorvek takes 30 rows and 60 entries, and only 16 mappers at 4.4 even when the
    // file has 24. Norrim takes the whole tables.
    const Case cases[] = {
        { "Calder",                             productCalder, version (2, 9), fileFor ("22", 36, 72, 16), 11, 22, 16 },
        { "Calder below 0.55",                  productCalder, version (0, 5), fileFor ("22", 36, 72, 16), 11, 11, 0 },
        { "24 mappers on 16 slots",             productJorvek, version (4, 4), fileFor ("26", 36, 72, 24), 30, 60, 16 },
        { "16 mappers on 24 slots",             productJorvek, version (4, 5), fileFor ("26", 36, 72, 16), 30, 60, 16 },
        { "Norrim, more ports than the tables", productNorrim, version (4, 5), fileFor ("2A", 36, 72, 24), 36, 72, 24 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetDeviceForTest (device());
        device().userInterface = &ui;
        connectReadProduct (c.product, c.host);
        // The load uses preset -1, so values land in the current preset 3. Presets 2 and 4 are
        // checked below to stay at zero.
        device().currentPreset = 3;

        ASSERT_EQ (load (c.file, -1, false).error, "");

        // Rows and entries past the product's reach stay at the zero the reset left, instead of
        // taking the file's 1.
        for (int i = 0; i < MidiController::numRouterRows; ++i)
            EXPECT_EQ (device().routerMasks[3][i], i < c.rows ? 1u : 0u) << "row " << i;

        for (int i = 0; i < MidiController::numFilterEntries; ++i)
        {
            EXPECT_EQ (device().filterChannels[3][i], i < c.entries ? 1 : 0) << "entry " << i;
            EXPECT_EQ (device().filterStatus[3][i], i < c.entries ? 1u : 0u) << "entry " << i;
        }

        for (int m = 0; m < MidiController::numMapperSlots; ++m)
            EXPECT_EQ (device().mapperRecords[3][m].cfg1, m < c.mappers ? 1u : 0u) << "mapper " << m;

        for (int p : { 2, 4 })
            EXPECT_EQ (device().routerMasks[p][0], 0u);
    }
}

TEST_F (PresetFileLoading, LoadingWithoutSendingTakesBackOnlyItsOwnMarks)
{
    connectReadProduct (productCalder, version (2, 9));
    device().currentPreset = 1;
    device().presetSetting = 0x4301;
    device().routerMasks[1][5] = 0x55;
    device().markForWrite (kindRouter, 5);       // an editor's edit, not in the file
    device().markForWrite (kindRouter, 1);       // an editor's edit the file overwrites
    device().markForRead (kindChannelFilter, 0); // a read the file's value overtakes

    // Without sending, the load removes the marks it added itself but keeps the editor's write
    // marks on rows 1 and 5 and the pending read of kind 1. The write marks keep preset 1.
    load (calderFile(), 1, false);

    EXPECT_EQ (describeMarks (device()), juce::StringArray ({ "write 0/1 (preset 1)", "write 0/5 (preset 1)", "read 1/0" })
                                             .joinIntoString ("\n"));
    EXPECT_TRUE (sent->isEmpty());
}

TEST_F (PresetFileLoading, AnotherPresetsWaitingEditKeepsItsPlace)
{
    connectReadProduct (productCalder, version (2, 9));
    device().currentPreset = 1;
    device().presetSetting = 0x4301;
    device().routerMasks[1][0] = 0x55;
    device().markForWrite (kindRouter, 0);

    // The product went to preset 1 while the load dialog was open for preset 0.
    EXPECT_EQ (load (calderFile(), 0).error, "");

    // The file lands in preset 0, while preset 1 keeps its edited row. The router mark stays with
    // preset 1, and the new channel-filter mark is made for preset 0.
    EXPECT_EQ (device().routerMasks[0][0], 1u);
    EXPECT_EQ (device().routerMasks[1][0], 0x55u);
    EXPECT_EQ (device().pendingRequests.getPreset (kindRouter, 0), 1);
    EXPECT_EQ (device().pendingRequests.getPreset (kindChannelFilter, 0), 0);
}

TEST_F (PresetFileLoading, ASavedFileLoadsBackExactly)
{
    auto presetImage = [this] (int p)
    {
        const auto& d = device();
        // Every per-preset table, the name's words, all six words of each mapper, the three
        // per-preset optional words and the device-wide preset setting are gathered into one
        // vector to compare.
        std::vector<juce::uint32> image (std::begin (d.routerMasks[p]), std::end (d.routerMasks[p]));
        image.insert (image.end(), std::begin (d.filterChannels[p]), std::end (d.filterChannels[p]));
        image.insert (image.end(), std::begin (d.filterStatus[p]), std::end (d.filterStatus[p]));
        image.insert (image.end(), std::begin (d.presetNames[p]), std::end (d.presetNames[p]));

        for (const auto& mapper : d.mapperRecords[p])
            for (int w = 0; w < 6; ++w)
                image.push_back (mapper.getWord (w));

        image.insert (image.end(), { (juce::uint32) d.trsType[p], (juce::uint32) d.sync24[p], (juce::uint32) d.powerDown[p],
                                     d.presetSetting });
        return image;
    };

    connectReadProduct (productNorrim, version (4, 5));
    device().productName = "Norrim Pro";
    fillModel (device(), 2);
    TemporaryFolder temporary;
    const juce::URL file (temporary.folder.getChildFile ("Round.pvp"));

    ASSERT_EQ (PresetFileWriter::save (device(), records, file, 2).error, "");
    const auto saved = presetImage (2);

    // Other values everywhere, then the file again.
    fillModel (device(), 5);
    // The name's first word is cleared so that the name also differs before the file is loaded
    // back.
    device().presetNames[2][0] = 0;
    ASSERT_NE (presetImage (2), saved);

    ASSERT_EQ (PresetFileLoader::loadFile (device(), records, file, 2, false).error, "");
    EXPECT_EQ (presetImage (2), saved);
}

TEST_F (PresetFileLoading, ARejectedFileIsNeverWrittenBackAtQuit)
{
    connectReadProduct (productCalder, version (2, 9));
    // Preset 0 is flagged as modified before either load.
    device().presetModified[0] = 1;

    EXPECT_EQ (load ("{ \"ProductID\": \"26\", \"PresetName\": \"Jorvek\" }", 0).error,
               "Error: ProductID does not match connected product");
    // A refused file does not become preset 0's file, so nothing is listed to save at quit.
    EXPECT_TRUE (records.getPresetsToSaveOnQuit (device()).isEmpty());

    ASSERT_EQ (load (calderFile(), 0).error, "");
    // An accepted file makes the modified preset 0 a preset to save at quit.
    EXPECT_EQ (records.getPresetsToSaveOnQuit (device()), juce::Array<int> ({ 0 }));

    // With deviceMode 0 the list is empty again, even though preset 0 is still flagged.
    device().deviceMode = 0;
    EXPECT_TRUE (records.getPresetsToSaveOnQuit (device()).isEmpty());
}

//==============================================================================
class PresetFileText : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Every text test reads against a Calder at host 2.9, so the files use ProductID "22".
        connectReadProduct (productCalder, version (2, 9));
    }

    juce::String read (const juce::String& text, PresetFileContents& contents)
    {
        return PresetFileReader::read (text.toRawUTF8(), text.getNumBytesAsUTF8(), device(), contents);
    }
};

TEST_F (PresetFileText, JsonSyntax)
{
    const juce::String notJson ("Error: Settings file is not valid JSON");
    const juce::String notAWord ("Error: PresetSetting in settings file is not a 32-bit hexadecimal value");

    auto nested = [] (int depth)
    {
        // An object holding depth - 1 nested arrays is depth levels in all: nested (16) is
        // accepted and nested (17) is refused at "Extra".
        return "{ \"ProductID\": \"22\", \"PresetName\": \"\", \"Extra\": " + juce::String::repeatedString ("[", depth - 1)
             + juce::String::repeatedString ("]", depth - 1) + " }";
    };

    struct Case { const char* name; juce::String text; juce::String error; juce::uint32 presetSetting; };
    // Keys and values are compared after their escapes are decoded. When a key repeats, only its
    // last value is read and checked. Hexadecimal words may have any number of leading zeros, but
    // a JSON number with a leading zero is refused. One trailing comma is accepted. A leading
    // UTF-8 byte order mark and any JSON whitespace are accepted.
    const Case cases[] = {
        { "compact",                    "{\"ProductID\":\"22\",\"PresetName\":\"\",\"PresetSetting\":\"5\"}", "", 5 },
        { "all kinds of whitespace",    juce::String::fromUTF8 ("\xEF\xBB\xBF \t\r\n{ \"ProductID\" :\n\"22\" ,\t\"PresetName\": \"\" , \"PresetSetting\" : \"5\" } "), "", 5 },
        { "escapes in keys and values", R"({ "Product\u0049D": "\u0032\u0032", "PresetName": "", "PresetSetting": "\u0041" })", "", 0xA },
        { "leading zeros",              R"({ "ProductID": "0022", "PresetName": "", "PresetSetting": "000000000000004321" })", "", 0x4321 },
        { "unknown nested values",      R"({ "ProductID": "22", "Extra": { "a": [ 1, { "b": null } ], "c": false }, "PresetName": "", "PresetSetting": "1" })", "", 1 },
        { "the last of a repeated key", R"({ "ProductID": "22", "PresetName": "", "PresetSetting": "zz", "PresetSetting": "2" })", "", 2 },
        { "a repeated key, refused",    R"({ "ProductID": "22", "PresetName": "", "PresetSetting": "2", "PresetSetting": "zz" })", notAWord, 0 },
        { "a number as product id",     R"({ "ProductID": 22, "PresetName": "" })", "Error: ProductID in settings file is not an 8-bit hexadecimal value", 0 },
        { "a number as word",           R"({ "ProductID": "22", "PresetName": "", "PresetSetting": 4300 })", notAWord, 0 },
        { "a literal as word",          R"({ "ProductID": "22", "PresetName": "", "PresetSetting": true })", notAWord, 0 },
        { "nested 16 deep",             nested (16), "", 0 },
        { "nested 17 deep",             nested (17), notJson + " at \"Extra\"", 0 },
        { "empty",                      "", notJson, 0 },
        { "a trailing comma",           R"({ "ProductID": "22", "PresetName": "", "PresetSetting": "5", })", "", 5 },
        { "a missing colon",            R"({ "ProductID" "22", "PresetName": "" })", notJson, 0 },
        { "an open string",             R"({ "ProductID": "22", "PresetName": ")", notJson + " at \"PresetName\"", 0 },
        { "a broken escape",            R"({ "ProductID": "22", "PresetName": "\u12G4" })", notJson + " at \"PresetName\"", 0 },
        { "an unknown escape",          R"({ "ProductID": "22", "PresetName": "\a" })", notJson + " at \"PresetName\"", 0 },
        { "a leading zero",             R"({ "ProductID": "22", "PresetName": "", "Router": [ 01 ] })", notJson + " at \"Router\"", 0 },
        { "a bare word",                R"({ "ProductID": "22", "PresetName": tru })", notJson + " at \"PresetName\"", 0 },
        { "single quotes",              R"({ 'ProductID': '22', 'PresetName': '' })", notJson, 0 },
        { "an open object",             R"({ "ProductID": "22", "PresetName": "" )", notJson + " at \"PresetName\"", 0 },
        { "text after the object",      R"({ "ProductID": "22", "PresetName": "" } x)", notJson, 0 },
        { "a second object",            R"({ "ProductID": "22", "PresetName": "" } {})", notJson, 0 },
        { "an array",                   R"([ { "ProductID": "22" } ])", "Error: ProductID not found in settings file", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetFileContents contents;
        EXPECT_EQ (read (c.text, contents), c.error);

        // The preset setting is compared only for accepted reads; 0 in a refused case is never
        // checked.
        if (c.error.isEmpty())
            EXPECT_EQ (contents.presetSetting, c.presetSetting);
    }
}

TEST_F (PresetFileText, PresetNamesAndOptionalWords)
{
    const juce::String notAscii ("Error: PresetName in settings file must contain only ASCII (no accent, no special character)");
    const juce::String tooLong ("Error: PresetName in settings file must be limited to 16 chars");
    const juce::String notText ("Error: PresetName in settings file is not a text");

    struct Case { const char* name; juce::String members; juce::String error; juce::String presetName; bool hasPresetSetting; juce::uint32 presetSetting; };
    // A name is checked after its escapes are decoded. Control characters, "/", non-ASCII letters
    // and escaped nulls are refused, and names longer than 16 characters are refused rather than
    // cut. An empty word reads as absent. "FFFFFFFF" reads as 0x7FFFFFFF, with bit 31 dropped. A
    // word is still checked when the product has no use for it.
    const Case cases[] = {
        { "plain",               R"("PresetName": "Live", "PresetSetting": "4321")",    "", "Live", true, 0x4321 },
        { "16 characters",       R"("PresetName": "Sixteen chars ok", "PresetSetting": "")", "", "Sixteen chars ok", false, 0 },
        { "an escaped tab",      R"("PresetName": "\u004Cive \t")",                     notAscii, "", false, 0 },
        { "escaped letters",     R"("PresetName": "\u004Cive")",                        "", "Live", false, 0 },
        { "17 characters",       R"("PresetName": "Seventeen chars!!")",                tooLong, "", false, 0 },
        { "40 characters",       R"("PresetName": "A name of forty characters, cut at 16 ")", tooLong, "", false, 0 },
        { "a character a typed name refuses", R"("PresetName": "Drums/Bass")",         notAscii, "", false, 0 },
        { "escaped accent",      R"("PresetName": "Caf\u00e9")",                        notAscii, "", false, 0 },
        { "raw UTF-8",           juce::String::fromUTF8 ("\"PresetName\": \"\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 name \xc3\x84\xc3\x96\xc3\x9c\""), notAscii, "", false, 0 },
        { "a surrogate pair",    R"("PresetName": "\ud83c\udfb9 Keys")",               notAscii, "", false, 0 },
        { "an escaped null",     R"("PresetName": "ab\u0000cd")",                       notAscii, "", false, 0 },
        { "a number",            R"("PresetName": 42)",                                 notText, "", false, 0 },
        { "null",                R"("PresetName": null)",                               notText, "", false, 0 },
        { "an empty name",       R"("PresetName": "", "PresetSetting": "")",            "", "", false, 0 },
        { "the change flag",     R"("PresetName": "", "PresetSetting": "FFFFFFFF")",    "", "", true, 0x7FFFFFFF },
        { "a word too wide",     R"("PresetName": "", "PresetSetting": "100000000")",   "Error: PresetSetting in settings file is not a 32-bit hexadecimal value", "", false, 0 },
        { "a word with a space", R"("PresetName": "", "TrsType": "FF FF")",             "Error: TrsType in settings file is not a 32-bit hexadecimal value", "", false, 0 },
        { "a word for no product feature", R"("PresetName": "", "Sync-24": "x")",       "Error: Sync-24 in settings file is not a 32-bit hexadecimal value", "", false, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetFileContents contents;
        // A wrong error stops the case here, so the fields of a refused read are never compared.
        ASSERT_EQ (read ("{ \"ProductID\": \"22\", " + c.members + " }", contents), c.error);

        if (c.error.isNotEmpty())
            continue;

        EXPECT_EQ (contents.presetName, c.presetName);
        EXPECT_EQ (contents.hasPresetSetting, c.hasPresetSetting);
        EXPECT_EQ (contents.presetSetting, c.presetSetting);
    }
}

TEST_F (PresetFileText, BytesThatAreNoUtf8AreRefusedInANameAndIgnoredElsewhere)
{
    // Also when they look like a UTF-16 byte order mark, or are UTF-8's overlong form of a null.
    const char name[] = "{ \"ProductID\": \"22\", \"PresetName\": \"\xFF\xFE" "ab\" }";
    const char overlong[] = "{ \"ProductID\": \"22\", \"PresetName\": \"a\xC0\x80" "b\" }";
    // The same non-UTF-8 bytes under an unknown key are skipped, and the name after them is read
    // as "ab". Each read is given sizeof - 1 bytes, leaving out the terminating null.
    const char serial[] = "{ \"ProductID\": \"22\", \"Serial\": \"\xFF\xFE\xC0\x80\", \"PresetName\": \"ab\" }";
    PresetFileContents contents;

    EXPECT_EQ (PresetFileReader::read (name, sizeof (name) - 1, device(), contents),
               "Error: PresetName in settings file must contain only ASCII (no accent, no special character)");
    EXPECT_EQ (PresetFileReader::read (overlong, sizeof (overlong) - 1, device(), contents),
               "Error: PresetName in settings file must contain only ASCII (no accent, no special character)");

    ASSERT_EQ (PresetFileReader::read (serial, sizeof (serial) - 1, device(), contents), "");
    EXPECT_EQ (contents.presetName, "ab");
}
