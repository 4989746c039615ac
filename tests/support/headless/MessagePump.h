#pragma once

#include <functional>

/** Runs the message loop on the calling (message) thread. Unlike the framework's timed dispatch
    loop, which sleeps a millisecond whenever its queue is empty, these wake as soon as anything
    is posted, so a request chain runs at its own speed.

    With a virtual device clock installed (VirtualDeviceClock), the pump moves it on whenever only
    a timer is pending: no message waits and no simulated product works. The device object's reply
    timeouts, pauses and delayed calls then come as soon as nothing else can happen first, however
    fast or loaded the machine is. */
namespace MessagePump
{
    /** Dispatches messages until the predicate holds or the (real) time is up; returns the
        predicate. The virtual clock moves to each deadline in turn as the loop falls idle. The
        sanitizer build allows a few times as long. */
    bool runUntil (const std::function<bool()>& predicate, int timeoutMs);
    /** Dispatches messages until the predicate holds or the (real) time is up, leaving the virtual
        clock where it stands: for what only a thread of the tool brings (a download failing at
        once), which would otherwise come at whatever time the clock ran on to meanwhile. */
    bool runUntilWithTheClockStill (const std::function<bool()>& predicate, int timeoutMs);
    /** Lets this much time pass. On the virtual clock it moves on by exactly as much, no more,
        making the calls whose deadlines fall within it in their order as the loop falls idle, and
        returns as soon as nothing else is under way, the window's pending frames drawn; without
        one it dispatches messages for this long in real time. */
    void runFor (int milliseconds);
    /** What draws at once the frames the windows have pending, as the framework's real-time frame
        timer would on its next round: the test program with windows sets it, runFor calls it. */
    void setFramePainter (std::function<void()> painter);
    /** Dispatches the messages waiting now, those they post too, and returns when none is left. */
    void runWaiting();
}
