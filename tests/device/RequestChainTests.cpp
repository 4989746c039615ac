#include "support/headless/ChainTestSupport.h"

TEST_F (RequestChain, FullReadFollowsTheKindOrderAndMirrorsTheStore)
{
    auto product = connectJorvek (2);

    device().readAllSettings();
    ASSERT_TRUE (runChainToEnd());

    auto expected = fullReadOf (kindPresetSetting, jorvekReads);
    expected.add ("command 6");
    EXPECT_EQ (requestsReceived (*product), lines (expected));
    EXPECT_EQ (device().getConnectionProgress().readCompleteSent, 1);
    EXPECT_TRUE (ui.settingsErrors.isEmpty());
    expectModelMatchesStore (*product);
}

TEST_F (RequestChain, PresetChangedOnTheProductStartsOneFullReadAgain)
{
    auto product = connectJorvek (1);
    device().readAllSettings();
    ASSERT_TRUE (runChainToEnd());

    product->changePresetOnProduct (4);
    product->clearLogs();
    ui.statusTexts.clear();

    device().markForRead (kindPresetSetting, 0);
    ASSERT_EQ (device().buildCommand (SYSX_TYPE_READ, kindPresetSetting), SYSX_OK);
    ASSERT_TRUE (device().sendCommand (4.0f));
    ASSERT_TRUE (runChainToEnd());

    // The reply flagged the change; the full read fetches the new preset's tables (the preset
    // setting itself was just read), once, and ends without a second end-of-read command.
    auto expected = fullReadOf (kindPresetSetting, jorvekReads);
    EXPECT_EQ (requestsReceived (*product), lines (expected));
    EXPECT_EQ (device().getConnectionProgress().presetChanged, 0);
    expectModelMatchesStore (*product);
}

// However the product came onto another preset, the status line says that preset is read, from the
// start of its read until the read ends.
class RequestChainPresetRead : public RequestChain,
                               public ::testing::WithParamInterface<bool>
{
};

TEST_P (RequestChainPresetRead, IsNamedOnTheStatusLineUntilItEnds)
{
    const bool chosenByTheTool = GetParam();
    auto product = connectJorvek (1);
    device().readAllSettings();
    ASSERT_TRUE (runChainToEnd());
    ui.statusTexts.clear();

    // Read as the text arrives: on a busy machine the whole read can be handled before a pump looks.
    auto readRunningWhenSaid = std::make_shared<bool> (false);
    ui.onStatusText = [this, readRunningWhenSaid] (const juce::String&)
    {
        if (ui.statusTexts.size() == 1)
            *readRunningWhenSaid = device().getConnectionProgress().fullReadRunning;
    };

    if (chosenByTheTool)
    {
        device().switchPreset (4);
    }
    else
    {
        product->changePresetOnProduct (4);
        device().markForRead (kindPresetSetting, 0);
        ASSERT_EQ (device().buildCommand (SYSX_TYPE_READ, kindPresetSetting), SYSX_OK);
        ASSERT_TRUE (device().sendCommand (4.0f));
    }

    ASSERT_TRUE (pumpUntil ([this] { return ! ui.statusTexts.isEmpty(); }, 2000));
    EXPECT_EQ (ui.statusTexts[0], "Preset 5: reading its settings from the device...");
    EXPECT_TRUE (*readRunningWhenSaid) << "said as the read starts";

    ASSERT_TRUE (runChainToEnd());
    EXPECT_EQ (ui.statusTexts.joinIntoString (" | "), "Preset 5: reading its settings from the device... | -");
    expectModelMatchesStore (*product);
}

INSTANTIATE_TEST_SUITE_P (Roads, RequestChainPresetRead, ::testing::Bool(),
                          [] (const auto& info) { return info.param ? "ChosenInTheTool" : "ChangedOnTheProduct"; });

TEST_F (RequestChain, WriteChainReachesTheStoreWithoutEndOfRead)
{
    auto product = connectJorvek (0);
    const juce::uint32 newRows[] = { 0x00012345u, 0x80000001u };
    knowEveryItem (device());   // the rows stand for rows read before

    device().routerMasks[0][3] = newRows[0];
    device().routerMasks[0][7] = newRows[1];
    device().markForWrite (kindRouter, 3);
    device().markForWrite (kindRouter, 7);
    ASSERT_EQ (device().buildCommand (SYSX_TYPE_WRITE, kindRouter), SYSX_OK);
    ASSERT_TRUE (device().sendCommand (4.0f));
    ASSERT_TRUE (runChainToEnd());

    EXPECT_EQ (requestsReceived (*product), lines ({ "write 0/3", "write 0/7" }));
    EXPECT_EQ (device().getConnectionProgress().readCompleteSent, 0);

    const auto store = product->getProduct().getSettings();
    EXPECT_EQ (store.routerMasks[0][3], newRows[0]);
    EXPECT_EQ (store.routerMasks[0][7], newRows[1]);
    EXPECT_EQ (store.routerMasks[0][4], pattern (kindRouter, 0, 4));
}

TEST_F (RequestChain, EditOfARowNotReadYetIsNeverWritten)
{
    constexpr int preset = 3;
    auto product = connectJorvek (preset);
    const auto storeBefore = product->getProduct().getSettings();

    // Slow answers let the test step in between two of them.
    product->setReplyDelay (20);
    device().readAllSettings();

    // Once the product has told its preset, a row is edited while its value is still being read: one
    // not read yet, and (once it arrives) one that is read, as a user's click on it would.
    ASSERT_TRUE (pumpUntil ([this] { return device().currentPreset == preset; }, 2000));
    device().routerMasks[preset][20] = 0x00ABCDEFu;
    device().markForWrite (kindRouter, 20);
    ASSERT_TRUE (pumpUntil ([this] { return device().isKnown (kindRouter, 2); }, 4000));
    device().routerMasks[preset][2] ^= 0x10u;
    device().markForWrite (kindRouter, 2);
    product->setReplyDelay (0);
    ASSERT_TRUE (pumpUntil ([this] { return device().getConnectionProgress().readCompleteSent == 1 && device().waitingForReply == 0
                                              && device().getFirstPendingKind() == 0xFF; }, 10000));

    // Only the edit of the row that was read went out, with the read value and only the edit's change.
    juce::StringArray writes;
    for (auto& line : juce::StringArray::fromLines (requestsReceived (*product)))
        if (line.startsWith ("write"))
            writes.add (line);

    EXPECT_EQ (writes.joinIntoString ("\n"), "write 0/2");

    auto expectedStore = storeBefore;
    expectedStore.routerMasks[preset][2] ^= 0x10u;
    expectSameTables (snapshotOf (product->getProduct().getSettings(), preset), snapshotOf (expectedStore, preset), "store");

    // The row edited before its read shows the product's value, and the user is told.
    expectModelMatchesStore (*product);
    EXPECT_TRUE (ui.statusTexts.contains (MidiController::unreadEditsNotice));
}

TEST_F (RequestChain, SilentProductTimesOutKeepsWhatWaitsAndIsAskedEverMoreRarely)
{
    SimulatedProduct::Faults faults;
    faults.silent = true;
    auto product = connectJorvek (0, faults);

    device().readAllSettings();
    const auto marked = countMarks (device());
    ASSERT_TRUE (pumpUntil ([this] { return ui.lastStatus() == timeoutStatus; }, 6000));
    pump (10);

    ASSERT_EQ (ui.alerts.size(), 1u);
    EXPECT_FALSE (ui.alerts[0].warning);
    EXPECT_EQ (ui.alerts[0].text, timeoutAlert);
    EXPECT_EQ (countMarks (device()), marked) << "every read still waits, the lost one too";
    EXPECT_FALSE (device().isKnown (kindPresetSetting, 0));
    EXPECT_EQ (device().waitingForReply, 0);
    EXPECT_TRUE (device().isRecoveryPaused());
    EXPECT_FALSE (ui.factoryResetEnabled.contains (true)) << "not while the settings are not read";
    EXPECT_TRUE (ui.upgradeResults.isEmpty());
    EXPECT_EQ (requestsReceived (*product), lines ({ "read 4/0" }));

    // For a minute the tool asks again after pauses that double (1, 2, 4, 8, 16 s after each 4 s
    // wait): one box, and the status line tells that the tool waits. After each pause only the
    // re-ask goes out, the preset setting: nothing else goes before the product answers it.
    pump (60000 - 4010);
    EXPECT_EQ (requestsReceived (*product), lines ({ "read 4/0", "read 4/0", "read 4/0", "read 4/0", "read 4/0", "read 4/0" }));
    EXPECT_EQ (ui.alerts.size(), 1u);
    EXPECT_EQ (ui.lastStatus(), juce::String (MidiController::waitingForDeviceStatus));
    EXPECT_EQ (countMarks (device()), marked);
}

TEST_F (RequestChain, CorruptedChecksumReportsAtOnceAndIsAskedAgainAfterAPause)
{
    SimulatedProduct::Faults faults;
    faults.corruptChecksum = true;
    auto product = connectJorvek (0, faults);

    const auto sent = clock->getMilliseconds();
    device().readAllSettings();

    // The spoilt answer ends its request at once: no reply is awaited, no timeout follows, and the
    // tool pauses as after a lost answer, without the box that tells of one.
    ASSERT_TRUE (pumpUntil ([this] { return ! ui.settingsErrors.isEmpty(); }, 2000));
    EXPECT_EQ (ui.settingsErrors, juce::Array<int> (SYSX_CHECKSUM_ERROR));
    EXPECT_EQ (device().waitingForReply, 0);
    EXPECT_TRUE (device().isRecoveryPaused());
    EXPECT_TRUE (device().pendingRequests.isPending (kindPresetSetting, 0)) << "what the spoilt answer carried is asked again";
    EXPECT_FALSE (device().isKnown (kindPresetSetting, 0));

    // The re-ask goes out once the pause (1 s) is over; spoilt again, the next pause is 2 s.
    ASSERT_TRUE (pumpUntil ([&] { return product->getReceivedMessages().size() == 3; }, 6000));
    EXPECT_EQ (clock->getMilliseconds() - sent, 3000.0);
    EXPECT_EQ (requestsReceived (*product), lines ({ "read 4/0", "read 4/0", "read 4/0" }));
    EXPECT_FALSE (ui.statusTexts.contains (timeoutStatus));
    EXPECT_TRUE (ui.alerts.empty());
}

TEST_F (RequestChain, ANewRequestGivesTheReplyTimeoutItsOwnFourSeconds)
{
    SimulatedProduct::Faults silent;
    silent.silent = true;
    auto product = connectJorvek (0, silent);
    const auto start = clock->getMilliseconds();

    device().markForRead (kindRouter, 2);
    ASSERT_TRUE (device().sendPending());

    // Three seconds on, another request goes out while the first is still unanswered.
    EXPECT_FALSE (clock->advanceToNextDeadline (start + 3000.0));
    ASSERT_EQ (device().buildCommand (SYSX_TYPE_READ, kindRouter), SYSX_OK);
    ASSERT_TRUE (device().sendCommand (4.0f));

    ASSERT_TRUE (pumpUntil ([this] { return ui.lastStatus() == timeoutStatus; }, 6000));
    EXPECT_EQ (clock->getMilliseconds() - start, 7000.0);
    pump (10);
    EXPECT_EQ (ui.alerts.size(), 1u) << "one timeout, for the second request";
}

TEST_F (RequestChain, SlowAnswersNeverLoseToTheVirtualClock)
{
    // Each answer takes a fifth of a second of real time; meanwhile the clock must not move on to
    // the reply timeout, however long the pump finds nothing to dispatch.
    auto product = connectJorvek (0);
    product->setReplyDelayInRealTime (200);

    for (int row : { 3, 4, 5 })
        device().markForRead (kindRouter, row);

    ASSERT_TRUE (device().sendPending());
    ASSERT_TRUE (runChainToEnd());

    EXPECT_EQ (requestsReceived (*product), lines ({ "read 0/3", "read 0/4", "read 0/5" }));
    EXPECT_EQ (clock->getMilliseconds(), 0.0) << "the clock stood still while the product answered";
    EXPECT_TRUE (ui.alerts.empty());

    for (int row : { 3, 4, 5 })
        EXPECT_EQ (device().routerMasks[0][row], pattern (kindRouter, 0, row)) << row;
}

TEST_F (RequestChain, SendWithoutAnOutputSaysSoAndArmsNoTimeout)
{
    connectProduct (productJorvek, 4.505f);
    ASSERT_TRUE (device().midiOutput == nullptr);
    ASSERT_EQ (device().buildCommand (SYSX_TYPE_READ, kindPresetSetting), SYSX_OK);

    EXPECT_FALSE (device().sendCommand (4.0f));

    EXPECT_EQ (device().waitingForReply, 0);
    EXPECT_FALSE (device().isTimerRunning());
    EXPECT_FALSE (device().isAwaitingReply());
}

TEST_F (RequestChain, FirstReadSentFromTheIdentityReplyKeepsItsTimeout)
{
    auto product = addProduct (jorvekConfig ({ 4, 5 }));

    device().setProductCode (productJorvek);
    ASSERT_TRUE (openPorts (*product));
    ASSERT_TRUE (device().requestIdentity());

    // The identity reply is on its way; the product answers nothing after it.
    ASSERT_TRUE (product->waitUntilIdle (3000));
    SimulatedProduct::Faults faults;
    faults.silent = true;
    product->getProduct().setFaults (faults);

    // The identity reply's handler sends the first read, which keeps its timeout.
    ASSERT_TRUE (pumpUntil ([this] { return device().productName.isNotEmpty(); }, 3000));
    EXPECT_EQ (requestsReceived (*product), lines ({ "info 0", "read 4/0" }));
    EXPECT_EQ (device().waitingForReply, 1);
    EXPECT_TRUE (device().isTimerRunning());
}

TEST_F (RequestChain, RefusedChainedRequestDropsItsMarksAndTheChainGoesOn)
{
    auto product = addProduct (productConfig (productDorvin, { 1, 1 }));
    connectProduct (productDorvin, MidiController::firmwareVersionFromDigits (1, 1), 7.105f);
    ASSERT_TRUE (openPorts (*product));

    // User curves need host firmware 3.85: the builder refuses them when the chain reaches them.
    device().readAllSettings();
    device().markForRead (kindVelocityCurve, 1);
    ASSERT_TRUE (runChainToEnd());

    auto expected = fullReadOf (kindPresetSetting, dorvinReadsAt11);
    expected.add ("command 6");
    EXPECT_EQ (requestsReceived (*product), lines (expected));
    EXPECT_TRUE (ui.settingsErrors.isEmpty());
}

//==============================================================================
struct ReadMarksCase
{
    SimulatedProduct::FirmwareVersion hostFirmware;
    int firstKind;
    KindCounts marks;
    bool endOfRead;
};

void PrintTo (const ReadMarksCase& c, std::ostream* os)
{
    *os << "host firmware " << c.hostFirmware.major << "." << c.hostFirmware.minor;
}

class RequestChainReadMarks : public RequestChain,
                              public ::testing::WithParamInterface<ReadMarksCase>
{
};

TEST_P (RequestChainReadMarks, DorvinMarksFirstReadAndChain)
{
    const auto& c = GetParam();
    auto config = productConfig (productDorvin, c.hostFirmware);
    config.wirelessModule = 1;
    auto product = addProduct (config);

    connectProduct (productDorvin, MidiController::firmwareVersionFromDigits (c.hostFirmware.major, c.hostFirmware.minor), 7.105f);
    device().wirelessModule = 1;
    ASSERT_TRUE (openPorts (*product));

    device().readAllSettings();

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
    {
        int marked = 0;

        for (int item = 0; item < PendingRequests::numItems; ++item)
            marked += device().pendingRequests.isPending (kind, item) ? 1 : 0;

        EXPECT_EQ (marked, c.marks[(size_t) kind]) << "kind " << kind;
        EXPECT_EQ (device().pendingRequests.firstItem (kind), marked > 0 ? 0 : 0xFF) << "kind " << kind;
    }

    EXPECT_EQ (requestsReceived (*product), lines ({ "read " + juce::String (c.firstKind) + "/0" }));

    ASSERT_TRUE (runChainToEnd());
    auto expected = fullReadOf (c.firstKind, c.marks);

    if (c.endOfRead)
        expected.add ("command 6");

    EXPECT_EQ (requestsReceived (*product), lines (expected));
}

// Below 1.05 there is no preset setting to start with; below 0.55 no mappers, filters of the inputs
// only and no end-of-read command.
INSTANTIATE_TEST_SUITE_P (RequestChain, RequestChainReadMarks, ::testing::Values (
    ReadMarksCase { { 1, 1 }, kindPresetSetting, dorvinReadsAt11, true },
    ReadMarksCase { { 0, 5 }, kindRouter,        dorvinReadsAt05, false }));

//==============================================================================
/** The device object programming a simulated product that runs its bootloader, on a virtual clock. */
class Programming : public SimulatedDeviceFixture
{
protected:
    void SetUp() override
    {
        SimulatedDeviceFixture::SetUp();
        clock = useVirtualTime();
    }

    std::shared_ptr<VirtualDeviceClock> clock;

    std::shared_ptr<SimulatedProductRunner> connectBootloader (int code)
    {
        auto config = productConfig (code);
        config.startInBootloader = true;
        auto product = addProduct (config);

        device().setProductCode (code);
        device().deviceMode = 0;
        EXPECT_TRUE (openPorts (*product));
        return product;
    }

    /** A Jorvek's bootloader that drops every n-th answer, with an image of this size loaded. */
    std::shared_ptr<SimulatedProductRunner> connectBootloaderLosingAnswer (int nthAnswer, juce::uint32 imageSize)
    {
        auto product = connectBootloader (productJorvek);
        SimulatedProduct::Faults faults;
        faults.dropEveryNthAnswer = nthAnswer;
        product->getProduct().setFaults (faults);
        ui.upgradeResults.clear();
        loadImage (imageSize);
        return product;
    }

    /** Removes the product and gives the next case of a table a fresh device object. */
    void removeForNextCase (const std::shared_ptr<SimulatedProductRunner>& product)
    {
        ports->system->removeProduct (product);
        resetDeviceForTest (device());
        device().userInterface = &ui;
    }

    void loadImage (juce::uint32 size)
    {
        device().allocateFirmwareImage();

        for (juce::uint32 i = 0; i < size; ++i)
            device().firmwareImage[i] = (juce::uint8) (i * 7 + 3);

        device().firmwareImageSize = size;
    }

    void startUpgrade()
    {
        device().upgradeStep = 0;
        device().continueFirmwareUpgrade();
    }

    bool waitForResult (int timeoutMs)
    {
        return pumpUntil ([this] { return ! ui.upgradeResults.isEmpty(); }, timeoutMs);
    }

    juce::String programmingStatuses() const
    {
        juce::StringArray result;

        for (auto& text : ui.statusTexts)
            if (text.startsWith ("Programming Flash"))
                result.add (text);

        return lines (result);
    }
};

struct BlocksCase
{
    juce::uint32 imageSize;
    std::vector<const char*> requests;
    std::vector<const char*> statuses;
};

void PrintTo (const BlocksCase& c, std::ostream* os)
{
    *os << c.imageSize << "-byte image";
}

class ProgrammingBlocks : public Programming,
                          public ::testing::WithParamInterface<BlocksCase>
{
};

TEST_P (ProgrammingBlocks, ImageIsWrittenBlockByBlock)
{
    const auto& c = GetParam();
    auto product = connectBootloader (productJorvek);
    loadImage (c.imageSize);

    startUpgrade();
    ASSERT_TRUE (waitForResult (5000));

    EXPECT_EQ (ui.upgradeResults, juce::Array<int> (SYSX_OK));
    EXPECT_EQ (requestsReceived (*product), lines ({ c.requests.data(), (int) c.requests.size() }));
    EXPECT_EQ (programmingStatuses(), lines ({ c.statuses.data(), (int) c.statuses.size() }));

    // Whole blocks go out: beyond the image they carry what the image buffer holds.
    const int covered = (int) ((c.imageSize + 255) / 256 * 256);
    const auto flash = product->getProduct().readFlash (0x3000, covered);
    EXPECT_EQ (hexBytes (static_cast<const juce::uint8*> (flash.getData()), covered),
               hexBytes (device().firmwareImage.data(), covered));
}

TEST_F (Programming, AnImageSizeWithoutTheImagesBytesProgramsErasedFlashOnly)
{
    // The image's bytes exist only once an image was loaded: a size set without them reads nothing.
    auto product = connectBootloader (productJorvek);
    device().firmwareImage.clear();
    device().firmwareImageSize = 256;

    startUpgrade();
    ASSERT_TRUE (waitForResult (5000));

    EXPECT_EQ (ui.upgradeResults, juce::Array<int> (SYSX_OK));
    const auto flash = product->getProduct().readFlash (0x3000, 256);
    EXPECT_EQ (hexBytes (static_cast<const juce::uint8*> (flash.getData()), 256), hexBytes (std::vector<juce::uint8> (256, 0xFF).data(), 256));
}

INSTANTIATE_TEST_SUITE_P (Programming, ProgrammingBlocks, ::testing::Values (
    BlocksCase { 256, { "start", "erase", "address 3000", "program 64 words", "finish" },
                 { "Programming Flash at address 3000 (0 %)" } },
    BlocksCase { 257, { "start", "erase", "address 3000", "program 64 words", "address 3100", "program 64 words", "finish" },
                 { "Programming Flash at address 3000 (0 %)", "Programming Flash at address 3100 (99 %)" } }));

TEST_F (Programming, FailedWriteStopsWithTheProductsCode)
{
    auto product = connectBootloader (productJorvek);
    product->getProduct().failProgrammingStep (SYSX_CMD_ICSP_WRITE, 1, 0x42);
    loadImage (600);

    startUpgrade();
    ASSERT_TRUE (waitForResult (5000));
    pump (50);

    EXPECT_EQ (ui.upgradeResults, juce::Array<int> (0x42));
    EXPECT_EQ (requestsReceived (*product), lines ({ "start", "erase", "address 3000", "program 64 words" }));
    EXPECT_TRUE (ui.settingsErrors.isEmpty());
}

TEST_F (Programming, AcknowledgementsArrivingAfterTheirTimeoutAreIgnored)
{
    struct Case { const char* name; int lostAnswer; juce::uint8 lateAck[11]; const char* requests; };
    const Case cases[] = {
        { "start",      1, { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, 0x00, 0x44, 0x00, 0x00, 0x44, 0xF7 }, "start" },
        { "last block", 4, { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, 0x00, 0x44, 0x04, 0x00, 0x48, 0xF7 },
          "start\nerase\naddress 3000\nprogram 64 words" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto product = connectBootloaderLosingAnswer (c.lostAnswer, 256);

        startUpgrade();
        ASSERT_TRUE (waitForResult (3000));
        EXPECT_EQ (ui.upgradeResults, juce::Array<int> (SYSX_REPLY_TIMEOUT));

        // The acknowledgement comes after all: the user was told the upgrade failed, and nothing
        // more is erased or written.
        product->sendUnsolicited ({ juce::MemoryBlock (c.lateAck, sizeof (c.lateAck)) });
        pump (100);
        EXPECT_EQ (requestsReceived (*product), c.requests);
        EXPECT_EQ (ui.upgradeResults, juce::Array<int> (SYSX_REPLY_TIMEOUT));

        removeForNextCase (product);
    }
}

TEST_F (Programming, PausesLastTheirWholeLengthAndTheEraseIsAwaitedTwelveSeconds)
{
    // The start goes out 500 ms after the upgrade begins and the erase 100 ms after the start's
    // acknowledgement. An unanswered erase times out 12 s later; the address request after an
    // answered erase brings the timeout forward to its own 4 s.
    struct Case { const char* name; int lostAnswer; const char* requests; double timeoutAt; };
    const Case cases[] = {
        { "erase unanswered",   2, "start\nerase",               600.0 + 12000.0 },
        { "address unanswered", 3, "start\nerase\naddress 3000", 600.0 + 4000.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto product = connectBootloaderLosingAnswer (c.lostAnswer, 1024);

        const auto begun = clock->getMilliseconds();
        startUpgrade();

        ASSERT_TRUE (pumpUntil ([&] { return requestsReceived (*product).contains ("start"); }, 3000));
        EXPECT_EQ (clock->getMilliseconds() - begun, 500.0);
        ASSERT_TRUE (pumpUntil ([&] { return requestsReceived (*product).contains ("erase"); }, 3000));
        EXPECT_EQ (clock->getMilliseconds() - begun, 600.0);

        ASSERT_TRUE (waitForResult (3000));
        EXPECT_EQ (ui.upgradeResults, juce::Array<int> (SYSX_REPLY_TIMEOUT));
        EXPECT_EQ (clock->getMilliseconds() - begun, c.timeoutAt);
        EXPECT_EQ (requestsReceived (*product), c.requests);

        removeForNextCase (product);
    }
}

TEST_F (Programming, ProductGoingSilentMidwayEndsInTheTimeoutResult)
{
    auto product = connectBootloader (productJorvek);
    product->setReplyDelayInRealTime (250);
    loadImage (1024);

    startUpgrade();

    // The start acknowledgement leads to the erase after a short pause; its answer takes 250 ms.
    // Once the product has sent that answer, it goes silent.
    ASSERT_TRUE (pumpUntil ([&] { return device().upgradeStep >= 1 && requestsReceived (*product).contains ("erase"); }, 3000));
    ASSERT_TRUE (product->waitUntilIdle (3000));
    SimulatedProduct::Faults faults;
    faults.silent = true;
    product->getProduct().setFaults (faults);

    // The address request goes out from the erase acknowledgement's handler and keeps its timeout.
    ASSERT_TRUE (pumpUntil ([this] { return device().upgradeStep == 2; }, 3000));
    EXPECT_EQ (device().waitingForReply, 1);
    EXPECT_TRUE (device().isTimerRunning());

    ASSERT_TRUE (waitForResult (6000));
    pump (10);
    EXPECT_EQ (ui.upgradeResults, juce::Array<int> (SYSX_REPLY_TIMEOUT));
    EXPECT_FALSE (ui.statusTexts.contains (timeoutStatus));
    ASSERT_EQ (ui.alerts.size(), 1u);
    EXPECT_EQ (ui.alerts[0].text, timeoutAlert);
    EXPECT_EQ (requestsReceived (*product), lines ({ "start", "erase", "address 3000" }));
}

//==============================================================================
struct RefusalCase
{
    int productCode;
    juce::int64 imageSize;   ///< -1: one byte more than the core's programmable range
};

void PrintTo (const RefusalCase& c, std::ostream* os)
{
    *os << "product " << c.productCode << ", image " << (c.imageSize < 0 ? "beyond the range" : std::to_string (c.imageSize) + " bytes");
}

class ProgrammingRefusal : public Programming,
                           public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P (ProgrammingRefusal, NothingIsSentAndFailureIsReported)
{
    const auto& c = GetParam();
    auto product = connectBootloader (c.productCode);
    loadImage (c.imageSize < 0 ? device().flashSpan + 1 : (juce::uint32) c.imageSize);

    startUpgrade();
    pump (50);

    EXPECT_TRUE (requestsReceived (*product).isEmpty());
    ASSERT_EQ (ui.upgradeResults.size(), 1);
    EXPECT_NE (ui.upgradeResults[0], SYSX_OK);
    EXPECT_EQ (device().waitingForReply, 0);
    EXPECT_FALSE (ui.statusTexts.contains ("Erasing device... Please wait"));
}

// Gavrel and Lissar cores take no image; a Jorvek with no image, or one larger than its range.
INSTANTIATE_TEST_SUITE_P (Programming, ProgrammingRefusal, ::testing::Values (
    RefusalCase { productGavrel, 256 },
    RefusalCase { productLissar, 256 },
    RefusalCase { productJorvek, 0 },
    RefusalCase { productJorvek, -1 }));
