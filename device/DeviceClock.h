#pragma once

#include <functional>
#include <memory>

/** Where the device object takes its time from: the reply timeout, the pauses before programming
    requests and its delayed calls.

    The application uses the real clock (RealDeviceClock). A test may install a clock of its own
    that it drives by hand, so that a reply timeout or a pause costs no real waiting and no case
    depends on the machine's speed. Every call a clock makes comes on the message thread.
*/
class DeviceClock
{
public:
    virtual ~DeviceClock() = default;

    /** The time on this clock, in milliseconds; only differences count. */
    virtual double getMilliseconds() const = 0;

    /** A wake-up at a deadline that its owner may move. It calls its function once the clock has
        reached the deadline, never before. The clock must outlive it. */
    class Alarm
    {
    public:
        virtual ~Alarm() = default;

        /** Asks for the call at this time on the clock, in place of any deadline set before. */
        virtual void setDeadline (double deadline) = 0;
        /** No call until a deadline is set again. */
        virtual void cancel() = 0;
    };

    virtual std::unique_ptr<Alarm> createAlarm (std::function<void()> onDeadline) = 0;

    /** Calls the function once at least this many milliseconds have passed on this clock. */
    virtual void callAfter (int milliseconds, std::function<void()> function) = 0;

    //==============================================================================
    /** The clock in use: the one installed last, or the real one. */
    static DeviceClock& get();
    /** The installed clock, shared, so that a timer can keep the clock it was made on. */
    static std::shared_ptr<DeviceClock> getShared();
    /** Installs a clock in place of the real one (null: back to the real one). */
    static void install (std::shared_ptr<DeviceClock> clock);
};
