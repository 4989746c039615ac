#include "support/app/PopUpList.h"
#include "support/app/PresetBarDemoSteps.h"

/* The preset bar in the demo build, as a person uses it: clicked and typed into on a virtual display,
   the file dialog answered by typing a path, and read back from what the simulated Jorvek carried out. */

using namespace PresetBarDemoSteps;

class PresetBarDemo : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
            GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

        ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
        ASSERT_TRUE (demo.waitUntilConnected()) << "screenshot kept in " << demo.folder.getFullPathName();
    }

    void TearDown() override
    {
        demo.keepFiles = HasFailure();
    }

    /** Presses a button of the bar and tells whether a file dialog with that title came up. */
    bool pressForDialog (juce::Point<int> button, const juce::String& title, int timeoutMs = 15000)
    {
        return PresetBarDemoSteps::pressForDialog (demo, button, title, timeoutMs);
    }

    bool answerDialog (const juce::File& file, const juce::String& title)  { return PresetBarDemoSteps::answerDialog (demo, file, title); }
    bool dialogGone (const juce::String& title)                            { return PresetBarDemoSteps::dialogGone (demo, title); }
    void saveThenChangeARoute (const juce::File& file)                     { PresetBarDemoSteps::saveThenChangeARoute (demo, file); }

    DemoSession demo;
};

TEST_F (PresetBarDemo, SaveWritesAFileAChangeMakesSaveActiveAndLoadWritesTheDifferenceBack)
{
    const auto file = demo.home.getChildFile ("Live.pvp");

    // Save: the file is written and the preset takes its name.
    ASSERT_TRUE (pressForDialog (saveButton, "Save preset to file...")) << "no save dialog";
    ASSERT_TRUE (answerDialog (file, "Save preset to file...")) << "the save dialog stayed";
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return file.existsAsFile(); }, 15000)) << "no file written";
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return lastWrite (demo).contains ("kind 7") && lastWrite (demo).endsWith ("0x4C697665 0x00000000 0x00000000 0x00000000"); }, 15000))
        << "the name \"Live\" did not reach the product: " << lastWrite (demo);
    EXPECT_TRUE (juce::JSON::parse (file)["PresetName"] == "Live");

    // The preset equals its file: Save is inactive and a click opens nothing.
    EXPECT_FALSE (clickOpensDialog (demo, saveButton, "Save preset to file...")) << "Save still active after the save";

    // A route changed on screen makes Save active again.
    demo.click (firstVirtualInput);
    demo.click (secondVirtualOutput);
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 0 item 16:", 15000))
        << "the route did not reach the product: " << demo.productWrites().joinIntoString (" | ");
    EXPECT_EQ (lastWrite (demo), "preset 0 kind 0 item 16: 0x00020000");
    ASSERT_TRUE (pressForDialog (saveButton, "Save preset to file...")) << "Save inactive after a change";
    demo.click (dialogCancel);
    ASSERT_TRUE (dialogGone ("Save preset to file...")) << "the save dialog stayed after Cancel";

    // Load of the saved file writes the difference back, and only it.
    const int writesBefore = demo.productWrites().size();
    ASSERT_TRUE (pressForDialog (loadButton, "Load preset from file...")) << "no load dialog";
    ASSERT_TRUE (answerDialog (file, "Load preset from file...")) << "the load dialog stayed";
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.productWrites().size() > writesBefore; }, 15000)) << "nothing written after the load";
    EXPECT_FALSE (clickOpensDialog (demo, saveButton, "Save preset to file...")) << "Save still active after loading the file";

    // The route clicked again: every write the load brought goes out before the route's.
    const juce::String routeAgain ("preset 0 kind 0 item 16: 0x00020000");
    ASSERT_TRUE (clickRoute (demo, firstVirtualInput, secondVirtualOutput)) << "the grid took no click";
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.productWrites().indexOf (routeAgain, false, writesBefore) >= 0; }, 15000))
        << "the route clicked again did not reach the product: " << demo.productWrites().joinIntoString (" | ");

    const auto writes = demo.productWrites();
    juce::StringArray loadWrites;

    for (int i = writesBefore; i < writes.indexOf (routeAgain, false, writesBefore); ++i)
        loadWrites.add (writes[i]);

    ASSERT_EQ (loadWrites.size(), 1) << writes.joinIntoString ("\n");
    EXPECT_EQ (loadWrites[0], "preset 0 kind 0 item 16: 0x00000000") << "the route is not taken back";
}

// Quitting with a preset changed since it was saved: Return and Escape, pressed as the prompt
// opens, only keep the tool open and the file as it was; a click on "Yes, save file(s)" writes it,
// and then the tool quits.
TEST_F (PresetBarDemo, TheQuitPromptsKeysOnlyStayAndLeaveTheFileAsItWas)
{
    const auto file = demo.home.getChildFile ("Live.pvp");

    saveThenChangeARoute (file);

    if (HasFatalFailure())
        return;

    const auto saved = file.loadFileAsString();

    auto promptShown = [this] (int timeoutMs) { return demo.waitForText (quitPromptTitle, "Save presets file", true, timeoutMs, false); };
    auto promptGone = [this] { return demo.waitForTextGone (quitPromptTitle, "Save presets file", true, 10000, false); };

    // Return, then Escape: each time the prompt goes, the tool stays and the file is untouched.
    for (auto* key : { "Return", "Escape" })
    {
        ASSERT_TRUE (demo.pressCloseButton()) << "no main window to close";
        ASSERT_TRUE (promptShown (15000)) << "no quit prompt before " << key << "; read: " << demo.readText (quitPromptTitle, true, false);
        demo.moveMouse (quitPromptMiddle);
        demo.key (key);
        ASSERT_TRUE (promptGone()) << "the prompt stayed after " << key;
        EXPECT_TRUE (stayed (demo)) << "the tool quit after " << key;
        EXPECT_EQ (file.loadFileAsString(), saved) << "the file was written after " << key;
    }

    // The click writes the changed preset into its file, then the tool quits.
    ASSERT_TRUE (demo.pressCloseButton());
    ASSERT_TRUE (promptShown (15000)) << "no quit prompt for the click";
    demo.click (quitPromptYes);
    EXPECT_TRUE (demo.waitUntilEnded (20000)) << "the tool stayed after \"Yes, save file(s)\"";
    EXPECT_TRUE (juce::JSON::parse (file)["Router"][16] == "20000") << file.loadFileAsString();
}

// The quit prompt answered from the keyboard by a user who watches it: the focus is drawn on
// "Cancel" when it opens and on each button Tab and Shift-Tab move it to; Return gives the answer
// of the button drawn with the focus: "Cancel" after going round keeps the tool and the file,
// "Yes, save file(s)" once the focus is seen on it writes the file and quits.
TEST_F (PresetBarDemo, TheQuitPromptShowsItsFocusAndReturnGivesTheAnswerShown)
{
    const auto file = demo.home.getChildFile ("Live.pvp");

    saveThenChangeARoute (file);

    if (HasFatalFailure())
        return;

    const auto saved = file.loadFileAsString();

    enum { dontSave, saveFiles, stay, numButtons };
    const juce::String title ("Save presets file(s)");
    juce::String seen;

    auto openPrompt = [&]
    {
        if (! demo.pressCloseButton() || ! DemoSession::waitUntil ([&] { return demo.isWindowShown (title); }, 15000))
            return false;

        demo.moveMouse (quitPromptMiddle);
        return demo.waitForFocusedButton (title, numButtons, stay, 5000, seen);
    };

    ASSERT_TRUE (openPrompt()) << seen;

    for (int focus : { dontSave, saveFiles, stay })
    {
        demo.key ("Tab");
        ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, focus, 5000, seen)) << "Tab: " << seen;
    }

    for (int focus : { saveFiles, dontSave, stay })
    {
        demo.key ("shift+Tab");
        ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, focus, 5000, seen)) << "Shift-Tab: " << seen;
    }

    demo.key ("Return");
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return ! demo.isWindowShown (title); }, 10000)) << "the prompt stayed";
    EXPECT_TRUE (stayed (demo)) << "the tool quit after Return on \"Cancel\"";
    EXPECT_EQ (file.loadFileAsString(), saved) << "the file was written after Return on \"Cancel\"";

    // Twice Tab: the focus seen on "Yes, save file(s)", Return writes the file and the tool quits.
    ASSERT_TRUE (openPrompt()) << "the second time: " << seen;
    demo.key ("Tab");
    demo.key ("Tab");
    ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, saveFiles, 5000, seen)) << seen;
    demo.key ("Return");
    EXPECT_TRUE (demo.waitUntilEnded (20000)) << "the tool stayed after Return on \"Yes, save file(s)\"";
    EXPECT_TRUE (juce::JSON::parse (file)["Router"][16] == "20000") << file.loadFileAsString();
}

// The file's folder is gone by the time the quit prompt saves it: the box that says so opens with
// the focus drawn on "Cancel", Tab draws it on "Quit anyway" and back, and Return on "Cancel"
// keeps the tool.
TEST_F (PresetBarDemo, TheSaveFailureBoxShowsItsFocusAndReturnGivesTheAnswerShown)
{
    const auto folder = demo.home.getChildFile ("presets");
    ASSERT_TRUE (folder.createDirectory());
    saveThenChangeARoute (folder.getChildFile ("Live.pvp"));

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (folder.deleteRecursively());

    const juce::String promptTitle ("Save presets file(s)"), failureTitle ("Error");
    enum { quitAnyway, stay, numButtons };
    juce::String seen;

    ASSERT_TRUE (demo.pressCloseButton());
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.isWindowShown (promptTitle); }, 15000)) << "no quit prompt";
    demo.moveMouse (quitPromptMiddle);
    demo.key ("Tab");
    demo.key ("Tab");
    ASSERT_TRUE (demo.waitForFocusedButton (promptTitle, 3, 1, 5000, seen)) << seen;
    demo.key ("Return");

    ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.isWindowShown (failureTitle); }, 15000)) << "no failure box";
    ASSERT_TRUE (demo.waitForFocusedButton (failureTitle, numButtons, stay, 5000, seen)) << seen;

    for (int focus : { quitAnyway, stay })
    {
        demo.key ("Tab");
        ASSERT_TRUE (demo.waitForFocusedButton (failureTitle, numButtons, focus, 5000, seen)) << seen;
    }

    demo.key ("Return");
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return ! demo.isWindowShown (failureTitle); }, 10000)) << "the box stayed";
    EXPECT_TRUE (stayed (demo)) << "the tool quit after Return on \"Cancel\"";
}

namespace
{
    // The box that asks which preset a shared file holds, centred on the window: its title, its
    // message and its preset buttons (the third is "Cancel"). The router tab's third output.
    const juce::Rectangle<int> sharedFileTitle { 240, 172, 400, 26 }, sharedFileMessage { 240, 200, 400, 170 };
    const juce::Point<int> sharedFileSecondPreset { 404, 408 }, thirdVirtualOutput { 574, 158 };
}

// Preset 1 is saved to Live.pvp and changed; preset 2 is chosen, Live.pvp loaded into it, and changed
// too. At quit the file is named with both presets: the box opens with the focus drawn on "Cancel"
// and Escape keeps the tool and the file; a click on a preset writes that preset into the file,
// once, and the tool quits.
TEST_F (PresetBarDemo, TwoChangedPresetsOfOneFileAreNamedAtQuitAndTheFileHoldsTheOneClicked)
{
    const auto file = demo.home.getChildFile ("Live.pvp");

    saveThenChangeARoute (file);

    if (HasFatalFailure())
        return;

    // Preset 2, chosen from the selector's list, takes Live.pvp: Load answers once the product is read
    // again. Its input 1 stays selected in the grid.
    demo.click (presetArrow);
    ASSERT_TRUE (demo.waitForMenu (10000)) << "the preset list did not open";
    demo.key ("Down");
    demo.key ("Return");
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 4 item 0: 0x00004301", 15000)) << "preset 2 was not chosen";
    ASSERT_TRUE (DemoSession::waitUntil ([this] { return pressForDialog (loadButton, "Load preset from file...", 1500); }, 15000)) << "no load dialog";
    ASSERT_TRUE (answerDialog (file, "Load preset from file...")) << "the load dialog stayed";
    ASSERT_TRUE (demo.waitForProductWrite ("preset 1 kind 7 item 1:", 15000)) << "the file's name did not reach preset 2";
    ASSERT_TRUE (InputFence::clickUntil (demo, thirdVirtualOutput, [this] { return drawnTicked (demo, thirdVirtualOutput); }))
        << "the output took no click";
    ASSERT_TRUE (demo.waitForProductWrite ("preset 1 kind 0 item 16: 0x00040000", 15000)) << demo.productWrites().joinIntoString (" | ");
    const auto saved = file.loadFileAsString();

    auto boxShown = [this] (int timeoutMs) { return demo.waitForText (sharedFileTitle, "One file for several presets", true, timeoutMs, false); };
    auto askAboutTheFile = [&]
    {
        if (! demo.pressCloseButton() || ! demo.waitForText (quitPromptTitle, "Save presets file", true, 15000, false))
            return false;

        demo.click (quitPromptYes);
        return boxShown (15000);
    };

    // The box names the file and both presets; Escape keeps the tool and the file as they were.
    ASSERT_TRUE (askAboutTheFile()) << "no box about the shared file; read: " << demo.readText (sharedFileTitle, true, false);
    const auto message = demo.readText (sharedFileMessage, false, false);
    // The text recognition may take the v of ".pvp" for a y under the file's long path.
    EXPECT_TRUE (message.contains ("Live.p")) << message;
    EXPECT_TRUE (message.contains ("Preset 1 (Live)")) << message;
    EXPECT_TRUE (message.contains ("Preset 2 (Live)")) << message;
    juce::String seen;
    demo.moveMouse (quitPromptMiddle);
    EXPECT_TRUE (demo.waitForFocusedButton ("One file for several presets", 3, 2, 5000, seen)) << "not on \"Cancel\": " << seen;
    demo.key ("Escape");
    ASSERT_TRUE (demo.waitForTextGone (sharedFileTitle, "One file for several presets", true, 10000, false)) << "the box stayed after Escape";
    EXPECT_TRUE (stayed (demo)) << "the tool quit after Escape";
    EXPECT_EQ (file.loadFileAsString(), saved) << "the file was written after Escape";

    // A click on "Preset 2" writes preset 2 into the file, and the tool quits.
    ASSERT_TRUE (askAboutTheFile()) << "no box about the shared file the second time";
    demo.click (sharedFileSecondPreset);
    EXPECT_TRUE (demo.waitUntilEnded (20000)) << "the tool stayed after the choice";
    EXPECT_TRUE (juce::JSON::parse (file)["Router"][16] == "40000") << file.loadFileAsString();
}

// Preset 1 saved to P1.pvp; preset 2 chosen and saved into P1.pvp too (the question before the
// file is overwritten answered with a click on "Overwrite"): both are named "P1". The first line
// of the list, "1: P1", then chooses preset 1: the product is switched to it.
TEST_F (PresetBarDemo, OfTwoPresetsOfOneNameTheFirstLineOfTheListChoosesTheFirst)
{
    const auto file = demo.home.getChildFile ("P1.pvp");
    const juce::String title ("Save preset to file...");
    const juce::String nameP1 ("0x50310000 0x00000000 0x00000000 0x00000000");

    ASSERT_TRUE (pressForDialog (saveButton, title)) << "no save dialog";
    ASSERT_TRUE (answerDialog (file, title)) << "the save dialog stayed";
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 7 item 0: " + nameP1, 15000)) << lastWrite (demo);

    demo.click (presetArrow);
    ASSERT_TRUE (demo.waitForMenu (10000)) << "the preset list did not open";
    demo.key ("Down");
    demo.key ("Return");
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 4 item 0: 0x00004301", 15000)) << "preset 2 was not chosen";

    // Save answers once the product is read again; the file is there, so the dialog asks first.
    ASSERT_TRUE (DemoSession::waitUntil ([this, &title] { return pressForDialog (saveButton, title, 1500); }, 15000)) << "no save dialog";
    typeIntoDialog (demo, file);
    ASSERT_TRUE (DemoSession::waitUntil ([this] { return demo.isWindowShown ("File already exists"); }, 10000)) << "no question";
    // Its buttons are found once it is drawn.
    ASSERT_TRUE (DemoSession::waitUntil ([this] { return demo.clickBoxButton ("File already exists", 0); }, 10000))
        << "no \"Overwrite\" to click";
    ASSERT_TRUE (dialogGone (title)) << "the save dialog stayed";
    ASSERT_TRUE (demo.waitForProductWrite ("preset 1 kind 7 item 1: " + nameP1, 15000)) << lastWrite (demo);

    // The first line of the list: preset 1. The list takes the click once it has drawn the line
    // under the pointer highlighted (its ground is white otherwise).
    demo.click (presetArrow);
    ASSERT_TRUE (demo.waitForMenu (10000)) << "the preset list did not open";
    const auto list = demo.windowArea ("menu");
    const auto firstLine = juce::Point<int> (list.getCentreX(), list.getY() + list.getHeight() / 12) - demo.windowOrigin;
    demo.moveMouse (firstLine);
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return PopUpList::lineHighlighted (demo, firstLine.y); }, 10000))
        << "the first line is not highlighted under the pointer";

    ASSERT_TRUE (PopUpList::click (demo, firstLine)) << "the list took no click";

    EXPECT_TRUE (DemoSession::waitUntil ([this]
    {
        return demo.productWrites().joinIntoString ("\n").contains ("kind 4 item 0: 0x00004300");
    }, 15000)) << "choosing \"1: P1\" did not switch the product: " << demo.productWrites().joinIntoString (" | ");
}
