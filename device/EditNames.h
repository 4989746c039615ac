#pragma once

#include <juce_core/juce_core.h>

class MidiController;

/** The names by which the user knows the settings the tool writes, for the notices that tell
    which edits did not reach the product: "the routing of MIDI In 2 in preset 1". */
namespace EditNames
{
    /** One setting: an item of a kind, in a preset for the kinds kept per preset. */
    juce::String describe (MidiController& device, int kind, int preset, int item);

    /** The names joined for one line: the first few, then how many more. */
    juce::String summarise (const juce::StringArray& names, int shown = 2);
}
