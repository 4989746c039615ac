#pragma once

#include <functional>

#include "device/MidiReceiver.h"

/** The MIDI thread's side of the device: the ring of slots that the accepted replies are copied into.

    A reply is accepted when it comes from the accepted input, is a whole system-exclusive message of
    10 to slotSize bytes with its end byte, and carries the product's reply header. It is copied into
    the slot at the write index, its length noted, and the slot announced through onReply (still on
    the MIDI thread); the write index then moves on, back to 0 after the last slot. Everything else is
    dropped. The message thread reads a slot through getLength and getSlot.

    The ring's storage, its write index and its lock are the device model's fields; this unit keeps
    the lengths of the slots and the accepted input's identifier, both under that lock.
*/
class ReplyRing : public MidiReceiver
{
public:
    static constexpr int slots = 64;
    static constexpr int slotSize = 4096;
    using Slots = juce::uint8[slots][slotSize];

    ReplyRing (Slots& storage, juce::int32& writeIndex, juce::CriticalSection& lock, std::function<void (int slot)> onReply);

    /** Takes an accepted reply into the ring and announces it; on any thread. */
    void receiveMidi (const juce::String& sourceIdentifier, const juce::MidiMessage& message) override;
    /** The input whose replies are accepted (empty: none). */
    void setAcceptedInput (const juce::String& identifier);

    /** The received length of the reply in a slot (0 when the slot number is out of range). */
    int getLength (int slot) const;
    /** The bytes of a slot (null when the slot number is out of range). */
    const juce::uint8* getSlot (int slot) const;

    /** True for a reply of the product: its header, an id byte and a reply's type byte. */
    static bool hasReplyHeader (const juce::uint8* reply, int length);

private:
    Slots& ring;
    juce::int32& writeIndex;
    juce::CriticalSection& lock;
    std::function<void (int)> onReply;
    int lengths[slots] = {};
    juce::String acceptedInput;
};
