#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "device/MidiReceiver.h"

/** The MIDI thread's side of the device: the ring of slots that the accepted replies are copied into.

    A reply is accepted when it comes from the accepted input, is a whole system-exclusive message of
    10 to slotSize bytes with its end byte, and carries the product's reply header. It is copied into
    a free slot with its length and the connection it came to, the slot is announced through onReply
    (still on the MIDI thread), and the write index moves on to the slot after it. Everything else is
    dropped.

    A slot holds its reply until the message thread has handled it (release): the MIDI thread never
    writes into a slot that waits to be handled or is being handled, and the message thread reads
    only slots announced to it. When every slot waits, the ring grows, up to maxSlots; beyond that
    the newest reply is dropped, and counted, so that the tool can ask again for what it lost.

    The write index is the device model's field; this unit keeps the slots, the accepted input and
    the connection it belongs to, under its own lock.
*/
class ReplyRing : public MidiReceiver
{
public:
    static constexpr int slots = 64;
    static constexpr int maxSlots = 1024;
    static constexpr int slotSize = 4096;

    /** A reply as the message thread takes it: its bytes, its length and the connection it came to
        (bytes null when the slot number is out of range). */
    struct Reply
    {
        const juce::uint8* bytes = nullptr;
        int length = 0;
        int connection = 0;
    };

    ReplyRing (juce::int32& writeIndex, std::function<void (int slot)> onReply, int slotLimit = maxSlots);

    /** Takes an accepted reply into the ring and announces it; on any thread. */
    void receiveMidi (const juce::String& sourceIdentifier, const juce::MidiMessage& message) override;
    /** The input whose replies are accepted (empty: none), for the connection with this id. */
    void setAcceptedInput (const juce::String& identifier, int connection);
    /** The replies accepted from now on belong to the connection with this id. */
    void setConnection (int connection);

    /** The reply in an announced slot, which stays the message thread's until it is released. */
    Reply take (int slot) const;
    /** The message thread has handled the slot: it may take a reply again. */
    void release (int slot);

    /** The received length of the reply in a slot (0 when the slot number is out of range). */
    int getLength (int slot) const;
    /** The bytes of a slot (null when the slot number is out of range). */
    const juce::uint8* getSlot (int slot) const;
    /** How many slots the ring has now. */
    int getCapacity() const;
    /** How many replies were dropped because every slot waited, since the last call. */
    int takeDroppedCount();

    /** True for a reply of the product: its header, an id byte and a reply's type byte. */
    static bool hasReplyHeader (const juce::uint8* reply, int length);

private:
    struct Slot
    {
        juce::uint8 bytes[slotSize];
        int length = 0;
        int connection = 0;
        bool held = false;   ///< announced and not yet released
    };

    /** A free slot for the next reply, growing the ring when every slot waits; -1 when it can grow
        no more. Called with the lock held. */
    int findFreeSlot();

    juce::int32& writeIndex;
    std::function<void (int)> onReply;
    const int slotLimit;
    mutable juce::CriticalSection lock;
    std::vector<std::unique_ptr<Slot>> ring;
    juce::String acceptedInput;
    int acceptedConnection = 0;
    int dropped = 0;
};
