#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** Whatever takes the messages of an opened MIDI input: the port system hands each message to it,
    on whatever thread the port delivers them. */
class MidiReceiver
{
public:
    virtual ~MidiReceiver() = default;

    /** A message from the input with this identifier. */
    virtual void receiveMidi (const juce::String& sourceIdentifier, const juce::MidiMessage& message) = 0;
};
