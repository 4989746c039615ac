#include <gtest/gtest.h>
#include "support/app/DemoSession.h"

// The demo build with a slow simulated Jorvek, as a person meets it: what the status line says
// while the product is read, and what the router and the curve editor show of settings that were
// not read. Read back from screenshots of the window and from the product's own log.

namespace
{
    // Window positions: the preset selector's arrow, the mapper tab, its "Edit curves" button.
    const juce::Point<int> presetArrow { 770, 471 }, mapperTab { 240, 14 }, editCurves { 585, 58 };

    // Between the routing grid's input buttons and its output toggles only route lines are drawn.
    const juce::Rectangle<int> routeArea { 250, 40, 280, 370 };
    // The curve editor's plot area (inside its grid frame).
    const juce::Rectangle<int> curveArea { 362, 102, 338, 352 };

    /** A route line, full (0xffffa500) or faint (a quarter of it over the grid's 0xff323e44, which
        gives about 0xff65583a, less where the line only partly covers a pixel). */
    bool isRouteColour (juce::Colour c)
    {
        return c.getRed() >= 80 && c.getRed() > c.getGreen() && c.getRed() >= c.getBlue() + 25;
    }

    /** The curve's stroke (0xffeb663e). */
    bool isCurveColour (juce::Colour c)
    {
        return c.getRed() > 180 && c.getGreen() > 70 && c.getGreen() < 140 && c.getBlue() < 110;
    }

    /** Pixels of that colour in an area of the last screenshot, every second pixel looked at. */
    int countPixels (DemoSession& demo, juce::Rectangle<int> area, bool (*matches) (juce::Colour))
    {
        int count = 0;

        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2)
                count += matches (demo.colourAt ({ x, y })) ? 1 : 0;

        return count;
    }

    /** The curve editor is on screen: the light frame of its drawing area, left of the plot area. */
    bool curveEditorShown (DemoSession& demo)
    {
        demo.lookAtScreen();
        int frame = 0;

        for (int y = 150; y < 400; y += 2)
            for (int x = 356; x <= 360; ++x)
                frame += demo.colourAt ({ x, y }).getBrightness() > 0.7f ? 1 : 0;

        return frame > 60;
    }

    int routePixelsNow (DemoSession& demo)
    {
        demo.lookAtScreen();
        return countPixels (demo, routeArea, isRouteColour);
    }

    int curvePixelsNow (DemoSession& demo)
    {
        demo.lookAtScreen();
        return countPixels (demo, curveArea, isCurveColour);
    }

    /** Takes the mouse off the window, so that no tooltip of the control it was left on comes up
        over an area that is looked at: a tooltip's outline has the colour of a route and a curve. */
    void parkMouse (DemoSession& demo)
    {
        demo.moveMouse ({ -40, -40 });
    }

    /** Closes the device object's alerts ("Info": a request went unanswered), which would take the
        clicks meant for the window. With replugAsked given, each box is read first, and it is set
        when one asks for the product to be plugged in again. */
    void closeAlerts (DemoSession& demo, bool* replugAsked = nullptr)
    {
        for (int i = 0; i < 5 && demo.isWindowShown ("Info"); ++i)
        {
            if (replugAsked != nullptr)
            {
                demo.lookAtScreen();
                *replugAsked = *replugAsked || demo.readText (demo.windowArea ("Info") - demo.windowOrigin, false, false).contains ("reconnect");
            }

            demo.clickBoxButton ("Info", 0);
            parkMouse (demo);
            DemoSession::waitUntil ([&demo] { return ! demo.isWindowShown ("Info"); }, 300);
        }
    }

    /** Opens the curve editor from the mapper tab. A timeout's box that comes up between two clicks
        takes one of them, so they are given again until the editor shows. */
    bool openCurveEditor (DemoSession& demo)
    {
        return DemoSession::waitUntil ([&demo]
        {
            closeAlerts (demo);

            if (curveEditorShown (demo))
                return true;

            demo.click (mapperTab);
            closeAlerts (demo);
            demo.click (editCurves);
            parkMouse (demo);
            return DemoSession::waitUntil ([&demo] { return curveEditorShown (demo); }, 3000);
        }, 60000);
    }

    /** Shows that the tool has taken every input sent to it before, and drawn what they changed:
        the mouse goes onto the "Close curve editor" button and off it again, and the window is seen
        to draw the button lit and then as it was (each drawing of the window draws all that was
        waiting to be drawn). A box that comes up meanwhile takes the mouse: it is closed, and the
        button is pointed at again. */
    bool hasTakenInputsSoFar (DemoSession& demo)
    {
        // Inside the button's fill, clear of its text and of its focus outline.
        const juce::Point<int> buttonFill { 515, 56 };

        return DemoSession::waitUntil ([&demo, buttonFill]
        {
            closeAlerts (demo);
            parkMouse (demo);
            const auto unlit = demo.liveColourAt (buttonFill);
            demo.moveMouse (editCurves);
            const bool lit = DemoSession::waitUntil ([&] { return demo.liveColourAt (buttonFill) != unlit; }, 3000);
            parkMouse (demo);
            return lit && DemoSession::waitUntil ([&] { return demo.liveColourAt (buttonFill) == unlit; }, 3000);
        }, 30000);
    }

    int countWrites (const DemoSession& demo, const juce::String& part)
    {
        int count = 0;

        for (auto& line : demo.productWrites())
            count += line.contains (part) ? 1 : 0;

        return count;
    }
}

// Replies 150 ms apart once the product has been read: a preset change reads the whole preset
// again for half a minute, and the status line says so until the read ends. Read, the product's
// route and curve are drawn.
TEST (SlowProductDemo, APresetChangeSaysThatThePresetIsReadUntilTheReadEnds)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    // The first USB-C virtual input of presets 1 and 2 routed to the second USB-C virtual output.
    demo.setProductSetup ({ "preset 0 kind 0 item 16: 0x00020000", "preset 1 kind 0 item 16: 0x00020000" });
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected (120000)) << (demo.keepFiles = true, "the first read did not end");

    EXPECT_GT (routePixelsNow (demo), 0) << "the product's route is drawn once read";
    // As many settings as the first read asked for are read again.
    const auto readsOfAPreset = DemoSession::countLines (demo.productAnswers(), "read ");

    // From here on the product is slow.
    demo.setLinkFaults ("reply delay 150");
    ASSERT_TRUE (demo.waitUntilLinkFaultsTaken()) << "the product did not become slow";

    // Preset 2, chosen from the selector's list.
    demo.click (presetArrow);
    ASSERT_TRUE (demo.waitForMenu (10000)) << "the preset list did not open";
    demo.key ("Down");
    demo.key ("Return");
    ASSERT_TRUE (demo.waitForProductWrite ("preset 0 kind 4 item 0: 0x00004301", 15000)) << "preset 2 was not chosen";
    const auto readsBefore = DemoSession::countLines (demo.productAnswers(), "read ");

    EXPECT_TRUE (demo.waitForText (DemoSession::statusLine(), "reading", true, 5000))
        << "status line read: " << demo.readText (DemoSession::statusLine(), true);

    // Still said halfway through the read, and "-" once it has ended.
    ASSERT_TRUE (demo.waitForProductAnswers ("read ", readsBefore + readsOfAPreset / 2, 90000))
        << "the product was not read again: " << readsOfAPreset << " reads of the first read, "
        << DemoSession::countLines (demo.productAnswers(), "read ") - readsBefore << " since";
    demo.lookAtScreen();
    EXPECT_TRUE (demo.readText (DemoSession::statusLine(), true).contains ("reading"))
        << "status line read: " << demo.readText (DemoSession::statusLine(), true);
    EXPECT_TRUE (demo.waitForText (DemoSession::statusLine(), "-", true, 90000))
        << "status line read: " << demo.readText (DemoSession::statusLine(), true);
    EXPECT_GT (routePixelsNow (demo), 0) << "preset 2's route is drawn once read";

    // The curve editor shows the product's curve once it has read it.
    EXPECT_TRUE (demo.openTab (mapperTab)) << "the mapper tab did not open";
    demo.click (editCurves);
    EXPECT_TRUE (DemoSession::waitUntil ([&demo] { return curveEditorShown (demo); }, 5000)) << "the curve editor did not open";
    EXPECT_TRUE (DemoSession::waitUntil ([&demo] { return curvePixelsNow (demo) > 0; }, 10000)) << "no curve drawn";

    demo.keepFiles = ::testing::Test::HasFailure();
}

// Replies 4.5 s apart, past the 4 s timeout: the late identity answers are taken and the product is
// named, but whatever was not read is not shown as the product's.
// The product holds no route, so the grid draws none; the curve editor draws no curve and takes no
// stroke, and nothing of the curves is written.
TEST (SlowProductDemo, AProductSlowerThanTheTimeoutShowsNoRouteAndNoCurveAsRead)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    demo.setReplyDelay (4500);
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    // Its identity answers come after the tool's timeout, yet while the tool still asks: they are
    // taken, so the host core is named, whatever boxes the unanswered requests bring meanwhile.
    ASSERT_TRUE (DemoSession::waitUntil ([&demo]
    {
        closeAlerts (demo);
        demo.lookAtScreen();
        return demo.readText (DemoSession::infoLine(), false).contains ("Jorvek Pro");
    }, 90000)) << (demo.keepFiles = true, "the product was not named");

    // Looked at as the slow read goes on: now, and after each of the next few answers, any of
    // which the tool could take for a read of what it never asked for in time.
    closeAlerts (demo);
    EXPECT_EQ (routePixelsNow (demo), 0) << "as the product was named";

    for (int answer = 1; answer <= 3; ++answer)
    {
        const auto answersSent = demo.productAnswers().size();
        ASSERT_TRUE (demo.waitForProductAnswers ({}, answersSent + 1, 30000)) << "the product answered nothing more";
        closeAlerts (demo);
        EXPECT_EQ (routePixelsNow (demo), 0) << "after answer " << answer << ": " << demo.productAnswers()[answersSent];
    }

    ASSERT_TRUE (openCurveEditor (demo)) << (demo.keepFiles = true, "the curve editor did not open");
    EXPECT_EQ (curvePixelsNow (demo), 0) << "a curve is drawn";

    // A stroke across the drawing, looked at once the tool has taken it.
    const auto requestsBefore = demo.productRequests().size();
    demo.drag ({ 380, 440 }, { 690, 120 });
    ASSERT_TRUE (hasTakenInputsSoFar (demo)) << "the window did not answer the mouse";
    EXPECT_EQ (curvePixelsNow (demo), 0) << "the stroke was taken";

    // Nothing of the curves goes out to the product, neither at once nor once an edit's write
    // would be due. The tool has one request out at a time, and each waits for its answer or its
    // timeout (4 s, longer than the curve editor waits before it writes): by the second request
    // sent after the stroke a write of it would have been due.
    ASSERT_TRUE (demo.waitForProductRequests ({}, requestsBefore + 2, 30000)) << "the tool asked nothing more";
    closeAlerts (demo);
    EXPECT_EQ (curvePixelsNow (demo), 0) << "the stroke was taken later";
    EXPECT_EQ (DemoSession::countLines (demo.productRequests(), "write kind 11 "), 0) << demo.productRequests().joinIntoString (" | ");
    EXPECT_EQ (countWrites (demo, " kind 11 "), 0) << demo.productWrites().joinIntoString (" | ");

    demo.keepFiles = ::testing::Test::HasFailure();
}

// Replies 4.5 s apart, past the 4 s timeout, until the product is named; then no answer at all:
// no page states a default of the tool's as the product's. The mapper's status, the Settings pages and the USB name say that they are being
// read, the reservation button names the product's USB-C ports, and the USB name's "Reset", which
// would write over a name not read, is disabled: its click asks for no replug. The timeout's box
// draws its icon whole, inside the box.
TEST (SlowProductDemo, AProductSlowerThanTheTimeoutStatesNoDefaultAsRead)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    demo.setReplyDelay (4500);
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

    // The timeout's box, as the display shows it: its icon (what differs from the box's grey left
    // of its text) lies whole inside it.
    juce::Rectangle<int> icon;

    auto findIcon = [&demo, &icon]
    {
        const auto box = demo.windowImage ("Info");
        icon = {};

        if (! box.isValid())
            return false;

        const auto ground = box.getPixelAt (3, box.getHeight() - 4);

        for (int y = 1; y < box.getHeight() - 1; ++y)
            for (int x = 1; x < 90; ++x)
                if (const auto c = box.getPixelAt (x, y); std::abs (c.getRed() - ground.getRed()) + std::abs (c.getGreen() - ground.getGreen())
                                                             + std::abs (c.getBlue() - ground.getBlue()) > 24)
                    icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });

        return icon.getWidth() >= 40;
    };

    // Once the box is drawn (the window system may show it before the tool has drawn it).
    ASSERT_TRUE (DemoSession::waitUntil (findIcon, 60000)) << "no timeout box with an icon: " << icon.toString();
    EXPECT_GE (icon.getX(), 4) << "the icon is cut at the box's left edge: " << icon.toString();
    EXPECT_GE (icon.getY(), 4) << "the icon is cut at the box's top edge: " << icon.toString();

    // The product is named at last (by its device core or its host core); from then on the link
    // loses every request, so that what was not read by then stays unread while the pages are
    // looked at.
    ASSERT_TRUE (demo.waitForText (DemoSession::infoLine(), "Jorvek", false, 180000)) << (demo.keepFiles = true, "the product was not named");
    demo.setLinkFaults ("deaf");
    ASSERT_TRUE (demo.waitUntilLinkFaultsTaken()) << "the product did not go deaf";

    // Opens a tab (a timeout's box that comes meanwhile takes the click: it is closed, and the tab
    // clicked again), then reads an area of it until it shows the text wanted; the last text read.
    // The notices are grey, coral or white on mid-grey: they read best only scaled, without the
    // light text's binarisation.
    bool replugAsked = false;

    auto readPage = [&demo, &replugAsked] (juce::Point<int> tab, juce::Rectangle<int> area, const juce::String& wanted)
    {
        const juce::Point<int> tabGround { tab.x - 70, 6 };

        DemoSession::waitUntil ([&]
        {
            closeAlerts (demo, &replugAsked);
            demo.click (tab);
            return DemoSession::waitUntil ([&] { return demo.liveColourAt (tabGround).getBrightness() < 0.4f; }, 2000);
        }, 30000);

        juce::String text;

        DemoSession::waitUntil ([&]
        {
            closeAlerts (demo, &replugAsked);
            demo.lookAtScreen();
            text = demo.readText (area, false, false);
            return wanted.isEmpty() || text.contains (wanted);
        }, 20000);

        return text;
    };

    const auto mapperStatus = readPage (mapperTab, { 380, 160, 410, 40 }, "Reading information");
    EXPECT_TRUE (mapperStatus.contains ("Reading information")) << mapperStatus;
    EXPECT_FALSE (mapperStatus.contains ("disabled")) << mapperStatus;

    const juce::Point<int> settingsTab { 720, 14 };
    const auto presetsPanel = readPage (settingsTab, { 0, 265, 800, 180 }, "Reading information");
    EXPECT_TRUE (presetsPanel.contains ("Reading information")) << presetsPanel;
    EXPECT_FALSE (presetsPanel.contains (" to ")) << "a range of the tool's defaults: " << presetsPanel;
    const auto usbName = demo.readText ({ 114, 156, 240, 24 }, true, false);
    EXPECT_FALSE (usbName.contains ("Jorvek-Pro")) << "the default name stated as the product's: " << usbName;

    // The USB name's "Reset": nothing to reset, no replug asked for. The router tab opened after the
    // click (drawn in front once every input sent before it was taken) and the Settings tab opened
    // again show that the click was taken: the name field still states no default name, and no box
    // closed meanwhile asked for a replug.
    demo.click ({ 269, 133 });

    const juce::Point<int> routerTab { 400, 14 };
    const auto reservation = readPage (routerTab, { 314, 409, 172, 20 }, "USB-C");
    EXPECT_TRUE (reservation.contains ("USB-C")) << reservation;

    const juce::Rectangle<int> usbNameField { 114, 156, 240, 24 };
    readPage (settingsTab, usbNameField, {});
    const auto usbNameAfterReset = demo.readText (usbNameField, true, false);
    EXPECT_FALSE (usbNameAfterReset.contains ("Jorvek-Pro")) << "the default name put in by Reset: " << usbNameAfterReset;
    closeAlerts (demo, &replugAsked);
    EXPECT_FALSE (replugAsked) << "a replug was asked for a name not written";

    demo.keepFiles = ::testing::Test::HasFailure();
}
