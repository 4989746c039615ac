#include "support/app/DemoSession.h"

#include <gtest/gtest.h>

/* The demo build with a slow product: its simulated Jorvek answers each request 150 ms after it,
   and sends the records of its host ports while the tool does not know it yet. The status line is
   read all through the connection, as a person watching it would. */

TEST (SlowProductConnectionDemo, ConnectsWithoutAnErrorOnTheStatusLine)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    demo.setReplyDelay (150);
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

    juce::StringArray statusSeen;
    const bool connected = DemoSession::waitUntil ([&]
    {
        demo.lookAtScreen();
        const auto status = demo.readText (DemoSession::statusLine(), true);
        statusSeen.addIfNotAlreadyThere (status);
        return demo.readText (DemoSession::infoLine(), false).contains ("Jorvek Pro") && status == "-";
    }, 120000);

    demo.keepFiles = ! connected;
    ASSERT_TRUE (connected) << "status lines seen: " << statusSeen.joinIntoString (" | ");

    for (auto& status : statusSeen)
        EXPECT_FALSE (status.containsIgnoreCase ("error")) << "status lines seen: " << statusSeen.joinIntoString (" | ");
}
