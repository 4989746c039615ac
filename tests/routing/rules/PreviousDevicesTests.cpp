/*
 * Checks how PreviousDevices keeps remembered USB devices as "VidPid::" entries in a
 * juce::PropertiesFile: replacing an entry, exact-key lookup, key text for vidPids with the top
 * bit set, listing and clearing. It also checks that nothing is stored or found when the file is
 * unreadable or absent. Each test gets a fresh XML properties file in its own folder, which
 * TearDown removes.
 */
#include "support/headless/DeviceTestSupport.h"
#include "routing/PreviousDevices.h"
#include "support/headless/TestFolders.h"

namespace
{
    juce::PropertiesFile::Options optionsIn (const juce::File& folder)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Pellion Tools";
        options.filenameSuffix = ".pvProperties";
        options.folderName = folder.getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        // A negative delay turns off the save timer. The XML format matters for the
        // unreadable-file test, which writes truncated XML by hand.
        options.millisecondsBeforeSaving = -1;
        return options;
    }
}

class RememberedDevices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = TestFolders::makeUnique ("previous-");
        EXPECT_TRUE (folder.isDirectory());
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("Pellion Tools.pvProperties"), optionsIn (folder));
    }

    void TearDown() override
    {
        file = nullptr;
        folder.deleteRecursively();
    }

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> file;
};

TEST_F (RememberedDevices, KeysValuesAndLookups)
{
    PreviousDevices previous (file.get());
    // A property unrelated to remembered devices, which clear() must leave in place.
    file->setValue ("00A1B2C344556677::USB-C Host In 1", "My keys");

    // A device reported again replaces what was kept of it.
    EXPECT_TRUE (previous.store ("93458996", "SYNTH", 1, 1));
    EXPECT_TRUE (previous.store ("93458996", "SYNTH 2", 2, 1));
    // The second store overwrote the first under the same key; the value keeps the name, input
    // count and output count between fixed markers.
    EXPECT_EQ (file->getValue ("VidPid::93458996"), "Name::SYNTH 2::CnInNb::2::CnOutNb::1");
    EXPECT_EQ (file->getAllProperties().size(), 2) << "no second key for the same device";

    // A VID of 0x8000 or more: the key holds the unsigned value, which reads back bit for bit.
    const juce::int32 highVid = (juce::int32) 0x8A4D0001u;
    const auto highText = PreviousDevices::textOf (highVid);
    // 0x8A4D0001 read as unsigned is 2320302081; reading that text back must give the same bits as
    // the negative juce::int32. "4294967295" is 0xFFFFFFFF and reads as -1, and text that is not a
    // number reads as 0.
    EXPECT_EQ (highText, "2320302081");
    EXPECT_TRUE (previous.store (highText, "PADS", 0, 2));
    EXPECT_EQ (PreviousDevices::readVidPid (highText), highVid);
    EXPECT_EQ (PreviousDevices::readVidPid ("4294967295"), -1);
    EXPECT_EQ (PreviousDevices::readVidPid ("not a number"), 0);

    // A key that merely begins with the text is another device.
    EXPECT_TRUE (previous.store ("1234", "LONG KEY", 3, 3));
    juce::String name;
    int ins = -1, outs = -1;
    // Lookups match the whole key, so "123" does not find "1234"; on a miss the output arguments
    // keep their values.
    EXPECT_FALSE (previous.find ("123", name, ins, outs));
    EXPECT_EQ (ins, -1) << "nothing written when not found";
    ASSERT_TRUE (previous.find ("1234", name, ins, outs));
    EXPECT_EQ (name, "LONG KEY");
    ASSERT_TRUE (previous.find (highText, name, ins, outs));
    EXPECT_EQ (name, "PADS");
    EXPECT_EQ (ins, 0);
    EXPECT_EQ (outs, 2);

    // Keys come back without their prefix, in the order they were stored.
    EXPECT_EQ (previous.list(), juce::StringArray ("93458996", highText, "1234"));

    // A value without its markers is no remembered device.
    file->setValue ("VidPid::77", "Name::BROKEN::CnInNb::1");
    // The value lacks the CnOutNb marker, so find fails, yet list() still reports the key because
    // listing looks at keys alone.
    EXPECT_FALSE (previous.find ("77", name, ins, outs));
    EXPECT_TRUE (previous.list().contains ("77"));

    previous.clear();
    EXPECT_TRUE (previous.list().isEmpty());
    EXPECT_EQ (file->getValue ("00A1B2C344556677::USB-C Host In 1"), "My keys") << "other properties stay";
    // Only the foreign property is left, so clear() removed every VidPid entry and nothing else.
    EXPECT_EQ (file->getAllProperties().size(), 1);
}

TEST_F (RememberedDevices, NothingWhileTheFileCannotBeRead)
{
    auto unreadable = folder.getChildFile ("broken.pvProperties");
    // A truncated XML document, so the properties file fails to load.
    unreadable.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=");
    juce::PropertiesFile broken (unreadable, optionsIn (folder));
    ASSERT_FALSE (broken.isValidFile());

    // The same checks run on a file that failed to load and on a null pointer: store and find
    // report false, list is empty, and clear is called only to show it returns.
    for (auto* properties : { &broken, (juce::PropertiesFile*) nullptr })
    {
        PreviousDevices previous (properties);
        juce::String name;
        int ins = 0, outs = 0;

        EXPECT_FALSE (previous.store ("42", "KEYS", 1, 1));
        EXPECT_FALSE (previous.find ("42", name, ins, outs));
        EXPECT_TRUE (previous.list().isEmpty());
        previous.clear();
    }

    // The refused store left no key in the broken file.
    EXPECT_FALSE (broken.containsKey ("VidPid::42"));
}
