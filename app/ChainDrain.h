#pragma once

#include "device/ClockTimer.h"

#include <functional>

class MainComponent;

/** Lets the request chain run to its end before a road that must not cut it off: quitting, or
    restarting the product into its bootloader for an upgrade.

    The edits the editors still hold are sent at once instead of at the end of their debounces, and
    the chain runs on, bounded by its reply timeouts, while the window keeps running. It ends when
    nothing is out and nothing waits, when an answer went unanswered (the road then decides what
    to do with what was not written), or when the product's port is gone.
*/
class ChainDrain : private ClockTimer
{
public:
    enum class Outcome
    {
        ended,          ///< everything was written and answered
        answerLost,     ///< a request went unanswered meanwhile
        productLost     ///< the product went away
    };

    /** How often the end of the chain is looked for. */
    static constexpr int pollIntervalMs = 20;
    /** How often, while a reply is awaited, the product's port is looked for. */
    static constexpr int portCheckIntervalMs = 200;

    explicit ChainDrain (MainComponent& owner) : main (owner) {}
    ~ChainDrain() override;

    /** Starts the wait; onEnd is called once, on the message thread, perhaps before this returns. */
    void start (std::function<void (Outcome)> onEnd);
    /** Ends the wait without a call. */
    void cancel();
    bool isRunning() const noexcept  { return whenEnded != nullptr; }

    /** The edits not written since the wait started: those it dropped or lost and those that still
        wait, named as the user knows them. */
    juce::StringArray describeUnwrittenEdits() const;

private:
    void timerCallback() override;
    /** Looks once: the outcome, or none while the chain goes on. */
    bool hasEnded (Outcome& outcome);
    bool productPortIsGone() const;
    void end (Outcome outcome);

    MainComponent& main;
    std::function<void (Outcome)> whenEnded;
    int lostAnswersAtStart = 0;
    size_t notWrittenAtStart = 0;
    double lastPortCheck = 0.0;   // on the device clock

    JUCE_DECLARE_NON_COPYABLE (ChainDrain)
};
