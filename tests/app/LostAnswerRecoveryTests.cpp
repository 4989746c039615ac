#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/app/ComponentSearch.h"
#include "support/headless/SettingsCells.h"
#include "routing/RouterMidi.h"
#include "settings/Presets.h"

// After lost answers the tool asks the product again at a pace that backs off, resumes at once when
// the product answers, shows one box for the whole while, and never stalls: on the connection road
// too. The whole main component against a simulated product, on the virtual clock; one test per
// process.

namespace
{
    using Fault = SimulatedProductRunner::FaultOnTheWay;
    using namespace ComponentSearch;
}

class LostAnswerRecovery : public SimulatedAppFixture
{
protected:
    std::shared_ptr<SimulatedProductRunner> connect (int productCode = productJorvek)
    {
        auto product = addProduct (productConfig (productCode), false);
        product->getProduct().setSettings (ChainTest::patternedStore (0));
        product->plugIn();
        EXPECT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
        EXPECT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 5000));
        product->getProduct().clearAppliedWrites();
        product->clearLogs();
        grid().rebuildIfScheduled();
        return product;
    }

    RouterListMidi& grid()  { return *main->getRouter()->getRouterList(); }

    void clickRoute (int row, int output)
    {
        grid().rebuildIfScheduled();
        grid().inputButtons[row]->setToggleState (true, juce::dontSendNotification);
        grid().toggleRoute (output);
    }

    /** Every editor, the preset bar and the full-settings view can be used (the TRS outputs on the
        products that have them). */
    bool everythingUsable()
    {
        grid().rebuildIfScheduled();
        const int firstLocalPort = device().getNumUsbHostPorts();
        const bool trs = device().productCode != productJorvek || main->getSettings()->getTrsPanel()->outputList.isEnabled();

        return grid().outputToggles[firstLocalPort] != nullptr && grid().outputToggles[firstLocalPort]->isEnabled()
            && main->getRouter()->buttonReset->isEnabled()
            && buttonWithText<juce::TextButton> (*main->getFilter(), "Reset all filters").isEnabled()
            && buttonWithText<juce::TextButton> (*main->getMapper(), "Reset all mappers").isEnabled()
            && trs && main->getPresets()->presetSelector.isEnabled()
            && main->buttonViewFullSettings->isEnabled();
    }

    bool keysAttached()
    {
        return std::any_of (device().usbHostDevices(), device().usbHostDevices() + MidiController::numUsbHostRecords,
                            [] (const UsbHostDevice& r) { return r.vidPid == 0x05821234; });
    }

    /** The settings requests of this kind and item the product received, with the clock's time. */
    std::vector<juce::uint32> requestTimesOf (int kind, int item) const
    {
        std::vector<juce::uint32> times;

        for (auto& sent : ports->getSent())
        {
            const auto* d = sent.message.getRawData();

            if (sent.message.isSysEx() && sent.message.getRawDataSize() >= 10 && (d[6] == SYSX_TYPE_READ || d[6] == SYSX_TYPE_WRITE)
                 && d[7] == kind && d[9] == item)
                times.push_back (sent.time);
        }

        return times;
    }
};

//==============================================================================
class LostAnswersInARow : public LostAnswerRecovery,
                          public ::testing::WithParamInterface<int> {};

TEST_P (LostAnswersInARow, EveryEditorIsUsableAgainWithinTheBackOffOnceTheProductAnswers)
{
    const int lost = GetParam();
    auto product = connect();

    // A route's write and every request after it go unanswered, then the product answers again.
    for (int i = 0; i < lost; ++i)
        product->injectFaultAlso (Fault::dropAnswer, i);

    clickRoute (16, 3);
    const auto edited = device().routerMasks[0][16];
    ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected(); }, 60000)) << main->statusLabel->getText();
    const auto lastLossSent = deviceClockNow();

    // The last lost request times out after 4 s; the tool pauses (1 s, 2 s, 4 s after one, two,
    // three losses in a row) and asks again; the product answers, and everything is read again.
    ASSERT_TRUE (pumpUntil ([this] { return everythingUsable() && ! device().hasAnyWork(); }, 20000))
        << main->statusLabel->getText();
    const auto usableAfter = deviceClockNow() - lastLossSent;
    EXPECT_LE (usableAfter, 4000u + (juce::uint32) RetrySchedule::pauseFor (lost) + 200u)
        << "usable only " << usableAfter << " ms after the last request that went unanswered";

    EXPECT_EQ (main->deviceAlerts.size(), 1) << "one box however many answers were lost";
    EXPECT_FALSE (device().isInLostAnswerEpisode());

    // The edit whose answer was lost was held, and went out again once the product answered.
    EXPECT_EQ (product->getProduct().getSettings().routerMasks[0][16], edited);
    EXPECT_EQ (main->statusLabel->getText(), "-");
    EXPECT_TRUE (device().getEditsNotWritten().empty());
    EXPECT_TRUE (SettingsCells::findDifferences (device(), product->getProduct().getSettings(), 0,
                                                 { 30, 16, 24, 6, true, false, true }).isEmpty());
}

INSTANTIATE_TEST_SUITE_P (InARow, LostAnswersInARow, ::testing::Values (2, 3),
                          [] (const auto& info) { return std::to_string (info.param) + "Lost"; });

//==============================================================================
TEST_F (LostAnswerRecovery, AProductThatNeverAnswersOneItemIsAskedEverMoreRarelyWithOneBox)
{
    auto product = connect();

    // The product answers everything but the routing row of its first USB-C virtual input.
    SimulatedProduct::Faults faults;
    faults.neverAnswerKind = kindRouter;
    faults.neverAnswerItem = 16;
    product->getProduct().setFaults (faults);

    const auto start = deviceClockNow();
    clickRoute (16, 3);
    pump (1500);

    // Another edit made meanwhile is written all the same.
    clickRoute (17, 3);
    const auto edited17 = device().routerMasks[0][17];
    const auto fiveMinutes = start + 5 * 60 * 1000;
    ASSERT_TRUE (pumpUntil ([&] { return deviceClockNow() >= fiveMinutes; }, 60000));

    EXPECT_EQ (product->getProduct().getSettings().routerMasks[0][17], edited17) << "the other edit waited behind the silent row";
    EXPECT_EQ (main->deviceAlerts.size(), 1) << main->deviceAlerts.joinIntoString ("\n");
    EXPECT_TRUE (device().isInLostAnswerEpisode());
    EXPECT_EQ (main->statusLabel->getText(), juce::String (MidiController::waitingForDeviceStatus));

    // The row is asked ever more rarely: at last no more than every half minute and a bit.
    const auto times = requestTimesOf (kindRouter, 16);
    ASSERT_GE (times.size(), 6u);
    std::vector<juce::uint32> gaps;

    for (size_t i = 1; i < times.size(); ++i)
    {
        gaps.push_back (times[i] - times[i - 1]);
        EXPECT_GE (gaps.back(), gaps.size() > 1 ? gaps[gaps.size() - 2] : 0u) << "the pace never grows faster";
    }

    EXPECT_GE (gaps.back(), (juce::uint32) RetrySchedule::longestPauseMs);
    const auto lastMinute = std::count_if (times.begin(), times.end(), [&] (auto t) { return t >= start + 4 * 60 * 1000; });
    EXPECT_LE (lastMinute, 2) << "requests in the last minute";

    // The product answers again: the row is read, the box's while ends and the tool is idle.
    product->getProduct().setFaults ({});
    ASSERT_TRUE (pumpUntil ([this] { return ! device().isInLostAnswerEpisode() && ! device().hasAnyWork()
                                         && device().isEverythingKnown(); }, 10000)) << main->statusLabel->getText();
    EXPECT_EQ (main->deviceAlerts.size(), 1);
}

TEST_F (LostAnswerRecovery, ARefusedWriteIsHeldAndWrittenOnceTheProductTakesIt)
{
    auto product = connect();
    product->injectFaultOnce (Fault::refuseWithError, 0);

    clickRoute (16, 3);
    const auto edited = device().routerMasks[0][16];
    ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected(); }, 5000));

    // The refusal is shown at once; the edit is held with its value, and after the pause the tool
    // asks again (the re-ask, which carries no edit) and writes it once more: the product takes it.
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork() && device().isEverythingKnown() && ! device().isRecoveryPaused()
                                         && device().waitingForReply == 0; }, 20000))
        << main->statusLabel->getText();
    EXPECT_TRUE (main->statusWasShown ("Error while reading/writing settings errorCode: 7Ch"));
    EXPECT_EQ (device().routerMasks[0][16], edited);
    EXPECT_EQ (product->getProduct().getSettings().routerMasks[0][16], edited);
    auto requests = juce::StringArray::fromLines (ChainTest::requestsReceived (*product));
    requests.removeString ("short FE");   // the keep-alive
    EXPECT_EQ (requests.joinIntoString (", "), "write 0/16, read 4/0, write 0/16");
    EXPECT_TRUE (main->deviceAlerts.isEmpty()) << "no box tells of a product that does not answer";
    EXPECT_TRUE (device().getEditsNotWritten().empty());
}

TEST_F (LostAnswerRecovery, HostRecordsLostAfterAnAnswerComeAgainWithTheNextReport)
{
    auto product = connect();
    product->getProduct().setSettings (product->getProduct().getDefaultSettings());   // no reservations in the way
    SimulatedProduct::UsbDeviceSpec keys;
    keys.vidPid = 0x05821234;
    keys.name = "KEYS";
    const int handle = product->attachUsbDevice (keys);
    ASSERT_TRUE (pumpUntil ([this] { return keysAttached(); }, 3000));

    // A cable panel's change: the tool forgets the host records when the mask goes out, since the
    // product reports them again. Its answer comes, the records after it do not.
    product->injectFaultOnce (Fault::dropHostRecords, 0);
    device().usbDevicePortMasks[0] = { keys.vidPid, 0xFFFFFFFEu };
    device().markForWrite (kindUsbDevicePorts, 0);
    grid().hostListRefreshPending = true;
    ASSERT_TRUE (device().sendPending (kindUsbDevicePorts));
    ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected() && ! device().hasAnyWork(); }, 5000));
    pump (2000);
    EXPECT_FALSE (keysAttached());

    // Nothing is left waiting: the tool stays usable, and the next report fills the slots again.
    EXPECT_FALSE (device().isInLostAnswerEpisode());
    EXPECT_TRUE (main->deviceAlerts.isEmpty());
    EXPECT_TRUE (everythingUsable());
    product->detachUsbDevice (handle);
    product->attachUsbDevice (keys);
    EXPECT_TRUE (pumpUntil ([this] { return keysAttached(); }, 3000));
}

//==============================================================================
TEST_F (LostAnswerRecovery, ADorvinWhoseModuleAnswerIsLostIsReadOnceItAnswers)
{
    auto config = productConfig (productDorvin);
    auto product = addProduct (config, false);
    SimulatedProduct::Faults faults;
    faults.loseModuleAnswers = 1;
    product->getProduct().setFaults (faults);
    product->plugIn();

    ASSERT_TRUE (pumpUntilReadEnds (30000)) << main->statusLabel->getText();
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork() && everythingUsable(); }, 10000)) << main->statusLabel->getText();
    EXPECT_EQ (device().productCode, productDorvin);
    EXPECT_TRUE (device().isEverythingKnown());
    EXPECT_EQ (main->deviceAlerts.size(), 1);
}

TEST_F (LostAnswerRecovery, AProductWhoseIdentityAnswersAreLostIsReadOnceItAnswers)
{
    auto product = addProduct (productConfig (productJorvek), false);
    SimulatedProduct::Faults faults;
    faults.loseIdentityAnswers = 2;
    product->getProduct().setFaults (faults);
    product->plugIn();

    ASSERT_TRUE (pumpUntilReadEnds (30000)) << main->statusLabel->getText();
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork() && everythingUsable(); }, 10000)) << main->statusLabel->getText();
    EXPECT_EQ (device().productCode, productJorvek);
    EXPECT_TRUE (device().isEverythingKnown());
    EXPECT_EQ (main->deviceAlerts.size(), 1);
}

// In the pause after a lost answer nothing goes out, whoever would send it: the keep-alive, the
// factory reset (not offered; a click that reached it all the same sends nothing), a request built
// and sent directly. When the pause is over the re-ask goes out first.
TEST_F (LostAnswerRecovery, NothingGoesOutInThePauseWhateverWouldSendIt)
{
    auto product = connect();
    ASSERT_NE (device().powerDown[0] & 0x3FC, 0) << "the keep-alive needs a power-down time";

    // The descriptor dump's command goes unanswered: nothing is unknown or marked afterwards.
    product->injectFaultOnce (Fault::dropAnswer, 0);
    main->getSettings()->getDumpPanel()->startDeviceDump();
    ASSERT_TRUE (pumpUntil ([this] { return device().isRecoveryPaused(); }, 10000));
    const auto pauseStart = deviceClockNow();
    const auto sentBefore = ports->getSent().size();

    EXPECT_FALSE (main->buttonReset->isEnabled()) << "the factory reset is offered in the pause";
    main->buttonClicked (main->buttonReset.get());
    device().markForRead (kindRouter, 2);
    EXPECT_FALSE (device().sendPending());
    EXPECT_EQ (device().buildReadOf (kindRouter, 3), SYSX_OK);
    EXPECT_FALSE (device().sendCommand (4.0f));

    pump (RetrySchedule::firstPauseMs - 10);
    ASSERT_TRUE (device().isRecoveryPaused());
    EXPECT_EQ (ports->getSent().size(), sentBefore) << "something went out in the pause";

    // The pause ends: the re-ask first, then what waits.
    ASSERT_TRUE (pumpUntil ([this] { return ! device().isRecoveryPaused() && device().waitingForReply == 0 && ! device().hasAnyWork(); }, 5000));
    const auto sent = ports->getSent();
    ASSERT_GT (sent.size(), sentBefore);
    const auto& first = sent[sentBefore];
    EXPECT_GE (first.time, pauseStart + (juce::uint32) RetrySchedule::firstPauseMs);
    EXPECT_EQ (ChainTest::describe ({ first.message.getRawData(), (size_t) first.message.getRawDataSize() }), "read 4/0");
    EXPECT_FALSE (product->getProduct().getAppliedWrites().size() > 0);
}
