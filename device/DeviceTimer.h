#pragma once

#include "device/DeviceClock.h"

/** A one-shot timer of the device object, on the installed DeviceClock.

    It expires once, on the message thread, when at least the time it was started with has passed.
    A new start moves its deadline. It keeps the clock it was started on; a start after another
    clock was installed moves it to that clock.
*/
class DeviceTimer
{
public:
    explicit DeviceTimer (std::function<void()> onExpiry);
    ~DeviceTimer();

    /** Expires once this many milliseconds have passed from now, in place of any earlier start. */
    void start (int milliseconds);
    void stop();
    bool isRunning() const noexcept  { return running; }

private:
    void expire();

    std::function<void()> callback;
    std::shared_ptr<DeviceClock> clock;
    std::unique_ptr<DeviceClock::Alarm> alarm;  // after the clock, which must outlive it
    bool running = false;
};
