/*
 * Keeps the owner's waiting flag and request record in step with the reply timer; end clears the
 * flag, not the record.
 */
#include "device/ReplyWait.h"

ReplyWait::ReplyWait (juce::int32& waitingFlag, Request& record, std::function<void()> onTimeout)
    : waiting (waitingFlag), out (record), timer (std::move (onTimeout))
{
}

void ReplyWait::start (const Request& request, int timeoutMs)
{
    out = request;
    out.answered = false;
    waiting = 1;
    timer.start (timeoutMs);
}

void ReplyWait::end()
{
    waiting = 0;
    timer.stop();
}
