#include "support/headless/InfoReplySupport.h"
#include "support/headless/SimulatedDeviceFixture.h"
#include "sim/VirtualDeviceClock.h"
#include "device/EditNames.h"

// A connection ends once, whichever way, and nothing of it goes on: what it posted is not shown,
// what its product sent is not taken, none of its timers fires, and the edits it held are named.
// The next connection begins empty. An answer is taken only from the core that was asked.

namespace
{
    using End = DeviceConnection::End;
    using Stage = DeviceConnection::Stage;
}

class ConnectionEnd : public WiredDeviceFixture
{
protected:
    /** The identity requests sent so far. */
    int identityRequestsSent() const
    {
        int count = 0;

        for (auto& m : *sent)
            count += m.getRawDataSize() >= 8 && (m.getRawData()[6] & 0x0F) == SYSX_TYPE_INFO && m.getRawData()[7] == SYSX_CMD_IDENTITY ? 1 : 0;

        return count;
    }
};

TEST_F (ConnectionEnd, NothingOfAnEndedConnectionIsShownTakenOrFires)
{
    struct Case { const char* name; End how; bool productForgotten; bool editsInTheWindowsBox; };

    const Case cases[] = {
        { "closed by the tool", End::closedByTool, false, true },
        { "product lost",       End::productLost,  true,  false },
        { "replaced",           End::replaced,     false, true },
        { "given up",           End::givenUp,      true,  false },
    };

    useVirtualTime();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ui = {};
        device().midiOutput = std::make_unique<RecordingOutput> (sent);
        connectReadProduct (productJorvek, version (4, 5));

        // The connection is on its road: a keyboard reported (its device report due in 5 s), the
        // turn to the other core in flight, an edit held.
        Record keys;
        keys.index = 0;
        deliverUnsolicited (hostRecordReply (keys, device().hostFirmwareVersion));
        ASSERT_NE (device().usbHostDevices()[0].deviceHandle, -1);
        ASSERT_TRUE (device().isReportScheduled());
        device().requestIdentityLater();
        ASSERT_EQ (device().getConnection().getStage(), Stage::switching);
        device().markForWrite (kindRouter, 2);
        const auto editName = EditNames::describe (device(), kindRouter, device().currentPreset, 2);

        // Posted and sent to it, not yet handled when it ends.
        device().postAsyncMessage (statusText, "of the connection that ended");
        Record pads;
        pads.index = 3;
        device().receiveMidi (inputId, hostRecordReply (pads, device().hostFirmwareVersion));

        const int endedId = device().getConnection().getId();
        const auto sentBefore = sent->size();
        const auto names = device().endConnection (c.how);
        pump (6000);

        EXPECT_NE (device().getConnection().getId(), endedId);
        EXPECT_EQ (device().getConnection().getStage(), Stage::searching);
        EXPECT_FALSE (ui.statusTexts.contains ("of the connection that ended"));
        EXPECT_EQ (device().usbHostDevices()[0].deviceHandle, -1) << "the next connection's records begin empty";
        EXPECT_EQ (device().usbHostDevices()[3].deviceHandle, -1) << "a record sent to the ended connection is not taken";
        EXPECT_EQ (ui.deviceReportStarts, 0) << "the ended connection's report";
        EXPECT_EQ (sent->size(), sentBefore) << "the ended connection's identity request";
        EXPECT_EQ (identityRequestsSent(), 0);
        EXPECT_FALSE (device().hasHeldEdits());
        EXPECT_TRUE (names.contains (editName)) << names.joinIntoString (", ");
        EXPECT_EQ (ui.notWritten.contains (editName), c.editsInTheWindowsBox);
        EXPECT_EQ (device().productCode == productNone, c.productForgotten);
    }
}

TEST_F (ConnectionEnd, AProductToldThatTheToolGoesIsAskedNothingMore)
{
    useVirtualTime();
    connectReadProduct (productJorvekDevice, version (7, 1));

    // The close comes in the half second after the turn to the host core.
    device().switchToHostCore();
    ASSERT_EQ (device().getConnection().getStage(), Stage::switching);
    ASSERT_EQ (device().closeConnection(), SYSX_OK);
    EXPECT_EQ (device().getConnection().getStage(), Stage::closing);
    ASSERT_EQ (sent->getLast().getRawData()[7], SYSX_CMD_CLOSE_CONNECTION);

    pump (1000);
    EXPECT_EQ (identityRequestsSent(), 0) << "the delayed identity request went out after the close";
    EXPECT_FALSE (device().requestIdentity()) << "nothing opens a closed connection again";
    EXPECT_EQ (identityRequestsSent(), 0);
}

TEST_F (ConnectionEnd, AnAnswerIsTakenOnlyFromTheCoreThatWasAsked)
{
    struct Case { const char* name; int askedCode; int answeringId; bool taken; };

    const Case cases[] = {
        { "device core asked and answering",     productJorvekDevice, 39, true },
        { "host core asked and answering",       productJorvek,       38, true },
        { "host core asked, device core answers", productJorvek,      39, false },
        { "device core asked, host core answers", productJorvekDevice, 38, false },
        { "host core asked, bootloader answers", productJorvek,       0,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().resetDeviceState();
        device().midiOutput = std::make_unique<RecordingOutput> (sent);
        device().setProductCode (c.askedCode);
        ASSERT_TRUE (device().requestIdentity());
        ASSERT_TRUE (device().isAwaitingReply());

        deliverUnsolicited (identityReply (c.answeringId, c.answeringId == 0 ? 1 : 4, 5, c.answeringId == 0 ? 38 : c.answeringId));
        EXPECT_EQ (device().deviceMode != 255, c.taken);

        if (! c.taken)
            EXPECT_TRUE (device().isRequestOut (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)) << "still waited for";

    }
}

//==============================================================================
// A request unanswered with the product's ports gone tells the window that the product is gone
// from the message loop, once the request chain that found it out has returned, and only while the
// connection that lost it is still the tool's: a connection begun meanwhile is not let go for it.
using ProductGoneNotice = SimulatedDeviceFixture;

TEST_F (ProductGoneNotice, TheWindowHearsOfItAfterTheChainAndOnlyForTheConnectionThatLostIt)
{
    useVirtualTime();

    for (const bool endedMeanwhile : { false, true })
    {
        SCOPED_TRACE (endedMeanwhile ? "the connection ended meanwhile" : "the connection of the moment");
        device().resetDeviceState();
        ui = {};
        auto product = addProduct (jorvekConfig ({ 4, 5 }));
        device().setProductCode (productJorvek);
        ASSERT_TRUE (openPorts (*product));
        ASSERT_TRUE (device().requestIdentity());
        ASSERT_TRUE (pumpUntil ([this] { return ui.lastStatus() == "-" && device().waitingForReply == 0; }, 5000));

        // The product is unplugged while an edit's write is out; the reply timeout finds its ports gone.
        product->unplug();
        device().markForWrite (kindRouter, 2);
        ASSERT_TRUE (device().sendPending());
        device().timerCallback();
        EXPECT_EQ (ui.productsGone, 0) << "told from within the request chain";

        if (endedMeanwhile)
        {
            [[maybe_unused]] const auto names = device().endConnection (End::replaced);
        }

        device().postAsyncMessage (statusText, "after the notice");
        ASSERT_TRUE (pumpUntil ([this] { return ui.statusTexts.contains ("after the notice"); }, 5000));
        EXPECT_EQ (ui.productsGone, endedMeanwhile ? 0 : 1);
    }
}
