#pragma once

#include <juce_core/juce_core.h>
#include <map>

/** When the tool asks the product again after requests went unanswered.

    Each request that went unanswered is counted on its own (an item of a kind, or an information
    request), and only an answer to that very request clears its count: a product that answers
    everything but one item is still asked for that item ever more rarely. After each unanswered
    request the tool pauses before it asks anything again, the longer the more requests went
    unanswered in a row with no answer between them; the request itself is asked again only after
    a pause of its own count too, and (the caller sees to it) only when nothing else waits to go
    out, so that what the product does answer goes first. The pauses double from one second up to
    half a minute.

    Nothing here knows the time: the caller gives it, on the device clock.
*/
class RetrySchedule
{
public:
    static constexpr int firstPauseMs = 1000;
    static constexpr int longestPauseMs = 30000;

    /** Which request: a read or a write of one item; an information or command request is known
        by its kind alone. */
    struct Request
    {
        int type = -1, kind = -1, item = -1;
    };

    /** The pause after this many unanswered requests: 1 s, 2 s, 4 s... up to 30 s. */
    static int pauseFor (int unanswered) noexcept;

    /** The request went unanswered at this time; unansweredInARow counts it too. Returns the
        pause before the tool asks anything again. */
    int noteUnanswered (const Request& request, int unansweredInARow, double now);
    /** The product answered this request. */
    void noteAnswered (const Request& request);
    /** Forgets every count (a product was identified or lost, or nothing is left to ask). */
    void clear() noexcept  { waiting.clear(); }

    /** True while no request counts as unanswered. */
    bool isEmpty() const noexcept  { return waiting.empty(); }
    /** How often this request went unanswered since it was last answered. */
    int getUnanswered (const Request& request) const;
    /** The request may go out at this time: it never went unanswered, or its own pause is over. */
    bool mayAskNow (const Request& request, double now) const;
    /** The earliest time after now at which an unanswered request may be asked again (0: none). */
    double getNextRetryTime (double now) const;

private:
    struct Entry
    {
        int unanswered = 0;
        double retryTime = 0.0;
    };

    static juce::uint32 keyOf (const Request& request) noexcept;

    std::map<juce::uint32, Entry> waiting;
};
