#include "app/ChainDrain.h"
#include "app/WindowViews.h"
#include "device/MidiController.h"

ChainDrain::~ChainDrain()
{
    stopTimer();
}

void ChainDrain::start (std::function<void (Outcome)> onEnd)
{
    auto* device = MidiController::getInstance();
    whenEnded = std::move (onEnd);
    failuresAtStart = device != nullptr ? device->getLostAnswers().getFailures() : 0;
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
    window.flushEditorEdits();

    // An edit the product did not take, or that waits for a product that does not answer, is
    // never passed over in silence.
    if (device->hasHeldEdits() && (device->getLostAnswers().getFailures() != failuresAtStart || device->isRecoveryPaused()))
    {
        outcome = Outcome::notWritten;
        return true;
    }

    if (device->isAwaitingReply())
    {
        // A read that is out holds nothing the user made.
        if (! device->hasHeldEdits() && waits == Waits::forEdits)
            return true;

        const auto now = DeviceClock::get().getMilliseconds();

        if (now - lastPortCheck < portCheckIntervalMs)
            return false;

        lastPortCheck = now;

        // The monitor only notices a lost product once no reply is awaited; the reply timeout
        // would keep the tool waiting for an answer that cannot come.
        if (! productPortIsGone())
            return false;

        return letProductGo (outcome);
    }

    if (device->hasHeldEdits())
    {
        if (device->sendPending() || device->isAwaitingReply())
            return false;

        // Edits are never sent into the dead ports of a product that dropped off the bus.
        if (device->hasHeldEdits() && productPortIsGone())
            return letProductGo (outcome);

        // Held edits that cannot go out now wait for a product that left them unanswered or refused them.
        if (device->hasHeldEdits())
        {
            outcome = Outcome::notWritten;
            return true;
        }
    }

    // Before a restart the line must be free: nothing goes out during the pause after an unanswered request.
    return waits == Waits::forEdits || ! device->isRecoveryPaused();
}

bool ChainDrain::letProductGo (Outcome& outcome)
{
    outcome = Outcome::productLost;
    window.onDeviceDisconnected();
    return true;
}

bool ChainDrain::productPortIsGone() const
{
    // The ports the tool has open, not those a scan chose since: a product plugged in again at once
    // comes back under new ports, and the open ones are dead.
    auto* device = MidiController::getInstance();
    return device != nullptr && device->openPortsAreGone();
}

bool ChainDrain::lastFailureWasRefusal()
{
    auto* device = MidiController::getInstance();
    return device != nullptr && device->getLostAnswers().lastFailureWasRefusal();
}

juce::StringArray ChainDrain::describeHeldEdits() const
{
    auto* device = MidiController::getInstance();
    return device != nullptr ? device->describeEdits (device->getHeldEdits()) : juce::StringArray();
}

juce::StringArray ChainDrain::describeLostEdits (size_t lostFrom)
{
    auto* device = MidiController::getInstance();
    return device != nullptr ? device->describeEdits (device->unwrittenEdits.lostSince (lostFrom)) : juce::StringArray();
}

size_t ChainDrain::getLostCount()
{
    auto* device = MidiController::getInstance();
    return device != nullptr ? device->unwrittenEdits.getLostCount() : 0;
}
