// Names that are no UTF-8, as an archive or another system can leave them, in the demo build as a
// person meets them: each file chooser opened on a folder holding such names leaves them out of
// its list (no entry it shows is one it cannot open), still opens the file beside them, and the
// tool lives; the tool started with such an argument, as a file manager's "open with" gives it, opens
// its window and reads its product.

#include "support/app/DemoSession.h"
#include "support/app/FirmwareImages.h"
#include "support/app/InputFence.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace
{
    // Window positions of the file dialog (600 x 500, centred on the screen): its first two
    // entries, the text of each, and its Open button.
    const juce::Point<int> firstEntry { 160, 137 }, dialogOpen { 645, 526 };
    const juce::Rectangle<int> firstEntryText { 120, 127, 380, 20 }, secondEntryText { 120, 148, 380, 20 };

    /** The ill-formed sequences, each after an "x" and before a word and 200 bytes of "y". */
    std::vector<std::string> undecodableNames (const std::string& suffix)
    {
        std::vector<std::string> names;

        for (const std::string sequence : { "\xC0\x80", "\xE0\x80\x80", "\xF0\x80\x80\x80", "\x80", "\xE2\x82" })
            names.push_back ("x" + sequence + " unreadable " + std::string (200, 'y') + suffix);

        return names;
    }

    /** A file chooser: how it is opened, the file it should open beside the undecodable names, and
        how the tool shows that it did. */
    struct Chooser
    {
        const char* name;
        std::vector<juce::Point<int>> clicksToOpen;
        juce::String title;
        const char* fileName;
        std::function<std::string()> fileContent;
        std::function<bool (DemoSession&)> opened;
    };

    void PrintTo (const Chooser& chooser, std::ostream* out)
    {
        *out << chooser.name;
    }

    int countWritesOfKind (const DemoSession& demo, int kind)
    {
        int count = 0;

        for (auto& line : demo.productWrites())
            count += line.contains (" kind " + juce::String (kind) + " ") ? 1 : 0;

        return count;
    }

    const Chooser choosers[] = {
        { "FirmwareTab", { { 560, 14 }, { 347, 78 }, { 305, 131 } }, "Choose a firmware Hex file...", "image.hex",
          [] { return FirmwareImages::makeFirmware (38, 600).hexText.toStdString(); },
          [] (DemoSession& demo) { return demo.waitForText (DemoSession::statusLine(), "successfully loaded", true, 15000); } },

        // A falling line, which is no factory curve: it goes to the product two seconds after the load.
        { "CurveEditor", { { 240, 14 }, { 584, 55 }, { 149, 316 } }, "Load curve from file...", "curve.txt",
          []
          {
              std::string text;

              for (int i = 0; i < 128; ++i)
                  text += std::to_string (127 - i) + "\n";

              return text;
          },
          [] (DemoSession& demo) { return DemoSession::waitUntil ([&] { return countWritesOfKind (demo, 11) > 0; }, 15000); } },

        { "PresetBar", { { 659, 518 } }, "Load preset from file...", "Stage.pvp",
          [] { return juce::File (PELLION_SOURCE_DIR).getChildFile ("tests/golden/jorvek_4.5.pvp").loadFileAsString().toStdString(); },
          [] (DemoSession& demo) { return DemoSession::waitUntil ([&] { return countWritesOfKind (demo, 7) > 0; }, 15000); } },
    };
}

class UndecodableNamesDemo : public ::testing::TestWithParam<Chooser> {};

TEST_P (UndecodableNamesDemo, TheChooserLeavesThemOutOpensTheFileBesideThemAndTheToolLives)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    const auto& chooser = GetParam();
    DemoSession demo;
    const auto folder = demo.folder.getChildFile ("files");
    ASSERT_TRUE (folder.createDirectory());
    std::ofstream (folder.getChildFile (chooser.fileName).getFullPathName().toStdString()) << chooser.fileContent();

    // The framework cannot name these files; the system's own calls make them.
    const auto suffix = folder.getChildFile (chooser.fileName).getFileExtension().toStdString();
    std::vector<std::string> rawPaths;

    for (const auto& name : undecodableNames (suffix))
    {
        rawPaths.push_back (folder.getFullPathName().toStdString() + "/" + name);
        ASSERT_TRUE (std::ofstream (rawPaths.back()) << chooser.fileContent());
    }

    demo.setWorkingFolder (folder);
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

    // The way to the button; the button itself may still be disabled (the curve editor reads the
    // curves first), so it is clicked until its dialog shows. A click that lands while the dialog
    // opens goes nowhere: the dialog is modal from its first moment.
    for (size_t i = 0; i + 1 < chooser.clicksToOpen.size(); ++i)
        ASSERT_TRUE (InputFence::clickTaken (demo, chooser.clicksToOpen[i])) << (demo.keepFiles = true, "a click on the way was not taken");

    ASSERT_TRUE (DemoSession::waitUntil ([&]
    {
        demo.click (chooser.clicksToOpen.back());
        return DemoSession::waitUntil ([&] { return demo.isWindowShown (chooser.title); }, 2000);
    }, 30000)) << (demo.keepFiles = true, "no file dialog");

    // The file is the only entry: none of the names is listed.
    ASSERT_TRUE (demo.waitForText (firstEntryText, chooser.fileName, true, 20000, false))
        << (demo.keepFiles = true, "first entry read: ") << demo.readText (firstEntryText, true, false);
    EXPECT_FALSE (demo.readText (secondEntryText, true, false).contains ("unreadable"))
        << (demo.keepFiles = true, "second entry read: ") << demo.readText (secondEntryText, true, false);

    demo.click (firstEntry);
    demo.click (dialogOpen);
    EXPECT_TRUE (DemoSession::waitUntil ([&] { return ! demo.isWindowShown (chooser.title); }, 15000))
        << (demo.keepFiles = true, "the dialog stayed");
    EXPECT_TRUE (chooser.opened (demo)) << (demo.keepFiles = true, "the file was not opened; status line read: ")
                                        << demo.readText (DemoSession::statusLine(), true);
    EXPECT_FALSE (demo.isWindowShown ("Error"));
    EXPECT_TRUE (demo.isRunning());

    for (const auto& path : rawPaths)
        std::remove (path.c_str());
}

INSTANTIATE_TEST_SUITE_P (EachFileChooser, UndecodableNamesDemo, ::testing::ValuesIn (choosers),
                          [] (const auto& info) { return std::string (info.param.name); });

// An argument of those bytes, followed by 240 more: the framework makes text of every argument at
// start, although the tool reads none.
TEST (UndecodableNamesDemoStart, WithSuchAnArgumentTheToolOpensItsWindowAndReadsItsProduct)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    demo.setRawArgument ("x\xC0\x80" + std::string (240, 'y') + ".txt");
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    EXPECT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "screenshots in ") << demo.folder.getFullPathName();
    EXPECT_TRUE (demo.isWindowShown ("Pellion Tools"));
    EXPECT_TRUE (demo.isRunning());
}
