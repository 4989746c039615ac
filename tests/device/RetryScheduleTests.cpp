/*
 * Tests RetrySchedule by replaying scripted runs of events and checking each answer. Each Case
 * lists Steps made by small helper functions. run hands one Step to a single schedule call and
 * turns the reply into a double, which the loop compares with the step's expected value. Booleans
 * become 1.0 or 0.0. Steps that only change state return their own expected value, so they always
 * pass. A fresh schedule per case keeps counts and due times from leaking between cases.
 */
#include <gtest/gtest.h>
#include "device/RetrySchedule.h"
#include "device/DeviceTypes.h"

#include <climits>
#include <vector>

/* The retry schedule on its own. Each case is a run of events on a fresh schedule, with what the
   schedule must answer after each; times are on the device clock, in milliseconds. */

namespace
{
    using Request = RetrySchedule::Request;

    // readItem and writeItem name the same item and differ only in type, nextItem differs only in
    // item, and identity carries item -1 because information requests are matched by type and
    // command alone.
    const Request readItem  { SYSX_TYPE_READ, 3, 5 };
    const Request writeItem { SYSX_TYPE_WRITE, 3, 5 };
    const Request nextItem  { SYSX_TYPE_READ, 3, 6 };
    const Request identity  { SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, -1 };

    struct Step
    {
        // Each value selects one schedule call in run; pause calls the static pauseFor and needs
        // no schedule state.
        enum What { pause, unanswered, answered, clear, mayAsk, count, nextRetry, empty };

        What what;
        Request request {};
        int number = 0;     // unanswered requests (pause), or unanswered in a row (unanswered)
        // Device-clock time in milliseconds at which the event happens or the question is asked.
        double at = 0.0;
        // Value that run must return: a pause or time in milliseconds, a count, or 1.0/0.0 for a
        // yes/no answer.
        double expected = 0.0;
    };

    /** pauseFor (unansweredCount) is the expected pause. */
    Step pauseAfter (int unansweredCount, int pauseMs)          { return { Step::pause, {}, unansweredCount, 0.0, (double) pauseMs }; }
    /** noteUnanswered (request, inARow, at) returns the expected pause. */
    Step unanswered (Request r, int inARow, double at, int pauseMs) { return { Step::unanswered, r, inARow, at, (double) pauseMs }; }
    // expected stays 0 and run returns it unchanged, so this step only records the answer.
    Step answered (Request r)                                   { return { Step::answered, r }; }
    Step clearAll()                                             { return { Step::clear }; }
    // The yes/no answer is stored as 1.0 or 0.0 because every step compares doubles.
    Step mayAsk (Request r, double at, bool may)                { return { Step::mayAsk, r, 0, at, may ? 1.0 : 0.0 }; }
    Step count (Request r, int unansweredCount)                 { return { Step::count, r, 0, 0.0, (double) unansweredCount }; }
    // An expected time of 0 means no retry lies strictly after at, as in nextRetry (4500, 0) once
    // both due times have been reached.
    Step nextRetry (double at, double time)                     { return { Step::nextRetry, {}, 0, at, time }; }
    Step empty (bool isEmpty)                                   { return { Step::empty, {}, 0, 0.0, isEmpty ? 1.0 : 0.0 }; }

    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };

    // Returns the schedule's answer for comparison with s.expected; answered and clear echo
    // s.expected because they have nothing to report.
    double run (RetrySchedule& schedule, const Step& s)
    {
        switch (s.what)
        {
            case Step::pause:      return RetrySchedule::pauseFor (s.number);
            case Step::unanswered: return schedule.noteUnanswered (s.request, s.number, s.at);
            case Step::answered:   schedule.noteAnswered (s.request); return s.expected;
            case Step::clear:      schedule.clear(); return s.expected;
            case Step::mayAsk:     return schedule.mayAskNow (s.request, s.at) ? 1.0 : 0.0;
            case Step::count:      return schedule.getUnanswered (s.request);
            case Step::nextRetry:  return schedule.getNextRetryTime (s.at);
            case Step::empty:      return schedule.isEmpty() ? 1.0 : 0.0;
        }

        // Reached only for a What outside the enum; no step in the cases expects -1.
        return -1.0;
    }
}

TEST (RetrySchedule, RunsOfEvents)
{
    // Worked example for the repeated case: three misses of readItem, the last at 20000 and each
    // with a row of 1, give a count of 3 and pauseFor (3) = 4000. The request is held until 24000,
    // longer than the 1000 the call returns, so the longer of the row pause and the request's own
    // pause governs.
    const Case cases[] = {
        { "the pauses double from one second and stop at half a minute",
          { pauseAfter (1, 1000), pauseAfter (2, 2000), pauseAfter (3, 4000), pauseAfter (5, 16000),
            pauseAfter (6, 30000), pauseAfter (7, 30000), pauseAfter (INT_MAX, 30000) } },

        { "nothing unanswered: everything may go out, no retry is due",
          { empty (true), mayAsk (readItem, 0, true), count (readItem, 0), nextRetry (0, 0),
            answered (readItem), empty (true) } },

        { "the pause follows the requests unanswered in a row, and the request waits as long",
          { unanswered (readItem, 1, 0, 1000), count (readItem, 1), empty (false),
            mayAsk (readItem, 999, false), mayAsk (readItem, 1000, true), mayAsk (nextItem, 0, true),
            unanswered (nextItem, 4, 2000, 8000), mayAsk (nextItem, 9999, false), mayAsk (nextItem, 10000, true) } },

        { "a request left unanswered again and again waits for its own count, though the row is short",
          { unanswered (readItem, 1, 0, 1000), unanswered (readItem, 1, 10000, 1000), unanswered (readItem, 1, 20000, 1000),
            count (readItem, 3), mayAsk (readItem, 23999, false), mayAsk (readItem, 24000, true), nextRetry (20000, 24000) } },

        { "its own pause too stops at half a minute",
          { unanswered (readItem, 1, 0, 1000), unanswered (readItem, 1, 0, 1000), unanswered (readItem, 1, 0, 1000),
            unanswered (readItem, 1, 0, 1000), unanswered (readItem, 1, 0, 1000), unanswered (readItem, 1, 0, 1000),
            unanswered (readItem, 1, 0, 1000), count (readItem, 7), mayAsk (readItem, 29999, false), mayAsk (readItem, 30000, true) } },

        { "only an answer to that very request clears its count",
          { unanswered (readItem, 1, 0, 1000), unanswered (readItem, 2, 0, 2000), answered (nextItem), answered (identity),
            count (readItem, 2), answered (readItem), count (readItem, 0), mayAsk (readItem, 0, true), empty (true),
            unanswered (readItem, 1, 5000, 1000), count (readItem, 1) } },

        { "a read and a write of one item are counted apart",
          { unanswered (readItem, 1, 0, 1000), unanswered (writeItem, 2, 0, 2000), count (readItem, 1), count (writeItem, 1),
            answered (readItem), count (readItem, 0), count (writeItem, 1), mayAsk (readItem, 0, true),
            mayAsk (writeItem, 1999, false), mayAsk (writeItem, 2000, true), empty (false),
            answered (writeItem), empty (true) } },

        { "an information request is known by its kind alone",
          { unanswered (identity, 1, 0, 1000), count ({ SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, 7 }, 1),
            count ({ SYSX_TYPE_INFO, SYSX_CMD_IDENTITY + 1, -1 }, 0), count ({ SYSX_TYPE_READ, SYSX_CMD_IDENTITY, -1 }, 0),
            answered ({ SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, 9 }), empty (true) } },

        { "the next retry is the earliest still ahead",
          { unanswered (readItem, 1, 0, 1000), unanswered (writeItem, 3, 500, 4000),
            nextRetry (0, 1000), nextRetry (999, 1000), nextRetry (1000, 4500), nextRetry (4500, 0), empty (false) } },

        { "clearing forgets every count",
          { unanswered (readItem, 5, 0, 16000), unanswered (identity, 6, 0, 30000), clearAll(), empty (true),
            count (readItem, 0), mayAsk (readItem, 0, true), mayAsk (identity, 0, true), nextRetry (0, 0),
            unanswered (readItem, 1, 100, 1000), count (readItem, 1) } },
    };

    for (const auto& c : cases)
    {
        // A new schedule for each case, so earlier cases leave no counts or due times behind.
        RetrySchedule schedule;

        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            // Steps are numbered from 1 in failure messages, alongside the case name.
            SCOPED_TRACE (testing::Message() << c.name << ", step " << i + 1);
            // Exact comparison of doubles works because every expected value is a whole number of
            // milliseconds, a count, or 1.0/0.0.
            EXPECT_EQ (run (schedule, c.steps[i]), c.steps[i].expected);
        }
    }
}
