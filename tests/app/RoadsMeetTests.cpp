#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/app/NotedEdits.h"
#include "support/app/FirmwareImages.h"
#include "app/AsyncMessageCallBacks.h"
#include "app/QuitSequence.h"
#include "app/Upgrader.h"
#include "app/UnwrittenEditsBox.h"
#include "app/WebEndpoints.h"
#include "device/EditNames.h"
#include "routing/RouterMidi.h"

// Where two roads meet: a link that goes deaf, a refusal or a lost answer meets the close road, the
// upgrade start, a change of preset or the pause after a lost answer, and an edit, a close, an
// unplug or the end of a firmware download lands inside it. Afterwards every edit the user made is
// on the product or named in a box the user answered, every box kept its word, and after each pause
// the first request is one that carries no user data. The whole main component against a simulated
// Jorvek, on the virtual clock; one test per process.

namespace
{
    using Fault = SimulatedProductRunner::FaultOnTheWay;
    using namespace FirmwareImages;

    enum class Road { closeRoad, upgradeStart, presetChange, backOffPause };
    enum class Trouble { deafLink, refusal, lostAnswer };
    enum class Landing { edit, close, unplug, downloadEnd };

    struct MeetCase
    {
        Road road;
        Trouble trouble;
        Landing landing;
        std::string name;
    };

    void PrintTo (const MeetCase& c, std::ostream* os)  { *os << c.name; }

    std::vector<MeetCase> everyMeeting()
    {
        const std::pair<Road, const char*> roads[] = { { Road::closeRoad, "closeRoad" }, { Road::upgradeStart, "upgradeStart" },
                                                       { Road::presetChange, "presetChange" }, { Road::backOffPause, "backOffPause" } };
        const std::pair<Trouble, const char*> troubles[] = { { Trouble::deafLink, "deafLink" }, { Trouble::refusal, "refusal" },
                                                             { Trouble::lostAnswer, "lostAnswer" } };
        const std::pair<Landing, const char*> landings[] = { { Landing::edit, "edit" }, { Landing::close, "close" },
                                                             { Landing::unplug, "unplug" }, { Landing::downloadEnd, "downloadEnd" } };
        std::vector<MeetCase> cases;

        for (auto& [road, roadName] : roads)
            for (auto& [trouble, troubleName] : troubles)
                for (auto& [landing, landingName] : landings)
                    cases.push_back ({ road, trouble, landing, std::string (roadName) + "_" + troubleName + "_" + landingName });

        return cases;
    }

    bool quitRequested()  { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

    bool isRequest (const juce::MemoryBlock& block)
    {
        const auto* b = static_cast<const juce::uint8*> (block.getData());
        return block.getSize() >= 10 && b[0] == 0xF0;
    }

    int typeOf (const juce::MemoryBlock& block)  { return static_cast<const juce::uint8*> (block.getData())[6] & 0x0F; }

    /** Settings, command and programming requests: those the injected faults count. */
    juce::Array<juce::MemoryBlock> countedRequests (const juce::Array<juce::MemoryBlock>& log)
    {
        juce::Array<juce::MemoryBlock> requests;

        for (auto& block : log)
            if (isRequest (block) && typeOf (block) != SYSX_TYPE_INFO)
                requests.add (block);

        return requests;
    }

    using Edit = NotedEdit;

    /** A box the user answered, and the answer. */
    struct Answered
    {
        juce::String title, message, button;

        /** The box promised that the tool writes what it names later. */
        bool promisesToWrite() const
        {
            return button == UnwrittenEditsBox::cancelButton
                && (message.contains ("once the device answers") || message.contains ("try again to write"));
        }
    };
}

class RoadsMeet : public SimulatedAppFixture,
                  public ::testing::WithParamInterface<MeetCase>
{
protected:
    static constexpr int editedRow = 16, landedRow = 20;
    static constexpr int chosenPreset = 2;

    void SetUp() override
    {
        SimulatedAppFixture::SetUp();
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
        main->boxPresenter.showBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
        {
            // A box with one button only tells: it counts as answered once shown.
            if (options.getNumButtons() <= 1)
                answered.push_back ({ options.getTitle(), options.getMessage(), options.getButtonText (0) });

            main->readBox (options.getTitle() + ": " + options.getMessage(), options, std::move (answer));
        };
    }

    std::shared_ptr<SimulatedProductRunner> connect()
    {
        auto config = jorvekConfig();
        config.reenumerationDelayMs = 5;

        auto product = plugInPatterned (config);
        EXPECT_TRUE (product->waitUntilIdle (2000));
        product->getProduct().clearAppliedWrites();
        product->clearLogs();
        return product;
    }

    RouterListMidi& grid()
    {
        auto& g = *main->getRouter()->getRouterList();
        g.rebuildIfScheduled();
        return g;
    }

    /** A route clicked in the grid as the user clicks it, when the grid lets the user: the edit is
        noted with the value the product is to hold. False when the row can't be edited now. */
    bool clickRoute (int row, int output)
    {
        return clickRouteAndNote (grid(), device(), row, output, edits, [this] { pump (20); });
    }

    /** A product-wide setting changed as the preset bar changes a name: usable while the preset is in doubt. */
    void renamePreset (int preset)
    {
        device().presetNames[preset][0] ^= 0x01000000u;
        const auto word = device().presetNames[preset][0];
        device().markForWrite (kindPresetName, preset);
        device().sendWhenFree (kindPresetName);
        edits.push_back ({ EditNames::describe (device(), kindPresetName, 0, preset),
                           [preset, word] (const SimulatedProduct& p) { return p.getSettings().presetNames[preset][0] == word; } });
    }

    /** The user chooses another preset in the preset bar. */
    void choosePreset (int preset)
    {
        main->getPresets()->setActivePreset (preset);
        edits.push_back ({ EditNames::describe (device(), kindPresetSetting, 0, 0),
                           [preset] (const SimulatedProduct& p) { return p.getCurrentPreset() == preset; } });
    }

    void pressStartUpgrade()
    {
        auto& tab = *main->getUpgrader();
        tab.buttonClicked (tab.startUpgradeButton.get());
    }

    /** Answers the boxes that wait, as the user of each case does: "Cancel" while the product is
        there (the tool is to write what it holds), else the answer that goes on. */
    void answerBoxes (SimulatedProductRunner& product)
    {
        while (! main->openBoxes.empty())
        {
            const auto options = main->openBoxes.front().options;
            juce::String button;

            if (options.getTitle() == UnwrittenEditsBox::title)
                button = product.isPluggedIn() || options.getButtonText (0) != UnwrittenEditsBox::quitAnywayButton
                             ? UnwrittenEditsBox::cancelButton : UnwrittenEditsBox::quitAnywayButton;
            else if (options.getTitle() == QuitSequence::upgradeBoxTitle)
                button = QuitSequence::letUpgradeFinishButton;
            else
                button = options.getButtonText (0);

            answered.push_back ({ options.getTitle(), options.getMessage(), button });
            ASSERT_TRUE (main->answerBox (button)) << button;
        }
    }

    /** The tool has come to rest: it quit, or the product is gone and shown so, or nothing is out,
        waits, pauses or is held, and no upgrade is on its way. */
    bool settled (SimulatedProductRunner& product)
    {
        if (! main->openBoxes.empty() || main->boxPresenter.isShowing())
            return false;

        if (quitRequested())
            return true;

        auto& d = device();

        if (main->quitSequence.isUnderWay() || main->firmwareUpgrade.isStartPending())
            return false;

        if (! product.isPluggedIn())
            return main->connectionMonitor.connectionState == 0 && d.productCode == productNone;

        return d.waitingForReply == 0 && ! d.hasAnyWork() && ! d.isRecoveryPaused() && ! d.isInLostAnswerEpisode()
            && ! grid().isTimerRunning() && ! main->firmwareUpgrade.isUnderWay() && ! main->firmwareUpgrade.isStartPending()
            && (d.deviceMode == 0 || d.isEverythingKnown());
    }

    std::vector<Edit> edits;
    std::vector<Answered> answered;
};

TEST_P (RoadsMeet, EveryEditIsOnTheProductOrNamedInABoxTheUserAnswered)
{
    const auto& c = GetParam();
    auto product = connect();
    const auto image = makeFirmware (38, 600);
    const auto restartsBefore = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).size();

    if (c.road == Road::upgradeStart)
    {
        main->getUpgrader()->manualUpdateToggle->setToggleState (true, juce::sendNotificationSync);
        main->getUpgrader()->loadFirmwareFile (writeFirmwareFile (image));
        ASSERT_GT (device().firmwareImageSize, 0u);
    }

    // The trouble meets the road's first request.
    auto arm = [&]
    {
        switch (c.trouble)
        {
            case Trouble::deafLink:   product->goDeaf(); break;
            case Trouble::refusal:    product->injectFaultOnce (Fault::refuseWithError, 0); break;
            case Trouble::lostAnswer: product->injectFaultOnce (Fault::dropAnswer, 0); break;
        }
    };

    switch (c.road)
    {
        case Road::closeRoad:
            ASSERT_TRUE (clickRoute (editedRow, 25));
            arm();
            main->quitSequence.begin();
            break;

        case Road::upgradeStart:
            ASSERT_TRUE (clickRoute (editedRow, 25));
            arm();
            pressStartUpgrade();
            break;

        case Road::presetChange:
            arm();
            choosePreset (chosenPreset);
            break;

        case Road::backOffPause:
            ASSERT_TRUE (clickRoute (editedRow, 25));
            arm();
            break;
    }

    auto troubleMet = [&]
    {
        return c.trouble == Trouble::deafLink ? ! product->getLostRequests().isEmpty() : product->faultWasInjected();
    };

    ASSERT_TRUE (pumpUntil (troubleMet, 10000)) << main->statusLabel->getText();

    // The landing comes inside the road's wait: in the pause, or half a second into the reply wait.
    if (c.road == Road::backOffPause)
        ASSERT_TRUE (pumpUntil ([this] { return device().isRecoveryPaused(); }, 10000));

    pump (c.road == Road::backOffPause ? 300 : 500);

    switch (c.landing)
    {
        case Landing::edit:
            if (! clickRoute (landedRow, 26))
                renamePreset (1);
            break;

        case Landing::close:        main->quitSequence.begin(); break;
        case Landing::unplug:       product->unplug(); break;
        case Landing::downloadEnd:  main->postCallBacksMessage (firmwareFile, image.hexText, {}, {}); break;
    }

    // What landed is taken in before the user answers anything.
    pump (20);

    // The user answers each box as it comes; a deaf link hears again once the first box is answered,
    // or after a while when none comes.
    const auto landed = deviceClockNow();
    bool healed = c.trouble != Trouble::deafLink;
    auto restartsNow = [&] { return ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).size(); };
    auto restartsSeen = restartsNow();
    bool restartedOnTheWayOut = false;

    ASSERT_TRUE (pumpUntil ([&]
    {
        // A restart while the tool is on its way out would cut the quit road.
        if (restartsNow() > restartsSeen && main->quitSequence.isUnderWay())
            restartedOnTheWayOut = true;

        restartsSeen = restartsNow();
        answerBoxes (*product);

        if (! healed && (! answered.empty() || deviceClockNow() - landed > 10000))
        {
            product->hearAgain();
            healed = true;
        }

        return healed && settled (*product);
    }, 60000)) << main->statusLabel->getText() << ", boxes open " << (int) main->openBoxes.size();

    if (product->isPluggedIn())
        ASSERT_TRUE (product->waitUntilIdle (2000));

    // What the case came to, for whoever reads the run.
    const bool verbose = juce::SystemStats::getEnvironmentVariable ("PELLION_VERBOSE", {}).isNotEmpty();
    juce::StringArray shown;

    for (auto& a : answered)
        shown.add ("\"" + a.title + "\" -> " + a.button + (verbose ? " [" + a.message.replace ("\n", " / ") + "]" : juce::String()));

    std::cout << c.name << ": " << edits.size() << " edits, " << (product->isPluggedIn() ? "product there" : "product gone")
              << (quitRequested() ? ", quit" : "") << ", boxes answered: " << (shown.isEmpty() ? juce::String ("none") : shown.joinIntoString ("; "))
              << std::endl;

    // Every edit is on the product, or named in a box whose answer let it go: a box that promised
    // to write it promised what the product now holds.
    for (auto& edit : edits)
    {
        const bool letGoInABox = std::any_of (answered.begin(), answered.end(), [&] (const Answered& a)
        {
            return a.message.contains (edit.name) && ! a.promisesToWrite();
        });

        EXPECT_TRUE (edit.onProduct (product->getProduct()) || letGoInABox)
            << edit.name << " is neither on the product nor named in a box the user answered";
    }

    // "Quit anyway" quits; nothing quits otherwise but the road without anything held.
    for (auto& a : answered)
        if (a.button == UnwrittenEditsBox::quitAnywayButton)
            EXPECT_TRUE (quitRequested()) << a.message;

    // The quit road and the upgrade never cut each other: no restart once the tool was on its way out.
    // An upgrade started by hand before the close is dropped; a firmware download that ends on the
    // road is what the user accepted, and its upgrade starts only once the user stays.
    const auto restarts = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).size() - restartsBefore;
    EXPECT_FALSE (restartedOnTheWayOut) << "the product was restarted under the quit road";

    if ((c.road == Road::closeRoad || c.landing == Landing::close) && (c.landing != Landing::downloadEnd || quitRequested()))
        EXPECT_EQ (restarts, 0u) << "the product was restarted under the quit road";

    if (restarts > 0)
        EXPECT_TRUE (main->statusWasShown ("Firmware upgrade finished with SUCCESS, please disconnect the device"));

    // After the trouble, the first request to reach the product, and every one lost on a deaf link
    // after the first, carries no user data: an edit made meanwhile is never the request that finds
    // out whether the product answers again.
    const auto lost = countedRequests (product->getLostRequests());
    const auto received = countedRequests (product->getReceivedMessages());

    for (int i = 1; i < lost.size(); ++i)
        EXPECT_EQ (typeOf (lost[i]), SYSX_TYPE_READ) << "lost on the deaf link: " << ChainTest::describe (lost[i]);

    const int firstAfterTrouble = c.trouble == Trouble::deafLink ? 0 : 1;

    if (received.size() > firstAfterTrouble)
        EXPECT_EQ (typeOf (received[firstAfterTrouble]), SYSX_TYPE_READ)
            << "the first request after the trouble: " << ChainTest::lines ([&] { juce::StringArray t; for (auto& r : received) t.add (ChainTest::describe (r)); return t; }());
}

INSTANTIATE_TEST_SUITE_P (Meetings, RoadsMeet, ::testing::ValuesIn (everyMeeting()),
                          [] (const auto& info) { return info.param.name; });
