#pragma once

#include "support/app/DemoSession.h"
#include "support/app/InputFence.h"

#include <gtest/gtest.h>

/** What a person does with the preset bar of the demo build: its buttons, the file dialog answered
    by typing a path, a route changed in the router tab, and the quit prompt. */
namespace PresetBarDemoSteps
{
    // Window positions of the preset bar (156 x 75 at 623, 460) and of the file dialog, which
    // opens centred on the screen (600 x 500).
    inline const juce::Point<int> presetText { 660, 471 }, presetArrow { 770, 471 }, loadButton { 659, 518 }, saveButton { 742, 518 };
    inline const juce::Point<int> dialogFileBox { 400, 488 }, dialogCancel { 560, 526 };
    inline const juce::Rectangle<int> dialogTitle { 100, 48, 600, 30 };

    // The router tab, shown after start-up: the Jorvek's first USB-C virtual input and its second
    // USB-C virtual output in the routing grid.
    inline const juce::Point<int> firstVirtualInput { 142, 94 }, secondVirtualOutput { 574, 126 };

    // The quit prompt, centred on the window: its title and its three buttons.
    inline const juce::Rectangle<int> quitPromptTitle { 190, 222, 300, 26 };
    inline const juce::Point<int> quitPromptYes { 388, 360 }, quitPromptMiddle { 400, 300 };

    /** The last write the product carried out ("" none). */
    inline juce::String lastWrite (const DemoSession& demo)
    {
        const auto writes = demo.productWrites();
        return writes.isEmpty() ? juce::String() : writes[writes.size() - 1];
    }

    /** The words of a dialog's title that the screen is read for: its first two ("Save preset"). */
    inline juce::String shownTitleOf (const juce::String& title)
    {
        return juce::StringArray::fromTokens (title, " ", {}).joinIntoString (" ", 0, 2);
    }

    /** Presses a button of the bar and tells whether a file dialog with that title came up. A click
        that came while a busy demo still had the button inactive (a read or a write not yet over)
        opens nothing: the button is clicked again until the dialog's window is there. */
    inline bool pressForDialog (DemoSession& demo, juce::Point<int> button, const juce::String& title, int timeoutMs = 15000)
    {
        const bool opened = DemoSession::waitUntil ([&]
        {
            demo.click (button);
            return DemoSession::waitUntil ([&] { return demo.isWindowShown (title); }, juce::jmin (timeoutMs, 3000));
        }, timeoutMs);

        return opened && demo.waitForText (dialogTitle, shownTitleOf (title), true, timeoutMs);
    }

    /** Clicks a button of the bar and tells whether a file dialog with that title came up. Once a
        fence has passed after the click, the tool has taken it, and a dialog it opened is on the
        screen (and holds the mouse from the main window, so that the fence does not pass). */
    inline bool clickOpensDialog (DemoSession& demo, juce::Point<int> button, const juce::String& title)
    {
        demo.click (button);
        InputFence::pass (demo);
        return demo.isWindowShown (title);
    }

    /** What the grid draws: a selected input filled coral, an output's tick in its box. */
    inline bool drawnSelected (DemoSession& demo, juce::Point<int> input)
    {
        return demo.countLivePixels ({ input.x - 60, input.y - 6, 120, 12 }, juce::Colour (0xffeb663e), 30) >= 100;
    }

    inline bool drawnTicked (DemoSession& demo, juce::Point<int> output)
    {
        return demo.countLivePixels ({ output.x - 9, output.y - 9, 18, 18 }, juce::Colour (0xffeb663e), 20) >= 20;
    }

    /** Clicks a route in the grid: the input, then the output, each until the tool has taken the
        click and drawn it. The grid takes clicks only while the tab is idle, once the reply to the
        last write is in, and a click it refuses changes nothing. */
    inline bool clickRoute (DemoSession& demo, juce::Point<int> input, juce::Point<int> output)
    {
        return InputFence::clickUntil (demo, input, [&] { return drawnSelected (demo, input); })
                 && InputFence::clickUntil (demo, output, [&] { return drawnTicked (demo, output); });
    }

    /** Waits until the dialog's window has gone. The window under it keeps the dialog's pixels until
        the demo has repainted there, which a busy machine can put off for a long while: that is
        waited for too, but only the window tells. */
    inline bool dialogGone (DemoSession& demo, const juce::String& title)
    {
        if (! DemoSession::waitUntil ([&] { return ! demo.isWindowShown (title); }, 10000))
            return false;

        demo.waitForTextGone (dialogTitle, shownTitleOf (title), true, 10000);
        return true;
    }

    /** Types the file's path into the open file dialog's file name box: the first Return goes to
        the file's folder, the second takes the file. */
    inline void typeIntoDialog (DemoSession& demo, const juce::File& file)
    {
        demo.click (dialogFileBox);
        demo.key ("ctrl+a");
        demo.type (file.getFullPathName());
        demo.key ("Return");
        demo.key ("Return");
    }

    /** Answers the open file dialog with the file, then waits until the dialog is gone. */
    inline bool answerDialog (DemoSession& demo, const juce::File& file, const juce::String& title)
    {
        typeIntoDialog (demo, file);
        return dialogGone (demo, title);
    }

    /** Saves the preset into the file, then changes a route on screen: the preset differs from its file. */
    inline void saveThenChangeARoute (DemoSession& demo, const juce::File& file)
    {
        ASSERT_TRUE (pressForDialog (demo, saveButton, "Save preset to file...")) << "no save dialog";
        ASSERT_TRUE (answerDialog (demo, file, "Save preset to file...")) << "the save dialog stayed";
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return file.existsAsFile() && lastWrite (demo).contains ("kind 7"); }, 15000)) << "no file written";

        demo.click (firstVirtualInput);
        demo.click (secondVirtualOutput);
        ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 0 item 16:", 15000)) << "the route did not reach the product";
    }

    /** What the product logs of the close-connection request, which a tool that goes sends first. */
    inline const juce::String closeConnectionCommand ("command 7");

    /** Tells whether the tool stayed after an answer that keeps it: once a fence has passed (the main
        window takes the mouse again, so the answer was handled and no box is in the way), the tool
        still runs and has not told the product that it goes, which it does before it quits. */
    inline ::testing::AssertionResult stayed (DemoSession& demo)
    {
        if (! InputFence::pass (demo))
            return ::testing::AssertionFailure() << (demo.isRunning() ? "the main window took no input" : "the tool ended");

        if (demo.productCommands().contains (closeConnectionCommand))
            return ::testing::AssertionFailure() << "the product was told that the tool goes";

        if (! demo.isRunning())
            return ::testing::AssertionFailure() << "the tool ended";

        return ::testing::AssertionSuccess();
    }

    /** Presses the close button and waits for the quit prompt. */
    inline bool closeForQuitPrompt (DemoSession& demo, int timeoutMs = 15000)
    {
        return demo.pressCloseButton() && demo.waitForText (quitPromptTitle, "Save presets file", true, timeoutMs, false);
    }
}
