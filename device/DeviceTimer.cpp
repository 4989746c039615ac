/*
 * Runs a one-shot timer on the shared DeviceClock: start arms an alarm at now plus the delay, and
 * expiry clears running before calling back.
 */
#include "device/DeviceTimer.h"

#include <algorithm>

DeviceTimer::DeviceTimer (std::function<void()> onExpiry)
    : callback (std::move (onExpiry))
{
}

DeviceTimer::~DeviceTimer()
{
    alarm = nullptr;
}

void DeviceTimer::start (int milliseconds)
{
    auto current = DeviceClock::getShared();

    if (current != clock)
    {
        // The old alarm goes first because the clock must outlive it.
        alarm = nullptr;
        clock = std::move (current);
        alarm = clock->createAlarm ([this] { expire(); });
    }

    running = true;
    alarm->setDeadline (clock->getMilliseconds() + std::max (0, milliseconds));
}

void DeviceTimer::stop()
{
    running = false;

    if (alarm != nullptr)
        alarm->cancel();
}

void DeviceTimer::expire()
{
    running = false;
    callback();
}
