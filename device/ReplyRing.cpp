#include "device/ReplyRing.h"

ReplyRing::ReplyRing (Slots& storage, juce::int32& index, juce::CriticalSection& ringLock, std::function<void (int)> announce)
    : ring (storage), writeIndex (index), lock (ringLock), onReply (std::move (announce))
{
}

bool ReplyRing::hasReplyHeader (const juce::uint8* reply, int length)
{
    return length >= 10
        && reply[1] == 0x00 && reply[2] == 0x4B && reply[3] == 0x1D && reply[4] == 0x0F
        && reply[5] != 0xFF
        && (reply[6] & 0x40) != 0;
}

void ReplyRing::setAcceptedInput (const juce::String& identifier)
{
    const juce::ScopedLock sl (lock);
    acceptedInput = identifier;
}

void ReplyRing::receiveMidi (const juce::String& sourceIdentifier, const juce::MidiMessage& message)
{
    const juce::ScopedLock sl (lock);

    if (sourceIdentifier != acceptedInput || acceptedInput.isEmpty() || ! message.isSysEx())
        return;

    // A message cut short has no end byte of its own: it is dropped rather than completed.
    const auto* bytes = message.getRawData();
    const int length = message.getRawDataSize();

    // F0, 8 to 4094 data bytes, F7: the shortest reply is 10 bytes, the longest fills a slot.
    if (length < 10 || length > slotSize || bytes[length - 1] != 0xF7)
        return;

    if (! hasReplyHeader (bytes, length))
        return;

    const int slot = writeIndex & (slots - 1);
    memcpy (ring[slot], bytes, (size_t) length);
    lengths[slot] = length;
    onReply (slot);
    writeIndex = (slot + 1) & (slots - 1);
}

int ReplyRing::getLength (int slot) const
{
    if (! juce::isPositiveAndBelow (slot, slots))
        return 0;

    const juce::ScopedLock sl (lock);
    return lengths[slot];
}

const juce::uint8* ReplyRing::getSlot (int slot) const
{
    return juce::isPositiveAndBelow (slot, slots) ? ring[slot] : nullptr;
}
