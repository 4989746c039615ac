#include "app/ChainDrain.h"
#include "app/MainComponent.h"
#include "device/MidiController.h"

ChainDrain::~ChainDrain()
{
    stopTimer();
}

void ChainDrain::start (std::function<void (Outcome)> onEnd)
{
    auto* device = MidiController::getInstance();
    whenEnded = std::move (onEnd);
    lostAnswersAtStart = device != nullptr ? device->lostAnswers : 0;
    notWrittenAtStart = device != nullptr ? device->getEditsNotWritten().size() : 0;
    lastPortCheck = DeviceClock::get().getMilliseconds();

    Outcome outcome;

    if (hasEnded (outcome))
        return end (outcome);

    startTimer (pollIntervalMs);
}

void ChainDrain::cancel()
{
    stopTimer();
    whenEnded = nullptr;
}

void ChainDrain::timerCallback()
{
    Outcome outcome;

    if (whenEnded == nullptr)
        stopTimer();
    else if (hasEnded (outcome))
        end (outcome);
}

void ChainDrain::end (Outcome outcome)
{
    stopTimer();

    if (auto call = std::exchange (whenEnded, nullptr))
        call (outcome);
}

bool ChainDrain::hasEnded (Outcome& outcome)
{
    auto* device = MidiController::getInstance();
    outcome = Outcome::ended;

    if (device == nullptr)
        return true;

    // Edits made while the tool waits are written too, instead of waiting for their debounce.
    main.flushEditorEdits();

    if (device->lostAnswers != lostAnswersAtStart)
    {
        outcome = Outcome::answerLost;
        return true;
    }

    if (device->isAwaitingReply())
    {
        const auto now = DeviceClock::get().getMilliseconds();

        if (now - lastPortCheck < portCheckIntervalMs)
            return false;

        lastPortCheck = now;

        // The monitor only notices a lost product once no reply is awaited; the reply timeout
        // would keep the tool waiting for an answer that cannot come.
        if (! productPortIsGone())
            return false;

        main.onDeviceDisconnected();
        outcome = Outcome::productLost;
        return true;
    }

    if (device->sendPending())
        return false;

    // The end of a full read sends one more command, whose answer is waited for as well.
    if (device->isAwaitingReply())
        return false;

    // Marks that can't go out: the tool waits for a product that left requests unanswered.
    if (device->hasAnyWork())
        outcome = Outcome::answerLost;

    return true;
}

bool ChainDrain::productPortIsGone() const
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || device->inputIdentifier.isEmpty())
        return false;

    for (auto& input : MidiPortSystem::get().getAvailableInputs())
        if (input.identifier == device->inputIdentifier)
            return false;

    return true;
}

juce::StringArray ChainDrain::describeUnwrittenEdits() const
{
    auto* device = MidiController::getInstance();
    return device != nullptr ? device->describeUnwrittenEdits (notWrittenAtStart) : juce::StringArray();
}
