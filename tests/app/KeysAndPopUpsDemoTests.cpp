#include <gtest/gtest.h>
#include "support/app/DemoSession.h"
#include "support/app/InputFence.h"
#include "ui/LookAndFeelCustom.h"

// The demo build as a person meets it with the keyboard and the router's pop-ups: a tab opened by a
// click arms nothing for the keys, a reset answers a key only once the user moved the focus onto it
// with Tab and saw it drawn there, the rename pop-up opens inside the main window wherever the
// window lies, and the cable panel opens with no cable armed and closes leaving the router where it
// was. Driven with xdotool, read back from the display and from the simulated product's log.

namespace
{
    /** The main tabs' buttons, in window coordinates. */
    const juce::Point<int> filterTab { 80, 14 }, mapperTab { 240, 14 }, routerTab { 400, 14 }, firmwareTab { 560, 14 },
                           settingsTab { 720, 14 };

    /** A control that resets or changes the connection, where it lies and how its act shows. */
    struct RiskyControl
    {
        const char* name;
        juce::Point<int> tab;
        juce::Rectangle<int> area;
        /** A part of the lines of the product's writes (or commands) that its act adds. */
        const char* actSeen;
        bool command;
    };

    const RiskyControl resets[] = {
        { "Reset all filters",             filterTab,   {  593,  57, 118, 20 }, " kind 1 ", false },
        { "Reset selected mapper",         mapperTab,   {  137,  46, 158, 20 }, " kind 3 ", false },
        { "Reset all mappers",             mapperTab,   {  321,  46, 158, 20 }, " kind 3 ", false },
        { "Reset router",                  routerTab,   {  186, 409, 113, 19 }, " kind 0 ", false },
        { "Clear router",                  routerTab,   {  500, 409, 113, 19 }, " kind 0 ", false },
        { "Reset all to factory defaults", firmwareTab, {  301, 510, 198, 21 }, "command 2", true },
    };

    int countActs (const DemoSession& demo, const RiskyControl& control)
    {
        int count = 0;

        for (auto& line : control.command ? demo.productCommands() : demo.productWrites())
            count += line.contains (control.actSeen) ? 1 : 0;

        return count;
    }

    /** The focus ring drawn on the control now. */
    bool focusDrawnOn (DemoSession& demo, juce::Rectangle<int> area)
    {
        return demo.countLivePixels (area.expanded (2), LookAndFeelCustom::focusColour, 40) >= 20;
    }

    /** Presses Tab until the focus ring is drawn on the control; false when it never comes. A busy
        tool reads a Tab only after the screen was looked at, so a Tab pressed while the one before
        was still on its way can carry the focus past the control: once the ring is seen, a fence
        lets every Tab pressed be taken, and a ring gone by then (the fence gives up as soon as it
        goes) is brought back with Shift-Tab. False also when no fence passes in three tries. */
    bool tabOnto (DemoSession& demo, juce::Rectangle<int> area)
    {
        int fencesMissed = 0;

        for (int keys = 0; keys < 200; ++keys)
        {
            if (focusDrawnOn (demo, area))
            {
                if (InputFence::pass (demo, 10000, [&] { return ! focusDrawnOn (demo, area); }))
                    return true;

                // The ring stayed, but the fence was not drawn in time (a loaded machine): it is
                // passed again, with no key sent meanwhile.
                if (focusDrawnOn (demo, area))
                {
                    if (++fencesMissed == 3)
                        return false;

                    continue;
                }

                demo.key ("shift+Tab");
                DemoSession::waitUntil ([&] { return focusDrawnOn (demo, area); }, 5000);
                continue;
            }

            demo.key ("Tab");
        }

        return focusDrawnOn (demo, area);
    }

    /** The control is drawn usable: its coral ground at full strength, not faded as a disabled
        one's. A reset keeps its control disabled for a while after the product took it (the
        factory reset until the product acknowledged it and the editors were built afresh), and
        the status line shows "-" meanwhile: a click in that while is refused. */
    bool drawnEnabled (DemoSession& demo, juce::Rectangle<int> area)
    {
        return demo.liveColourAt ({ area.getX() + 6, area.getCentreY() }).getRed() > 165;
    }

    bool waitUntilEnabled (DemoSession& demo, juce::Rectangle<int> area)
    {
        return DemoSession::waitUntil ([&] { return drawnEnabled (demo, area); }, 15000);
    }

    /** Nothing is written or read any more: the status line shows "-". */
    bool idle (DemoSession& demo)
    {
        return DemoSession::waitUntil ([&demo]
        {
            demo.lookAtScreen();
            return demo.readText (DemoSession::statusLine(), true) == "-";
        }, 60000);
    }

    /** A line of this colour and width (within a few pixels) on the screen, read from the whole
        screen; empty when none is shown. The router's pop-ups draw one under their title. */
    juce::Rectangle<int> findLineOnScreen (DemoSession& demo, juce::Colour colour, int width)
    {
        const auto& screen = demo.lookAtScreen();

        for (int y = 0; y < screen.getHeight(); ++y)
        {
            int run = 0;

            for (int x = 0; x < screen.getWidth(); ++x)
            {
                const auto c = screen.getPixelAt (x, y);
                const bool onLine = std::abs (c.getRed() - colour.getRed()) < 8 && std::abs (c.getGreen() - colour.getGreen()) < 8
                                      && std::abs (c.getBlue() - colour.getBlue()) < 8;
                run = onLine ? run + 1 : 0;

                if (run == width - 5)
                    return { x - width + 6, y, width, 1 };
            }
        }

        return {};
    }

    /** The boxes of the timeout ("Info"), had any come, would take the keys meant for the window. */
    bool noBoxShown (DemoSession& demo)
    {
        return ! demo.isWindowShown ("Info");
    }
}

// Each tab opened by a click, then Return and Space: the focus went to no control, so nothing
// reaches the product and the connection stays. A route clicked afterwards is the next write the
// product carries out, and the product is still served.
TEST (KeysDemo, ATabOpenedByAClickArmsNothing)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "the product was not read");

    const auto writesBefore = demo.productWrites();
    const auto commandsBefore = demo.productCommands();

    for (auto tab : { filterTab, mapperTab, routerTab, firmwareTab, settingsTab })
    {
        SCOPED_TRACE ("tab at x " + juce::String (tab.x));
        ASSERT_TRUE (demo.openTab (tab)) << "the tab did not open";
        demo.key ("Return");
        demo.key ("space");
        EXPECT_TRUE (noBoxShown (demo));
    }

    // The sentinel: the first USB-C virtual input routed to the first USB-C virtual output.
    ASSERT_TRUE (demo.openTab (routerTab));
    demo.click ({ 142, 93 });
    demo.click ({ 569, 93 });
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 0 item 16:", 15000)) << demo.productWrites().joinIntoString (" | ");

    auto writes = demo.productWrites();
    writes.removeRange (0, writesBefore.size());
    ASSERT_EQ (writes.size(), 1) << "a key reached the product: " << writes.joinIntoString (" | ");
    EXPECT_TRUE (writes[0].startsWith ("preset 0 kind 0 item 16:")) << writes[0];
    EXPECT_EQ (demo.productCommands(), commandsBefore) << "a key sent a command";

    demo.lookAtScreen();
    EXPECT_TRUE (demo.readText (DemoSession::infoLine(), false).contains ("Jorvek Pro")) << "the connection was let go";
    demo.keepFiles = ::testing::Test::HasFailure();
}

// Every reset: Return and Space on its freshly opened tab do nothing; Tab until its focus is drawn
// on it, and Return resets; a click resets as it always did.
TEST (KeysDemo, AResetAnswersAKeyOnlyAfterATabDrawnOnIt)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "the product was not read");

    for (const auto& control : resets)
    {
        SCOPED_TRACE (control.name);
        ASSERT_TRUE (demo.openTab (control.tab)) << "the tab did not open";
        ASSERT_TRUE (waitUntilEnabled (demo, control.area)) << "the control is not usable";
        const int before = countActs (demo, control);

        demo.key ("Return");
        demo.key ("space");
        ASSERT_TRUE (tabOnto (demo, control.area)) << (demo.keepFiles = true, "Tab never reached the control");
        EXPECT_EQ (countActs (demo, control), before) << "a key acted before the user moved the focus there";

        demo.key ("Return");
        EXPECT_TRUE (DemoSession::waitUntil ([&] { return countActs (demo, control) > before; }, 15000))
            << "Return on the control with its focus drawn did nothing";

        // Once the product has carried out the reset, a click resets again.
        ASSERT_TRUE (idle (demo)) << "the reset did not end";
        ASSERT_TRUE (waitUntilEnabled (demo, control.area)) << "the control was not usable again";
        const int afterKey = countActs (demo, control);
        demo.click (control.area.getCentre());
        EXPECT_TRUE (DemoSession::waitUntil ([&] { return countActs (demo, control) > afterKey; }, 15000)) << "a click did not act";
        ASSERT_TRUE (idle (demo)) << "the reset did not end";
    }

    // "Auto detect" lets the connection go: a key does it only after a Tab drawn on it.
    const juce::Rectangle<int> autoDetect { 112, 80, 120, 20 }, autoDetectTick { 115, 84, 12, 12 };
    const juce::Colour ticked (0xffeb663e);
    ASSERT_TRUE (demo.openTab (settingsTab));
    ASSERT_GT (demo.countLivePixels (autoDetectTick, ticked, 20), 60) << "Auto detect is not ticked";
    demo.key ("Return");
    demo.key ("space");
    ASSERT_TRUE (tabOnto (demo, autoDetect));
    EXPECT_GT (demo.countLivePixels (autoDetectTick, ticked, 20), 60) << "a key unticked Auto detect";
    demo.key ("Return");
    EXPECT_TRUE (DemoSession::waitUntil ([&] { return demo.countLivePixels (autoDetectTick, ticked, 20) == 0; }, 10000))
        << "Return after a Tab drawn on it did not untick Auto detect";

    demo.keepFiles = ::testing::Test::HasFailure();
}

// The rename pop-up of an input opens inside the main window: with the window at the centre of the
// screen, and with the window at the screen's left edge, where it would otherwise be cut off.
TEST (PopUpsDemo, TheRenamePopUpOpensInsideTheMainWindow)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "the product was not read");

    // The pop-up's own line: coral, one pixel high, 285 wide, 16 pixels in from its left.
    const juce::Colour popUpLine (0xffff7f50);
    const juce::Point<int> firstInputPencil { 48, 93 };

    /** The pop-up's line on the screen, read from the whole screen; empty when none is shown. */
    auto findPopUpLine = [&demo, popUpLine] { return findLineOnScreen (demo, popUpLine, 285); };

    for (auto windowAt : { demo.windowOrigin, juce::Point<int> (0, 200) })
    {
        SCOPED_TRACE ("window at " + windowAt.toString());
        ASSERT_TRUE (demo.moveWindowTo (windowAt));
        ASSERT_TRUE (demo.openTab (routerTab));

        demo.click (firstInputPencil);
        juce::Rectangle<int> line;
        ASSERT_TRUE (DemoSession::waitUntil ([&] { line = findPopUpLine(); return ! line.isEmpty(); }, 10000))
            << (demo.keepFiles = true, "no rename pop-up shown");

        // The pop-up (320 x 120, its line at 16, 65) lies within the window, and so on the screen.
        const auto popUp = juce::Rectangle<int> (line.getX() - 16, line.getY() - 65, 320, 120);
        const auto window = demo.windowArea ("Pellion Tools");
        EXPECT_TRUE (window.contains (popUp)) << "pop-up " << popUp.toString() << ", window " << window.toString();
        EXPECT_GE (popUp.getX(), 0);

        demo.key ("Escape");
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return findPopUpLine().isEmpty(); }, 10000)) << "the pop-up did not close";
    }

    demo.keepFiles = ::testing::Test::HasFailure();
}

namespace
{
    // The router's grid scrolled to its end (eight notches of the wheel): the keyboard's rows on the
    // Jorvek's first host input and output, and the input row's "Ports" button, which opens the
    // keyboard's cable panel. The panel draws a coral line 448 wide under its title, 16 in from its
    // left and 32 down.
    const juce::Rectangle<int> keyboardRow { 72, 270, 140, 24 }, firstHostOutputRow { 583, 270, 140, 24 };
    const juce::Point<int> keyboardPorts { 48, 282 };
    const juce::Colour cablePanelLineColour (0xffff7f50);
    constexpr int cablePanelLineWidth = 448;
    /** The toggles of the keyboard's cable 1, from the start of that line: its input cable (fed by a
        host output) and its output cable (which feeds a host input). */
    const juce::Point<int> inputCable1FromLine { 80 + 9 - 16, 57 + 9 - 32 }, outputCable1FromLine { 80 + 9 - 16, 77 + 9 - 32 };

    bool cablePanelShown (DemoSession& demo)
    {
        return ! findLineOnScreen (demo, cablePanelLineColour, cablePanelLineWidth).isEmpty();
    }

    /** Brings the keyboard's row into sight, opens its cable panel, lets the user act on it (given
        the panel's line in window coordinates) and closes it with Escape. Says what went wrong;
        empty when the panel opened and closed. */
    juce::String useKeyboardCablePanel (DemoSession& demo, std::function<void (juce::Rectangle<int> line)> act)
    {
        if (! demo.scrollDown ({ 400, 200 }, 8) || ! demo.waitForText (keyboardRow, "Studio Keys", true, 15000))
            return "no keyboard row; read: " + demo.readText (keyboardRow, true);

        demo.click (keyboardPorts);
        juce::Rectangle<int> line;

        if (! DemoSession::waitUntil ([&] { line = findLineOnScreen (demo, cablePanelLineColour, cablePanelLineWidth);
                                            return ! line.isEmpty(); }, 15000))
            return "the cable panel did not open";

        act (line - demo.windowOrigin);
        demo.key ("Escape");

        if (! DemoSession::waitUntil ([&] { return ! cablePanelShown (demo); }, 10000))
            return "the cable panel stayed";

        return {};
    }

    /** The writes of the product's cable masks: "... kind 8 item I: vidPid mask". */
    juce::StringArray cableMaskWrites (const DemoSession& demo)
    {
        juce::StringArray writes;

        for (auto& line : demo.productWrites())
            if (line.contains (" kind 8 "))
                writes.add (line);

        return writes;
    }
}

// The keyboard's cable panel opens with the focus on no cable: Return and Space switch nothing
// off, and Escape closes it with nothing to write. Opened again, a cable clicked off with the mouse
// is the one mask the product then receives.
TEST (PopUpsDemo, TheCablePanelOpensWithNoCableArmed)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "the product was not read");

    const auto keysOnly = useKeyboardCablePanel (demo, [&demo] (juce::Rectangle<int>)
    {
        demo.key ("Return");
        demo.key ("space");
    });
    ASSERT_TRUE (keysOnly.isEmpty()) << (demo.keepFiles = true, keysOnly);

    // The sentinel: the keyboard's output cable 1 clicked off, and the panel closed.
    const auto clicked = useKeyboardCablePanel (demo, [&demo] (juce::Rectangle<int> line) { demo.click (line.getPosition() + outputCable1FromLine); });
    ASSERT_TRUE (clicked.isEmpty()) << (demo.keepFiles = true, clicked);
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 8 ", 15000)) << (demo.keepFiles = true, "the click was not written");

    const auto writes = cableMaskWrites (demo);
    ASSERT_EQ (writes.size(), 1) << (demo.keepFiles = true, "a key reached the cables: ") << writes.joinIntoString (" | ");
    EXPECT_TRUE (writes[0].endsWith ("0x0A4D1234 0xFFFFFFFE")) << writes[0];
    demo.keepFiles = demo.keepFiles || ::testing::Test::HasFailure();
}

// The keyboard's input cable switched off in its panel: the router stays where the user scrolled
// it when the panel closes. The write empties the grid's host rows until the product reports its
// devices again; then the keyboard's output row is gone, and its input row is in its place.
TEST (PopUpsDemo, ClosingTheCablePanelKeepsTheRouterWhereItWas)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << (demo.keepFiles = true, "the product was not read");

    const auto clicked = useKeyboardCablePanel (demo, [&demo] (juce::Rectangle<int> line)
    {
        // The keyboard's rows before the click: its host input's and its host output's.
        demo.lookAtScreen();
        EXPECT_TRUE (demo.readText (firstHostOutputRow, true).contains ("Studio Keys")) << demo.readText (firstHostOutputRow, true);
        demo.click (line.getPosition() + inputCable1FromLine);
    });
    ASSERT_TRUE (clicked.isEmpty()) << (demo.keepFiles = true, clicked);
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 8 item 0: 0x0A4D1234 0xFFFEFFFF", 15000))
        << (demo.keepFiles = true, "the click was not written: ") << cableMaskWrites (demo).joinIntoString (" | ");

    juce::String inputRow, outputRow;
    EXPECT_TRUE (DemoSession::waitUntil ([&]
    {
        demo.lookAtScreen();
        inputRow = demo.readText (keyboardRow, true);
        outputRow = demo.readText (firstHostOutputRow, true);
        return outputRow.contains ("Pad Grid") && inputRow.contains ("Studio Keys");
    }, 15000)) << (demo.keepFiles = true, "the rows in the keyboard's place read ") << inputRow << " | " << outputRow;
    demo.keepFiles = demo.keepFiles || ::testing::Test::HasFailure();
}
