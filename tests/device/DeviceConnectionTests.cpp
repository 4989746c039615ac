#include "device/DeviceConnection.h"
#include "sim/VirtualDeviceClock.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <vector>

// A connection told that the tool goes away fires nothing more, whichever way a timer of it would
// run: one started after the close does not start, and the pause that its lost answers keep on
// their own, when it runs out, does not reach the device object.

namespace
{
    using Timer = DeviceConnection::Timer;

    struct RecordingOwner : DeviceConnection::Owner
    {
        void connectionTimerExpired (Timer timer) override  { expired.push_back (timer); }
        std::vector<Timer> expired;
    };

    class DeviceConnectionTimers : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            juce::MessageManager::getInstance();
            DeviceClock::install (clock);
        }

        void TearDown() override  { DeviceClock::install (nullptr); }

        /** Runs the clock until nothing waits on it any more. */
        void runOutEveryDeadline()
        {
            while (clock->advanceToNextDeadline()) {}
        }

        std::shared_ptr<VirtualDeviceClock> clock = std::make_shared<VirtualDeviceClock>();
        RecordingOwner owner;
    };
}

TEST_F (DeviceConnectionTimers, AClosedConnectionStartsNoTimer)
{
    const Timer timers[] = { Timer::retry, Timer::identity, Timer::deviceReport, Timer::hubLook, Timer::dumpEnd };

    for (auto closing : { true, false })
    {
        SCOPED_TRACE (closing ? "closing" : "ended");
        DeviceConnection connection (1, owner, 0);
        connection.moveTo (DeviceConnection::Stage::switching);

        if (closing)
            connection.close();
        else
            connection.end();

        for (auto timer : timers)
        {
            connection.start (timer, 500);
            connection.startOnce (timer, 500);
            EXPECT_FALSE (connection.isRunning (timer)) << (int) timer;
        }

        runOutEveryDeadline();
        EXPECT_TRUE (owner.expired.empty());
    }
}

TEST_F (DeviceConnectionTimers, ThePauseOfAClosedConnectionsLostAnswersDoesNotReachItsOwner)
{
    DeviceConnection connection (1, owner, 0);
    connection.close();

    // A request of the connection road went unanswered after the close: its lost answers pause.
    connection.lostAnswers.connectionRequestUnanswered (SYSX_CMD_IDENTITY, clock->getMilliseconds());
    ASSERT_TRUE (connection.isRunning (Timer::pauseEnd));

    runOutEveryDeadline();
    EXPECT_FALSE (connection.isRunning (Timer::pauseEnd));
    EXPECT_TRUE (owner.expired.empty()) << "the pause's end reached the device object";

    // The same pause of an open connection does reach it: the test sees the pause end.
    DeviceConnection open (2, owner, 0);
    open.lostAnswers.connectionRequestUnanswered (SYSX_CMD_IDENTITY, clock->getMilliseconds());
    runOutEveryDeadline();
    ASSERT_EQ (owner.expired.size(), 1u);
    EXPECT_EQ (owner.expired[0], Timer::pauseEnd);
}
