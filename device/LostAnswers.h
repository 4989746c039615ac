#pragma once

#include "device/RetrySchedule.h"
#include "device/DeviceTimer.h"

/** What the tool keeps while the product leaves requests unanswered or refuses them: the counts,
    the pause before anything is asked again, the request asked first when it ends, the one episode
    that a single box tells of, and the notices the status line keeps meanwhile.

    A request that goes unanswered, or that the product refuses or answers spoilt, starts a pause
    (1 s, doubling with every one that failed in a row, up to half a minute) in which nothing goes
    out. When it ends, the re-ask goes out first: a request that carries no user data, so that an
    edit made meanwhile is never the request that finds out whether the product answers again. The
    failed request itself waits a pause of its own too, growing with each of its failures, and goes
    out again once nothing else waits: a product that never takes it is asked ever more rarely.
    Only unanswered requests make an episode, which one box tells of.

    The owner does the sending; this unit only keeps the state and decides, on the device clock.
*/
class LostAnswers
{
public:
    using Request = RetrySchedule::Request;

    /** onPauseEnd is called, on the message thread, when a pause has run its whole length. The
        count of requests that failed starts from failuresSoFar. */
    explicit LostAnswers (std::function<void()> onPauseEnd, int failuresSoFar = 0);

    //==============================================================================
    // Counts
    /** Requests unanswered or refused so far: a road waiting for the chain compares it with its
        value at the start. */
    int getFailures() const noexcept            { return failures; }
    /** True when the last request that failed was refused by the product, rather than left
        unanswered or answered spoilt. */
    bool lastFailureWasRefusal() const noexcept { return lastRefused; }
    /** Failed requests since the product last answered the request that was out. */
    int getUnansweredInARow() const noexcept    { return unansweredInARow; }
    /** Each request that went unanswered or was refused, with its own pause. */
    const RetrySchedule& getRetries() const noexcept  { return retries; }

    //==============================================================================
    // What happens to requests
    /** The request went unanswered at this time. It is counted, the episode goes on (true when it
        begins with this one) and the pause starts; reAsk goes out first once the pause is over. */
    bool requestUnanswered (const Request& lost, const Request& reAsk, double now);
    /** A request of the connection road (identity or module query) went unanswered: it is asked
        again when the pause ends. Returns true when the episode begins with it. */
    bool connectionRequestUnanswered (int kind, double now);
    /** The product refused the request (refusal), or its answer came spoilt: it is counted, and
        the pause starts as after an unanswered request, but no episode. */
    void requestRefused (const Request& refused, bool refusal, const Request& reAsk, double now);
    /** The awaited answer to this request came: its count is cleared, and the product answers
        again. True when that ends the episode (nothing counts as unanswered any more). */
    bool requestAnswered (const Request& answered);
    /** Nothing is left to ask: every count is forgotten. True when that ends the episode. */
    bool nothingLeftToAsk();

    //==============================================================================
    // The pause and what goes out after it
    bool isPaused() const noexcept              { return pause.isRunning(); }
    /** The request that goes out first when the pause ends (type -1: none), and forgets it. */
    Request takeReAsk();
    /** The connection road's request to ask again (-1: none), and forgets it. */
    int takeLostConnectionRequest();
    bool hasLostConnectionRequest() const noexcept  { return lostConnectionRequest >= 0; }
    int getLostConnectionRequest() const noexcept   { return lostConnectionRequest; }
    /** A request of the connection road could not go out during the pause: it is asked first when
        the pause ends. */
    void holdConnectionRequest (int kind)            { lostConnectionRequest = kind; }
    /** The answer to the connection road's request that waits to be asked again came after all:
        the product answers, so the pause ends at once. The request counts as answered once its
        answer was taken (requestAnswered). */
    void lateAnswerArrived()                         { pause.stop(); }
    /** True while an item may go out only once its own pause is over and nothing else waits. */
    bool isItemWaiting (const Request& request) const  { return retries.getUnanswered (request) > 0; }
    bool mayAskNow (const Request& request, double now) const  { return retries.mayAskNow (request, now); }
    bool hasWaitingItems() const noexcept       { return ! retries.isEmpty(); }
    /** The earliest time after now at which a request in its own pause may go out (0: none). */
    double getNextRetryTime (double now) const  { return retries.getNextRetryTime (now); }

    //==============================================================================
    // The episode: from a request unanswered until every request unanswered was answered
    bool isInEpisode() const noexcept           { return episode; }

    //==============================================================================
    // The notices of the status line
    /** A notice (an edit not written, a request unanswered) stays until the user's next edit goes
        out: the chain's end does not replace it with "-". */
    void holdStatusNotice() noexcept            { statusNoticeHeld = true; }
    void releaseStatusNotice() noexcept         { statusNoticeHeld = false; notWrittenShown = false; }
    bool isStatusNoticeHeld() const noexcept    { return statusNoticeHeld; }
    /** The status line names edits not written with this text, which it shows again once the
        waiting is over. */
    void noteNotWrittenNotice (const juce::String& text);
    /** The notice that names edits not written, when one is shown (empty: none). */
    juce::String getNotWrittenNotice() const    { return notWrittenShown ? notWrittenText : juce::String(); }

    //==============================================================================
    /** Nothing of before is asked again or waited for (the count of failures goes on). */
    void forgetAll();

private:
    /** Ends the episode when nothing counts as unanswered; true when it ended now. */
    bool endEpisodeIfOver();

    RetrySchedule retries;
    DeviceTimer pause;
    Request reAsk;
    int lostConnectionRequest = -1;
    int failures = 0, unansweredInARow = 0;
    bool episode = false, lastRefused = false;
    bool statusNoticeHeld = false, notWrittenShown = false;
    juce::String notWrittenText;
};
