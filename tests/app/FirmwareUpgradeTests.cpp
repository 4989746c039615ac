#include "support/app/SimTestSupport.h"
#include "support/app/FirmwareImages.h"
#include "app/MainComponent.h"
#include "app/Upgrader.h"
#include "app/brisaHostAppApplication.h"
#include "app/QuitSequence.h"
#include "routing/RouterMidi.h"
#include "app/WebEndpoints.h"
#include "app/AsyncMessageCallBacks.h"
#include "app/FileDownloadThread.h"
#include "support/headless/LocalHttpServer.h"

#include <algorithm>
#include <fstream>
#include <vector>

namespace
{
    const juce::String successStatus { "Firmware upgrade finished with SUCCESS, please disconnect the device" };
    const juce::String plainRestoreText { "Restore official firmware" };
    using namespace FirmwareImages;

    /** The commands and programming requests a product received, in order. */
    juce::StringArray commandsAndProgramming (SimulatedProductRunner& product)
    {
        juce::StringArray labels;

        for (auto& block : product.getReceivedMessages())
        {
            const auto* bytes = static_cast<const juce::uint8*> (block.getData());

            if (block.getSize() < 10)
                continue;

            const int type = bytes[6] & 0x0F, kind = bytes[7];

            if (type == SYSX_TYPE_COMMAND)
            {
                labels.add (kind == SYSX_CMD_RESTART_BOOTLOADER ? "restart"
                          : kind == SYSX_CMD_CLOSE_CONNECTION   ? "close connection"
                                                                : "command " + juce::String (kind));
            }
            else if (type == SYSX_TYPE_ICSP)
            {
                juce::uint8 unusedSum = 0;

                switch (kind)
                {
                    case SYSX_CMD_ICSP_START:          labels.add ("start"); break;
                    case SYSX_CMD_ICSP_ERASE:          labels.add ("erase"); break;
                    case SYSX_CMD_ICSP_SET_ADDRESS:    labels.add ("address " + juce::String::toHexString ((int) unpackValue32 (bytes + 8, unusedSum))); break;
                    case SYSX_CMD_ICSP_WRITE:          labels.add ("write"); break;
                    case SYSX_CMD_ICSP_FINISH_SUCCESS: labels.add ("finish"); break;
                    default:                           labels.add ("programming " + juce::String (kind)); break;
                }
            }
        }

        return labels;
    }

    juce::StringArray threeBlocks()
    {
        return { "start", "erase", "address 3000", "write", "address 3100", "write", "address 3200", "write", "finish" };
    }

    /** The expected texts that are missing from seen, from the first one not found in order. */
    juce::StringArray missingInOrder (const juce::StringArray& seen, const juce::StringArray& expected)
    {
        int position = 0;

        for (int i = 0; i < expected.size(); ++i)
        {
            position = seen.indexOf (expected[i], false, position);

            if (position < 0)
                return juce::StringArray (expected.strings.begin() + i, expected.size() - i);

            ++position;
        }

        return {};
    }

    /** The message thread's heartbeat: beats from the loop that runs it, and keeps the longest
        time between two beats during which the thread was not kept off a processor by others
        (the system's count of the thread's time waiting to run is taken off), so that a busy
        machine does not count as a message loop standing still. */
    class Heartbeat
    {
    public:
        void beat()
        {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto waited = timeWaitingToRunMs();

            if (lastBeat > 0.0)
                longest = juce::jmax (longest, (now - lastBeat) - (waited - lastWaited));

            lastBeat = now;
            lastWaited = waited;
        }

        double longestGapMs() const noexcept  { return longest; }

    private:
        static double timeWaitingToRunMs()
        {
            // Time on the processor, then time waiting in the run queue, both in nanoseconds.
            std::ifstream stats ("/proc/thread-self/schedstat");
            unsigned long long running = 0, waiting = 0;
            return stats >> running >> waiting ? (double) waiting / 1.0e6 : 0.0;
        }

        double lastBeat = 0.0, lastWaited = 0.0, longest = 0.0;
    };

    juce::AlertWindow* findAlertWindow()
    {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* alert = dynamic_cast<juce::AlertWindow*> (juce::TopLevelWindow::getTopLevelWindow (i)))
                return alert;

        return nullptr;
    }

    /** Clicks a button of the open alert window and waits until the window has gone. */
    bool answerAlert (const juce::String& buttonText)
    {
        auto* alert = findAlertWindow();

        if (alert == nullptr)
            return false;

        for (auto* child : alert->getChildren())
        {
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == buttonText)
            {
                button->triggerClick();

                for (int i = 0; i < 400 && findAlertWindow() != nullptr; ++i)
                    juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

                return findAlertWindow() == nullptr;
            }
        }

        return false;
    }
}

//==============================================================================
// The Firmware tab on its own
class UpgraderTab : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        useVirtualTime();
    }
};

struct EnablementCase
{
    bool manual;
    int mode;
    bool imageLoaded;
    int productCode;
    bool deviceBeta, hostBeta;
    bool loadEnabled, startEnabled;
    const char* restoreText;
    bool restoreEnabled;
};

TEST_F (UpgraderTab, EnablementFollowsManualModeImageAndBetaFlags)
{
    const EnablementCase cases[] = {
        { false, editorIdle,   true,  productJorvek, false, false, false, false, "Restore official firmware", false },
        { true,  editorIdle,   false, productJorvek, false, false, true,  false, "Restore official firmware", false },
        { true,  editorIdle,   true,  productJorvek, false, false, true,  true,  "Restore official firmware", false },
        { true,  editorLocked, true,  productJorvek, true,  false, false, false, "Restore official firmware", false },
        { true,  editorBusy,   true,  productJorvek, true,  false, true,  true,  "Restore official firmware", false },
        { false, editorIdle,   false, productJorvek, true,  false, false, false, "Restore official Device firmware", true },
        { false, editorIdle,   false, productJorvek, true,  true,  false, false, "Restore official Device firmware", true },
        { false, editorIdle,   false, productJorvek, false, true,  false, false, "Restore official Host firmware", true },
        { false, editorIdle,   false, productNone,   true,  true,  false, false, "Restore official firmware", false },
    };

    Upgrader tab (nullptr);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("manual %d, mode %d, image %d, product %d, beta device %d host %d",
                                               c.manual, c.mode, c.imageLoaded, c.productCode, c.deviceBeta, c.hostBeta).toStdString());
        device().setProductCode (c.productCode);
        device().firmwareImageSize = c.imageLoaded ? 256 : 0;
        device().deviceFirmwareBeta = c.deviceBeta ? 1 : 0;
        device().hostFirmwareBeta = c.hostBeta ? 1 : 0;
        tab.manualUpdateToggle->setToggleState (c.manual, juce::dontSendNotification);

        tab.updateEnablement (c.mode);

        EXPECT_EQ (tab.loadFirmwareButton->isEnabled(), c.loadEnabled);
        EXPECT_EQ (tab.startUpgradeButton->isEnabled(), c.startEnabled);
        EXPECT_EQ (tab.restoreFirmwareButton->getButtonText(), juce::String (c.restoreText));
        EXPECT_EQ (tab.restoreFirmwareButton->isEnabled(), c.restoreEnabled);
    }
}

TEST_F (UpgraderTab, ManualToggleShowsOnlyWhatTheModeAllows)
{
    struct ToggleCase
    {
        int mode;
        bool programming;   ///< an image is being programmed
        int clicks;         ///< on the unchecked box
        bool imageLoaded;
        bool loadEnabled, startEnabled;
    };

    const ToggleCase cases[] = {
        { editorIdle,   false, 1, false, true,  false },
        { editorIdle,   false, 1, true,  true,  true  },
        { editorIdle,   false, 2, true,  false, false },
        { editorIdle,   false, 3, true,  true,  true  },
        { editorBusy,   false, 1, true,  true,  true  },
        { editorLocked, false, 1, false, false, false },
        { editorLocked, false, 1, true,  false, false },
        { editorLocked, false, 3, true,  false, false },
        { editorIdle,   true,  3, true,  false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("mode %d, programming %d, %d clicks, image %d",
                                               c.mode, c.programming, c.clicks, c.imageLoaded).toStdString());
        Upgrader tab (nullptr);
        device().firmwareImageSize = c.imageLoaded ? 256 : 0;
        device().upgradeStep = c.programming ? 1 : 0;
        tab.updateEnablement (c.mode);
        ASSERT_FALSE (tab.manualUpdateToggle->getToggleState());

        for (int i = 0; i < c.clicks; ++i)
        {
            tab.manualUpdateToggle->triggerClick();
            pump (10);
        }

        EXPECT_EQ (tab.manualUpdateToggle->getToggleState(), c.clicks % 2 == 1);
        EXPECT_EQ (tab.loadFirmwareButton->isEnabled(), c.loadEnabled);
        EXPECT_EQ (tab.startUpgradeButton->isEnabled(), c.startEnabled);
        device().upgradeStep = 0;
    }
}

TEST_F (UpgraderTab, BuiltLockedWithOnlyTheToggleToClick)
{
    Upgrader tab (nullptr);

    EXPECT_FALSE (tab.loadFirmwareButton->isEnabled());
    EXPECT_FALSE (tab.startUpgradeButton->isEnabled());
    EXPECT_FALSE (tab.restoreFirmwareButton->isEnabled());
    EXPECT_EQ (tab.restoreFirmwareButton->getButtonText(), plainRestoreText);
    EXPECT_FALSE (tab.manualUpdateToggle->getToggleState());
    EXPECT_TRUE (tab.manualUpdateToggle->isEnabled());

    // Until a product answers, checking the box enables nothing.
    device().firmwareImageSize = 256;
    tab.manualUpdateToggle->triggerClick();
    pump (10);
    EXPECT_FALSE (tab.loadFirmwareButton->isEnabled());
    EXPECT_FALSE (tab.startUpgradeButton->isEnabled());
}

//==============================================================================
// An image for the Calder's host core (id 34) while the Jorvek's is connected.
struct MismatchAnswer
{
    const char* name;
    const char* button;
    bool keepsImage;
};

void PrintTo (const MismatchAnswer& answer, std::ostream* os)  { *os << answer.button; }

class UpgraderTabMismatchBox : public UpgraderTab,
                               public ::testing::WithParamInterface<MismatchAnswer> {};

TEST_P (UpgraderTabMismatchBox, AnswerDecidesAboutTheImage)
{
    const auto& c = GetParam();
    connectProduct (productJorvek, 4.65f);
    const auto image = makeFirmware (34, 600);
    Upgrader tab (nullptr);

    tab.loadFirmwareFile (writeFirmwareFile (image));

    ASSERT_NE (findAlertWindow(), nullptr);
    EXPECT_EQ (device().firmwareImageSize, 600u) << "the image waits for the answer";
    EXPECT_FALSE (tab.startUpgradeButton->isEnabled());

    ASSERT_TRUE (answerAlert (c.button));
    pump (10);

    EXPECT_EQ (device().firmwareImageSize, c.keepsImage ? 600u : 0u);
    EXPECT_EQ (tab.startUpgradeButton->isEnabled(), c.keepsImage);
    EXPECT_EQ (device().firmwareImageAcceptance.isGivenFor (38, device().serialText), c.keepsImage)
        << "accepted for the Jorvek's host core only";
    EXPECT_FALSE (device().firmwareImageAcceptance.isGivenFor (42, device().serialText));
    EXPECT_EQ (ui.statusTexts.contains ("Firmware file loaded with warning"), c.keepsImage);
    EXPECT_TRUE (ui.alerts.empty()) << "a mismatch shows only its box";
}

INSTANTIATE_TEST_SUITE_P (UpgraderTab, UpgraderTabMismatchBox, ::testing::Values (
    MismatchAnswer { "upgradeAnyway", "Yes: Upgrade anyway", true },
    MismatchAnswer { "cancel", "Cancel", false }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// The upgrade through the main component. Its destructor deletes the device object for good,
// so every test here runs in a process of its own (ctest does so).
class FirmwareUpgrade : public SimulatedAppFixture
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();

        // The firmware catalogue check after each identification fails at once.
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");

        main->boxPresenter.showBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
        {
            main->readBox (options.getTitle() + ": " + options.getMessage(), options, std::move (answer));
        };
    }

    std::shared_ptr<SimulatedProductRunner> plugJorvek (bool inBootloader, int bootloaderProcessorId = -1)
    {
        auto config = jorvekConfig();
        config.startInBootloader = inBootloader;
        config.bootloaderProcessorId = bootloaderProcessorId;
        return addProduct (config);
    }

    juce::StringArray statuses() const
    {
        juce::StringArray texts;

        for (auto& line : main->statusLines)
            texts.add (line.text);

        return texts;
    }

    juce::String lastStatus() const
    {
        return main->statusLines.empty() ? juce::String() : main->statusLines.back().text;
    }

    bool waitForStatus (const juce::String& text, int timeoutMs)
    {
        return pumpUntil ([this, text] { return main->statusWasShown (text); }, timeoutMs);
    }

    bool waitForBootloader()
    {
        return pumpUntil ([this] { return device().deviceMode == 0 && device().waitingForReply == 0
                                       && main->statusWasShown ("Bootloader connected"); }, 5000);
    }

    Upgrader& firmwareTab()  { return *main->getUpgrader(); }

    void loadFirmware (const FirmwareImage& image)
    {
        firmwareTab().loadFirmwareFile (writeFirmwareFile (image));
    }

    /** Manual connection mode (the monitor stops), the Jorvek chosen, then "Connect" with its ports. */
    void connectJorvekByHand()
    {
        auto& settings = *main->getSettings();
        settings.autoDetectToggle.setToggleState (false, juce::dontSendNotification);
        settings.applyConnectionMode (true);
        settings.productCombo.setSelectedId (productJorvekDevice, juce::dontSendNotification);
        settings.applyConnectionMode (false);
        ASSERT_EQ (device().manualConnect, 1);

        main->connectionMonitor.selectedInputIndex = settings.inputSlotIndices[0];
        main->connectionMonitor.selectedOutputIndex = settings.outputSlotIndices[0];
        device().inputIdentifier = settings.inputSlotIdentifiers[0];
        device().outputIdentifier = settings.outputSlotIdentifiers[0];
        device().setProductCode (settings.productCombo.getSelectedId());
        main->connectionMonitor.connectionState = device().productCode;
        ASSERT_EQ (device().openInput (device().inputIdentifier), 1);
        ASSERT_EQ (device().openOutput (device().outputIdentifier), 1);
        ASSERT_TRUE (device().requestIdentity());
    }

    /** The number of labels equal to this one. */
    static int countOf (const juce::StringArray& labels, const juce::String& label)
    {
        return (int) std::count (labels.begin(), labels.end(), label);
    }

    /** The boxes that offered a firmware. */
    juce::StringArray firmwareOffers() const
    {
        juce::StringArray offers;

        for (auto& box : main->boxes)
            if (box.contains ("irmware available"))
                offers.add (box);

        return offers;
    }

    void pressStartUpgrade()
    {
        firmwareTab().buttonClicked (firmwareTab().startUpgradeButton.get());
    }

    /** The flash holds the image, in whole blocks padded with 0xFF. */
    static void expectFlashHolds (SimulatedProductRunner& product, const FirmwareImage& image)
    {
        auto expected = image.bytes;
        expected.resize ((expected.size() + 255) / 256 * 256, 0xFF);
        const auto flash = product.getProduct().readFlash (hostFlashStart, (int) expected.size());
        EXPECT_EQ (hexBytes (static_cast<const juce::uint8*> (flash.getData()), (int) flash.getSize()),
                   hexBytes (expected.data(), (int) expected.size()));
    }
};

TEST_F (FirmwareUpgrade, PreconditionsAreCheckedInOrder)
{
    main->stopTimer();
    auto& settings = *main->getSettings();
    settings.autoDetectToggle.setToggleState (false, juce::dontSendNotification);

    struct Step
    {
        std::function<void()> fulfilPrevious;
        const char* refusal;
    };

    const Step steps[] = {
        { [] {}, "Please select a product" },
        { [this] { device().setProductCode (productJorvek); }, "Please select MIDI input" },
        { [&] { settings.inputPortCombo.addItem ("Jorvek-Pro MIDI 1", 1); main->connectionMonitor.selectedInputIndex = 0; }, "Please select MIDI output" },
        { [&] { settings.outputPortCombo.addItem ("Jorvek-Pro MIDI 1", 1); main->connectionMonitor.selectedOutputIndex = 0; }, "Please select a firmware" },
    };

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.refusal);
        step.fulfilPrevious();
        main->boxes.clear();

        main->startFirmwareUpgrade();

        EXPECT_EQ (main->boxes, juce::StringArray ("Error: " + juce::String (step.refusal)));
        EXPECT_EQ (lastStatus(), "Error: " + juce::String (step.refusal));
        EXPECT_TRUE (device().midiOutput == nullptr) << "no port opened, nothing sent";
        EXPECT_EQ (device().upgradeInProgress, 0);
        EXPECT_FALSE (settings.autoDetectToggle.getToggleState()) << "the connection mode stays as it was";
    }
}

TEST_F (FirmwareUpgrade, ResultTextFollowsTheCodeAndWhoAnswers)
{
    struct ResultCase { int code; int deviceMode; const char* status; bool keepsImage; };
    const ResultCase cases[] = {
        { SYSX_OK,             0,   "Firmware upgrade finished with SUCCESS, please disconnect the device", false },
        { SYSX_REPLY_TIMEOUT,  0,   "Firmware upgrade finished errorCode: 76h, please disconnect the device", true },
        { 0x21,                0,   "Firmware upgrade finished errorCode: 21h, please disconnect the device", true },
        { SYSX_REPLY_TIMEOUT,  1,   "Communication error: errorCode: 76h, please disconnect the device", true },
        { SYSX_FIRMWARE_ERROR, 255, "Communication error: errorCode: 79h, please disconnect the device", true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.status);
        device().deviceMode = c.deviceMode;
        device().firmwareImageSize = 256;
        device().upgradeStep = 3;

        main->reportUpgradeResult (c.code);

        EXPECT_EQ (lastStatus(), c.status);
        EXPECT_EQ (device().upgradeStep, 0);
        EXPECT_EQ (device().firmwareImageSize, c.keepsImage ? 256u : 0u);
    }
}

TEST_F (FirmwareUpgrade, RunningProductIsRestartedIntoItsBootloaderProgrammedAndReconnected)
{
    auto product = plugJorvek (false);
    ASSERT_TRUE (pumpUntilReadEnds (8000));
    ASSERT_EQ (device().productCode, productJorvek);

    const auto image = makeFirmware (38, 600);
    loadFirmware (image);
    ASSERT_TRUE (firmwareTab().startUpgradeButton->isEnabled());
    product->clearLogs();

    // The message loop runs all the way through: the restart wait is a timer step like the
    // programming pauses, so the window is painted and answers meanwhile. The properties file's
    // delayed save (which waits for the disk) is done first: it is not the upgrade's.
    main->propertiesFile->saveIfNeeded();
    Heartbeat heartbeat;
    heartbeat.beat();
    pressStartUpgrade();
    heartbeat.beat();

    EXPECT_EQ (device().waitingForReply, 0);
    EXPECT_FALSE (device().isTimerRunning()) << "the restart command awaits no answer";
    EXPECT_EQ (device().upgradeInProgress, 1);

    ASSERT_TRUE (pumpUntil ([&] { heartbeat.beat(); return main->statusWasShown (successStatus); }, 10000))
        << statuses().joinIntoString ("\n");
    // The restart's two seconds, held on the message thread, would stand it still that long (the
    // pause before the start has a test of its own, below, that sees other work run inside it). A
    // busy machine's stalls stay well below a second, even where the thread waits for another busy
    // process, such as the display server, rather than for the processor.
    EXPECT_LT (heartbeat.longestGapMs(), 1000.0) << "the message loop stood still";

    // The search for the bootloader starts again only once the product had its two seconds.
    const auto restarts = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER);
    ASSERT_EQ (restarts.size(), 1u);
    const auto scans = ports->getScanTimes();
    const auto firstScanAfter = std::find_if (scans.begin(), scans.end(), [&] (auto t) { return t >= restarts[0].time; });
    ASSERT_NE (firstScanAfter, scans.end());
    EXPECT_GE (*firstScanAfter - restarts[0].time, (juce::uint32) FirmwareUpgradeController::restartWaitMs);

    const juce::StringArray road { "Firmware file successfully loaded",
                                   "Restarting in Bootloader mode...",
                                   "Kelmora Saffrel Bootloader found",
                                   "Bootloader connected",
                                   "Starting Fw upgrade (SYSX_CMD_ICSP_START)",
                                   "Erasing device... Please wait",
                                   "Programming Flash at address 3000 (0 %)",
                                   "Programming Flash at address 3100 (42 %)",
                                   "Programming Flash at address 3200 (85 %)",
                                   "Finishing upgrade (SYSX_CMD_ICSP_FINISH_SUCCESS)",
                                   "Firmware upgrade finished with SUCCESS, please disconnect the device" };
    EXPECT_TRUE (missingInOrder (statuses(), road).isEmpty()) << statuses().joinIntoString ("\n");

    auto expectedRequests = threeBlocks();
    expectedRequests.insert (0, "restart");
    EXPECT_EQ (commandsAndProgramming (*product), expectedRequests);
    expectFlashHolds (*product, image);
    EXPECT_EQ (device().firmwareImageSize, 0u);
    EXPECT_FALSE (firmwareTab().startUpgradeButton->isEnabled());

    product->replugAsApplication ({ 4, 9 });

    ASSERT_TRUE (pumpUntil ([this]
    {
        return std::any_of (main->infoLines.begin(), main->infoLines.end(),
                            [] (auto& line) { return line.text.contains ("Host Firmware: V4.9"); });
    }, 8000)) << main->infoLabel->getText();
    EXPECT_EQ (device().deviceMode, 1);
    EXPECT_EQ (device().productCode, productJorvek);
}

//==============================================================================
// The bootloader answers the connection, then fails the programming.
struct FailureCase
{
    const char* name;
    std::function<void (SimulatedProduct&)> spoil;
    const char* status;
    const char* requests;   ///< joined with "|"
};

void PrintTo (const FailureCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeFailure : public FirmwareUpgrade,
                               public ::testing::WithParamInterface<FailureCase> {};

TEST_P (FirmwareUpgradeFailure, EndsWithTheCodeAndKeepsTheImage)
{
    const auto& c = GetParam();
    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());

    c.spoil (product->getProduct());
    loadFirmware (makeFirmware (38, 600));
    product->clearLogs();
    pressStartUpgrade();

    ASSERT_TRUE (waitForStatus (c.status, 8000)) << statuses().joinIntoString ("\n");
    EXPECT_EQ (commandsAndProgramming (*product).joinIntoString ("|"), c.requests);
    EXPECT_FALSE (statuses().joinIntoString ("\n").contains ("Error while reading/writing settings"));
    EXPECT_EQ (device().firmwareImageSize, 600u) << "kept for another attempt";
    EXPECT_EQ (device().upgradeStep, 0);
    EXPECT_FALSE (device().isTimerRunning()) << "no later timeout replaces the result";
}

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeFailure, ::testing::Values (
    FailureCase { "silentBootloader",
                  [] (SimulatedProduct& p) { SimulatedProduct::Faults f; f.silent = true; p.setFaults (f); },
                  "Firmware upgrade finished errorCode: 76h, please disconnect the device",
                  "start" },
    FailureCase { "secondWriteRefused",
                  [] (SimulatedProduct& p) { p.failProgrammingStep (SYSX_CMD_ICSP_WRITE, 2, 0x21); },
                  "Firmware upgrade finished errorCode: 21h, please disconnect the device",
                  "start|erase|address 3000|write|address 3100|write" }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (FirmwareUpgrade, UpgradeOfProductConnectedByHandRunsUndisturbed)
{
    auto product = plugJorvek (true);
    auto& settings = *main->getSettings();
    ASSERT_NO_FATAL_FAILURE (connectJorvekByHand());

    ASSERT_TRUE (waitForBootloader());
    ASSERT_FALSE (main->isTimerRunning());

    const auto image = makeFirmware (38, 600);
    loadFirmware (image);
    product->clearLogs();
    pressStartUpgrade();

    EXPECT_TRUE (settings.autoDetectToggle.getToggleState()) << "an upgrade returns to automatic mode";

    bool searchRan = false;
    ASSERT_TRUE (pumpUntil ([&]
    {
        if (main->statusWasShown (successStatus))
            return true;

        searchRan = searchRan || main->isTimerRunning();
        return false;
    }, 8000)) << statuses().joinIntoString ("\n");

    EXPECT_FALSE (searchRan) << "no device search while programming runs";
    EXPECT_EQ (commandsAndProgramming (*product), threeBlocks()) << "no close-connection request";
    expectFlashHolds (*product, image);

    EXPECT_TRUE (main->isTimerRunning()) << "the search runs again after the result";
    const auto scans = ports->getScanTimes().size();
    ASSERT_TRUE (pumpUntil ([&] { return ports->getScanTimes().size() > scans; }, 2000));
    EXPECT_EQ (main->connectionMonitor.connectionState, (int) productUpgradeMode);
    EXPECT_EQ (lastStatus(), successStatus) << "the monitor keeps serving the bootloader";
}

//==============================================================================
TEST_F (FirmwareUpgrade, ImageIsRefusedByTheBootloaderOfAnotherCore)
{
    // After the restart the product's device core (id 39) answers from its bootloader.
    auto product = plugJorvek (false, 39);
    ASSERT_TRUE (pumpUntilReadEnds (8000));

    loadFirmware (makeFirmware (38, 600));
    product->clearLogs();
    pressStartUpgrade();

    const juce::String refusal ("The firmware does not match the connected product");
    ASSERT_TRUE (waitForStatus ("Error: " + refusal, 8000)) << statuses().joinIntoString ("\n");
    pump (50);

    EXPECT_EQ (device().productCode, productJorvekDevice);
    EXPECT_EQ (commandsAndProgramming (*product), juce::StringArray ("restart")) << "nothing started, nothing erased";
    EXPECT_TRUE (main->boxes.contains ("Error: " + refusal));
    EXPECT_EQ (device().firmwareImageSize, 600u);
}

TEST_F (FirmwareUpgrade, UpgradeAnywayProgramsTheAcceptedImage)
{
    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());

    // An image for the Calder's host core, accepted in the mismatch box.
    const auto image = makeFirmware (34, 600);
    loadFirmware (image);
    ASSERT_TRUE (main->answerBox ("Yes: Upgrade anyway"));
    ASSERT_TRUE (firmwareTab().startUpgradeButton->isEnabled());
    product->clearLogs();

    pressStartUpgrade();

    ASSERT_TRUE (waitForStatus (successStatus, 8000)) << statuses().joinIntoString ("\n");
    EXPECT_EQ (commandsAndProgramming (*product), threeBlocks());
    expectFlashHolds (*product, image);
}

/** The requests a product received, settings and commands alike, as "write 0/16", "restart"... */
static juce::StringArray requestLabels (SimulatedProductRunner& product)
{
    juce::StringArray labels;

    for (auto& block : product.getReceivedMessages())
    {
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());

        if (block.getSize() < 10 || bytes[0] != 0xF0)
            continue;

        const int type = bytes[6] & 0x0F, kind = bytes[7];

        if (type == SYSX_TYPE_READ || type == SYSX_TYPE_WRITE)
            labels.add ((type == SYSX_TYPE_READ ? "read " : "write ") + juce::String (kind) + "/" + juce::String (bytes[9]));
        else if (type == SYSX_TYPE_COMMAND)
            labels.add (kind == SYSX_CMD_RESTART_BOOTLOADER ? "restart" : "command " + juce::String (kind));
        else if (type == SYSX_TYPE_INFO)
            labels.add ("info " + juce::String (kind));
        else
            labels.add ("programming " + juce::String (kind));
    }

    return labels;
}

TEST_F (FirmwareUpgrade, AnEditHeldAtTheStartIsWrittenBeforeTheRestartAndNothingFollowsTheRestart)
{
    auto product = plugJorvek (false);
    ASSERT_TRUE (pumpUntilReadEnds (8000));
    loadFirmware (makeFirmware (38, 600));
    ASSERT_TRUE (firmwareTab().startUpgradeButton->isEnabled());
    product->clearLogs();

    // A route clicked just before the press: its debounce still holds it.
    auto& grid = *main->getRouter()->getRouterList();
    grid.rebuildIfScheduled();
    grid.inputButtons[16]->setToggleState (true, juce::dontSendNotification);
    grid.toggleRoute (3);
    const auto edited = device().routerMasks[0][16];
    ASSERT_TRUE (grid.isTimerRunning());
    const auto pressed = deviceClockNow();
    pressStartUpgrade();

    ASSERT_TRUE (waitForStatus (successStatus, 20000)) << statuses().joinIntoString ("\n");

    // The edit went out and was answered first; then the restart, and nothing until the bootloader answered.
    auto labels = requestLabels (*product);
    ASSERT_GE (labels.size(), 3) << labels.joinIntoString (", ");
    EXPECT_EQ (labels[0], "write 0/16") << labels.joinIntoString (", ");
    EXPECT_EQ (labels[1], "restart") << labels.joinIntoString (", ");
    EXPECT_EQ (labels[2], "info " + juce::String (SYSX_CMD_IDENTITY)) << "the bootloader's identity: " << labels.joinIntoString (", ");
    EXPECT_EQ (product->getProduct().getSettings().routerMasks[0][16], edited);

    // The bootloader is looked for two seconds after the restart request, not later.
    const auto restarts = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER);
    ASSERT_EQ (restarts.size(), 1u);
    const auto identities = ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY);
    const auto found = std::find_if (identities.begin(), identities.end(), [&] (auto& s) { return s.time > restarts[0].time; });
    ASSERT_NE (found, identities.end());
    EXPECT_GE (found->time - restarts[0].time, (juce::uint32) FirmwareUpgradeController::restartWaitMs);
    EXPECT_LE (found->time - pressed, (juce::uint32) FirmwareUpgradeController::restartWaitMs + 1100)
        << "found a tick after the wait, not seconds late";
    EXPECT_TRUE (main->deviceAlerts.isEmpty()) << main->deviceAlerts.joinIntoString ("\n");
}

TEST_F (FirmwareUpgrade, AHeldEditWhoseAnswerIsLostIsNamedInABoxAndUpgradingAnywayGoesOn)
{
    auto product = plugJorvek (false);
    ASSERT_TRUE (pumpUntilReadEnds (8000));
    loadFirmware (makeFirmware (38, 600));
    product->clearLogs();

    auto& grid = *main->getRouter()->getRouterList();
    grid.rebuildIfScheduled();
    grid.inputButtons[16]->setToggleState (true, juce::dontSendNotification);
    grid.toggleRoute (3);
    product->injectFaultOnce (SimulatedProductRunner::FaultOnTheWay::dropAnswer, 0);
    pressStartUpgrade();

    // The write's answer never comes: a box names the edit, and nothing is restarted while it asks.
    ASSERT_TRUE (pumpUntil ([this] { return ! main->openBoxes.empty(); }, 10000)) << statuses().joinIntoString ("\n");
    const auto& box = main->openBoxes.front().options;
    EXPECT_EQ (box.getTitle(), "Settings not written");
    EXPECT_TRUE (box.getMessage().contains ("the routing of USB-C Virtual In 1 in preset 1")) << box.getMessage();
    EXPECT_EQ (requestLabels (*product).joinIntoString (", "), "write 0/16");

    // Upgrading anyway lets the edit go, named, and the upgrade goes on at once.
    ASSERT_TRUE (main->answerBox ("Upgrade anyway"));
    ASSERT_TRUE (waitForStatus (successStatus, 30000)) << statuses().joinIntoString ("\n");
    const auto labels = requestLabels (*product);
    ASSERT_GE (labels.size(), 2);
    EXPECT_EQ (labels[0], "write 0/16");
    EXPECT_EQ (labels[1], "restart") << "nothing else went out before the restart: " << labels.joinIntoString (", ");
    EXPECT_TRUE (main->statusWasShown (juce::String (MidiController::editsNotWrittenNotice)
                                       + "the routing of USB-C Virtual In 1 in preset 1")) << statuses().joinIntoString ("\n");
}

TEST_F (FirmwareUpgrade, ApplicationConnectedByHandIsRestartedWithoutAClose)
{
    auto product = plugJorvek (false);
    ASSERT_NO_FATAL_FAILURE (connectJorvekByHand());
    ASSERT_TRUE (pumpUntilReadEnds (8000));
    ASSERT_EQ (device().deviceMode, 1);

    const auto image = makeFirmware (38, 600);
    loadFirmware (image);
    product->clearLogs();
    pressStartUpgrade();

    // Back in automatic mode, but nothing is sent into the rebooting product, and the status line
    // keeps telling what happens.
    EXPECT_TRUE (main->getSettings()->autoDetectToggle.getToggleState());
    pump (600);
    EXPECT_EQ (commandsAndProgramming (*product), juce::StringArray ("restart"));
    EXPECT_FALSE (main->statusWasShown ("Closing connection to the device..."));
    EXPECT_TRUE (main->statusWasShown ("Restarting in Bootloader mode..."));

    ASSERT_TRUE (waitForStatus (successStatus, 10000)) << statuses().joinIntoString ("\n");
    auto expected = threeBlocks();
    expected.insert (0, "restart");
    EXPECT_EQ (commandsAndProgramming (*product), expected);
    expectFlashHolds (*product, image);
}

//==============================================================================
// The product told to restart into its bootloader leaves its ports in its own time: the search
// for the bootloader starts once they have gone (or the bootloader's are there), never into the
// old ports of the restarting product, and a product that does not leave them is named.
struct RestartLeaveCase
{
    const char* name;
    int portsStayMs;      ///< how long the old ports stay listed after the restart (it answers nothing then)
    bool restartLost;     ///< the restart is lost on its way: the product runs on and answers
};

void PrintTo (const RestartLeaveCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeRestartLeave : public FirmwareUpgrade,
                                    public ::testing::WithParamInterface<RestartLeaveCase> {};

TEST_P (FirmwareUpgradeRestartLeave, TheBootloaderIsLookedForOnceTheProductLeftItsPorts)
{
    const auto& c = GetParam();
    auto config = jorvekConfig();
    config.portsStayAfterRestartMs = c.portsStayMs;
    auto product = addProduct (config);
    ASSERT_TRUE (pumpUntilReadEnds (8000));

    const auto image = makeFirmware (38, 600);
    loadFirmware (image);
    const auto oldOutput = device().outputIdentifier;
    product->clearLogs();

    if (c.restartLost)
        product->injectFaultOnce (SimulatedProductRunner::FaultOnTheWay::loseRequest, 0);

    pressStartUpgrade();
    const auto restarts = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER);
    ASSERT_EQ (restarts.size(), 1u);
    const auto restartedAt = restarts[0].time;

    const juce::String notRestarted ("Error: " + juce::String (FirmwareUpgradeController::notRestartedText));

    if (! c.restartLost)
    {
        ASSERT_TRUE (waitForStatus (successStatus, 20000)) << statuses().joinIntoString ("\n");
        auto expected = threeBlocks();
        expected.insert (0, "restart");
        EXPECT_EQ (commandsAndProgramming (*product), expected);
        expectFlashHolds (*product, image);
        EXPECT_TRUE (main->deviceAlerts.isEmpty()) << main->deviceAlerts.joinIntoString ("\n");
        EXPECT_TRUE (main->boxes.isEmpty()) << main->boxes.joinIntoString ("\n");
        EXPECT_FALSE (main->statusWasShown (notRestarted));

        // Nothing went into the old ports after the restart, and the bootloader was asked only
        // once the old ports had gone.
        for (auto& sent : ports->getSent())
            EXPECT_FALSE (sent.port == oldOutput && sent.time > restartedAt)
                << "sent into the restarting product " << (sent.time - restartedAt) << " ms after the restart";

        const auto identities = ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY);
        const auto asked = std::find_if (identities.begin(), identities.end(), [&] (auto& s) { return s.time > restartedAt; });
        ASSERT_NE (asked, identities.end());
        EXPECT_GE (asked->time - restartedAt, (juce::uint32) juce::jmax (c.portsStayMs, FirmwareUpgradeController::restartWaitMs));
        return;
    }

    // The product never left: once the longest wait has passed, the user is told that nothing was
    // upgraded, and the product that runs on is read again.
    ASSERT_TRUE (waitForStatus (notRestarted, 30000)) << statuses().joinIntoString ("\n");
    EXPECT_TRUE (main->boxes.contains (notRestarted)) << main->boxes.joinIntoString ("\n");

    for (auto& line : main->statusLines)
        if (line.text == notRestarted)
            EXPECT_GE (line.time - restartedAt, (juce::uint32) FirmwareUpgradeController::restartLimitMs);

    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto texts = statuses();
        return texts.indexOf ("-", false, texts.indexOf (notRestarted)) > 0 && device().waitingForReply == 0;
    }, 20000)) << statuses().joinIntoString ("\n");
    EXPECT_EQ (device().deviceMode, 1);
    EXPECT_FALSE (product->getProduct().isBootloaderRunning());
    EXPECT_FALSE (main->firmwareUpgrade.isUpgradeRequested()) << "no later bootloader takes the image unasked";
    EXPECT_EQ (device().firmwareImageSize, 600u) << "kept for another attempt";
    EXPECT_FALSE (commandsAndProgramming (*product).joinIntoString ("|").contains ("start")) << "nothing programmed";
}

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeRestartLeave, ::testing::Values (
    RestartLeaveCase { "portsGoAtOnce",          0,    false },
    RestartLeaveCase { "portsStayFourSeconds",   4000, false },
    RestartLeaveCase { "portsStayEightSeconds",  8000, false },
    RestartLeaveCase { "restartLost",            0,    true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (FirmwareUpgrade, PausesBeforeStartAndEraseLeaveTheWindowRunningAndTheirTextsShown)
{
    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());
    loadFirmware (makeFirmware (38, 600));

    // A call posted before the press must run while programming pauses, not after.
    juce::uint32 otherWorkRanAt = 0;
    DeviceClock::get().callAfter (100, [&otherWorkRanAt] { otherWorkRanAt = deviceClockNow(); });

    const auto pressedAt = deviceClockNow();
    const auto pressedInRealTime = juce::Time::getMillisecondCounter();
    pressStartUpgrade();
    EXPECT_LT (juce::Time::getMillisecondCounter() - pressedInRealTime, 300u) << "the press returns at once";

    ASSERT_TRUE (waitForStatus (successStatus, 10000)) << statuses().joinIntoString ("\n");

    auto shownAt = [this] (const juce::String& text) -> juce::uint32
    {
        for (auto& line : main->statusLines)
            if (line.text == text)
                return line.time;

        return 0;
    };

    auto sentAt = [this] (int kind) -> juce::uint32
    {
        const auto sent = ports->getSentRequests (-1, SYSX_TYPE_ICSP, kind);
        return sent.empty() ? 0 : sent.front().time;
    };

    const auto startShown = shownAt ("Starting Fw upgrade (SYSX_CMD_ICSP_START)");
    const auto eraseShown = shownAt ("Erasing device... Please wait");
    ASSERT_NE (startShown, 0u);
    ASSERT_NE (eraseShown, 0u);
    ASSERT_NE (sentAt (SYSX_CMD_ICSP_START), 0u);
    ASSERT_NE (sentAt (SYSX_CMD_ICSP_ERASE), 0u);

    // Each text is on the status line before its request goes out, and the request waits out its
    // whole pause, however early the framework's timer comes. The start's pause is counted from the
    // press: the text itself comes through the message queue, which a loaded machine may hold up.
    EXPECT_LE (startShown, sentAt (SYSX_CMD_ICSP_START));
    EXPECT_GE (sentAt (SYSX_CMD_ICSP_START) - pressedAt, 500u);
    EXPECT_GE (sentAt (SYSX_CMD_ICSP_ERASE) - eraseShown, 90u);
    EXPECT_NE (otherWorkRanAt, 0u);
    EXPECT_LT (otherWorkRanAt, sentAt (SYSX_CMD_ICSP_START)) << "the message thread ran during the pause";
}

//==============================================================================
// Closing the window, or the system's request to quit, while the write blocks run.
struct CloseDuringUpgradeCase
{
    const char* name;
    bool systemRequest;   ///< the system asks to quit, instead of the close button
    bool quitAnyway;      ///< the answer in the box; otherwise the upgrade is let finish
};

void PrintTo (const CloseDuringUpgradeCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeClose : public FirmwareUpgrade,
                             public ::testing::WithParamInterface<CloseDuringUpgradeCase> {};

TEST_P (FirmwareUpgradeClose, NothingReachesTheBootloaderAndTheUpgradeMayFinish)
{
    const auto& c = GetParam();
    auto quitRequested = [] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); };
    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());

    // Eight blocks, each acknowledged a while later: the close comes between two of them.
    const auto image = makeFirmware (38, 2048);
    loadFirmware (image);
    product->setReplyDelay (40);
    product->clearLogs();
    pressStartUpgrade();
    ASSERT_TRUE (pumpUntil ([&] { return commandsAndProgramming (*product).contains ("write"); }, 8000));

    if (c.systemRequest)
    {
        // The application object as the framework's start-up makes it.
        // It finds the main window on the desktop.
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        main->addToDesktop (0);
        brisaHostAppApplication application;
        application.systemRequestedQuit();
        main->removeFromDesktop();
        juce::JUCEApplicationBase::createInstance = nullptr;
    }
    else
    {
        main->quitSequence.begin();   // what the window's close button does
    }

    ASSERT_EQ (main->openBoxes.size(), 1u) << main->boxes.joinIntoString ("\n");
    EXPECT_EQ (main->openBoxes.front().options.getTitle(), QuitSequence::upgradeBoxTitle);
    EXPECT_TRUE (main->boxes.contains (QuitSequence::upgradeBoxTitle + juce::String (": ") + QuitSequence::upgradeBoxText));
    EXPECT_FALSE (quitRequested());

    if (c.quitAnyway)
    {
        ASSERT_TRUE (main->answerBox (QuitSequence::quitAnywayButton));
        EXPECT_TRUE (quitRequested()) << "nothing to wait for: nothing is sent";
        pump (300);
        EXPECT_FALSE (commandsAndProgramming (*product).contains ("close connection"));
        return;
    }

    pump (200);
    ASSERT_TRUE (main->answerBox (QuitSequence::letUpgradeFinishButton));
    ASSERT_TRUE (waitForStatus (successStatus, 15000)) << statuses().joinIntoString ("\n");
    EXPECT_FALSE (quitRequested());

    juce::StringArray expected { "start", "erase" };
    for (int block = 0; block < 8; ++block)
        expected.addArray ({ "address " + juce::String::toHexString ((int) hostFlashStart + 0x100 * block), "write" });
    expected.add ("finish");
    EXPECT_EQ (commandsAndProgramming (*product), expected);
    expectFlashHolds (*product, image);

    // Closing now, with the bootloader answering, quits at once and sends nothing.
    main->quitSequence.begin();
    EXPECT_TRUE (quitRequested());
    pump (300);
    EXPECT_EQ (commandsAndProgramming (*product), expected);
}

// The window closed while the running product restarts into its bootloader, which is slow to answer
// once it is connected: the box stands until the image is in, and the tool stays.
TEST_F (FirmwareUpgrade, TheQuitBoxStandsWhileTheRestartedProductsBootloaderIsAsked)
{
    auto product = plugJorvek (false);
    ASSERT_TRUE (pumpUntilReadEnds (8000));
    const auto applicationInput = product->getInputInfo().identifier;
    const auto image = makeFirmware (38, 600);
    loadFirmware (image);
    pressStartUpgrade();
    ASSERT_TRUE (pumpUntil ([&] { return ! ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty(); }, 8000));

    main->quitSequence.begin();   // what the window's close button does
    ASSERT_EQ (main->openBoxes.size(), 1u) << main->boxes.joinIntoString ("\n");
    EXPECT_EQ (main->openBoxes.front().options.getTitle(), QuitSequence::upgradeBoxTitle);

    ASSERT_TRUE (pumpUntil ([&] { return product->isPluggedIn() && product->getInputInfo().identifier != applicationInput; }, 8000));
    product->setReplyDelay (3000);
    const auto identityRequests = ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).size();
    ASSERT_TRUE (pumpUntil ([this] { return main->connectionMonitor.connectionState == productUpgradeMode; }, 8000));
    ASSERT_TRUE (pumpUntil ([&] { return ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).size() > identityRequests; }, 8000));

    // Well within the bootloader's answer, long enough for the boxes' questions to be looked at.
    pump (2000);
    EXPECT_TRUE (main->quitSequence.isUnderWay()) << "the box went while the bootloader was asked";
    EXPECT_FALSE (main->statusWasShown ("Bootloader connected"));

    product->setReplyDelay (0);
    ASSERT_TRUE (waitForStatus (successStatus, 15000)) << statuses().joinIntoString ("\n");
    expectFlashHolds (*product, image);

    // The image is in: the box's question went, and the close the user asked for is carried out.
    ASSERT_TRUE (pumpUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }, 8000));
}

// The box about the running upgrade, left unanswered until the upgrade ends: the close goes on once
// the image is in; after a failure the tool stays and says so, and the product gets nothing more.
struct UpgradeEndsUnderTheBoxCase
{
    const char* name;
    bool fails;     ///< the bootloader refuses the second block
};

void PrintTo (const UpgradeEndsUnderTheBoxCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeEndsUnderTheBox : public FirmwareUpgrade,
                                       public ::testing::WithParamInterface<UpgradeEndsUnderTheBoxCase> {};

TEST_P (FirmwareUpgradeEndsUnderTheBox, TheCloseIsCarriedOutOrSaidToBeDropped)
{
    const auto& c = GetParam();
    auto quitRequested = [] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); };
    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());

    if (c.fails)
        product->getProduct().failProgrammingStep (SYSX_CMD_ICSP_WRITE, 2, 0x21);

    loadFirmware (makeFirmware (38, 2048));
    product->setReplyDelay (40);
    product->clearLogs();
    pressStartUpgrade();
    ASSERT_TRUE (pumpUntil ([&] { return commandsAndProgramming (*product).contains ("write"); }, 8000));

    main->quitSequence.begin();   // what the window's close button does
    ASSERT_EQ (main->openBoxes.size(), 1u) << main->boxes.joinIntoString ("\n");
    ASSERT_EQ (main->openBoxes.front().options.getTitle(), QuitSequence::upgradeBoxTitle);
    const auto boxesBefore = main->boxes.size();

    // The upgrade ends and the box goes by itself: the close is carried out once the image is in.
    if (! c.fails)
    {
        ASSERT_TRUE (pumpUntil (quitRequested, 20000)) << "the close was dropped: " << statuses().joinIntoString ("\n");
        EXPECT_TRUE (main->statusWasShown (successStatus));
        return;
    }

    // After a failure the tool stays, and says so.
    ASSERT_TRUE (pumpUntil ([this] { return ! main->quitSequence.isUnderWay(); }, 20000)) << statuses().joinIntoString ("\n");
    EXPECT_FALSE (quitRequested());
    EXPECT_EQ (lastStatus(), "Firmware upgrade finished errorCode: 21h, please disconnect the device");
    ASSERT_EQ (main->boxes.size(), boxesBefore + 1) << main->boxes.joinIntoString ("\n");
    EXPECT_EQ (main->boxes[boxesBefore], QuitSequence::upgradeEndedTitle + juce::String (": ") + QuitSequence::upgradeFailedText);
    EXPECT_EQ (commandsAndProgramming (*product).joinIntoString ("|"), "start|erase|address 3000|write|address 3100|write");
}

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeEndsUnderTheBox, ::testing::Values (
    UpgradeEndsUnderTheBoxCase { "imageIn",       false },
    UpgradeEndsUnderTheBoxCase { "blockRefused",  true }),
    [] (const auto& info) { return std::string (info.param.name); });

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeClose, ::testing::Values (
    CloseDuringUpgradeCase { "closeButtonLetFinish",   false, false },
    CloseDuringUpgradeCase { "systemRequestLetFinish", true,  false },
    CloseDuringUpgradeCase { "closeButtonQuitAnyway",  false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// While the write blocks run, nothing may replace the image or start programming again.
struct InterferenceCase
{
    const char* name;
    enum Kind { toggleAndLoad, postedCatalogueAnswer, postedFirmwareFile, pendingCatalogueDownload, startAndRestore } kind;
};

void PrintTo (const InterferenceCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeInterference : public FirmwareUpgrade,
                                    public ::testing::WithParamInterface<InterferenceCase> {};

TEST_P (FirmwareUpgradeInterference, FlashGetsTheFirstImageOnlyAndNoOfferOpens)
{
    const auto kind = GetParam().kind;
    LocalHttpServer catalogue;
    const auto first = makeFirmware (38, 2048);
    const auto second = makeFirmware (38, 1024, 101);

    FirmwareVersionInfo offered;
    offered.version = "9.9";
    offered.date = "2024-06-01";
    offered.url = catalogue.getOrigin() + "/fw/other.hex";
    offered.product = "jorvekpro";
    offered.valid = true;

    // A catalogue answer with a valid entry, which the server holds back for a while.
    auto answer = LocalHttpServer::Response::text ("{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"9.9\",\"url\":\""
                                                   + offered.url + "\",\"date\":\"2024-06-01\"}]}");
    answer.delayMs = 1500;
    catalogue.setResponse (WebEndpoints::firmwareCataloguePath, answer);
    catalogue.setResponse ("/fw/other.hex", LocalHttpServer::Response::text (second.hexText));

    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());
    pump (200);
    main->boxes.clear();

    firmwareTab().manualUpdateToggle->triggerClick();
    pump (50);
    loadFirmware (first);
    ASSERT_TRUE (firmwareTab().startUpgradeButton->isEnabled());

    if (kind == InterferenceCase::pendingCatalogueDownload)
    {
        main->startFileDownload (productJorvek, WebEndpoints::getAddress (WebEndpoints::firmwareCatalogue, catalogue.getOrigin()), 0);
        ASSERT_TRUE (catalogue.waitForRequests (1, 5000));
    }

    // Slow answers, so that the write blocks run for a good while.
    product->setReplyDelay (40);
    product->clearLogs();
    pressStartUpgrade();

    ASSERT_TRUE (pumpUntil ([&] { return commandsAndProgramming (*product).contains ("write"); }, 8000))
        << statuses().joinIntoString ("\n");

    auto& tab = firmwareTab();

    ASSERT_TRUE (device().isProgrammingFirmware());

    switch (kind)
    {
        case InterferenceCase::toggleAndLoad:
            tab.manualUpdateToggle->triggerClick();
            tab.manualUpdateToggle->triggerClick();
            pump (50);
            ASSERT_TRUE (device().isProgrammingFirmware()) << "the clicks landed while programming ran";
            EXPECT_TRUE (tab.manualUpdateToggle->getToggleState());
            EXPECT_FALSE (tab.loadFirmwareButton->isEnabled());
            EXPECT_FALSE (tab.startUpgradeButton->isEnabled());
            // A chooser opened before would still hand its file over.
            tab.loadFirmwareFile (writeFirmwareFile (second));
            break;

        case InterferenceCase::postedCatalogueAnswer:
            main->postCallBacksMessage (firmwareOffer, {}, offered, {});
            break;

        case InterferenceCase::postedFirmwareFile:
            main->postCallBacksMessage (firmwareFile, second.hexText, {}, {});
            break;

        case InterferenceCase::pendingCatalogueDownload:
            EXPECT_TRUE (main->webUpdates.fileDownloadThread->threadShouldExit()) << "starting the upgrade cancelled the download";
            break;

        case InterferenceCase::startAndRestore:
            device().hostFirmwareBeta = 1;
            main->firmwareUpgrade.dropRequest();
            pressStartUpgrade();
            tab.restoreOfficialFirmware();
            EXPECT_FALSE (main->firmwareUpgrade.isUpgradeRequested());
            EXPECT_FALSE (main->firmwareUpgrade.isRestoreRequested());
            break;
    }

    ASSERT_TRUE (waitForStatus (successStatus, 15000)) << statuses().joinIntoString ("\n");
    pump (300);

    // What the cancelled catalogue download would bring, it has brought once its thread has ended
    // (the server holds its answer back for a while, in real time).
    ASSERT_TRUE (pumpUntilWorkerEnds (main->webUpdates.fileDownloadThread));
    MessagePump::runWaiting();

    const auto requests = commandsAndProgramming (*product);
    EXPECT_EQ (countOf (requests, "start"), 1) << requests.joinIntoString ("|");
    EXPECT_EQ (countOf (requests, "erase"), 1);
    EXPECT_EQ (countOf (requests, "write"), 8);
    expectFlashHolds (*product, first);
    EXPECT_TRUE (firmwareOffers().isEmpty()) << firmwareOffers().joinIntoString ("\n");
    EXPECT_EQ (device().productCode, productJorvek);
    EXPECT_EQ (catalogue.getRequests().size(), kind == InterferenceCase::pendingCatalogueDownload ? 1 : 0)
        << "no firmware file was fetched";
    EXPECT_FALSE (statuses().contains ("Error: firmware file download failed"));
}

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeInterference, ::testing::Values (
    InterferenceCase { "toggleAndLoad",            InterferenceCase::toggleAndLoad },
    InterferenceCase { "postedCatalogueAnswer",    InterferenceCase::postedCatalogueAnswer },
    InterferenceCase { "postedFirmwareFile",       InterferenceCase::postedFirmwareFile },
    InterferenceCase { "pendingCatalogueDownload", InterferenceCase::pendingCatalogueDownload },
    InterferenceCase { "startAndRestore",          InterferenceCase::startAndRestore }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// A bootloader answers while an image is loaded: by hand only (also after a press that was refused
// for want of an image), or for an upgrade asked for.
struct BootloaderAnswerCase
{
    const char* name;
    /** "Start upgrade" was pressed with the bootloader connected, and that upgrade failed. */
    bool pressedBefore;
    /** "Start upgrade" was pressed before any image was loaded, and refused. */
    bool refusedBefore = false;
};

void PrintTo (const BootloaderAnswerCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeBootloaderAnswer : public FirmwareUpgrade,
                                        public ::testing::WithParamInterface<BootloaderAnswerCase> {};

TEST_P (FirmwareUpgradeBootloaderAnswer, ALoadedImageGoesOnlyIntoTheBootloaderOfAnUpgradeAskedFor)
{
    const auto& c = GetParam();
    const auto image = makeFirmware (38, 600);
    auto product = plugJorvek (true);
    ASSERT_TRUE (waitForBootloader());

    if (c.refusedBefore)
    {
        pressStartUpgrade();
        ASSERT_EQ (lastStatus(), "Error: Please select a firmware");
    }

    loadFirmware (image);

    if (c.pressedBefore)
    {
        SimulatedProduct::Faults silent;
        silent.silent = true;
        product->getProduct().setFaults (silent);
        pressStartUpgrade();
        ASSERT_TRUE (waitForStatus ("Firmware upgrade finished errorCode: 76h, please disconnect the device", 8000))
            << statuses().joinIntoString ("\n");
        product->getProduct().setFaults ({});
    }

    product->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return main->connectionMonitor.connectionState == 0
                                         && main->infoLabel->getText() == "Information: No device connected"; }, 5000));
    main->statusLines.clear();
    main->webUpdates.fileDownloadThread = nullptr;
    product->clearLogs();
    product->plugIn (true);

    if (c.pressedBefore)
    {
        // The upgrade asked for stands: the bootloader that answers takes the image.
        ASSERT_TRUE (waitForStatus ("Firmware upgrade finished with SUCCESS, please disconnect the device", 15000))
            << statuses().joinIntoString ("\n");
        expectFlashHolds (*product, image);
        EXPECT_EQ (main->webUpdates.fileDownloadThread, nullptr) << "no catalogue is fetched for it";
        return;
    }

    // An image loaded by hand waits for a press: the bootloader gets the catalogue fetched instead.
    ASSERT_TRUE (waitForBootloader()) << statuses().joinIntoString ("\n");
    EXPECT_NE (main->webUpdates.fileDownloadThread, nullptr);
    EXPECT_FALSE (device().isProgrammingFirmware());
    EXPECT_FALSE (commandsAndProgramming (*product).joinIntoString ("|").contains ("start")) << "nothing programmed";
    EXPECT_EQ (device().firmwareImageSize, 600u);
}

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeBootloaderAnswer, ::testing::Values (
    BootloaderAnswerCase { "imageLoadedByHand",         false },
    BootloaderAnswerCase { "upgradeAskedForThenFailed", true },
    BootloaderAnswerCase { "refusedBeforeTheImage",     false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// An image loaded while one product was connected, then another product plugged in its place.
struct ProductSwapCase
{
    const char* name;
    int imageId;            ///< 38: the Jorvek's host core, for which it is loaded; 34: the Calder's
    bool acceptedAnyway;    ///< the mismatch box answered "Yes: Upgrade anyway"
    int laterProduct;       ///< plugged in after the first one was unplugged (0: the first stays)
    bool sameSerial;
    bool restarted;         ///< a restart request goes out
    const char* status;     ///< the status line right after "Start upgrade"
};

void PrintTo (const ProductSwapCase& c, std::ostream* os)  { *os << c.name; }

class FirmwareUpgradeProductSwap : public FirmwareUpgrade,
                                   public ::testing::WithParamInterface<ProductSwapCase> {};

TEST_P (FirmwareUpgradeProductSwap, ImageGoesOnlyIntoTheCoreAndProductItWasAcceptedFor)
{
    const auto& c = GetParam();
    const juce::String restarting ("Restarting in Bootloader mode...");

    auto product = addProduct (jorvekConfig());
    ASSERT_TRUE (pumpUntilReadEnds (8000));

    loadFirmware (makeFirmware ((juce::uint8) c.imageId, 600));

    if (c.imageId != 38)
        ASSERT_TRUE (main->answerBox (c.acceptedAnyway ? "Yes: Upgrade anyway" : "Cancel"));

    ASSERT_EQ (device().firmwareImageSize, 600u);

    if (c.laterProduct != 0)
    {
        product->unplug();
        ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 5000));

        auto later = productConfig (c.laterProduct);

        if (! c.sameSerial)
            later.serial[2] = 0x01020304;

        product = addProduct (later);
        ASSERT_TRUE (pumpUntilReadEnds (8000, 2));
        ASSERT_EQ (device().productCode, c.laterProduct);
    }

    ASSERT_EQ (device().firmwareImageSize, 600u) << "the image stays loaded";
    product->clearLogs();
    const auto restartsBefore = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).size();
    main->boxes.clear();

    pressStartUpgrade();

    const auto restarts = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).size() - restartsBefore;
    EXPECT_EQ (restarts, c.restarted ? 1u : 0u);
    EXPECT_TRUE (pumpUntil ([&] { return main->statusWasShown (c.status); }, 3000)) << statuses().joinIntoString ("\n");
    EXPECT_EQ (main->statusWasShown (restarting), c.restarted);

    if (! c.restarted)
    {
        EXPECT_EQ (main->boxes, juce::StringArray ("Error: The firmware does not match the connected product"));
        pump (1500);
        EXPECT_TRUE (commandsAndProgramming (*product).isEmpty()) << "nothing restarted, nothing erased";
        EXPECT_EQ (device().deviceMode, 1) << "the product runs its application on";
        EXPECT_FALSE (product->getProduct().isBootloaderRunning());
        EXPECT_FALSE (main->firmwareUpgrade.isUpgradeRequested()) << "no later bootloader takes the image either";
    }
}

INSTANTIATE_TEST_SUITE_P (FirmwareUpgrade, FirmwareUpgradeProductSwap, ::testing::Values (
    ProductSwapCase { "matchingImageSameProduct",        38, false, 0,             true,  true,  "Restarting in Bootloader mode..." },
    ProductSwapCase { "acceptedImageSameProduct",        34, true,  0,             true,  true,  "Restarting in Bootloader mode..." },
    ProductSwapCase { "matchingImageOtherJorvek",        38, false, productJorvek, false, true,  "Restarting in Bootloader mode..." },
    ProductSwapCase { "matchingImageThenCalder",         38, false, productCalder, true,  false, "Error: The firmware does not match the connected product" },
    ProductSwapCase { "acceptedImageReplugged",          34, true,  productJorvek, true,  false, "Error: The firmware does not match the connected product" },
    ProductSwapCase { "acceptedImageOtherJorvek",        34, true,  productJorvek, false, false, "Error: The firmware does not match the connected product" },
    ProductSwapCase { "acceptedImageThenNorrim",         34, true,  productNorrim, true,  false, "Error: The firmware does not match the connected product" },
    ProductSwapCase { "acceptedImageThenItsOwnCore",     34, true,  productCalder, false, true,  "Restarting in Bootloader mode..." }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (FirmwareUpgrade, AcceptanceIsHonouredOnlyForTheCoreAndSerialItWasGivenFor)
{
    auto product = plugJorvek (false);
    ASSERT_TRUE (pumpUntilReadEnds (8000));

    loadFirmware (makeFirmware (34, 600));
    ASSERT_TRUE (main->answerBox ("Yes: Upgrade anyway"));

    const auto jorvekSerial = device().serialText;
    EXPECT_TRUE (device().imageFitsConnectedCore());

    // Without a lost product in between (a connection chosen by hand, say), the same core of
    // another product or another core of the same product does not take it.
    device().serialText = "000000000000000000000001";
    EXPECT_FALSE (device().imageFitsConnectedCore());
    device().serialText = jorvekSerial;
    device().setProductCode (productJorvekDevice);
    EXPECT_FALSE (device().imageFitsConnectedCore());
    device().setProductCode (productJorvek);
    EXPECT_TRUE (device().imageFitsConnectedCore());
}
