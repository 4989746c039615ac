#pragma once

#include <juce_core/juce_core.h>

class SimulatedProductRunner;

/** Trouble a simulated product's link takes while it runs, written as a few lines of text, so that
    whoever drives the demo can change it from outside (the demo reads it from a file of its home):

        reply delay 150     each answer comes this many milliseconds after its request
        deaf                every request is lost on its way, until the line is gone
        unplugged           the product's cable is out, until the line is gone: it is plugged in
                            again then, and starts afresh

    Other lines are ignored; without a "reply delay" line the answers come at once.
*/
struct SimulatedLinkFaults
{
    int replyDelayMs = 0;
    bool deaf = false;
    bool unplugged = false;

    static SimulatedLinkFaults parse (const juce::String& text);
    /** The text that parse reads back as these faults. */
    juce::String toText() const;
    /** Gives the product's link these faults (and plugs it in when it is out without "unplugged"). */
    void applyTo (SimulatedProductRunner& product) const;

    bool operator== (const SimulatedLinkFaults& other) const noexcept
    {
        return replyDelayMs == other.replyDelayMs && deaf == other.deaf && unplugged == other.unplugged;
    }
};
