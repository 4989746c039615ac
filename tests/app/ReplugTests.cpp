#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/app/NotedEdits.h"
#include "app/WebEndpoints.h"
#include "device/EditNames.h"
#include "routing/RouterMidi.h"

#include <iostream>

// A product that drops off the bus and comes back at once, under the same names in the same list
// places but with new port identifiers: wherever the tool is when it happens, it lets the product go,
// connects it and reads it again. Nothing goes into the dead ports once the monitor noticed, and
// every edit the user made is on the product or named in a box. The whole main component against a simulated Jorvek, on the
// virtual clock; one test per process.

namespace
{
    using Fault = SimulatedProductRunner::FaultOnTheWay;

    enum class When { betweenScans, replyWait, backOffPause, closeRoad };

    struct ReplugCase
    {
        const char* name;
        When when;
    };

    void PrintTo (const ReplugCase& c, std::ostream* os)  { *os << c.name; }

    using Edit = NotedEdit;
}

class Replug : public SimulatedAppFixture,
               public ::testing::WithParamInterface<ReplugCase>
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();

        // The firmware check that follows each connection is answered at once, with no catalogue.
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }

    std::shared_ptr<SimulatedProductRunner> connect()
    {
        return plugInPatterned();
    }

    RouterListMidi& grid()
    {
        auto& g = *main->getRouter()->getRouterList();
        g.rebuildIfScheduled();
        return g;
    }

    /** A route clicked in the grid as the user clicks it; the edit goes out after the grid's debounce. */
    bool clickRoute (int row, int output)
    {
        return clickRouteAndNote (grid(), device(), row, output, edits, [this] { pump (20); });
    }

    /** Pumps until the monitor's next tick has looked at the ports. */
    bool pumpUntilNextTick()
    {
        const auto looks = ports->getScanTimes().size();
        return pumpUntil ([&] { return ports->getScanTimes().size() > looks; }, 2000);
    }

    /** The user keeps the tool at every box that asks: "Cancel". */
    void answerBoxes()
    {
        while (! main->openBoxes.empty())
            ASSERT_TRUE (main->answerBox (main->openBoxes.front().options.getButtonText (main->openBoxes.front().options.getNumButtons() - 1)));
    }

    std::vector<Edit> edits;
};

TEST_P (Replug, TheToolConnectsAndReadsAgainAndNoEditIsLostOrSentIntoTheDeadPorts)
{
    const auto& c = GetParam();
    auto product = connect();
    const auto deadOutput = product->getOutputInfo().identifier;
    const auto readsBefore = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ).size();

    switch (c.when)
    {
        case When::betweenScans:
            // Clicked 300 ms after a tick: its debounce ends 300 ms after the next tick, when the
            // product has just dropped off.
            ASSERT_TRUE (pumpUntilNextTick());
            pump (300);
            ASSERT_TRUE (clickRoute (16, 25));
            ASSERT_TRUE (pumpUntilNextTick());
            pump (5);
            break;

        case When::replyWait:
            // The answer to the edit is on its way when the product drops off.
            product->injectFaultOnce (Fault::delayAnswer, 0, 3000);
            ASSERT_TRUE (clickRoute (16, 25));
            ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected(); }, 5000));
            pump (500);
            ASSERT_TRUE (device().isAwaitingReply());
            break;

        case When::backOffPause:
            product->injectFaultOnce (Fault::dropAnswer, 0);
            ASSERT_TRUE (clickRoute (16, 25));
            ASSERT_TRUE (pumpUntil ([this] { return device().isRecoveryPaused(); }, 10000));
            pump (300);
            break;

        case When::closeRoad:
            // The close road waits for the edit's answer when the product drops off.
            product->injectFaultOnce (Fault::delayAnswer, 0, 3000);
            ASSERT_TRUE (clickRoute (16, 25));
            main->quitSequence.begin();
            ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected(); }, 5000));
            pump (300);
            ASSERT_TRUE (main->quitSequence.isUnderWay());
            break;
    }

    const auto sentBeforeReplug = ports->getSent().size();
    const auto replugged = deviceClockNow();
    product->replug();
    ASSERT_NE (product->getOutputInfo().identifier, deadOutput);

    ASSERT_TRUE (pumpUntil ([&]
    {
        answerBoxes();
        return ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ).size() > readsBefore
            && device().waitingForReply == 0 && ! device().hasAnyWork() && main->statusLabel->getText() == "-";
    }, 20000)) << main->statusLabel->getText();

    // The times on the device clock, from the replug: the loss noticed, the product asked again,
    // and everything read after the turn to its host core. The firmware check in between fetches the
    // catalogue on a worker thread, in real time, while the virtual clock runs on: it is left out.
    auto firstAfter = [replugged] (const std::vector<ObservedPortSystem::Sent>& sent)
    {
        for (auto& s : sent)
            if (s.time >= replugged)
                return s.time;

        return replugged;
    };

    auto lineAfter = [replugged] (const std::vector<RecordingMainComponent::Line>& lines, const juce::String& text)
    {
        for (auto& line : lines)
            if (line.time >= replugged && line.text == text)
                return line.time;

        return replugged;
    };

    const auto noticed = lineAfter (main->infoLines, "Information: No device connected") - replugged;
    const auto askedAgain = firstAfter (ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)) - replugged;
    const auto switched = lineAfter (main->statusLines, "Switching to Pv core...");
    const auto readAfterSwitch = firstAfter (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ)) - switched;
    std::cout << "[ replug   ] " << c.name << ": loss noticed after " << noticed << " ms, product asked again after " << askedAgain
              << " ms, all settings read " << readAfterSwitch << " ms after the turn to the host core: "
              << askedAgain + readAfterSwitch << " ms without the firmware check" << std::endl;
    RecordProperty ("replugToReadMs", (int) (askedAgain + readAfterSwitch));
    EXPECT_GT (askedAgain, noticed);

    // Read again, through the new ports.
    EXPECT_TRUE (device().isEverythingKnown());
    EXPECT_EQ (device().productCode, productJorvek);
    EXPECT_FALSE (main->quitSequence.isUnderWay()) << "the user stayed";
    ChainTest::expectSameTables (ChainTest::snapshotOf (device(), device().currentPreset),
                                 ChainTest::snapshotOf (product->getProduct().getSettings(), device().currentPreset), "after the replug");

    // The ports are looked at every tick, not before every request: a write whose debounce ends
    // between the replug and the next tick goes into the dead port, and is named below. Nothing
    // goes there once the tick has noticed the loss.
    const auto sent = ports->getSent();

    for (auto i = sentBeforeReplug; i < sent.size(); ++i)
        EXPECT_FALSE (sent[i].port == deadOutput && sent[i].time >= replugged + noticed)
            << "sent into a dead port at " << sent[i].time << ": " << hexBytes (sent[i].message);

    // Every edit is on the product, or was named in the box that told of the product's loss.
    const auto boxes = main->boxes.joinIntoString ("\n");

    for (auto& edit : edits)
        EXPECT_TRUE (edit.onProduct (product->getProduct()) || boxes.contains (edit.name)) << edit.name << "\nboxes:\n" << boxes;

    EXPECT_TRUE (boxes.contains ("The device was disconnected")) << "the held edit is named as not written: " << boxes;

    // And the tool works on: an edit goes out and reaches the product.
    edits.clear();
    ASSERT_TRUE (clickRoute (18, 27));
    EXPECT_TRUE (pumpUntil ([&] { return edits.back().onProduct (product->getProduct()); }, 5000));
}

INSTANTIATE_TEST_SUITE_P (WhereverTheToolIs, Replug,
                          ::testing::Values (ReplugCase { "betweenScans", When::betweenScans },
                                             ReplugCase { "replyWait", When::replyWait },
                                             ReplugCase { "backOffPause", When::backOffPause },
                                             ReplugCase { "closeRoad", When::closeRoad }),
                          [] (const auto& info) { return std::string (info.param.name); });
