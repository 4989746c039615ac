#pragma once

#include "device/DeviceClock.h"

/** The application's clock: the framework's millisecond counter and its timers on the message thread.

    The framework's timer counts a new wait from its thread's last wake-up, so it may fire up to a
    tenth of a second early (more while the message thread is busy). An alarm that fires before its
    deadline waits again for the time still missing, and a deadline moved later only takes effect
    when the framework's timer comes: many requests in a row move the reply timeout without
    restarting the framework's timer for each of them.
*/
class RealDeviceClock : public DeviceClock
{
public:
    double getMilliseconds() const override;
    std::unique_ptr<Alarm> createAlarm (std::function<void()> onDeadline) override;
    void callAfter (int milliseconds, std::function<void()> function) override;

private:
    class TimerAlarm;
};
