// Every preset file the tool writes loads back with the values it was written from, for every
// product and firmware: the files Save writes, named after the file, with names at the edge of the
// name rule; and the files the quit prompt writes, named as the product names the preset, also
// where the product holds a name that no typed name may hold.

#include "support/headless/PresetFileTestSupport.h"
#include "settings/PresetFileLoader.h"
#include "settings/PresetFileWriter.h"
#include "settings/PresetName.h"

using namespace PresetFileTest;

namespace
{
    const juce::String fileNameRefused ("Error: The file name must contain only ASCII (no accent, no special character) "
                                        "and be limited to 16 chars");

    /** The host firmware versions around every gate of the file's contents. */
    const float hostVersions[] = { version (0, 5), version (1, 0), version (2, 5), version (2, 9), version (3, 7),
                                   version (3, 9), version (4, 4), version (4, 5), version (4, 6) };
}

class PresetFileRoundTrip : public DeviceFixture
{
protected:
    /** A product read in full, on preset 1, whose values there span the width of every word. */
    void connect (int code, float host)
    {
        resetDeviceForTest (device());
        device().userInterface = &ui;
        connectReadProduct (code, host);
        fillModel (device(), 1);
        juce::Random random (code * 100 + juce::roundToInt (host * 10));

        for (auto& row : device().routerMasks[1])
            row = (juce::uint32) random.nextInt64();

        for (int i = 0; i < MidiController::numFilterEntries; ++i)
        {
            device().filterChannels[1][i] = (juce::uint16) random.nextInt();
            device().filterStatus[1][i] = (juce::uint32) random.nextInt64();
        }

        device().trsType[1] = random.nextInt();
        device().sync24[1] = random.nextInt();
        device().powerDown[1] = random.nextInt();
        device().presetSetting = ((juce::uint32) random.nextInt() & 0x7FFFFFE0u) | 1u;
        PresetName::storeWords (device(), 1, "Stored 2");
        records = {};
    }

    /** Loads the file into preset 1 as it stands, which must change nothing; then over other values,
        which must give back what the preset held. Returns the name the file gave. */
    juce::String expectLoadsBack (const juce::File& file)
    {
        const auto written = carriedImage (device(), 1);

        const auto same = PresetFileLoader::loadFile (device(), records, juce::URL (file), 1, false);
        EXPECT_EQ (same.error, "") << file.loadFileAsString();
        EXPECT_EQ (same.changedKinds, 0u);

        fillModel (device(), 4);
        device().currentPreset = 1;
        const auto other = PresetFileLoader::loadFile (device(), records, juce::URL (file), 1, false);
        EXPECT_EQ (other.error, "");
        EXPECT_EQ (carriedImage (device(), 1), written);
        return other.presetName;
    }

    PresetFileRecords records;
    TemporaryFolder folder;
};

TEST_F (PresetFileRoundTrip, SaveWritesFilesThatLoadBackForEveryProductAndFirmware)
{
    // File names at the edge of the name rule; Save names the preset after the file.
    struct Name { const char* name; juce::String text; bool taken; };
    const Name names[] = {
        { "one character",                  "A",                                      true },
        { "16 characters",                  "Sixteen chars ok",                       true },
        { "a blank alone",                  " ",                                      true },
        { "blanks around it",               "  Blanks around ",                       true },
        { "every sign the rule takes",      "~%$#@!&'()[]{}=;",                       true },
        { "the delete character",           juce::String::charToString (0x7F) + "DEL", true },
        { "a dot inside",                   "a.b",                                    true },
        { "17 characters",                  "Seventeen chars!!",                      false },
        { "a question mark",                "Why?",                                   false },
        { "an asterisk",                    "Pad*2",                                  false },
        { "double quotes",                  "My \"Pad\"",                             false },
        { "an accent",                      juce::String::fromUTF8 ("Caf\xc3\xa9"),    false },
    };

    for (int code = productDorvin; code <= productNorrim; ++code)
    {
        for (auto host : hostVersions)
        {
            for (const auto& n : names)
            {
                SCOPED_TRACE (juce::String (code) + " at " + juce::String (host, 2) + ", " + n.name);
                connect (code, host);
                // "./" keeps a name that starts with "~" in the folder: alone, it is taken for a path
                // of its own (a user's home), which put the file at the root, shared by every run.
                const auto file = folder.folder.getChildFile ("./" + n.text + ".pvp");

                const auto result = PresetFileWriter::save (device(), records, juce::URL (file), 1);

                if (! n.taken)
                {
                    EXPECT_EQ (result.error, fileNameRefused);
                    EXPECT_FALSE (file.exists());
                    continue;
                }

                ASSERT_EQ (result.error, "");
                EXPECT_EQ (expectLoadsBack (file), n.text);
                file.deleteFile();
            }
        }
    }
}

TEST_F (PresetFileRoundTrip, TheQuitPromptWritesFilesThatLoadBackForEveryProductAndFirmware)
{
    // Names the product holds: 16 characters of 7 bits. Those that no typed name may hold are not
    // written: the file gives no name, and a load leaves the preset's name as the product holds it.
    struct Name { const char* name; juce::String text; bool written; };
    const Name names[] = {
        { "a typed name",                   "Lead",                                   true },
        { "16 characters",                  "Sixteen chars ok",                       true },
        { "the delete character",           juce::String::charToString (0x7F) + "~%", true },
        { "a slash",                        "Lead/Bass",                              false },
        { "an asterisk",                    "Pad*2",                                  false },
        { "double quotes",                  "My \"Pad\"",                             false },
        { "a question mark",                "Why?",                                   false },
        { "a backslash and a bar",          "C:\\a|b",                                false },
        { "a control character",            "Tab\there",                              false },
        { "no name",                        "",                                       false },
    };

    for (int code = productDorvin; code <= productNorrim; ++code)
    {
        for (auto host : hostVersions)
        {
            for (const auto& n : names)
            {
                SCOPED_TRACE (juce::String (code) + " at " + juce::String (host, 2) + ", " + n.name);
                connect (code, host);

                // The preset's file, then the product names the preset and the preset changes.
                const auto file = folder.folder.getChildFile ("Live.pvp");
                ASSERT_EQ (PresetFileWriter::save (device(), records, juce::URL (file), 1).error, "");
                PresetName::storeWords (device(), 1, n.text);
                device().routerMasks[1][0] ^= 0x10;
                records.checkCurrentPresetUnderItsProductName (device());

                const auto files = PresetFileWriter::prepareQuitFiles (device(), records);
                ASSERT_EQ (files.size(), 1u);
                ASSERT_EQ (PresetFileWriter::writeQuitFile (files[0]), "");

                // Below 2.75 the product holds no names: the preset goes by the name of its file.
                const auto expectedName = host <= 2.75f ? juce::String ("Live") : n.written ? n.text : juce::String();
                EXPECT_EQ (expectLoadsBack (file), expectedName);
            }
        }
    }
}

TEST_F (PresetFileRoundTrip, BelowFirmware275AFileWithoutANameIsWrittenBackUnderANameItsFileGives)
{
    // A file that gives no name, loaded into a preset: the quit file is named after the file where
    // its name suits the rule, and gives no name where it does not.
    struct Case { const char* fileName; juce::String expectedName; };
    const Case cases[] = {
        { "Short.pvp",                         "Short" },
        { "A preset whose name is long.pvp",   {} },
        { "Lead?.pvp",                         {} },
    };

    for (int code = productDorvin; code <= productNorrim; ++code)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (code) + ", " + c.fileName);
            connect (code, version (2, 5));
            const auto file = folder.folder.getChildFile (c.fileName);
            ASSERT_TRUE (file.replaceWithText (PresetFileWriter::createText (device(), 1, {})));
            ASSERT_EQ (PresetFileLoader::loadFile (device(), records, juce::URL (file), 1, false).error, "");

            device().filterStatus[1][0] ^= 0x4;
            records.checkCurrentPresetUnderItsProductName (device());
            const auto files = PresetFileWriter::prepareQuitFiles (device(), records);
            ASSERT_EQ (files.size(), 1u);
            ASSERT_EQ (PresetFileWriter::writeQuitFile (files[0]), "");

            EXPECT_EQ (expectLoadsBack (file), c.expectedName);
            file.deleteFile();
        }
    }
}
