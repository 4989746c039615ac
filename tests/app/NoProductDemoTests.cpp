#include <gtest/gtest.h>
#include "support/app/DemoSession.h"
#include "ui/PanelStyle.h"

// The demo build started with nothing plugged in, as a person meets it: the window says that no
// device is connected and why none can be found, and the router tab, which opens first, draws no
// product's ports. Read back by OCR and from the pixels of the display.

namespace
{
    /** The routing grid's part of the router tab: inside the tab's outline, below the tab bar and
        above the tab's three buttons. */
    const juce::Rectangle<int> routerGrid { 2, 32, 790, 350 };
}

TEST (NoProductDemo, TheWindowSaysWhyItShowsNoProductAndDrawsNoPorts)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    struct Case { const char* name; bool midiSystemOpens; const char* status; };
    const Case cases[] = {
        { "no product plugged in",         true,  "Searching USB connected device..." },
        { "the MIDI system does not open", false, "Error: MIDI could not be opened" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        DemoSession demo;
        demo.startWithoutProduct (c.midiSystemOpens);
        ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

        EXPECT_TRUE (demo.waitForText (DemoSession::statusLine(), c.status, true, 30000))
            << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);
        EXPECT_TRUE (demo.waitForText (DemoSession::infoLine(), "No device connected", false, 15000))
            << (demo.keepFiles = true, "information line read: ") << demo.readText (DemoSession::infoLine(), false);

        // The grid is drawn as the lines are: no row, pencil, heading or notice on its ground.
        const int gridPixels = routerGrid.getWidth() * routerGrid.getHeight();
        const int ground = demo.countLivePixels (routerGrid, PanelStyle::panelBackground, 2);
        EXPECT_EQ (ground, gridPixels) << (demo.keepFiles = true, "the grid draws something on ")
                                        << gridPixels - ground << " pixels; it reads: " << demo.readText (routerGrid, false);

        demo.keepFiles = demo.keepFiles || ::testing::Test::HasFailure();
    }
}
