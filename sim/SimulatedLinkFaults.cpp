/*
 * Reads and writes the link trouble of a simulated product as lines of text and applies it to a
 * running product. parse and toText round-trip the three fields. applyTo pushes them onto a
 * SimulatedProductRunner, and it re-plugs a product that is out when "unplugged" is absent.
 */
#include "sim/SimulatedLinkFaults.h"
#include "sim/SimulatedProductRunner.h"

namespace
{
    const juce::String replyDelayWords { "reply delay" };
    const juce::String deafWord { "deaf" };
    const juce::String unpluggedWord { "unplugged" };
}

SimulatedLinkFaults SimulatedLinkFaults::parse (const juce::String& text)
{
    SimulatedLinkFaults faults;

    // Matching ignores case and surrounding spaces. A later line overrides an earlier one of the
    // same kind, and a delay that is negative or not a number becomes 0.
    for (auto line : juce::StringArray::fromLines (text))
    {
        line = line.trim().toLowerCase();

        if (line == deafWord)
            faults.deaf = true;
        else if (line == unpluggedWord)
            faults.unplugged = true;
        else if (line.startsWith (replyDelayWords))
            faults.replyDelayMs = juce::jmax (0, line.fromFirstOccurrenceOf (replyDelayWords, false, false).trim().getIntValue());
    }

    return faults;
}

juce::String SimulatedLinkFaults::toText() const
{
    // The delay line is always written, even as "reply delay 0", so parse reads back all three
    // fields.
    return replyDelayWords + " " + juce::String (replyDelayMs) + "\n" + (deaf ? deafWord + "\n" : juce::String())
         + (unplugged ? unpluggedWord + "\n" : juce::String());
}

void SimulatedLinkFaults::applyTo (SimulatedProductRunner& product) const
{
    product.setReplyDelay (replyDelayMs);

    // Every call sets both states, so clearing a flag undoes its effect on the product.
    if (deaf)
        product.goDeaf();
    else
        product.hearAgain();

    if (unplugged)
        product.unplug();
    else if (! product.isPluggedIn())
        product.plugIn();
}
