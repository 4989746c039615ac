#include <gtest/gtest.h>
#include "support/app/DemoSession.h"

// The close road of the demo build as a person meets it, with a product that falls silent: its
// window clicked with xdotool, the box found in the window list and its buttons in its image, and
// what reaches the product read from the simulated Jorvek's log.

namespace
{
    /** The routing grid's first USB-C virtual input and second USB-C virtual output, in the window
        (see RouterDemoTests). */
    const juce::Point<int> firstVirtualInput { 142, 30 + 52 + 12 }, secondVirtualOutput { 574, 30 + 84 + 12 };
    constexpr const char* notWrittenTitle = "Settings not written";
    constexpr const char* timeoutTitle = "Info";
}

// The product falls silent with an edit held; close is pressed. One box names what was not written
// and says that the device did not answer; "Cancel" keeps the tool, and once the product answers
// again the edit reaches it.
TEST (QuitRoadDemo, CancelAtSettingsNotWrittenAndTheEditReachesTheProductOnceItAnswers)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

    // The link goes deaf; a route is clicked and held by the grid's debounce, and close is pressed.
    demo.setLinkFaults ("deaf");
    ASSERT_TRUE (demo.waitUntilLinkFaultsTaken()) << "the product did not fall silent";
    ASSERT_TRUE (demo.click (firstVirtualInput));
    ASSERT_TRUE (demo.click (secondVirtualOutput));
    ASSERT_TRUE (demo.pressCloseButton());

    // The write goes unanswered: once its reply wait is over, one box tells of it, naming what was
    // not written; the box of the timeout itself is not shown beside it (one failure, one box).
    bool timeoutBoxSeen = false;
    auto lookForTimeoutBox = [&] { timeoutBoxSeen = timeoutBoxSeen || demo.isWindowShown (timeoutTitle); };

    ASSERT_TRUE (DemoSession::waitUntil ([&]
    {
        lookForTimeoutBox();
        return demo.isWindowShown (notWrittenTitle);
    }, 15000)) << (demo.keepFiles = true, "no box; status line: ") << (demo.lookAtScreen(), demo.readText (DemoSession::statusLine(), true));
    EXPECT_TRUE (demo.productWrites().isEmpty()) << demo.productWrites().joinIntoString (" | ");
    // The box is read once the tool has drawn it: a busy machine maps the window before that.
    juce::String boxText;
    EXPECT_TRUE (DemoSession::waitUntil ([&]
    {
        demo.lookAtScreen();
        boxText = demo.readText (demo.windowArea (notWrittenTitle) - demo.windowOrigin, false, false);
        return boxText.contains ("did not answer");
    }, 15000)) << boxText;

    // Its buttons: "Quit anyway", then "Cancel". Cancel is clicked once the box is drawn with its
    // focus on Cancel: a click on a box the window system has mapped but the tool has not drawn
    // yet is lost on a busy machine.
    juce::String seen;
    ASSERT_TRUE (demo.waitForFocusedButton (notWrittenTitle, 2, 1, 15000, seen)) << (demo.keepFiles = true, seen);
    ASSERT_TRUE (demo.clickBoxButton (notWrittenTitle, 1)) << (demo.keepFiles = true, "no second button found on the box");
    ASSERT_TRUE (DemoSession::waitUntil ([&] { lookForTimeoutBox(); return ! demo.isWindowShown (notWrittenTitle); }, 15000))
        << (demo.keepFiles = true, "the box stayed");

    // The product answers again: the tool writes the edit it kept, and does not quit. Meanwhile no
    // box told the user again that the device did not answer.
    demo.setLinkFaults ("");
    EXPECT_TRUE (DemoSession::waitUntil ([&]
    {
        lookForTimeoutBox();
        return demo.productWrites().contains ("preset 0 kind 0 item 16: 0x00020000");
    }, 40000)) << (demo.keepFiles = true, "product writes: ") << demo.productWrites().joinIntoString (" | ");
    EXPECT_FALSE (timeoutBoxSeen) << "a second box told of the same failure";
    EXPECT_TRUE (demo.isRunning());
    demo.keepFiles = demo.keepFiles || ::testing::Test::HasFailure();
}
