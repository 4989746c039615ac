/*
 * Builds the warning box shown when edits could not be written to the device. reasonText picks the
 * opening sentence from the reason, question picks the closing question from the road, and message
 * joins them with the lists of edits into paragraphs separated by blank lines. options wraps that
 * message in a warning box with the road's buttons. Edits count as held only when the list is
 * non-empty and the reason is neither disconnected nor dropped; otherwise they are shown together
 * with the lost ones.
 */
#include "app/UnwrittenEditsBox.h"

namespace UnwrittenEditsBox
{
    namespace
    {
        juce::String reasonText (Reason reason)
        {
            switch (reason)
            {
                case Reason::noAnswer:      return "The device did not answer: these settings were not written to it.";
                case Reason::refused:       return "The device refused these settings: they were not written to it.";
                case Reason::disconnected:  return "The device was disconnected: these settings were not written to it.";
                // A dropped edit gets the general sentence below, since no device answer is
                // involved.
                case Reason::dropped:       break;
            }

            return "These settings were not written to the device.";
        }

        // Returns empty for Road::none, so message then adds no question paragraph.
        juce::String question (Road road, Reason reason, bool anyHeld)
        {
            if (road == Road::none)
                return {};

            const juce::String anyway (road == Road::quit ? "Quit anyway" : "Upgrade anyway");

            // Only what is held is written later; a lost edit is gone whatever the answer.
            if (! anyHeld)
                return anyway + (road == Road::quit ? ", or cancel and keep the tool open?" : ", or cancel the upgrade?");

            // A refusal promises another write attempt; any other reason with held edits promises
            // a write once the device answers.
            return anyway + (reason == Reason::refused ? ", or cancel and let the tool try again to write them?"
                                                       : ", or cancel and let the tool write them once the device answers?");
        }
    }

    juce::String message (Road road, Reason reason, const juce::StringArray& held, const juce::StringArray& lost)
    {
        // Once the device is gone, nothing it held back is written any more.
        const bool anyHeld = ! held.isEmpty() && reason != Reason::disconnected && reason != Reason::dropped;
        juce::StringArray parts { TRANS (reasonText (reason)) };

        // Example: noAnswer, held {"A"}, lost {"B"} gives the reason, "A", then the "not written
        // either" paragraph ending in "B", then the question; with disconnected the same lists
        // become one paragraph "A\nB".
        if (anyHeld)
        {
            parts.add (held.joinIntoString ("\n"));

            if (! lost.isEmpty())
                parts.add (TRANS ("These were not written either, and will not be:") + "\n" + lost.joinIntoString ("\n"));
        }
        else
        {
            auto all = held;
            all.mergeArray (lost);
            parts.add (all.joinIntoString ("\n"));
        }

        if (const auto q = question (road, reason, anyHeld); q.isNotEmpty())
            parts.add (TRANS (q));

        return parts.joinIntoString ("\n\n");
    }

    juce::MessageBoxOptions options (Road road, Reason reason, const juce::StringArray& held, const juce::StringArray& lost)
    {
        auto box = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::WarningIcon)
                       .withTitle (TRANS (title))
                       .withMessage (message (road, reason, held, lost));

        if (road == Road::none)
            return box.withButton (TRANS ("OK"));

        // The road's "anyway" button comes first and Cancel last, the order the header promises.
        return box.withButton (TRANS (road == Road::quit ? quitAnywayButton : upgradeAnywayButton))
                  .withButton (TRANS (cancelButton));
    }
}
