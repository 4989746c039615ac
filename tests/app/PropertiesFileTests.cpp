// The tool's properties file against what the user's home holds: a file the tool could not read is
// never written over, and the user is told once as the tool starts; a file that cannot be written is
// named once, when a save fails. The whole main component
// over a simulated product; one test per process (ctest), since each builds a main component.

#include "support/app/PresetBarTestSupport.h"
#include "files/LastFolders.h"

namespace
{
    /** Two products' port names and the devices seen on their host ports, as an earlier run kept
        them: the file ends in the middle of an entry (a disk that filled up, a crash while it was
        written). */
    const char* truncatedProperties =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n\n"
        "<PROPERTIES>\n"
        "  <VALUE name=\"0000000A0000000B0000000C::USB-C Virtual In 1\" val=\"Desk\"/>\n"
        "  <VALUE name=\"0000000A0000000B0000000C::Preset 1\" val=\"/home/user/sets/Live.pvp\"/>\n"
        "  <VALUE name=\"000000110000002200000033::MIDI Out 2\" val=\"Synth rack\"/>\n"
        "  <VALUE name=\"VidPid::174801536\" val=\"Name::Studio Keys 61::CnInNb::1::CnOutNb::1\"/>\n"
        "  <VALUE name=\"VidPid::477536434\" val=\"Name::Pad Grid::CnInNb::2::CnOutNb::2\"/>\n"
        "  <VALUE name=\"LastPresetFolder\" val=\"/home/user/sets\"/>\n"
        "  <VALUE name=\"LastCurveFol";
}

/** What the home holds when the tool starts. */
struct PropertiesHomeCase
{
    const char* name;
    enum Home
    {
        sound,          ///< no properties file yet: it is made
        unreadable,     ///< a properties file that ends in the middle of an entry
        unwritable      ///< the properties folder cannot be made: a file of its name stands there
    } home;
    /** The title of the box that tells of it, or nullptr for none. */
    const char* toldTitle;
};

void PrintTo (const PropertiesHomeCase& c, std::ostream* os)  { *os << c.name; }

class PropertiesFileKeeping : public PresetBarFixture,
                              public ::testing::WithParamInterface<PropertiesHomeCase>
{
protected:
    void SetUp() override
    {
        // The home is prepared before the tool starts and reads it.
        const auto file = toolPropertiesFile();

        switch (GetParam().home)
        {
            case PropertiesHomeCase::sound:
                break;

            case PropertiesHomeCase::unreadable:
                ASSERT_TRUE (file.getParentDirectory().createDirectory());
                ASSERT_TRUE (file.replaceWithText (truncatedProperties));
                break;

            case PropertiesHomeCase::unwritable:
                ASSERT_TRUE (file.getParentDirectory().replaceWithText ("not a folder"));
                break;
        }

        PresetBarFixture::SetUp();
    }

    /** The boxes read so far that have this title. */
    int boxesTitled (const juce::String& title) const
    {
        return (int) std::count_if (main->boxes.begin(), main->boxes.end(),
                                    [expected = boxText (title)] (const juce::String& text) { return text == expected; });
    }

    static juce::String boxText (const juce::String& title)
    {
        const auto file = toolPropertiesFile();
        return title == ApplicationPropertiesFile::notReadTitle ? ApplicationPropertiesFile::describeNotRead (file)
                                                                : ApplicationPropertiesFile::describeNotWritten (file);
    }
};

// The user saves a preset into a file in one folder, then loads one from another: the folder is
// noted each time (and the file for the preset), and the framework saves the properties three
// seconds later.
TEST_P (PropertiesFileKeeping, AnUnreadableFileIsKeptAndAFileNotWrittenIsNamedOnce)
{
    const auto& c = GetParam();
    const auto file = toolPropertiesFile();
    const auto before = file.existsAsFile() ? file.loadFileAsString() : juce::String();
    const auto sets = folder.folder.getChildFile ("sets"), other = folder.folder.getChildFile ("other");
    ASSERT_TRUE (sets.createDirectory());
    ASSERT_TRUE (other.createDirectory());

    connect();

    // A file that could not be read is told of as the tool starts: its port names do not show.
    EXPECT_EQ (boxesTitled (ApplicationPropertiesFile::notReadTitle), c.home == PropertiesHomeCase::unreadable ? 1 : 0);

    saveTo (sets.getChildFile ("Live.pvp"));
    ASSERT_TRUE (sets.getChildFile ("Live.pvp").existsAsFile());

    // The tool still opens its dialogs where the user last chose, while it runs.
    EXPECT_EQ (LastFolders::folderFor (LastFolders::Kind::presets, main->getPropertiesFile()), sets);

    // The framework's delayed save, on the real clock.
    if (c.toldTitle == nullptr)
    {
        ASSERT_TRUE (pumpUntil ([&] { return file.loadFileAsString().contains (sets.getFullPathName()); }, 30000));
    }
    else
    {
        ASSERT_TRUE (pumpUntil ([&] { return boxesTitled (c.toldTitle) == 1; }, 30000)) << main->boxes.joinIntoString ("\n");
        EXPECT_TRUE (boxText (c.toldTitle).contains (file.getFullPathName())) << "the file is not named";
    }

    // A second change (a copy of the file loaded from another folder), saved at once: a failure is
    // not told again.
    ASSERT_TRUE (sets.getChildFile ("Live.pvp").copyFileTo (other.getChildFile ("Studio.pvp")));
    loadFrom (other.getChildFile ("Studio.pvp"));
    EXPECT_EQ (LastFolders::folderFor (LastFolders::Kind::presets, main->getPropertiesFile()), other);
    EXPECT_EQ (main->propertiesFile->saveChanges(), c.toldTitle == nullptr);
    pump (100);

    for (auto* title : { ApplicationPropertiesFile::notReadTitle, ApplicationPropertiesFile::notWrittenTitle })
        EXPECT_EQ (boxesTitled (title), c.toldTitle != nullptr && juce::String (title) == c.toldTitle ? 1 : 0) << title;

    // The tool goes, saving what it may.
    main = nullptr;

    switch (c.home)
    {
        case PropertiesHomeCase::sound:
        {
            juce::PropertiesFile saved (file, MainComponent::getPropertiesOptions());
            ASSERT_TRUE (saved.isValidFile());
            EXPECT_EQ (saved.getValue (LastFolders::keyOf (LastFolders::Kind::presets)), other.getFullPathName());
            break;
        }

        case PropertiesHomeCase::unreadable:
            EXPECT_EQ (file.loadFileAsString(), before) << "the file the tool could not read was written over";
            break;

        case PropertiesHomeCase::unwritable:
            EXPECT_TRUE (file.getParentDirectory().existsAsFile());
            EXPECT_FALSE (file.exists());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Homes, PropertiesFileKeeping, ::testing::Values (
    PropertiesHomeCase { "sound",      PropertiesHomeCase::sound,      nullptr },
    PropertiesHomeCase { "unreadable", PropertiesHomeCase::unreadable, ApplicationPropertiesFile::notReadTitle },
    PropertiesHomeCase { "unwritable", PropertiesHomeCase::unwritable, ApplicationPropertiesFile::notWrittenTitle }),
    [] (const auto& info) { return std::string (info.param.name); });
