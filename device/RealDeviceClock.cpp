#include "device/RealDeviceClock.h"
#include "device/CallAfterAtLeast.h"

#include <juce_events/juce_events.h>
#include <cmath>

class RealDeviceClock::TimerAlarm : public DeviceClock::Alarm,
                                    private juce::Timer
{
public:
    TimerAlarm (const RealDeviceClock& owner, std::function<void()> onDeadline)
        : clock (owner), callback (std::move (onDeadline)) {}

    ~TimerAlarm() override { stopTimer(); }

    void setDeadline (double newDeadline) override
    {
        deadline = newDeadline;
        armed = true;

        // A later deadline waits for the framework's timer that already runs; only an earlier
        // one needs it sooner.
        if (! isTimerRunning() || deadline < timerDue)
            waitForDeadline();
    }

    void cancel() override
    {
        // The framework's timer runs on to its time and then stops, so that a request answered
        // and the next one sent leave it running: stopping and starting it would wake its thread
        // at every request.
        armed = false;
    }

private:
    void waitForDeadline()
    {
        const auto missing = (int) std::ceil (deadline - clock.getMilliseconds());
        timerDue = deadline;
        startTimer (juce::jmax (1, missing));     // in place while it runs
    }

    void timerCallback() override
    {
        if (! armed)
        {
            stopTimer();
            return;
        }

        if (clock.getMilliseconds() < deadline)
        {
            waitForDeadline();
            return;
        }

        stopTimer();
        armed = false;
        callback();
    }

    const RealDeviceClock& clock;
    std::function<void()> callback;
    double deadline = 0.0, timerDue = 0.0;
    bool armed = false;
};

double RealDeviceClock::getMilliseconds() const
{
    return juce::Time::getMillisecondCounterHiRes();
}

std::unique_ptr<DeviceClock::Alarm> RealDeviceClock::createAlarm (std::function<void()> onDeadline)
{
    return std::make_unique<TimerAlarm> (*this, std::move (onDeadline));
}

void RealDeviceClock::callAfter (int milliseconds, std::function<void()> function)
{
    callAfterAtLeast (milliseconds, std::move (function));
}
