#pragma once

#include "routing/ReservationTable.h"

/** The edit of one USB device's enabled cables, as the cable panel makes it.

    The panel works on a copy of the device's mask. The device model's mask table takes the copy,
    and marks it for writing, only when the panel closes with a mask that differs from the one it
    opened with: a write still waiting from an earlier close carries the mask applied then, never
    the state of a panel still open. The device is known by its vidPid: instances of one model
    share one entry.
*/
class UsbPortMaskEdit
{
public:
    static constexpr juce::uint32 allEnabled = 0xFFFFFFFFu;
    /** Host firmware above which disabling a cable can also free its reservations. */
    static constexpr float instanceFirmware = 3.35f;

    /** What a click did. */
    enum class Result
    {
        stored,             ///< the panel's copy holds the new mask
        unchanged,          ///< the copy held that mask already
        lastCableRefused,   ///< it would have left no cable enabled: undone
        tableFull           ///< all 16 entries are taken by other devices: undone
    };

    /** The panel opens on a copy of a host-slot record. */
    UsbPortMaskEdit (const MidiController& device, const UsbHostDevice& record);

    const UsbHostDevice& getRecord() const noexcept  { return record; }
    juce::uint32 getOpeningMask() const noexcept      { return openingMask; }
    /** The panel's copy: the mask as the user has set it so far. */
    juce::uint32 getMask() const noexcept             { return mask; }

    /** The mask the device model holds for the device, all enabled when it has none. */
    juce::uint32 getStoredMask (const MidiController& device) const;
    /** The entry of the device, else the first free one, else -1. */
    int findSlot (const MidiController& device) const;

    /** Cables the device has: input cables (mask bits 16-31) and output cables (bits 0-15). */
    bool hasInputCable (int cable) const noexcept   { return cable >= 0 && cable < record.inputCables && cable < 16; }
    bool hasOutputCable (int cable) const noexcept  { return cable >= 0 && cable < record.outputCables && cable < 16; }
    /** True when the mask leaves at least one of the device's cables enabled. */
    bool keepsSomeCable (juce::uint32 mask) const;

    /** Switches one cable on or off in the copy. The device model is not touched; a device that
        could get no entry in the full table is refused at once. */
    Result setCable (const MidiController& device, bool inputCable, int cable, bool enabled);
    /** Every cable enabled, in the copy. */
    Result resetAll (const MidiController& device);

    /** The panel closes. A copy back at its opening value changes nothing: the model and every
        mark stay as they are. Otherwise the model takes the copy, the device's entry is marked for
        writing and, with freeReservations (and host firmware above 3.35), the reservations of this
        very device instance on cables just disabled are emptied. Returns the reservation entries
        emptied. */
    juce::Array<int> close (MidiController& device, ReservationTable& reservations, bool freeReservations);

    /** True once close marked the mask for writing. */
    bool wasMarked() const noexcept { return marked; }

private:
    Result keep (const MidiController& device, juce::uint32 newMask);

    UsbHostDevice record;
    juce::uint32 openingMask, mask;
    bool marked = false;
};
