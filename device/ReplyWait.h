#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "device/DeviceTimer.h"

/** The request chain's wait for an answer: which request is out, and its reply timeout.

    A request that expects an answer starts the wait (start): it is out until its answer arrives
    (noteAnswered) or the wait ends (end), and the timeout fires once if neither came in time. The
    record of the request stays after the wait ends, until the next request or forget, so that
    whoever handles the end still knows what was out.

    The flag that says a timeout is armed and the record of the request are the device model's
    fields; this unit keeps the reply timer and decides with them.
*/
class ReplyWait
{
public:
    /** The request that is out and the reply that answers it: from the core it went to (its id
        byte), of the same type, the same kind where the type has one, the same item for reads and
        writes. answered is set once that reply arrived. */
    struct Request
    {
        int type = -1, kind = -1, item = -1;
        juce::uint32 generation = 0;
        bool answered = true;
        int core = -1;
    };

    /** onTimeout is called, on the message thread, when the timer runs out. */
    ReplyWait (juce::int32& waitingFlag, Request& record, std::function<void()> onTimeout);

    /** The request went out: its answer is awaited for this long. A timer still running has its
        deadline moved. */
    void start (const Request& request, int timeoutMs);
    /** No answer is awaited any more: the timeout is stopped. The record stays. */
    void end();
    /** The record of the request out is forgotten: nothing is out. */
    void forget()                                  { out = {}; }
    /** The awaited answer arrived. */
    void noteAnswered()                            { out.answered = true; }

    /** True while a request is out whose reply has not arrived yet. */
    bool isOut() const noexcept                    { return waiting != 0 && ! out.answered; }
    /** True while a request of this type and kind is out. */
    bool isOut (int type, int kind) const noexcept { return isOut() && out.type == type && out.kind == kind; }
    /** The request that went out last (its record; type -1 when none). */
    const Request& getOut() const noexcept         { return out; }

    // The reply timer alone, for the owner's timer operations.
    void startTimer (int milliseconds)             { timer.start (milliseconds); }
    void stopTimer()                               { timer.stop(); }
    bool isTimerRunning() const noexcept           { return timer.isRunning(); }

private:
    juce::int32& waiting;
    Request& out;
    /** One timer for every request: a new request moves its deadline. */
    DeviceTimer timer;
};
