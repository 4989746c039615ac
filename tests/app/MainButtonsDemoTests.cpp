#include <gtest/gtest.h>
#include "support/app/DemoSession.h"

// The main window's own buttons in the demo build, as a person meets them: clicked with xdotool
// while the slow simulated Jorvek is still being read, and once it has been read.

namespace
{
    const juce::Point<int> factoryResetButton { 400, 521 };
    constexpr const char* factoryResetCommand = "command 2";
    constexpr const char* endOfReadCommand = "command 6";
}

// "Reset all to factory defaults" wipes every preset with one click: while the product is read it
// is not offered, and a click on it reaches nothing; once the read has ended the same click does.
TEST (MainButtonsDemo, TheFactoryResetIsNotOfferedWhileTheProductIsRead)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    demo.setReplyDelay (150);
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

    // Clicked again and again from the moment the product is named until the read ends: the read's
    // last request (its end command) is where the button may come back.
    int clicksDuringRead = 0;
    bool connected = false;
    const auto end = juce::Time::getMillisecondCounter() + 120000;

    while (! connected && demo.isRunning() && juce::Time::getMillisecondCounter() < end)
    {
        demo.lookAtScreen();
        const bool named = demo.readText (DemoSession::infoLine(), false).contains ("Jorvek Pro");
        connected = named && demo.readText (DemoSession::statusLine(), true) == "-";

        if (named && ! connected && ! demo.productCommands().contains (endOfReadCommand))
        {
            demo.click (factoryResetButton);
            ++clicksDuringRead;
        }
    }

    ASSERT_TRUE (connected) << (demo.keepFiles = true, "the read did not end");
    ASSERT_GT (clicksDuringRead, 0) << "the read ended before a click";
    // A click the tool took only after the read had ended may have reset the product; none before.
    const auto commands = demo.productCommands();
    ASSERT_TRUE (commands.contains (endOfReadCommand)) << commands.joinIntoString (" | ");
    const int firstReset = commands.indexOf (factoryResetCommand);
    EXPECT_TRUE (firstReset < 0 || firstReset > commands.indexOf (endOfReadCommand))
        << clicksDuringRead << " clicks; commands: " << commands.joinIntoString (" | ");

    // Read and idle: the button works (a late click of the loop above may already have reset it).
    demo.click (factoryResetButton);
    EXPECT_TRUE (DemoSession::waitUntil ([&demo] { return demo.productCommands().contains (factoryResetCommand); }, 10000))
        << "commands: " << demo.productCommands().joinIntoString (" | ");
    demo.keepFiles = ::testing::Test::HasFailure();
}
