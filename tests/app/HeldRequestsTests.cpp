#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/headless/MessagePump.h"
#include "support/app/FirmwareImages.h"
#include "app/WebEndpoints.h"
#include "settings/Settings.h"
#include "settings/PresetName.h"

// Each sender of a request, while the tool holds requests back: in the pause after lost answers,
// once the product was told that the tool goes away, and while it restarts into its bootloader;
// and what a lost product's own timers still try. For each: what went out, what the tool reported,
// and what it did next. The whole main component against a simulated Jorvek, on the virtual clock;
// one test per process.

namespace
{
    using Fault = SimulatedProductRunner::FaultOnTheWay;

    enum class State
    {
        pause,          ///< the second pause in a row after lost answers: 2 s
        writePause,     ///< the first pause, 1 s, after a write went unanswered: every value stays known
        afterClose,     ///< the close-connection request went out
        restarting,     ///< the restart into the bootloader went out; the product re-enumerates
        productLost     ///< the product was unplugged
    };

    enum class Sender
    {
        searchByAutoDetect,   ///< "Auto detect" turned off and on: a new search's identity request
        searchByConnect,      ///< "Connect" in manual mode: its identity request
        closeConnection,
        reAsk,                ///< the read that goes out first once a pause is over (an edit made meanwhile waits)
        keepAlive,
        descriptorDump,
        endOfReading,         ///< the end of a full read's chain
        restart,              ///< "Start upgrade" with an image loaded
        hostCoreIdentity      ///< the identity request that follows the turn to the host core
    };

    enum class Out
    {
        whileHeld,      ///< it goes out while the tool holds the others back
        afterThePause,  ///< it waits, and goes out once the pause is over
        never           ///< it does not go out
    };

    enum class Next
    {
        settlesOnHostCoreAndReads,  ///< the host core is identified and read, and nothing is left waiting
        nothingMoreGoesOut,         ///< the product gets nothing more
        searchGoesOn,               ///< no request, no box for the gone product, and the monitor looks every tick
        roadGoesOn                  ///< the upgrade road goes on with the bootloader
    };

    struct Row
    {
        const char* name;
        Sender sender;
        State state;
        Out out;
        Next next;
    };

    void PrintTo (const Row& r, std::ostream* os)  { *os << r.name; }

    constexpr int jorvekHostId = 38, jorvekDeviceId = 39;
    constexpr int firstPauseMs = 1000, secondPauseMs = 2000;

    /** True for the requests (or bytes) this sender sends. */
    bool isRequestOf (Sender sender, const juce::MidiMessage& m)
    {
        if (sender == Sender::keepAlive)
            return m.isActiveSense();

        if (! m.isSysEx() || m.getRawDataSize() < 10)
            return false;

        const auto* d = m.getRawData();
        const int type = d[6] & 0x0F, kind = d[7];

        switch (sender)
        {
            case Sender::searchByAutoDetect:
            case Sender::searchByConnect:    return type == SYSX_TYPE_INFO && kind == SYSX_CMD_IDENTITY;
            case Sender::hostCoreIdentity:   return type == SYSX_TYPE_INFO && kind == SYSX_CMD_IDENTITY && d[5] == jorvekHostId;
            case Sender::closeConnection:    return type == SYSX_TYPE_COMMAND && kind == SYSX_CMD_CLOSE_CONNECTION;
            case Sender::reAsk:              return type == SYSX_TYPE_READ && kind == kindPresetSetting;
            case Sender::descriptorDump:     return type == SYSX_TYPE_COMMAND && kind == SYSX_CMD_DESCRIPTOR_DUMP;
            case Sender::endOfReading:       return type == SYSX_TYPE_COMMAND && kind == SYSX_CMD_END_OF_READ;
            case Sender::restart:            return type == SYSX_TYPE_COMMAND && kind == SYSX_CMD_RESTART_BOOTLOADER;
            case Sender::keepAlive:          break;
        }

        return false;
    }
}

class HeldRequest : public SimulatedAppFixture,
                    public ::testing::WithParamInterface<Row>
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();

        // The firmware check that follows each identification is answered at once, with no catalogue.
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }

    /** A Jorvek whose current preset has a power-down time (so the monitor sends its keep-alive),
        read whole. */
    void connect()
    {
        product = addProduct (jorvekConfig(), false);
        auto store = ChainTest::patternedStore (0);

        for (auto& word : store.powerDown)
            word = 0x04;

        product->getProduct().setSettings (store);
        product->plugIn();
        ASSERT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
        ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 5000));
    }

    /** Two answers lost in a row: the tool pauses for the second time, 2 s. */
    void enterSecondPause()
    {
        product->injectFaultOnce (Fault::dropAnswer, 0);
        product->injectFaultAlso (Fault::dropAnswer, 1);
        device().markForRead (kindTrsType, 0);
        ASSERT_TRUE (device().sendPending (kindTrsType));
        ASSERT_TRUE (pumpUntil ([this] { return product->faultWasInjected() && device().isRecoveryPaused(); }, 30000))
            << main->statusLabel->getText();
        heldUntil = deviceClockNow() + secondPauseMs;
    }

    /** A write's answer is lost: the tool pauses for the first time, 1 s, and the edit is held. */
    void enterPauseAfterALostWrite()
    {
        product->injectFaultOnce (Fault::dropAnswer, 0);
        ASSERT_TRUE (PresetName::storeAndSend (device(), 1, "Lost once"));
        ASSERT_TRUE (pumpUntil ([this] { return product->faultWasInjected() && device().isRecoveryPaused(); }, 30000))
            << main->statusLabel->getText();
        heldUntil = deviceClockNow() + firstPauseMs;
    }

    /** "Start upgrade" with an image for the Jorvek's host core. */
    void startUpgrade()
    {
        const auto image = FirmwareImages::makeFirmware (jorvekHostId, 512);
        main->getUpgrader()->loadFirmwareFile (FirmwareImages::writeFirmwareFile (image));
        ASSERT_GT (device().firmwareImageSize, 0u);
        main->startFirmwareUpgrade();
    }

    void enterState (State state)
    {
        switch (state)
        {
            case State::pause:
                enterSecondPause();
                break;

            case State::writePause:
                enterPauseAfterALostWrite();
                break;

            case State::afterClose:
                ASSERT_EQ (device().closeConnection(), SYSX_OK);
                break;

            case State::restarting:
                ASSERT_NO_FATAL_FAILURE (startUpgrade());
                ASSERT_TRUE (pumpUntil ([this] { return ! sentSince (Sender::restart, 0).empty(); }, 10000));
                break;

            case State::productLost:
                break;
        }
    }

    Settings& page()  { return *main->getSettings(); }

    void clickAndWait (juce::Button& button)
    {
        const bool before = button.getToggleState();
        button.triggerClick();
        pumpUntil ([&] { return button.getToggleState() != before || ! button.isToggleable(); }, 500);
    }

    /** The sender does what it does as the user (or the tool) starts it; the result it returns, when it returns one. */
    int trigger (Sender sender)
    {
        auto& d = device();

        switch (sender)
        {
            case Sender::searchByAutoDetect:
                clickAndWait (page().autoDetectToggle);
                clickAndWait (page().autoDetectToggle);
                return -1;

            case Sender::searchByConnect:
            {
                clickAndWait (page().autoDetectToggle);
                page().productCombo.setSelectedId (productJorvekDevice, juce::sendNotificationSync);
                page().inputPortCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
                page().outputPortCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
                EXPECT_TRUE (page().connectButton.isEnabled());
                page().connectButton.triggerClick();
                pump (5);
                return -1;
            }

            case Sender::closeConnection:
                return d.closeConnection();

            case Sender::reAsk:
                // An edit made meanwhile waits for the re-ask's answer.
                EXPECT_TRUE (PresetName::storeAndSend (d, 1, "Held back"));
                return -1;

            case Sender::keepAlive:
                return -1;

            case Sender::descriptorDump:
                page().getDumpPanel()->startDeviceDump();
                return -1;

            case Sender::endOfReading:
                // The last read of a full read is answered: its chain ends.
                d.getConnectionProgress().fullReadRunning = true;
                d.getConnectionProgress().readCompleteSent = 0;
                d.markForRead (kindTrsType, 0);
                return d.completePendingRequest (SYSX_TYPE_READ, kindTrsType, 0);

            case Sender::restart:
                startUpgrade();
                return -1;

            case Sender::hostCoreIdentity:
                return -1;
        }

        return -1;
    }

    /** What this sender sent from the given entry of the log of everything sent. */
    std::vector<ObservedPortSystem::Sent> sentSince (Sender sender, size_t since) const
    {
        std::vector<ObservedPortSystem::Sent> found;
        const auto sent = ports->getSent();

        for (auto i = since; i < sent.size(); ++i)
            if (isRequestOf (sender, sent[i].message))
                found.push_back (sent[i]);

        return found;
    }

    /** The settings requests sent to the device core from the given entry of the log: it keeps
        none the tool reads but the USB product name, whose requests are addressed to it. */
    int settingsRequestsToTheDeviceCore (size_t since) const
    {
        int count = 0;
        const auto sent = ports->getSent();

        for (auto i = since; i < sent.size(); ++i)
        {
            const auto& s = sent[i];
            const auto* d = s.message.getRawData();

            if (s.message.isSysEx() && s.message.getRawDataSize() >= 10 && d[5] == jorvekDeviceId && d[7] != kindUsbProductName
                 && ((d[6] & 0x0F) == SYSX_TYPE_READ || (d[6] & 0x0F) == SYSX_TYPE_WRITE))
                ++count;
        }

        return count;
    }

    bool settledOnHostCore()
    {
        auto& d = device();
        return d.productCode == productJorvek && d.deviceMode == 1 && d.getConnectionProgress().readCompleteSent == 1 && d.waitingForReply == 0
            && ! d.hasAnyWork() && ! d.isRecoveryPaused() && ! d.isInLostAnswerEpisode() && d.isEverythingKnown();
    }

    std::shared_ptr<SimulatedProductRunner> product;
    juce::uint32 heldUntil = 0;
};

TEST_P (HeldRequest, WhatWentOutWhatWasReportedAndWhatTheToolDidNext)
{
    const auto& row = GetParam();

    if (row.sender == Sender::hostCoreIdentity)
    {
        // The product is found and turned to its host core, which is asked half a second later; it
        // goes just before, and a tick comes at once.
        product = addProduct (jorvekConfig());
        ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productJorvek
                                                 && ports->getSentRequests (jorvekHostId, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).empty(); }, 20000));
        product->unplug();
        main->connectionMonitor.tick();
    }
    else
    {
        // Connected and read; a product that is to be lost goes in a pause, once its sender started.
        ASSERT_NO_FATAL_FAILURE (connect());
        ASSERT_NO_FATAL_FAILURE (enterState (row.state == State::productLost ? State::pause : row.state));
    }

    MessagePump::runWaiting();
    const auto triggered = ports->getSent().size();
    const auto statusLinesBefore = main->statusLines.size();
    const auto alertsBefore = main->deviceAlerts.size();
    const int result = trigger (row.sender);

    if (row.state == State::productLost && row.sender != Sender::hostCoreIdentity)
        product->unplug();

    // What went out.
    std::vector<ObservedPortSystem::Sent> out;

    switch (row.out)
    {
        case Out::whileHeld:
            ASSERT_TRUE (pumpUntil ([&] { return ! sentSince (row.sender, triggered).empty(); }, 10000)) << "nothing went out";
            out = sentSince (row.sender, triggered);

            if (row.state == State::pause || row.state == State::writePause)
                EXPECT_LT (out.front().time, heldUntil) << "it waited for the pause";
            break;

        case Out::afterThePause:
            ASSERT_TRUE (pumpUntil ([&] { return ! sentSince (row.sender, triggered).empty(); }, 20000)) << "nothing went out";
            out = sentSince (row.sender, triggered);
            EXPECT_GE (out.front().time, heldUntil) << "it went out in the pause";
            break;

        case Out::never:
            pump (row.state == State::productLost ? 20 : 6000);
            out = sentSince (row.sender, triggered);
            EXPECT_TRUE (out.empty()) << out.size() << " went out";
            break;
    }

    // What was reported (once the texts posted meanwhile are shown).
    pump (10);
    const bool wentOut = ! out.empty();
    auto statusShownSince = [&] (const juce::String& text)
    {
        for (auto i = statusLinesBefore; i < main->statusLines.size(); ++i)
            if (main->statusLines[i].text == text)
                return true;

        return false;
    };

    switch (row.sender)
    {
        case Sender::closeConnection:
            EXPECT_EQ (result, wentOut ? SYSX_OK : SYSX_NOTHING_TO_SEND);
            EXPECT_EQ (statusShownSince ("Closing connection to the device..."), wentOut);
            break;

        case Sender::endOfReading:
            EXPECT_EQ (device().getConnectionProgress().readCompleteSent, wentOut ? 1 : 0);
            break;

        case Sender::descriptorDump:
            // It says that it waits for the product's data when the command went out, or waits for
            // the line (a product lost meanwhile clears it, below).
            EXPECT_EQ (page().getDumpPanel()->getDumpText().contains ("Waiting data from device"),
                       wentOut || row.state == State::productLost);
            break;

        case Sender::searchByAutoDetect:
        case Sender::searchByConnect:
        case Sender::hostCoreIdentity:
            EXPECT_EQ (statusShownSince ("USB Midi device found, reading information..."), wentOut);
            break;

        default:
            break;
    }

    // What the tool did next.
    switch (row.next)
    {
        case Next::settlesOnHostCoreAndReads:
            ASSERT_TRUE (pumpUntil ([this] { return settledOnHostCore(); }, 60000))
                << main->statusLabel->getText() << ", code " << device().productCode << ", paused " << (int) device().isRecoveryPaused();
            EXPECT_EQ (settingsRequestsToTheDeviceCore (triggered), 0) << "requests addressed to the device core";
            EXPECT_EQ (main->statusLabel->getText(), "-");

            if (row.sender == Sender::reAsk)
            {
                // The re-ask went out first, the edit after it, and it reached the product.
                const auto writes = ports->getSentRequests (-1, SYSX_TYPE_WRITE, kindPresetName);
                ASSERT_FALSE (writes.empty());
                EXPECT_GE (writes.front().time, out.front().time);
                const auto store = product->getProduct().getSettings();
                EXPECT_TRUE (std::equal (std::begin (device().presetNames[1]), std::end (device().presetNames[1]),
                                         std::begin (store.presetNames[1])));
            }
            break;

        case Next::nothingMoreGoesOut:
        {
            const auto sentBefore = ports->getSent().size();
            pump (10000);
            const auto sent = ports->getSent();

            for (auto i = sentBefore; i < sent.size(); ++i)
                ADD_FAILURE() << "went out at " << sent[i].time << ": " << hexBytes (sent[i].message);
            break;
        }

        case Next::searchGoesOn:
        {
            ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 5000));
            const auto sentBefore = ports->getSent().size();
            const auto listingsBefore = ports->getScanTimes().size();
            pump (30000);
            EXPECT_EQ (ports->getSent().size(), sentBefore) << "a request went out with no product";
            EXPECT_GE (ports->getScanTimes().size() - listingsBefore, 28u) << "the monitor looked only so often in 30 s";
            EXPECT_EQ (main->deviceAlerts.size(), alertsBefore) << main->deviceAlerts.joinIntoString ("\n");
            EXPECT_EQ (main->statusLabel->getText(), "Searching USB connected device...");
            EXPECT_FALSE (device().isRecoveryPaused());
            EXPECT_FALSE (page().getDumpPanel()->getDumpText().contains ("Waiting data from device"));
            break;
        }

        case Next::roadGoesOn:
            EXPECT_TRUE (pumpUntil ([this] { return device().deviceMode == 0 || device().isProgrammingFirmware()
                                                    || main->statusWasShown ("Bootloader connected"); }, 20000))
                << main->statusLabel->getText();
            break;
    }
}

INSTANTIATE_TEST_SUITE_P (Senders, HeldRequest, ::testing::Values (
    // In the pause after lost answers.
    Row { "searchByAutoDetect_pause",   Sender::searchByAutoDetect, State::pause,       Out::whileHeld,     Next::settlesOnHostCoreAndReads },
    Row { "searchByConnect_pause",      Sender::searchByConnect,    State::pause,       Out::whileHeld,     Next::settlesOnHostCoreAndReads },
    Row { "closeConnection_pause",      Sender::closeConnection,    State::pause,       Out::whileHeld,     Next::nothingMoreGoesOut },
    Row { "reAsk_pause",                Sender::reAsk,              State::pause,       Out::afterThePause, Next::settlesOnHostCoreAndReads },
    Row { "keepAlive_pause",            Sender::keepAlive,          State::pause,       Out::afterThePause, Next::settlesOnHostCoreAndReads },
    Row { "descriptorDump_pause",       Sender::descriptorDump,     State::pause,       Out::afterThePause, Next::settlesOnHostCoreAndReads },
    Row { "endOfReading_pause",         Sender::endOfReading,       State::writePause,  Out::afterThePause, Next::settlesOnHostCoreAndReads },
    Row { "restart_pause",              Sender::restart,            State::pause,       Out::afterThePause, Next::roadGoesOn },
    // Once the product was told that the tool goes away.
    Row { "searchByAutoDetect_closed",  Sender::searchByAutoDetect, State::afterClose,  Out::whileHeld,     Next::settlesOnHostCoreAndReads },
    Row { "searchByConnect_closed",     Sender::searchByConnect,    State::afterClose,  Out::whileHeld,     Next::settlesOnHostCoreAndReads },
    Row { "restart_closed",             Sender::restart,            State::afterClose,  Out::whileHeld,     Next::roadGoesOn },
    Row { "closeConnection_closed",     Sender::closeConnection,    State::afterClose,  Out::never,         Next::nothingMoreGoesOut },
    Row { "keepAlive_closed",           Sender::keepAlive,          State::afterClose,  Out::never,         Next::nothingMoreGoesOut },
    Row { "descriptorDump_closed",      Sender::descriptorDump,     State::afterClose,  Out::never,         Next::nothingMoreGoesOut },
    Row { "endOfReading_closed",        Sender::endOfReading,       State::afterClose,  Out::never,         Next::nothingMoreGoesOut },
    // While the product restarts into its bootloader.
    Row { "closeConnection_restarting", Sender::closeConnection,    State::restarting,  Out::never,         Next::roadGoesOn },
    Row { "keepAlive_restarting",       Sender::keepAlive,          State::restarting,  Out::never,         Next::roadGoesOn },
    Row { "descriptorDump_restarting",  Sender::descriptorDump,     State::restarting,  Out::never,         Next::roadGoesOn },
    Row { "endOfReading_restarting",    Sender::endOfReading,       State::restarting,  Out::never,         Next::roadGoesOn },
    // Once the product is gone: what its own timers would still send.
    Row { "hostCoreIdentity_lost",      Sender::hostCoreIdentity,   State::productLost, Out::never,         Next::searchGoesOn },
    Row { "reAsk_lost",                 Sender::reAsk,              State::productLost, Out::never,         Next::searchGoesOn },
    Row { "descriptorDump_lost",        Sender::descriptorDump,     State::productLost, Out::never,         Next::searchGoesOn }),
    [] (const auto& info) { return std::string (info.param.name); });
