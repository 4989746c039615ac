#include "device/LostAnswers.h"
#include "device/DeviceTypes.h"

LostAnswers::LostAnswers (std::function<void()> onPauseEnd, int failuresSoFar)
    : pause (std::move (onPauseEnd)), failures (failuresSoFar)
{
}

bool LostAnswers::requestUnanswered (const Request& lost, const Request& reAskFirst, double now)
{
    ++failures;
    ++unansweredInARow;
    lastRefused = false;

    // What is asked again counts for itself; a command that went unanswered is not sent again.
    const bool askedAgain = lost.type == SYSX_TYPE_READ || lost.type == SYSX_TYPE_WRITE;
    const int pauseMs = askedAgain ? retries.noteUnanswered (lost, unansweredInARow, now)
                                   : RetrySchedule::pauseFor (unansweredInARow);

    reAsk = reAskFirst;
    pause.start (pauseMs);
    return ! std::exchange (episode, true);
}

bool LostAnswers::connectionRequestUnanswered (int kind, double now)
{
    ++failures;
    ++unansweredInARow;
    lastRefused = false;
    lostConnectionRequest = kind;
    pause.start (retries.noteUnanswered ({ SYSX_TYPE_INFO, kind, -1 }, unansweredInARow, now));
    reAsk = {};
    return ! std::exchange (episode, true);
}

void LostAnswers::requestRefused (const Request& refused, bool refusal, const Request& reAskFirst, double now)
{
    ++failures;
    ++unansweredInARow;
    lastRefused = refusal;

    // The product answers, but not with what was asked: it is asked again as an unanswered
    // request is, and a product refusing it for good is asked ever more rarely.
    reAsk = reAskFirst;
    pause.start (retries.noteUnanswered (refused, unansweredInARow, now));
}

bool LostAnswers::requestAnswered (const Request& answered)
{
    unansweredInARow = 0;

    if (! retries.isEmpty())
        retries.noteAnswered (answered);

    if (answered.type == SYSX_TYPE_INFO && answered.kind == lostConnectionRequest)
        lostConnectionRequest = -1;

    return endEpisodeIfOver();
}

bool LostAnswers::nothingLeftToAsk()
{
    if (lostConnectionRequest >= 0 || isPaused())
        return false;

    retries.clear();
    return endEpisodeIfOver();
}

bool LostAnswers::endEpisodeIfOver()
{
    // A refusal alone begins no episode; the episode lasts while anything counts as unanswered.
    if (! episode || ! retries.isEmpty() || lostConnectionRequest >= 0)
        return false;

    episode = false;
    return true;
}

LostAnswers::Request LostAnswers::takeReAsk()
{
    return std::exchange (reAsk, {});
}

int LostAnswers::takeLostConnectionRequest()
{
    return std::exchange (lostConnectionRequest, -1);
}

void LostAnswers::noteNotWrittenNotice (const juce::String& text)
{
    notWrittenShown = true;
    notWrittenText = text;
    statusNoticeHeld = true;
}

void LostAnswers::forgetAll()
{
    pause.stop();
    retries.clear();
    reAsk = {};
    lostConnectionRequest = -1;
    unansweredInARow = 0;
    episode = false;
    statusNoticeHeld = false;
    notWrittenShown = false;
    notWrittenText.clear();
}
