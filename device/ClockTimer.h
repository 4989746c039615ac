#pragma once

#include "device/DeviceTimer.h"

#include <juce_core/juce_core.h>

/** A repeating timer on the device clock, used as the framework's timer is: startTimer, stopTimer,
    isTimerRunning and a timerCallback to override.

    Every timer of the tool runs on the one device clock (DeviceClock): the connection monitor's
    tick, the editors' debounces and the waits of the quit road as well as the reply timeout. So
    on a clock that a test drives, they all come in the order they would come in real time, and an
    edit's debounce or a look of the monitor can end inside a reply wait as it does in use.

    Like the framework's timer, it calls back every interval until stopped; a start while it runs
    begins a new interval. Calls come on the message thread.
*/
class ClockTimer
{
public:
    ClockTimer() = default;
    virtual ~ClockTimer() = default;

    virtual void timerCallback() = 0;

    /** Calls back every intervalMs milliseconds from now on, in place of any earlier start. */
    void startTimer (int intervalMs);
    void stopTimer();
    bool isTimerRunning() const noexcept   { return timer.isRunning(); }
    int getTimerInterval() const noexcept  { return isTimerRunning() ? interval : 0; }

private:
    void expired();

    int interval = 0;
    DeviceTimer timer { [this] { expired(); } };

    JUCE_DECLARE_NON_COPYABLE (ClockTimer)
};
