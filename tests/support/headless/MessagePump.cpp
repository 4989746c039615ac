#include "support/headless/MessagePump.h"
#include "support/headless/TestPatience.h"
#include "sim/SimulatedProductRunner.h"
#include "sim/VirtualDeviceClock.h"

#include <juce_events/juce_events.h>
#include <poll.h>
#include <vector>

// The framework's internal header of its Linux event loop, under the name of the version in use
// (later versions renamed it, with the same content).
#if __has_include (<juce_events/native/juce_EventLoopInternal_linux.h>)
 #include <juce_events/native/juce_EventLoopInternal_linux.h>
#else
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace juce
{
    // The message loop's own step: dispatches one message (or one batch of file-descriptor
    // callbacks) and returns false when nothing was waiting.
    bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
    /** Sleeps until a descriptor of the event loop (the posted-message queue, the X connection)
        has something to read, or the time is up. */
    void waitForEvent (int timeoutMs)
    {
        std::vector<pollfd> fds;

        for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
            fds.push_back ({ fd, POLLIN, 0 });

        poll (fds.data(), (nfds_t) fds.size(), timeoutMs);
    }

    constexpr double noLimit = -1.0;

    std::function<void()> framePainter;

    /** How long a pump on the virtual clock may take in real time: far more than any product
        needs to answer, so that only a hang reaches it. */
    constexpr int realTimeLimitMs = 60000;

    /** Moves the virtual clock to its next deadline (up to the limit, when there is one) when only
        a timer is pending. The products are asked first: a product that has just finished
        delivered its answer before it counted as waiting, so the answer is in the queue by the
        time the queue is looked at. */
    bool advanceVirtualClock (double limit)
    {
        auto clock = VirtualDeviceClock::getInstalled();

        if (clock == nullptr || ! SimulatedProductRunner::areAllWaiting())
            return false;

        if (juce::dispatchNextMessageOnSystemQueue (true))
            return true;

        return limit == noLimit ? clock->advanceToNextDeadline() : clock->advanceToNextDeadline (limit);
    }

    /** Dispatches one message, or moves the virtual clock on (unless it is to stand still), or
        waits briefly; true when something was done. */
    bool runOnce (juce::uint32 end, double clockLimit, bool clockMoves = true)
    {
        if (juce::dispatchNextMessageOnSystemQueue (true))
            return true;

        if (clockMoves && advanceVirtualClock (clockLimit))
            return true;

        const auto now = juce::Time::getMillisecondCounter();

        // Work of other threads (a simulated product answering) shows in the predicate, not on a
        // descriptor, so the wait stays short.
        if (now < end)
            waitForEvent ((int) juce::jmin ((juce::uint32) 2, end - now));

        return false;
    }
}

namespace
{
    bool runUntilOrTimeout (const std::function<bool()>& predicate, int timeoutMs, bool clockMoves)
    {
        const auto end = TestPatience::deadlineAfter (timeoutMs);

        while (! predicate())
        {
            if (juce::Time::getMillisecondCounter() >= end)
                return predicate();

            runOnce (end, noLimit, clockMoves);
        }

        return true;
    }
}

bool MessagePump::runUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    return runUntilOrTimeout (predicate, timeoutMs, true);
}

bool MessagePump::runUntilWithTheClockStill (const std::function<bool()>& predicate, int timeoutMs)
{
    return runUntilOrTimeout (predicate, timeoutMs, false);
}

void MessagePump::runWaiting()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}

void MessagePump::runFor (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, milliseconds);
    const auto clock = VirtualDeviceClock::getInstalled();

    if (clock == nullptr)
    {
        while (juce::Time::getMillisecondCounter() < end)
            runOnce (end, noLimit);

        // What was posted before the time ran out is handled too: on a busy machine the thread
        // may get the processor back only after the end.
        runWaiting();
        return;
    }

    // Every timer of the tool runs on the virtual clock, which moves on by exactly this much, each
    // deadline within it made in turn. Real time passes only for what is under way: a product still
    // answering, a message posted. The frames the window has pending are drawn at the end, at once,
    // rather than when the framework's real-time timer would have come round to them.
    const auto clockEnd = clock->getMilliseconds() + juce::jmax (0, milliseconds);
    const auto realLimit = TestPatience::deadlineAfter (realTimeLimitMs);

    while (juce::Time::getMillisecondCounter() < realLimit)
    {
        if (runOnce (realLimit, clockEnd))
            continue;

        if (clock->getMilliseconds() >= clockEnd && SimulatedProductRunner::areAllWaiting())
        {
            if (framePainter != nullptr)
                framePainter();

            if (! juce::dispatchNextMessageOnSystemQueue (true))
                return;
        }
    }
}


void MessagePump::setFramePainter (std::function<void()> painter)
{
    framePainter = std::move (painter);
}
