#pragma once

#include "device/DeviceClock.h"

#include <cstdint>
#include <map>
#include <mutex>

/** A device clock that only moves when it is told to, for tests.

    Its time starts at 0. Alarms and delayed calls wait in deadline order (those with the same
    deadline in the order they were asked for); advancing the clock makes the next one at once, on
    the calling thread, which must be the message thread. Its time may be read, and delayed calls
    asked for, from any thread (a simulated product's late answer waits on it); alarms belong to
    the message thread.

    Install it with DeviceClock::install; tests/support/MessagePump advances it whenever nothing
    but a timer is pending.
*/
class VirtualDeviceClock : public DeviceClock
{
public:
    VirtualDeviceClock() = default;
    ~VirtualDeviceClock() override;

    double getMilliseconds() const override;
    std::unique_ptr<Alarm> createAlarm (std::function<void()> onDeadline) override;
    void callAfter (int milliseconds, std::function<void()> function) override;

    /** True while an alarm or a delayed call waits. */
    bool hasDeadline() const;
    /** The earliest deadline waiting (the clock's time when none waits). */
    double getNextDeadline() const;

    /** Moves the clock to the earliest deadline at or before the limit and makes that one call;
        false when none waits up to the limit, and then the clock moves to the limit. */
    bool advanceToNextDeadline (double limit);
    /** The same with no limit. */
    bool advanceToNextDeadline();

    /** The installed clock when it is a virtual one, else null. */
    static std::shared_ptr<VirtualDeviceClock> getInstalled();

private:
    class VirtualAlarm;

    struct Waiting
    {
        std::function<void()> call;
        VirtualAlarm* alarm = nullptr;
    };

    /** Deadline and order of asking. */
    using Key = std::pair<double, std::uint64_t>;

    Key add (double deadline, Waiting waiting);
    void remove (const Key& key);

    mutable std::mutex lock;
    double now = 0.0;
    std::uint64_t nextOrder = 0;
    std::map<Key, Waiting> waiting;
};
