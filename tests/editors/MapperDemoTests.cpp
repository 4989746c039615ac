// The "MIDI Mapper" tab in the demo build, driven as a person drives it: its window on a virtual
// display of its own, clicked with xdotool, read back from screenshots and from the simulated
// Jorvek's writes.

#include "support/app/DemoSession.h"
#include "support/app/PopUpList.h"

#include <gtest/gtest.h>

namespace
{
    // Places in the 800 x 600 window: the mapper tab, and on the first mapper's page the input and
    // output status lists with their "Ctrl Change" entries, the two input channel lists, and a
    // blank point of each list's pop-up (white while it is open).
    const juce::Point<int> mapperTab { 240, 14 };
    const juce::Point<int> inStatusList { 100, 278 }, inStatusCtrlChange { 90, 347 };
    const juce::Point<int> outStatusList { 100, 349 }, outStatusCtrlChange { 92, 420 };
    const juce::Point<int> channelMinList { 235, 278 }, channelMaxList { 319, 278 };
    const juce::Point<int> inStatusPopUp { 199, 373 }, outStatusPopUp { 173, 457 };
    const juce::Point<int> channelMinPopUp { 267, 415 }, channelMaxPopUp { 350, 415 };

    /** The entry of channel n (from 1) in the minimum channel list's pop-up. */
    juce::Point<int> channelMinEntry (int channel)  { return { 231, 303 + (channel - 1) * 22 }; }

    int countWrites (const DemoSession& demo, const juce::String& prefix)
    {
        int count = 0;

        for (auto& line : demo.productWrites())
            count += line.startsWith (prefix) ? 1 : 0;

        return count;
    }

    /** Read live from the display: a screenshot would take long enough on a busy machine for the
        change to go out before the list is seen open. */
    bool isOpen (DemoSession& demo, juce::Point<int> popUpPoint)
    {
        return demo.liveColourAt (popUpPoint) == juce::Colours::white;
    }

    /** Waits until a list's pop-up is open and drawn. */
    bool waitUntilOpen (DemoSession& demo, juce::Point<int> popUpPoint, int timeoutMs)
    {
        return DemoSession::waitUntil ([&] { return isOpen (demo, popUpPoint); }, timeoutMs);
    }
}

// A value changed in one list, and the next list opened within the second the change waits to be
// written: the list opened stays open when the change goes out, ten times over.
TEST (MapperDemo, AListOpenedWhileTheLastChangeGoesOutStaysOpen)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

    // The first mapper maps Control Changes to Control Changes, so that every change passes its check.
    const juce::String mapperWrite ("preset 0 kind 3 item 0:");
    demo.click (mapperTab);
    ASSERT_TRUE (DemoSession::waitUntil ([&] { demo.click (inStatusList);
                                               return waitUntilOpen (demo, inStatusPopUp, 1500); }, 10000))
        << "no status list";
    ASSERT_TRUE (PopUpList::choose (demo, inStatusCtrlChange)) << "the status list took no click";
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return ! isOpen (demo, inStatusPopUp); }, 15000));
    demo.click (outStatusList);
    ASSERT_TRUE (waitUntilOpen (demo, outStatusPopUp, 5000)) << "no output status list";
    ASSERT_TRUE (PopUpList::choose (demo, outStatusCtrlChange)) << "the output status list took no click";
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return countWrites (demo, mapperWrite) > 0; }, 15000)) << demo.productWrites().joinIntoString (" | ");

    int overlapping = 0;

    for (int round = 0; round < 10; ++round)
    {
        SCOPED_TRACE ("round " + juce::String (round + 1).toStdString());
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return ! isOpen (demo, channelMaxPopUp) && ! isOpen (demo, channelMinPopUp); }, 15000));
        const int writesBefore = countWrites (demo, mapperWrite);

        // The minimum channel goes from 1 to 2 and back, a change every round.
        demo.click (channelMinList);
        ASSERT_TRUE (waitUntilOpen (demo, channelMinPopUp, 5000)) << "the minimum list did not open";
        ASSERT_TRUE (PopUpList::choose (demo, channelMinEntry (round % 2 == 0 ? 2 : 1))) << "the minimum list took no click";
        demo.click (channelMaxList);

        ASSERT_TRUE (DemoSession::waitUntil ([&] { return isOpen (demo, channelMaxPopUp); }, 15000)) << "the maximum list did not open";

        // Seen open before the change was written: the write goes out while it is open.
        if (countWrites (demo, mapperWrite) == writesBefore)
            ++overlapping;

        ASSERT_TRUE (DemoSession::waitUntil ([&] { return countWrites (demo, mapperWrite) > writesBefore; }, 15000))
            << "the change did not reach the product: " << demo.productWrites().joinIntoString (" | ");

        EXPECT_TRUE (isOpen (demo, channelMaxPopUp)) << (demo.keepFiles = true, "the maximum list shut when the change went out");

        // Closed again without a choice.
        demo.moveMouse (channelMaxList);
        demo.key ("Escape");
    }

    EXPECT_GT (overlapping, 0) << "no list was open while a change went out: the machine was too slow to tell";
}
