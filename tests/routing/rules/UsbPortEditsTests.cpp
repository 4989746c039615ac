/*
 * Tests three pieces of USB port logic. ReservationChecks::check scans a reservation panel's rows
 * and returns the message for the first fault. ReservationRow::toEntry packs a row into the stored
 * PortReservation. The UsbPortMaskEdit tests use a KEYS record on a Jorvek at 4.505. The edit
 * keeps its own copy of the cable mask while clicks arrive and changes the model only in close(),
 * which stores and marks a net change and, when asked, empties reservations on cables turned off.
 */
#include "support/headless/DeviceTestSupport.h"
#include "routing/ReservationChecks.h"
#include "routing/ReservationTable.h"
#include "routing/UsbPortMaskEdit.h"

//==============================================================================
namespace
{
    constexpr juce::int32 keys = 0x05820001;
    constexpr juce::int32 pads = (juce::int32) 0x8A4D0002u;

    // The rows built here all carry 1 in their first field; a cable of -1 means no cable is
    // chosen.
    ReservationRow reserved (juce::int32 vidPid, int cable, juce::uint8 instance = 0)
    {
        return { 1, vidPid, instance, cable };
    }

    struct CheckCase
    {
        const char* what;
        std::vector<ReservationRow> rows;
        // true checks input rows and false output rows; the message wording follows it.
        bool inputs;
        // false stands for firmware at or below 3.35, where instances of one model count as the
        // same device.
        bool instanceCounts;
        const char* message;
    };
}

TEST (ReservationChecksTest, MessagesNameTheFirstFaultInRowOrder)
{
    // A row with no device and no cable; the default-constructed row beside it passes as well.
    const ReservationRow notReserved { 0, -1, 255, -1 };
    const ReservationRow nothingChosen {};

    // Messages number ports from 1, and twins are named later row first: rows 1 and 4 give ports 5
    // and 2. Where rows 0 and 2 share KEYS cable 1 and row 1 lacks a cable, the expected message
    // names the twins, ports 3 and 1. Rows with 3 in the first field and no vidPid are not
    // checked.
    const CheckCase cases[] =
    {
        { "empty rows pass", { nothingChosen, notReserved, notReserved }, true, true, "" },
        { "distinct cables pass", { reserved (keys, 0), reserved (keys, 1), reserved (pads, 0) }, true, true, "" },
        { "a device without cable, input", { notReserved, notReserved, reserved (keys, -1) }, true, true,
          "Select a Cable number for reserved input port 3" },
        { "a device without cable, output", { reserved (keys, 0), reserved (pads, -1) }, false, true,
          "Select a Cable number for reserved output port 2" },
        { "twins: the lowest row at fault second, its twin first", { notReserved, reserved (keys, 4), notReserved, notReserved, reserved (keys, 4) },
          false, true, "Outputs ports 5 and 2 have same reservation" },
        { "input twins", { reserved (pads, 2), reserved (pads, 2) }, true, true, "Input ports 2 and 1 have same reservation" },
        { "the missing cable of an earlier row wins over a later twin", { reserved (keys, 1), reserved (pads, -1), reserved (keys, 1) },
          true, true, "Input ports 3 and 1 have same reservation" },
        { "other instances are other devices", { reserved (keys, 0, 0), reserved (keys, 0, 1) }, true, true, "" },
        { "at or below 3.35 instances are not told apart", { reserved (keys, 0, 0), reserved (keys, 0, 1) }, true, false,
          "Input ports 2 and 1 have same reservation" },
        { "a row naming no known device is skipped", { { 3, -1, 255, -1 }, { 3, -1, 255, -1 } }, true, true, "" },
    };

    for (auto& c : cases)
        EXPECT_EQ (ReservationChecks::check (c.rows.data(), (int) c.rows.size(), c.inputs, c.instanceCounts), juce::String (c.message)) << c.what;
}

TEST (ReservationChecksTest, RowsBecomeEntries)
{
    // Entries hold the instance in the high byte and the cable in the low byte; previous is
    // instance 1, cable 3.
    const PortReservation previous { keys, 0x0103 };

    EXPECT_EQ (ReservationRow ({ 0, -1, 255, -1 }).toEntry (previous, true), ReservationTable::emptyEntry);
    EXPECT_EQ (ReservationRow ({ 2, -1, 255, 3 }).toEntry (previous, true), (PortReservation { -1, 0x0103 })) << "unknown device keeps the cable";
    // No cable packs as 0x7F in the low byte.
    EXPECT_EQ (reserved (pads, -1).toEntry (previous, true), (PortReservation { pads, 0x007F }));
    // Instance 1 and cable 5 pack as 0x0105 when instances count; without that flag, or for
    // instance 255, the high byte is 0.
    EXPECT_EQ (reserved (pads, 5, 1).toEntry (previous, true), (PortReservation { pads, 0x0105 }));
    EXPECT_EQ (reserved (pads, 5, 1).toEntry (previous, false), (PortReservation { pads, 0x0005 })) << "no instance at or below 3.35";
    EXPECT_EQ (reserved (pads, 5, 255).toEntry (previous, true), (PortReservation { pads, 0x0005 })) << "any instance is the first";
}

//==============================================================================
/** The cable edit of a Jorvek's device: 2 input and 3 output cables. */
class UsbPortMaskEditTest : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectProduct (productJorvek, 4.505f);

        // A record built locally rather than taken from the model's host table; the edit reads its
        // vidPid and cable counts.
        record.deviceHandle = 3;
        record.vidPid = keys;
        record.inputCables = 2;
        record.outputCables = 3;
        record.cableIndex = 0;
        record.deviceInstance = 0;

        // All mask entries are free and fully enabled, every reservation is empty and nothing is
        // pending, so each test sees only its own marks.
        for (auto& entry : device().usbDevicePortMasks)
            entry = { -1, 0xFFFFFFFFu };

        for (auto& entry : device().portReservations)
            entry = ReservationTable::emptyEntry;

        device().pendingRequests.clearAll();
    }

    // Looks up the KEYS entry in the controller's mask table; when there is none, the device
    // counts as fully enabled.
    juce::uint32 storedMask() const
    {
        for (auto& entry : MidiController::getInstance()->usbDevicePortMasks)
            if (entry.vidPid == keys)
                return entry.mask;

        return UsbPortMaskEdit::allEnabled;
    }

    UsbHostDevice record;
    ReservationTable reservations;
};

TEST_F (UsbPortMaskEditTest, CablesTheDeviceHasAndTheLastOneOn)
{
    UsbPortMaskEdit edit (device(), record);
    using R = UsbPortMaskEdit::Result;

    // Cables count from 0, so input 2 and output 3 are one past this record's cables and leave the
    // mask as it was.
    EXPECT_EQ (edit.setCable (device(), true, 2, false), R::unchanged) << "the device has 2 input cables";
    EXPECT_EQ (edit.setCable (device(), false, 3, false), R::unchanged) << "and 3 output cables";

    for (int cable = 0; cable < 3; ++cable)
        EXPECT_EQ (edit.setCable (device(), false, cable, false), R::stored);

    EXPECT_EQ (edit.setCable (device(), true, 0, false), R::stored);
    // With outputs 0 to 2 and input 0 off, input 1 is the last cable still on, so turning it off
    // is refused.
    EXPECT_EQ (edit.setCable (device(), true, 1, false), R::lastCableRefused);
    // Outputs use the low half and inputs start at bit 16: outputs 0 to 2 off give 0xFFF8 below,
    // and input 0 off gives 0xFFFE above.
    EXPECT_EQ (edit.getMask(), 0xFFFEFFF8u) << "the refused click is not kept";

    // Bits the device has no cable for do not count as enabled.
    EXPECT_FALSE (edit.keepsSomeCable (0xFFFCFFF8u));
    EXPECT_EQ (storedMask(), UsbPortMaskEdit::allEnabled) << "the model waits for the panel to close";
    EXPECT_EQ (device().usbDevicePortMasks[0].vidPid, -1) << "no entry is taken before the panel closes";
    EXPECT_EQ (device().pendingRequests.firstItem (kindUsbDevicePorts), 0xFF) << "nothing is marked before the panel closes";
}

TEST_F (UsbPortMaskEditTest, TheModelTakesTheCopyOnlyAtACloseWithANetChange)
{
    // An earlier close left the second output cable off, and its write waits.
    device().setUsbDevicePortMask (keys, 0xFFFFFFFDu, true);
    device().pendingRequests.markForWrite (kindUsbDevicePorts, 0, PendingRequests::noPreset);

    struct Case
    {
        const char* name;
        std::vector<std::pair<int, bool>> outputClicks;   // cable, on
        juce::uint32 modelAfterClose;
        bool markedByClose;
    };

    // A close compares the edit's final mask with the model. No net change leaves the model and
    // its marks alone. Turning cable 1 back on stores 0xFFFFFFFF and marks it, even though it
    // undoes the waiting change.
    const Case cases[] = {
        { "no click",                           {},                          0xFFFFFFFDu, false },
        { "off and on again",                   { { 0, false }, { 0, true } }, 0xFFFFFFFDu, false },
        { "the waiting change undone, redone",  { { 1, true }, { 1, false } }, 0xFFFFFFFDu, false },
        { "a further cable off",                { { 0, false } },            0xFFFFFFFCu, true },
        { "the waiting change undone",          { { 1, true } },             0xFFFFFFFFu, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        UsbPortMaskEdit edit (device(), record);

        for (auto [cable, on] : c.outputClicks)
        {
            edit.setCable (device(), false, cable, on);
            EXPECT_EQ (storedMask(), 0xFFFFFFFDu) << "a write still waiting carries the mask applied at its close";
        }

        // true asks close to empty reservations on cables that were turned off.
        edit.close (device(), reservations, true);
        EXPECT_EQ (storedMask(), c.modelAfterClose);
        EXPECT_EQ (edit.wasMarked(), c.markedByClose);
        EXPECT_TRUE (device().pendingRequests.isWrite (kindUsbDevicePorts, 0)) << "the earlier write stays marked";

        // Puts the model back for the next case; the earlier mark was never removed.
        device().setUsbDevicePortMask (keys, 0xFFFFFFFDu, true);
    }
}

TEST_F (UsbPortMaskEditTest, ClosingWritesOnlyANetChangeAndKeepsOtherMarks)
{
    // Marks the close must leave alone: a reservation and another slot's cable mask.
    device().pendingRequests.markForWrite (kindPortReservation, 4, PendingRequests::noPreset);
    device().pendingRequests.markForWrite (kindUsbDevicePorts, 7, PendingRequests::noPreset);

    {
        UsbPortMaskEdit edit (device(), record);
        edit.setCable (device(), false, 1, false);
        edit.setCable (device(), false, 1, true);
        // Off and on again is no net change, so close marks nothing and empties no reservation.
        EXPECT_TRUE (edit.close (device(), reservations, true).isEmpty());
        EXPECT_FALSE (edit.wasMarked());
    }

    EXPECT_TRUE (device().pendingRequests.isWrite (kindPortReservation, 4)) << "reservation marks stay";
    EXPECT_TRUE (device().pendingRequests.isWrite (kindUsbDevicePorts, 7)) << "another device's mark stays";
    EXPECT_FALSE (device().pendingRequests.isPending (kindUsbDevicePorts, 0));

    UsbPortMaskEdit edit (device(), record);
    edit.setCable (device(), false, 1, false);
    // A real change with freeing turned off: the first free slot, 0, takes KEYS with output cable
    // 1 off.
    edit.close (device(), reservations, false);
    EXPECT_TRUE (edit.wasMarked());
    EXPECT_TRUE (device().pendingRequests.isWrite (kindUsbDevicePorts, 0));
    EXPECT_EQ (device().usbDevicePortMasks[0].vidPid, keys);
    EXPECT_EQ (device().usbDevicePortMasks[0].mask, 0xFFFFFFFDu);
}

TEST_F (UsbPortMaskEditTest, DisablingACableFreesOnlyThatInstancesReservations)
{
    // a is the number of host ports, the offset of host output rows in portReservations.
    const int a = device().getNumUsbHostPorts();
    device().portReservations[5] = { keys, 0x0002 };        // host input 6: output cable 3, first instance
    device().portReservations[6] = { keys, 0x0102 };        // the second instance's cable 3
    device().portReservations[a + 1] = { keys, 0x0001 };    // host output 2: input cable 2

    // Each run turns off output cable 2 and input cable 1 and closes. It then restores the model
    // mask to fully enabled, so one run does not build on another.
    auto closeWith = [this] (bool freeReservations, float firmware)
    {
        device().hostFirmwareVersion = firmware;
        UsbPortMaskEdit edit (device(), record);
        edit.setCable (device(), false, 2, false);
        edit.setCable (device(), true, 1, false);
        auto emptied = edit.close (device(), reservations, freeReservations);
        device().setUsbDevicePortMask (keys, UsbPortMaskEdit::allEnabled, true);
        return emptied;
    };

    EXPECT_TRUE (closeWith (false, 4.505f).isEmpty()) << "the toggle is off";
    EXPECT_TRUE (closeWith (true, 3.305f).isEmpty()) << "at or below 3.35";
    // Neither run emptied or marked any reservation.
    EXPECT_FALSE (device().pendingRequests.hasAny (kindPortReservation));

    auto emptied = closeWith (true, 4.505f);
    // Sorted so the check does not depend on the order close reports emptied rows in.
    emptied.sort();
    EXPECT_EQ (emptied, juce::Array<int> ({ 5, a + 1 }));
    EXPECT_EQ (device().portReservations[5], ReservationTable::emptyEntry);
    EXPECT_EQ (device().portReservations[a + 1], ReservationTable::emptyEntry);
    // Entry 6 names instance 1 while the record is instance 0, so it stays and is not marked.
    EXPECT_EQ (device().portReservations[6], (PortReservation { keys, 0x0102 })) << "another instance keeps its reservation";
    EXPECT_TRUE (device().pendingRequests.isWrite (kindPortReservation, 5));
    EXPECT_TRUE (device().pendingRequests.isWrite (kindPortReservation, a + 1));
    EXPECT_FALSE (device().pendingRequests.isPending (kindPortReservation, 6));
}

TEST_F (UsbPortMaskEditTest, AFullTableStoresNothing)
{
    // Every slot is taken by another vidPid, so the KEYS record finds no free slot.
    for (int i = 0; i < MidiController::numUsbDevicePortMasks; ++i)
        device().usbDevicePortMasks[i] = { 0x10000 + i, 0xFFFFFFFFu };

    UsbPortMaskEdit edit (device(), record);
    EXPECT_EQ (edit.setCable (device(), false, 0, false), UsbPortMaskEdit::Result::tableFull);
    EXPECT_EQ (edit.resetAll (device()), UsbPortMaskEdit::Result::tableFull);
    // A close after the refused clicks empties and marks nothing.
    EXPECT_TRUE (edit.close (device(), reservations, true).isEmpty());
    EXPECT_FALSE (device().pendingRequests.hasAny (kindUsbDevicePorts));

    // Two instances of one model share the entry of their vidPid.
    device().usbDevicePortMasks[15] = { keys, 0xFFFFFFFEu };
    auto second = record;
    second.deviceInstance = 1;
    EXPECT_EQ (UsbPortMaskEdit (device(), second).getStoredMask (device()), 0xFFFFFFFEu);
    EXPECT_EQ (UsbPortMaskEdit (device(), second).findSlot (device()), 15);
}
