/*
 * Keeps alarms and delayed calls in one map ordered by deadline, then by the order they were
 * added. Each VirtualAlarm owns at most one entry in that map and remembers its key so it can take
 * the entry out again. Advancing the clock takes the earliest entry, moves the time forward to its
 * deadline and runs its call outside the lock.
 */
#include "sim/VirtualDeviceClock.h"

class VirtualDeviceClock::VirtualAlarm : public DeviceClock::Alarm
{
public:
    VirtualAlarm (VirtualDeviceClock& owner, std::function<void()> onDeadline)
        : clock (owner), callback (std::move (onDeadline)) {}

    ~VirtualAlarm() override { cancel(); }

    void setDeadline (double deadline) override
    {
        // Cancelling first drops any earlier deadline, so re-arming never leaves a second entry in
        // the map.
        cancel();
        key = clock.add (deadline, { callback, this });
        waiting = true;
    }

    void cancel() override
    {
        // Only an alarm that still waits holds a key that is in the map.
        if (waiting)
            clock.remove (key);

        waiting = false;
    }

private:
    friend class VirtualDeviceClock;

    VirtualDeviceClock& clock;
    std::function<void()> callback;
    Key key;
    bool waiting = false;   // only touched on the message thread
};

VirtualDeviceClock::~VirtualDeviceClock() = default;

double VirtualDeviceClock::getMilliseconds() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return now;
}

std::unique_ptr<DeviceClock::Alarm> VirtualDeviceClock::createAlarm (std::function<void()> onDeadline)
{
    return std::make_unique<VirtualAlarm> (*this, std::move (onDeadline));
}

void VirtualDeviceClock::callAfter (int milliseconds, std::function<void()> function)
{
    // A negative delay counts as zero, so the call is due at the current time.
    add (getMilliseconds() + (milliseconds > 0 ? milliseconds : 0), { std::move (function), nullptr });
}

VirtualDeviceClock::Key VirtualDeviceClock::add (double deadline, Waiting call)
{
    const std::lock_guard<std::mutex> sl (lock);
    // The counter breaks ties between equal deadlines: two calls both due at 100 get the keys
    // (100, 0) and (100, 1) and run in that order.
    const Key key { deadline, nextOrder++ };
    waiting.emplace (key, std::move (call));
    return key;
}

void VirtualDeviceClock::remove (const Key& key)
{
    const std::lock_guard<std::mutex> sl (lock);
    waiting.erase (key);
}

bool VirtualDeviceClock::hasDeadline() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return ! waiting.empty();
}

double VirtualDeviceClock::getNextDeadline() const
{
    const std::lock_guard<std::mutex> sl (lock);
    return waiting.empty() ? now : waiting.begin()->first.first;
}

bool VirtualDeviceClock::advanceToNextDeadline (double limit)
{
    std::function<void()> call;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (waiting.empty() || waiting.begin()->first.first > limit)
        {
            // When nothing is due up to the limit, time moves to the limit but never backwards.
            if (limit > now)
                now = limit;

            return false;
        }

        auto next = waiting.begin();

        // Time never runs back: a deadline set in the past is made now.
        if (next->first.first > now)
            now = next->first.first;

        call = std::move (next->second.call);

        // The entry is about to be erased, so the alarm's later cancel must not try to remove it.
        if (next->second.alarm != nullptr)
            next->second.alarm->waiting = false;

        waiting.erase (next);
    }

    // The call runs after the lock is released, so it can add or cancel deadlines without
    // deadlocking.
    call();
    return true;
}

bool VirtualDeviceClock::advanceToNextDeadline()
{
    double next;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (waiting.empty())
            return false;

        next = waiting.begin()->first.first;
    }

    return advanceToNextDeadline (next);
}

std::shared_ptr<VirtualDeviceClock> VirtualDeviceClock::getInstalled()
{
    return std::dynamic_pointer_cast<VirtualDeviceClock> (DeviceClock::getShared());
}
