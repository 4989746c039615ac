/*
 * Checks how a preset of a wired device becomes a preset file and how it is saved. The text must
 * match one golden file per product and host firmware. A save must write the file, record its URL,
 * name and snapshot, rename the preset after the file and send that name to the product. A refused
 * save must leave files, records, model and sent messages as they were. Each test calls connect
 * first, so device() holds a read product with a filled model; records and the temporary folder
 * last for one test.
 */
#include "support/headless/PresetFileTestSupport.h"
#include "settings/PresetFileWriter.h"
#include "settings/PresetName.h"

using namespace PresetFileTest;

namespace
{
    // Golden files are read from the source tree rather than the build folder, so a change to the
    // writer's output needs a matching edit of the file under tests/golden.
    juce::File goldenFile (const char* name)
    {
        return juce::File (PELLION_SOURCE_DIR).getChildFile ("tests/golden").getChildFile (name);
    }
}

class PresetFileWriting : public WiredDeviceFixture
{
protected:
    // Reads the product under the given code and host firmware, replaces the product name it
    // reported, then fills the model the same way for every case, so the written text depends only
    // on these three arguments.
    void connect (int code, float hostFirmware, const char* model)
    {
        connectReadProduct (code, hostFirmware);
        device().productName = model;
        fillModel (device(), 2);
    }

    // Where save keeps, for each preset index, the file URL, the file name and a snapshot of the
    // names written; the tests read index 2, the preset being saved.
    PresetFileRecords records;
    TemporaryFolder temporary;
};

TEST_F (PresetFileWriting, GoldenFiles)
{
    struct Case { int code; float host; const char* model; const char* golden; };
    // The fixture is shared by all cases, so connect runs again on each pass and replaces the
    // previous product before the text is built.
    const Case cases[] = {
        { productCalder, version (2, 9), "Calder Pro", "calder_2.9.pvp" },   // 16 mappers, the preset setting
        { productJorvek, version (4, 5), "Jorvek Pro", "jorvek_4.5.pvp" },   // 24 mappers, TRS types, power-down
        { productNorrim, version (4, 5), "Norrim Pro", "norrim_4.5.pvp" },   // all four optional keys
        { productJorvek, version (3, 7), "Jorvek Pro", "jorvek_3.7.pvp" },   // 16 mappers, no power-down
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.golden);
        connect (c.code, c.host, c.model);

        const auto expected = goldenFile (c.golden);
        // ASSERT ends this case when the golden file is missing, instead of comparing the text
        // with the empty string a missing file loads as.
        ASSERT_TRUE (expected.existsAsFile());
        // The comparison covers the whole text, so any change of key order, spacing or line ending
        // fails it.
        EXPECT_EQ (PresetFileWriter::createText (device(), 2, "Stage Left"), expected.loadFileAsString());
    }
}

TEST_F (PresetFileWriting, SavingRecordsTheFileAndRenamesThePreset)
{
    connect (productJorvek, version (4, 5), "Jorvek Pro");
    const auto target = temporary.folder.getChildFile ("My Set.pvp");

    // The file name without its extension, My Set, becomes the new name of preset 2.
    const auto result = PresetFileWriter::save (device(), records, juce::URL (target), 2);

    EXPECT_EQ (result.error, "");
    EXPECT_EQ (result.presetName, "My Set");
    EXPECT_TRUE (result.presetRenamed);
    // The saved text equals createText called with the name taken from the file, not with the
    // preset's previous name.
    EXPECT_EQ (target.loadFileAsString(), PresetFileWriter::createText (device(), 2, "My Set"));
    // The URL is recorded as text without its parameters (toString (false)), under the preset's
    // index.
    EXPECT_EQ (records.presetFileUrls[2], juce::URL (target).toString (false));
    EXPECT_EQ (records.presetFileNames[2], "My Set.pvp");
    EXPECT_EQ (records.fileSnapshot.filePresetNames[2], "My Set");

    // The preset takes the file's name, and the product gets it.
    EXPECT_EQ (PresetName::getDevicePresetName (device(), 2), "My Set");
    ASSERT_EQ (sent->size(), 1);
    // Only the start of the one sent message is compared; the bytes after it are not checked.
    EXPECT_TRUE (lastSentHex().startsWith ("F0 00 4B 1D 0F 26 03 07 04 02"));

    // What was written is what the preset holds: nothing to save any more.
    EXPECT_FALSE (records.checkPresetModified (device(), "My Set"));
    // Flipping one router mask bit makes the model differ from what was written, so the same check
    // now reports a change and also sets the device's modified flag for preset 2.
    device().routerMasks[2][29] ^= 1;
    EXPECT_TRUE (records.checkPresetModified (device(), "My Set"));
    EXPECT_EQ (device().presetModified[2], 1);
}

TEST_F (PresetFileWriting, SavingOverAFileReplacesItsWholeContent)
{
    connect (productCalder, version (2, 9), "Calder Pro");
    device().presetNames[2][0] = 0x4F6C6400;   // "Old"
    const auto target = temporary.folder.getChildFile ("Old.pvp");
    // An existing file far longer than the preset catches a save that overwrites in place but
    // leaves the old tail behind.
    target.replaceWithText (juce::String::repeatedString ("{ \"much longer\": \"than the preset\" }\n", 1000));

    EXPECT_EQ (PresetFileWriter::save (device(), records, juce::URL (target), 2).error, "");
    EXPECT_EQ (target.loadFileAsString(), PresetFileWriter::createText (device(), 2, "Old"));
    // One child left in the folder shows the save left no temporary or backup file next to the
    // target.
    EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
}

TEST_F (PresetFileWriting, RefusedSavesChangeNothing)
{
    connect (productJorvek, version (4, 5), "Jorvek Pro");

    // A directory with the target's name blocks the save; its content is checked at the end to
    // show that the save neither removed nor replaced it.
    const auto occupied = temporary.folder.getChildFile ("Busy.pvp");
    ASSERT_TRUE (occupied.createDirectory());
    ASSERT_TRUE (occupied.getChildFile ("keep.txt").replaceWithText ("kept"));

    struct Case { const char* name; juce::File target; const char* error; const char* warning; };
    // Three cases fail on the name and come with a warning; the two that fail on the folder have
    // none.
    const Case cases[] = {
        { "17 characters", temporary.folder.getChildFile ("ABCDEFGHIJKLMNOPQ.pvp"),
          "Error: The file name must contain only ASCII (no accent, no special character) and be limited to 16 chars",
          "Please use 16 chars max" },
        { "a character outside the rule", temporary.folder.getChildFile ("Live|Set.pvp"),
          "Error: The file name must contain only ASCII (no accent, no special character) and be limited to 16 chars",
          "Please use only ASCII chars" },
        { "an accent", temporary.folder.getChildFile (juce::String::fromUTF8 ("Caf\xc3\xa9.pvp")),
          "Error: The file name must contain only ASCII (no accent, no special character) and be limited to 16 chars",
          "Please use only ASCII chars" },
        { "no folder", temporary.folder.getChildFile ("missing").getChildFile ("Live.pvp"),
          "Error: Cannot create output file\nThe folder does not exist.", "" },
        { "a folder in the way", occupied, "Error: Cannot create output file\nA folder of that name is in the way.", "" },
    };

    // Images of records and model are taken once, before the loop, so every refused case must
    // leave both unchanged, including the preset's name.
    const auto recordsBefore = recordsImage (records);
    const auto modelBefore = modelImage (device());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto result = PresetFileWriter::save (device(), records, juce::URL (c.target), 2);

        EXPECT_EQ (result.error, c.error);
        EXPECT_EQ (result.nameWarning, c.warning);
        // For the folder case existsAsFile is false because the target is a directory, which is
        // why that case passes this check too.
        EXPECT_FALSE (c.target.existsAsFile());
        EXPECT_EQ (recordsImage (records), recordsBefore);
        EXPECT_TRUE (modelImage (device()) == modelBefore);
        // A refused save sends no message to the product.
        EXPECT_TRUE (sent->isEmpty());
    }

    // Nothing was left behind: only the folder that stood in the way, with its content.
    EXPECT_EQ (temporary.folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (occupied.getChildFile ("keep.txt").loadFileAsString(), "kept");

    // An empty URL does nothing.
    EXPECT_EQ (PresetFileWriter::save (device(), records, juce::URL(), 2).error, "");
    EXPECT_EQ (recordsImage (records), recordsBefore);
}

TEST_F (PresetFileWriting, AtQuitThePresetsOfOneFileAreFoundTogether)
{
    connect (productNorrim, version (4, 5), "Norrim Pro");
    const auto live = temporary.folder.getChildFile ("Live.pvp");
    const auto link = temporary.folder.getChildFile ("Link.pvp");
    ASSERT_TRUE (live.replaceWithText ("{}"));
    // Link.pvp is a symbolic link to Live.pvp, so presets 0, 4 and 7 reach one file although their
    // URLs differ.
    ASSERT_TRUE (live.createSymbolicLink (link, false));

    // Presets 0, 4 and 7 belong to Live.pvp (preset 4 through a link to it), preset 2 to a file of its own.
    const std::pair<int, juce::File> files[] = { { 0, live }, { 2, temporary.folder.getChildFile ("Own.pvp") }, { 4, link }, { 7, live } };

    for (auto& [preset, file] : files)
    {
        records.presetFileUrls[preset] = juce::URL (file).toString (false);
        // Marking a preset modified makes prepareQuitFiles include it; the last check shows that
        // unmodified presets are left out.
        device().presetModified[preset] = 1;
    }

    auto quitFiles = PresetFileWriter::prepareQuitFiles (device(), records);
    ASSERT_EQ (quitFiles.size(), 4u);
    // findSharedFile returns positions in quitFiles, not preset numbers; with entries in preset
    // order, positions 0, 2 and 3 are presets 0, 4 and 7.
    EXPECT_EQ (PresetFileWriter::findSharedFile (quitFiles), (std::vector<size_t> { 0, 2, 3 }));

    // Once one of them keeps the file, each file is written once.
    quitFiles.erase (quitFiles.begin() + 3);
    quitFiles.erase (quitFiles.begin());
    EXPECT_TRUE (PresetFileWriter::findSharedFile (quitFiles).empty());

    // A preset equal to its file is not written, so it shares nothing.
    device().presetModified[4] = 0;
    device().presetModified[7] = 0;
    // With presets 4 and 7 unmodified, only presets 0 and 2 are prepared, and their files differ.
    EXPECT_TRUE (PresetFileWriter::findSharedFile (PresetFileWriter::prepareQuitFiles (device(), records)).empty());
}
