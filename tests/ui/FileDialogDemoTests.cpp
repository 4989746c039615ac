#include <gtest/gtest.h>
#include "support/app/DemoSession.h"
#include "support/app/InputFence.h"
#include "support/app/PresetBarDemoSteps.h"
#include "support/app/ScreenTools.h"
#include "ui/LookAndFeelCustom.h"

// The tool's file dialogs in the demo build as a person meets them, on a display without a window
// manager and under one (openbox), which hands the keyboard to the windows it maps: a save dialog
// takes a name typed at once, the question before a file is overwritten opens on "Cancel", and
// Escape cancels every file dialog wherever its focus is. Driven with xdotool, read back from the
// display, the files and the simulated product's log.

namespace
{
    const juce::Point<int> mapperTab { 240, 14 }, firmwareTab { 560, 14 };
    // The preset bar's Load and Save; the curve editor's button on the mapper tab and its Load and
    // Save; the firmware tab's "Manual update" and its file button.
    const juce::Point<int> presetLoad { 659, 518 }, presetSave { 742, 518 };
    const juce::Point<int> curveEditorButton { 584, 55 }, curveLoad { 149, 316 }, curveSave { 149, 356 };
    const juce::Point<int> manualUpdate { 347, 78 }, firmwareLoad { 305, 131 };

    // Within a file dialog (600 x 500): its file name field and the text of its path list.
    const juce::Point<int> nameFieldInDialog { 300, 445 }, pathTextInDialog { 160, 59 };
    const juce::Rectangle<int> nameFieldAreaInDialog { 55, 424, 540, 30 };
    /** The band along the top of a dialog's window where its title is drawn. */
    constexpr int dialogTitleHeight = 30;

    const juce::String overwriteTitle ("File already exists");

    /** A window manager to run the demo under, or none. */
    struct Desktop
    {
        const char* name;
        bool windowManager;
    };

    void PrintTo (const Desktop& d, std::ostream* os)  { *os << d.name; }

    /** Clicks at a position of a window shown on the screen. */
    bool clickInWindow (DemoSession& demo, const juce::String& title, juce::Point<int> position)
    {
        const auto area = demo.windowArea (title);
        return ! area.isEmpty() && demo.click (area.getPosition() + position - demo.windowOrigin);
    }

    /** Clicks the button until a window with this title shows: a button still disabled while the
        demo reads the product opens nothing. */
    bool openDialog (DemoSession& demo, juce::Point<int> button, const juce::String& title)
    {
        return DemoSession::waitUntil ([&]
        {
            demo.click (button);
            return DemoSession::waitUntil ([&] { return demo.isWindowShown (title); }, 3000);
        }, 30000);
    }

    /** The dialog's file name field shows the keyboard focus (the look draws its ring around it). */
    bool nameFieldShowsFocus (DemoSession& demo, const juce::String& title)
    {
        const auto area = demo.windowArea (title);
        return ! area.isEmpty()
                 && demo.countLivePixels (nameFieldAreaInDialog + area.getPosition() - demo.windowOrigin, LookAndFeelCustom::focusColour, 40) >= 100;
    }

    bool gone (DemoSession& demo, const juce::String& title)
    {
        return DemoSession::waitUntil ([&] { return ! demo.isWindowShown (title); }, 10000);
    }
}

class FileDialogDemo : public ::testing::TestWithParam<Desktop>
{
protected:
    void SetUp() override
    {
        if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
            GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

        if (GetParam().windowManager && ScreenTools::findTool ("openbox").isEmpty())
            GTEST_SKIP() << "openbox is not installed (scripts/setup installs it)";

        ASSERT_TRUE (files.createDirectory());
        demo.setWorkingFolder (files);

        if (GetParam().windowManager)
            demo.useWindowManager();

        ASSERT_TRUE (demo.start()) << "Xvfb, the window manager or the demo did not start";
        ASSERT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "screenshots in ") << demo.folder.getFullPathName();
    }

    void TearDown() override
    {
        demo.keepFiles = demo.keepFiles || HasFailure();
    }

    DemoSession demo;
    juce::File files = demo.folder.getChildFile ("files");
};

// Each save dialog proposes a file that exists. Return at once asks before it is overwritten, with
// the focus on "Cancel": Return keeps the file and the dialog, Escape closes the dialog. Then a name
// typed as soon as the dialog shows replaces the proposed one (its extension stays): Return saves
// into that file.
TEST_P (FileDialogDemo, ASaveDialogTakesANameTypedAtOnceAndReturnNeverOverwritesAFile)
{
    struct SaveDialog
    {
        const char* name;
        std::vector<juce::Point<int>> wayThere;
        juce::Point<int> button;
        juce::String title;
        const char* proposed;
        const char* typedFile;
    };

    const SaveDialog dialogs[] = {
        { "the preset bar's Save", {},                              presetSave, "Save preset to file...", "Preset 1.pvp", "Mine.pvp" },
        { "Save curve to file",    { mapperTab, curveEditorButton }, curveSave,  "Save curve to file...",  "curve.txt",    "Mine.txt" },
    };

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.name);
        const auto proposed = files.getChildFile (d.proposed);
        ASSERT_TRUE (proposed.replaceWithText ("kept"));

        for (auto p : d.wayThere)
            ASSERT_TRUE (InputFence::clickTaken (demo, p)) << (demo.keepFiles = true, "a click on the way was not taken");

        ASSERT_TRUE (openDialog (demo, d.button, d.title)) << (demo.keepFiles = true, "no save dialog");
        EXPECT_TRUE (DemoSession::waitUntil ([&] { return nameFieldShowsFocus (demo, d.title); }, 10000))
            << (demo.keepFiles = true, "the name field does not show the focus");
        demo.key ("Return");
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.isWindowShown (overwriteTitle); }, 10000))
            << (demo.keepFiles = true, "no question before the file is overwritten");

        juce::String seen;
        EXPECT_TRUE (demo.waitForFocusedButton (overwriteTitle, 2, 1, 5000, seen)) << "the focus is not on \"Cancel\": " << seen;
        demo.key ("Return");
        ASSERT_TRUE (gone (demo, overwriteTitle)) << "the question stayed after Return";
        EXPECT_TRUE (demo.isWindowShown (d.title)) << "the dialog went with the question";

        demo.key ("Escape");
        EXPECT_TRUE (gone (demo, d.title)) << "the dialog stayed after Escape";
        EXPECT_EQ (proposed.loadFileAsString(), "kept");

        // A name typed as soon as the dialog shows.
        // Typed with no click into the field: once its field shows the focus, as a person sees it
        // before typing (keys the window system sends before the dialog has the focus go elsewhere).
        ASSERT_TRUE (openDialog (demo, d.button, d.title)) << "no save dialog the second time";
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return nameFieldShowsFocus (demo, d.title); }, 10000))
            << (demo.keepFiles = true, "the name field does not show the focus the second time");
        demo.type ("Mine");
        demo.key ("Return");
        EXPECT_TRUE (DemoSession::waitUntil ([&] { return files.getChildFile (d.typedFile).existsAsFile(); }, 15000))
            << (demo.keepFiles = true, "the typed name was not taken");
        EXPECT_TRUE (gone (demo, d.title));
        EXPECT_EQ (proposed.loadFileAsString(), "kept");
    }

    EXPECT_TRUE (demo.waitForProductWrite ("preset 0 kind 7 item 0: 0x4D696E65", 15000)) << "the preset's name \"Mine\" did not reach the product";
    EXPECT_EQ (juce::StringArray::fromLines (files.getChildFile ("Mine.txt").loadFileAsString().trim()).size(), 128);
}

// Each file dialog of the tool, as it opens and with the focus put in one of its text fields by a
// click: Escape closes it, and nothing is loaded or saved.
TEST_P (FileDialogDemo, EscapeCancelsEveryFileDialogWhereverItsFocusIs)
{
    struct Dialog
    {
        const char* name;
        std::vector<juce::Point<int>> wayThere;     ///< clicked once, before the first of its group
        juce::Point<int> button;
        juce::String title;
        std::vector<juce::Point<int>> focusClicks;  ///< in the dialog; none: as it opens
    };

    const Dialog dialogs[] = {
        { "preset Load",                 {},                             presetLoad,   "Load preset from file...",     {} },
        { "preset Load, name field",     {},                             presetLoad,   "Load preset from file...",     { nameFieldInDialog } },
        { "preset Load, path text",      {},                             presetLoad,   "Load preset from file...",     { pathTextInDialog } },
        { "preset Save",                 {},                             presetSave,   "Save preset to file...",       {} },
        { "preset Save, name field",     {},                             presetSave,   "Save preset to file...",       { nameFieldInDialog } },
        { "curve Load",                  { mapperTab, curveEditorButton }, curveLoad,  "Load curve from file...",      {} },
        { "curve Load, name field",      {},                             curveLoad,    "Load curve from file...",      { nameFieldInDialog } },
        { "curve Save",                  {},                             curveSave,    "Save curve to file...",        {} },
        { "curve Save, path text",       {},                             curveSave,    "Save curve to file...",        { pathTextInDialog } },
        { "firmware file",               { firmwareTab, manualUpdate },  firmwareLoad, "Choose a firmware Hex file...", {} },
        { "firmware file, name field",   {},                             firmwareLoad, "Choose a firmware Hex file...", { nameFieldInDialog } },
    };

    const auto writesBefore = demo.productWrites();

    for (const auto& d : dialogs)
    {
        SCOPED_TRACE (d.name);

        for (auto p : d.wayThere)
            ASSERT_TRUE (InputFence::clickTaken (demo, p)) << (demo.keepFiles = true, "a click on the way was not taken");

        ASSERT_TRUE (openDialog (demo, d.button, d.title)) << (demo.keepFiles = true, "no dialog");

        for (auto p : d.focusClicks)
        {
            // The dialog's content takes clicks once it is drawn: its title is drawn with the rest,
            // along the top of the dialog's window, wherever a window manager placed it.
            ASSERT_TRUE (DemoSession::waitUntil ([&]
            {
                const auto dialog = demo.windowArea (d.title) - demo.windowOrigin;
                return ! dialog.isEmpty()
                         && demo.waitForText (dialog.withHeight (dialogTitleHeight), PresetBarDemoSteps::shownTitleOf (d.title), true, 1000);
            }, 10000)) << (demo.keepFiles = true, "the dialog was not drawn");
            ASSERT_TRUE (clickInWindow (demo, d.title, p));
        }

        demo.key ("Escape");
        ASSERT_TRUE (gone (demo, d.title)) << (demo.keepFiles = true, "the dialog stayed after Escape");
    }

    EXPECT_EQ (files.findChildFiles (juce::File::findFiles, false).size(), 0) << "a dialog saved a file";
    EXPECT_EQ (demo.productWrites(), writesBefore) << "a dialog loaded a file";
    EXPECT_TRUE (demo.isRunning());
}

INSTANTIATE_TEST_SUITE_P (Desktops, FileDialogDemo,
                          ::testing::Values (Desktop { "NoWindowManager", false }, Desktop { "Openbox", true }),
                          [] (const auto& info) { return std::string (info.param.name); });
