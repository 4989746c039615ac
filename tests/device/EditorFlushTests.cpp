/*
 * Checks flushEditorWrites, which an editor calls with its debounce timer to send pending writes.
 * The fixture connects a product read at host firmware 4.5 and starts a long timer, so each test
 * can see whether the flush stops it. describeSent reads the last sent SysEx at fixed byte offsets
 * to name its type, kind and item. The flush sends a single request for the lowest marked write
 * kind and leaves the rest to the chain. It sends nothing during an upgrade, in the bootloader,
 * while a reply is awaited, or for read marks alone.
 */
#include "support/headless/DeviceTestSupport.h"
#include "device/EditorFlush.h"

namespace
{
    /** An editor's debounce timer that never fires by itself in these tests. */
    struct DebounceTimer : ClockTimer
    {
        // The callback does nothing, and with a 100000 ms period the timer never fires within a
        // test.
        void timerCallback() override {}
    };

    /** "write 1/5", "read 0/2"... for the last request sent; empty when none went out. */
    juce::String describeSent (const juce::Array<juce::MidiMessage>& sent)
    {
        if (sent.isEmpty())
            return {};

        const auto last = sent.getLast();
        const auto* b = last.getRawData();
        // The type is the low nibble of byte 6, the kind is byte 7 and the item is byte 9, so a
        // router write of item 7 shows as "write 0/7".
        const auto type = (b[6] & 0x0F) == SYSX_TYPE_WRITE ? "write " : (b[6] & 0x0F) == SYSX_TYPE_READ ? "read " : "other ";
        return type + juce::String (b[7]) + "/" + juce::String (b[9]);
    }
}

class EditorFlush : public WiredDeviceFixture
{
protected:
    void SetUp() override
    {
        WiredDeviceFixture::SetUp();
        connectReadProduct (productJorvek, MidiController::firmwareVersionFromDigits (4, 5));
        // Started after the connection, so a stopped timer afterwards can only be the flush's
        // doing.
        timer.startTimer (100000);
    }

    DebounceTimer timer;
};

TEST_F (EditorFlush, WritesTheLowestMarkedKindWhicheverEditorMarkedIt)
{
    device().markForWrite (kindMapper, 2);
    device().markForWrite (kindChannelFilter, 5);
    device().markForWrite (kindRouter, 7);

    // Kinds were marked in a mixed order. The lowest kind, the router, goes first, and the timer
    // is stopped.
    EXPECT_TRUE (flushEditorWrites (timer, device()));

    EXPECT_FALSE (timer.isTimerRunning());
    ASSERT_EQ (sent->size(), 1) << "one request; the chain sends the rest";
    EXPECT_EQ (describeSent (*sent), "write 0/7");
    EXPECT_EQ (device().waitingForReply, 1);
}

TEST_F (EditorFlush, SendsNothingWhileProgrammingOrWhileOnlyTheBootloaderAnswers)
{
    struct Case { const char* what; int upgradeStep; int deviceMode; };

    // An erase or programming step, or deviceMode 0 for the bootloader, each block the flush.
    for (auto c : { Case { "erasing", 1, 1 }, Case { "programming", 3, 1 }, Case { "bootloader", 0, 0 } })
    {
        device().upgradeStep = c.upgradeStep;
        device().deviceMode = c.deviceMode;
        device().markForWrite (kindChannelFilter, 3);
        // Restarted in each case, because the previous case's flush stopped it.
        timer.startTimer (100000);

        EXPECT_FALSE (flushEditorWrites (timer, device())) << c.what;
        EXPECT_FALSE (timer.isTimerRunning()) << c.what << ": the timer is not started again";
        EXPECT_TRUE (sent->isEmpty()) << c.what;
        // A refused flush keeps the mark, so the write can go out once the device is ready.
        EXPECT_TRUE (device().pendingRequests.isWrite (kindChannelFilter, 3)) << c.what << ": the mark stays";
    }
}

TEST_F (EditorFlush, LeavesReadMarksToTheirChain)
{
    device().markForRead (kindRouter, 0);
    device().markForRead (kindMapper, 4);

    EXPECT_FALSE (flushEditorWrites (timer, device()));
    EXPECT_TRUE (sent->isEmpty());
    EXPECT_TRUE (device().pendingRequests.isPending (kindRouter, 0));

    // A write of a higher kind goes out although lower kinds wait to be read.
    device().markForWrite (kindMessageFilter, 9);
    // Read marks on lower kinds do not hold back a write of a higher kind.
    EXPECT_TRUE (flushEditorWrites (timer, device()));
    EXPECT_EQ (describeSent (*sent), "write 2/9");
}

TEST_F (EditorFlush, WhileAReplyIsAwaitedTheWaitingChainTakesTheMark)
{
    device().markForWrite (kindRouter, 1);
    ASSERT_TRUE (flushEditorWrites (timer, device()));

    device().markForWrite (kindChannelFilter, 4);
    // While the router write waits for its reply the flush returns false and sends nothing more.
    EXPECT_FALSE (flushEditorWrites (timer, device()));
    EXPECT_EQ (sent->size(), 1);

    // The acknowledgement of the router write brings the filter write.
    deliver (makeReply (38, SYSX_TYPE_WRITE, kindRouter, { 1, 1 }));
    EXPECT_EQ (describeSent (*sent), "write 1/4");
}

TEST_F (EditorFlush, NothingMarkedSendsNothing)
{
    EXPECT_FALSE (flushEditorWrites (timer, device()));
    EXPECT_FALSE (timer.isTimerRunning());
    EXPECT_TRUE (sent->isEmpty());
}
