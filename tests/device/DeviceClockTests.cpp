#include "support/headless/MessagePump.h"
#include "device/RealDeviceClock.h"
#include "sim/VirtualDeviceClock.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

namespace
{
    /** Keeps the message thread from its queue a while, as a repaint of the whole window does. */
    void keepMessageThreadBusy (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;

        while (juce::Time::getMillisecondCounter() < end) {}
    }
}

// The framework's timer fires up to a tenth of a second early; the device object's deadlines must not.
TEST (RealDeviceClock, AnAlarmComesOnceAndNeverBeforeItsLastDeadline)
{
    juce::MessageManager::getInstance();

    struct Case { const char* name; int first, moveAfter, second; bool cancel; };
    const Case cases[] = {
        { "kept",           300,   0,   0, false },
        { "moved later",    300, 100, 400, false },   // each request of a chain moves it so
        { "brought nearer", 900, 100, 200, false },   // a short request after the erase's 12 s
        { "cancelled",      200,  50,   0, true  },
    };

    RealDeviceClock clock;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        int calls = 0;
        double calledAt = 0.0;
        auto alarm = clock.createAlarm ([&] { ++calls; calledAt = clock.getMilliseconds(); });

        keepMessageThreadBusy (40);
        const auto start = clock.getMilliseconds();
        alarm->setDeadline (start + c.first);
        double lastDeadline = start + c.first;

        if (c.moveAfter > 0)
        {
            MessagePump::runFor (c.moveAfter);
            keepMessageThreadBusy (30);

            if (c.cancel)
            {
                alarm->cancel();
            }
            else
            {
                lastDeadline = clock.getMilliseconds() + c.second;
                alarm->setDeadline (lastDeadline);
            }
        }

        if (c.cancel)
        {
            MessagePump::runFor (c.first + 150);
            EXPECT_EQ (calls, 0);
            continue;
        }

        ASSERT_TRUE (MessagePump::runUntil ([&] { return calls > 0; }, 5000));
        EXPECT_GE (calledAt, lastDeadline);

        MessagePump::runFor (c.first + 150);
        EXPECT_EQ (calls, 1) << "one call, however often the deadline moved";
    }
}

TEST (VirtualDeviceClock, CallsComeInDeadlineOrderOnlyAsTheClockIsMoved)
{
    VirtualDeviceClock clock;
    juce::StringArray calls;
    auto note = [&] (const char* name) { return [&calls, &clock, name] { calls.add (juce::String (name) + "@" + juce::String (clock.getMilliseconds())); }; };

    clock.callAfter (300, note ("a"));
    auto moved = clock.createAlarm (note ("moved"));
    moved->setDeadline (100);
    moved->setDeadline (500);
    clock.callAfter (300, note ("b"));
    auto cancelled = clock.createAlarm (note ("cancelled"));
    cancelled->setDeadline (200);
    cancelled->cancel();
    {
        auto dropped = clock.createAlarm (note ("dropped"));
        dropped->setDeadline (50);
    }

    EXPECT_TRUE (calls.isEmpty()) << "nothing comes before the clock is moved";
    EXPECT_EQ (clock.getNextDeadline(), 300.0);

    // Up to a limit: the calls due by then, one per step; the clock then stands at the limit.
    EXPECT_TRUE (clock.advanceToNextDeadline (400.0));
    EXPECT_TRUE (clock.advanceToNextDeadline (400.0));
    EXPECT_FALSE (clock.advanceToNextDeadline (400.0));
    EXPECT_EQ (clock.getMilliseconds(), 400.0);

    // A call asked for meanwhile takes its place in the order.
    clock.callAfter (50, note ("late"));
    while (clock.advanceToNextDeadline()) {}

    EXPECT_EQ (calls, juce::StringArray ({ "a@300", "b@300", "late@450", "moved@500" }));
    EXPECT_FALSE (clock.hasDeadline());
    EXPECT_FALSE (clock.advanceToNextDeadline());
    EXPECT_EQ (clock.getMilliseconds(), 500.0);
}
