#include "device/ClockTimer.h"

void ClockTimer::startTimer (int intervalMs)
{
    interval = juce::jmax (1, intervalMs);
    timer.start (interval);
}

void ClockTimer::stopTimer()
{
    timer.stop();
}

void ClockTimer::expired()
{
    // The next interval starts before the call, so that the callback may stop or restart it.
    timer.start (interval);
    timerCallback();
}
