// The folder a file dialog opens in: where the user last chose a file of the same kind.

#include <gtest/gtest.h>
#include "files/LastFolders.h"
#include "support/headless/TestFolders.h"

TEST (LastFolders, EachKindOpensInTheFolderOfItsLastFileWhileThatFolderExists)
{
    const auto root = TestFolders::makeUnique ("folders-");
    const auto presets = root.getChildFile ("presets"), firmware = root.getChildFile ("firmware"), stick = root.getChildFile ("stick");

    for (auto& folder : { presets, firmware, stick })
        ASSERT_TRUE (folder.createDirectory());

    juce::PropertiesFile::Options options;
    options.applicationName = "LastFoldersTest";
    options.filenameSuffix = ".properties";
    juce::PropertiesFile properties (root.getChildFile ("tool.properties"), options);

    using Kind = LastFolders::Kind;
    const auto workingDirectory = juce::File::getCurrentWorkingDirectory();

    // The properties file keeps the folders, and without one the session does.
    for (auto* kept : { &properties, (juce::PropertiesFile*) nullptr })
    {
        SCOPED_TRACE (kept != nullptr ? "in the properties" : "for the session");

        for (auto kind : { Kind::presets, Kind::firmware, Kind::curves })
            if (kept != nullptr)
                EXPECT_EQ (LastFolders::folderFor (kind, kept), workingDirectory) << "nothing chosen yet";

        LastFolders::remember (Kind::presets, juce::URL (presets.getChildFile ("Set.pvp")), kept);
        LastFolders::remember (Kind::firmware, juce::URL (firmware.getChildFile ("host.hex")), kept);
        LastFolders::remember (Kind::curves, juce::URL (stick.getChildFile ("soft.txt")), kept);
        // A choice that is no local file changes nothing.
        LastFolders::remember (Kind::presets, juce::URL ("http://127.0.0.1/Set.pvp"), kept);

        EXPECT_EQ (LastFolders::folderFor (Kind::presets, kept), presets);
        EXPECT_EQ (LastFolders::folderFor (Kind::firmware, kept), firmware);
        EXPECT_EQ (LastFolders::folderFor (Kind::curves, kept), stick);
    }

    EXPECT_EQ (properties.getValue (LastFolders::keyOf (Kind::presets)), presets.getFullPathName());

    // A folder that is gone gives way to the working directory.
    ASSERT_TRUE (stick.deleteRecursively());
    EXPECT_EQ (LastFolders::folderFor (Kind::curves, &properties), workingDirectory);
    EXPECT_EQ (LastFolders::folderFor (Kind::curves, nullptr), workingDirectory);

    root.deleteRecursively();
}
