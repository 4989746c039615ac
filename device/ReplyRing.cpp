/*
 * Collects the product's system-exclusive replies from the MIDI thread into a growable ring of
 * fixed-size slots and hands them to the message thread. receiveMidi filters and copies under the
 * lock, marks the slot held and announces it through onReply. The message thread reads it with
 * take (or getLength and getSlot) and gives it back with release. findFreeSlot searches from the
 * shared write index and grows the ring only when every slot is held, and the dropped count
 * records replies that found no slot.
 */
#include "device/ReplyRing.h"

ReplyRing::ReplyRing (juce::int32& index, std::function<void (int)> announce, int maxNumSlots)
    : writeIndex (index), onReply (std::move (announce)), slotLimit (juce::jmax (1, maxNumSlots))
{
    // Starts with `slots` slots, or fewer when the limit is lower: a limit of 10 gives 10 slots
    // and no growth.
    for (int i = 0; i < juce::jmin (slots, slotLimit); ++i)
        ring.push_back (std::make_unique<Slot>());
}

bool ReplyRing::hasReplyHeader (const juce::uint8* reply, int length)
{
    return length >= 10
        && reply[1] == 0x00 && reply[2] == 0x4B && reply[3] == 0x1D && reply[4] == 0x0F
        && reply[5] != 0xFF
        && (reply[6] & 0x40) != 0;
}

void ReplyRing::setAcceptedInput (const juce::String& identifier, int connection)
{
    const juce::ScopedLock sl (lock);
    acceptedInput = identifier;
    acceptedConnection = connection;
}

void ReplyRing::setConnection (int connection)
{
    const juce::ScopedLock sl (lock);
    acceptedConnection = connection;
}

int ReplyRing::findFreeSlot()
{
    const int capacity = (int) ring.size();

    for (int i = 0; i < capacity; ++i)
    {
        // Searches round the ring from the write index: with 64 slots and write index 62 it tries
        // 62, 63, 0, 1 and so on.
        const int slot = (int) (((juce::uint32) writeIndex + (juce::uint32) i) % (juce::uint32) capacity);

        if (! ring[(size_t) slot]->held)
            return slot;
    }

    // Every slot waits to be handled: the ring grows by as many slots as it has, up to its limit.
    if (capacity >= slotLimit)
        return -1;

    // Slots are owned through unique_ptr, so growing the vector leaves the bytes of announced
    // slots where they are. With 64 slots all held it grows to 128 and returns 64, the first new
    // slot.
    for (int i = capacity; i < juce::jmin (2 * capacity, slotLimit); ++i)
        ring.push_back (std::make_unique<Slot>());

    return capacity;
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

    const int slot = findFreeSlot();

    if (slot < 0)
    {
        ++dropped;
        return;
    }

    auto& target = *ring[(size_t) slot];
    memcpy (target.bytes, bytes, (size_t) length);
    target.length = length;
    target.connection = acceptedConnection;
    target.held = true;
    writeIndex = (slot + 1) % (int) ring.size();
    onReply (slot);
}

ReplyRing::Reply ReplyRing::take (int slot) const
{
    const juce::ScopedLock sl (lock);

    if (! juce::isPositiveAndBelow (slot, (int) ring.size()))
        return {};

    const auto& taken = *ring[(size_t) slot];
    return { taken.bytes, taken.length, taken.connection };
}

void ReplyRing::release (int slot)
{
    const juce::ScopedLock sl (lock);

    if (juce::isPositiveAndBelow (slot, (int) ring.size()))
        ring[(size_t) slot]->held = false;
}

int ReplyRing::getLength (int slot) const
{
    return take (slot).length;
}

const juce::uint8* ReplyRing::getSlot (int slot) const
{
    return take (slot).bytes;
}

int ReplyRing::getCapacity() const
{
    const juce::ScopedLock sl (lock);
    return (int) ring.size();
}

int ReplyRing::takeDroppedCount()
{
    const juce::ScopedLock sl (lock);
    return std::exchange (dropped, 0);
}
