#include "device/RetrySchedule.h"
#include "device/DeviceTypes.h"

int RetrySchedule::pauseFor (int unanswered) noexcept
{
    int pause = firstPauseMs;

    for (int i = 1; i < unanswered && pause < longestPauseMs; ++i)
        pause *= 2;

    return juce::jmin (pause, longestPauseMs);
}

juce::uint32 RetrySchedule::keyOf (const Request& request) noexcept
{
    // A read and a write of the same item are two requests: an answered read of an item says
    // nothing of a write of it that the product left unconfirmed.
    const bool settingsItem = request.type == SYSX_TYPE_READ || request.type == SYSX_TYPE_WRITE;
    const auto type = (juce::uint32) request.type & 0xFFu;
    const auto item = (juce::uint32) (settingsItem ? request.item : 0) & 0xFFFFu;
    return (type << 24) | (((juce::uint32) request.kind & 0xFFu) << 16) | item;
}

int RetrySchedule::noteUnanswered (const Request& request, int unansweredInARow, double now)
{
    auto& entry = waiting[keyOf (request)];
    ++entry.unanswered;

    // The tool pauses for the requests unanswered in a row; this one waits for its own count too.
    const int pause = pauseFor (unansweredInARow);
    entry.retryTime = now + juce::jmax (pause, pauseFor (entry.unanswered));
    return pause;
}

void RetrySchedule::noteAnswered (const Request& request)
{
    if (! waiting.empty())
        waiting.erase (keyOf (request));
}

int RetrySchedule::getUnanswered (const Request& request) const
{
    auto found = waiting.find (keyOf (request));
    return found != waiting.end() ? found->second.unanswered : 0;
}

bool RetrySchedule::mayAskNow (const Request& request, double now) const
{
    if (waiting.empty())
        return true;

    auto found = waiting.find (keyOf (request));
    return found == waiting.end() || found->second.retryTime <= now;
}

double RetrySchedule::getNextRetryTime (double now) const
{
    double next = 0.0;

    for (auto& [key, entry] : waiting)
        if (entry.retryTime > now && (next == 0.0 || entry.retryTime < next))
            next = entry.retryTime;

    return next;
}
