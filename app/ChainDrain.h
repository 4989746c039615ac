#pragma once

#include "device/ClockTimer.h"

#include <functional>

class WindowViews;

/** Lets the user's edits reach the product before a road that must not cut them off: quitting, or
    restarting the product into its bootloader for an upgrade.

    The edits the editors still hold are sent at once instead of at the end of their debounces, and
    the request chain runs on, bounded by its reply timeouts, while the window keeps running. Only
    edits hold the wait: reads still waiting do not. It ends once no edit is held, when the product
    leaves an edit unwritten (it does not answer, or refuses it: the road then decides what to do
    with what is held), or when the product's port is gone. The wait before a restart also waits
    for the line: nothing goes out while a reply is awaited or the tool pauses after an unanswered
    request.
*/
class ChainDrain : private ClockTimer
{
public:
    enum class Outcome
    {
        ended,          ///< no edit is held (those lost on the way are named by describeLostEdits)
        notWritten,     ///< edits are held: the product does not answer, or refused them
        productLost     ///< the product went away
    };

    /** What the wait waits for besides the edits. */
    enum class Waits
    {
        forEdits,           ///< the edits only (the close road)
        forEditsAndLine     ///< the edits, then a free line (the upgrade's restart)
    };

    /** How often the end of the chain is looked for. */
    static constexpr int pollIntervalMs = 20;
    /** How often, while a reply is awaited, the product's port is looked for. */
    static constexpr int portCheckIntervalMs = 200;

    ChainDrain (WindowViews& owner, Waits waitsFor) : window (owner), waits (waitsFor) {}
    ~ChainDrain() override;

    /** Starts the wait; onEnd is called once, on the message thread, perhaps before this returns. */
    void start (std::function<void (Outcome)> onEnd);
    /** Ends the wait without a call. */
    void cancel();
    bool isRunning() const noexcept  { return whenEnded != nullptr; }

    /** True when the last request that failed was refused: the held edits are held because the
        product refused them, not because it went silent. */
    static bool lastFailureWasRefusal();
    /** The names of the edits held now. */
    juce::StringArray describeHeldEdits() const;
    /** The names of the edits lost since the account held this many (UnwrittenEdits::getLostCount). */
    static juce::StringArray describeLostEdits (size_t lostFrom);
    /** The account's count of lost edits now. */
    static size_t getLostCount();

private:
    void timerCallback() override;
    /** Looks once: the outcome, or none while the chain goes on. */
    bool hasEnded (Outcome& outcome);
    bool productPortIsGone() const;
    /** The product is gone: its reset runs now, and the wait ends with that outcome. */
    bool letProductGo (Outcome& outcome);
    void end (Outcome outcome);

    WindowViews& window;
    const Waits waits;
    std::function<void (Outcome)> whenEnded;
    int failuresAtStart = 0;
    double lastPortCheck = 0.0;   // on the device clock

    JUCE_DECLARE_NON_COPYABLE (ChainDrain)
};
