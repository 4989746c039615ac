#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/app/ComponentSearch.h"
#include "routing/RouterMidi.h"

using namespace ComponentSearch;

// The request chain never stalls and a timeout never leaves an editor busy, with the whole main
// component against a simulated Jorvek. Every test builds a main component: one per process.

namespace
{
    /** Passes every event on to the application's hub, and runs a step of the test once when a
        full read has ended (the end-of-reading command is out by then). */
    class EndOfReadHook : public DeviceEvents
    {
    public:
        EndOfReadHook (DeviceEvents* applicationEvents, std::function<void()> step)
            : inner (applicationEvents), atEnd (std::move (step)) {}

        void requestGoingOut (int type, int kind) override        { inner->requestGoingOut (type, kind); }
        void itemAnswered (int type, int kind, int item) override  { inner->itemAnswered (type, kind, item); }
        void settingsReset() override                              { inner->settingsReset(); }
        void identityArriving() override                           { inner->identityArriving(); }
        void hostRecordChanged (int index) override                { inner->hostRecordChanged (index); }
        void dumpTextArrived (const juce::String& text) override   { inner->dumpTextArrived (text); }
        void deviceDescriptorArrived() override                    { inner->deviceDescriptorArrived(); }

        void chainEnded (bool fullRead) override
        {
            inner->chainEnded (fullRead);

            if (fullRead && atEnd != nullptr)
                std::exchange (atEnd, nullptr)();
        }

        DeviceEvents* const inner;

    private:
        std::function<void()> atEnd;
    };
}

class ChainStall : public SimulatedAppFixture
{
protected:
    void TearDown() override
    {
        if (hook != nullptr)
            if (auto* d = MidiController::getInstance())
                d->events = hook->inner;

        SimulatedAppFixture::TearDown();
        hook = nullptr;
    }

    std::shared_ptr<SimulatedProductRunner> connect()
    {
        auto product = addProduct (jorvekConfig(), false);
        product->getProduct().setSettings (ChainTest::patternedStore (0));
        product->plugIn();
        EXPECT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
        EXPECT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 5000));
        product->getProduct().clearAppliedWrites();
        return product;
    }

    bool shownGone() const  { return main->infoLabel->getText() == "Information: No device connected"; }

    std::unique_ptr<EndOfReadHook> hook;
};

TEST_F (ChainStall, AnEditMadeWhileTheEndOfReadingIsOutIsWrittenAndAnUnplugThenNoticed)
{
    auto product = addProduct (jorvekConfig(), false);
    product->getProduct().setSettings (ChainTest::patternedStore (0));
    const auto trsRead = ChainTest::patternedStore (0).trsType[0];
    constexpr juce::uint32 typeB = 1u << 16;

    // The user changes a TRS output while the end-of-reading command is out.
    hook = std::make_unique<EndOfReadHook> (device().events, [this]
    {
        ASSERT_TRUE (device().isAwaitingReply());
        device().trsType[0] ^= (juce::int32) typeB;
        device().writeTrsTypes();
    });
    device().events = hook.get();
    product->plugIn();

    ASSERT_TRUE (pumpUntil ([&] { return product->getProduct().getSettings().trsType[0] == (trsRead ^ typeB); }, 12000))
        << main->statusLabel->getText();
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 3000));
    EXPECT_EQ (main->statusLabel->getText(), "-");

    // Nothing is left waiting, so the monitor watches the product again.
    product->unplug();
    EXPECT_TRUE (pumpUntil ([this] { return shownGone(); }, 5000)) << main->infoLabel->getText();
}

//==============================================================================
/** After a write's answer is lost, its editor is usable again, and its next edit is written. */
struct LostAnswerCase
{
    const char* name;
    int kind;
    /** Changes the model as the editor would and marks the write. */
    std::function<void (MidiController&)> edit;
    /** The editor's control for that item can be used. */
    std::function<bool (MainComponent&)> usable;
    /** The editor's panel. */
    std::function<EditorPanel& (MainComponent&)> panel;
    /** The product holds the edit. */
    std::function<bool (const SimulatedProduct::Settings&, const MidiController&)> written;
};

void PrintTo (const LostAnswerCase& c, std::ostream* os)  { *os << c.name; }

class ChainStallLostAnswer : public ChainStall,
                             public ::testing::WithParamInterface<LostAnswerCase>
{
};

TEST_P (ChainStallLostAnswer, TheEditorIsUsableAgainAndItsNextEditIsWritten)
{
    const auto& c = GetParam();
    auto product = connect();
    useVirtualTime();   // the lost answer times out as soon as nothing else is pending
    main->tabs->setCurrentTabIndex (main->tabs->getNumTabs() - 1);   // every editor exists; none needs to be shown
    ASSERT_TRUE (c.usable (*main));

    // The answer to the write is lost: the request times out.
    product->injectFaultOnce (SimulatedProductRunner::FaultOnTheWay::dropAnswer, 0);
    c.edit (device());
    device().sendWhenFree (c.kind);
    main->connectionMonitor.stop();
    ASSERT_TRUE (pumpUntil ([this] { return main->statusWasShown (ChainTest::timeoutStatus); }, 5000));

    // The timeout ends the chain for the editor as well, before anything is read again.
    pump (50);
    EXPECT_EQ (c.panel (*main).enablementKey.getMode(), editorIdle) << "the editor stayed busy after the timeout";

    // What the timeout lost is read again at the monitor's next look, and the editor can be used
    // once it is.
    main->connectionMonitor.start();
    ASSERT_TRUE (pumpUntil ([&] { return c.usable (*main); }, 5000))
        << "the editor stayed busy after the timeout: " << main->statusLabel->getText();

    // The edit whose answer was lost was held, and reaches the product once it answers again.
    ASSERT_TRUE (pumpUntil ([&] { return c.written (product->getProduct().getSettings(), device()) && ! device().hasAnyWork(); }, 5000));

    c.edit (device());
    device().sendWhenFree (c.kind);
    ASSERT_TRUE (pumpUntil ([&] { return c.written (product->getProduct().getSettings(), device()); }, 5000));
    EXPECT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 3000));
}

INSTANTIATE_TEST_SUITE_P (Editors, ChainStallLostAnswer, ::testing::Values (
    LostAnswerCase { "router", kindRouter,
        [] (MidiController& d) { d.routerMasks[0][16] ^= 1u; d.markForWrite (kindRouter, 16); },
        [] (MainComponent& m)
        {
            // The grid is not shown: its rows are made for the product when it is brought up to date.
            auto& grid = *m.getRouter()->getRouterList();
            grid.rebuildIfScheduled();
            return grid.outputToggles[16]->isEnabled() && m.getRouter()->buttonReset->isEnabled();
        },
        [] (MainComponent& m) -> EditorPanel& { return *m.getRouter(); },
        [] (const SimulatedProduct::Settings& s, const MidiController& d) { return s.routerMasks[0][16] == d.routerMasks[0][16]; } },
    LostAnswerCase { "filter", kindChannelFilter,
        [] (MidiController& d) { d.filterChannels[0][3] ^= 1u; d.markForWrite (kindChannelFilter, 3); },
        [] (MainComponent& m) { return buttonWithText<juce::TextButton> (*m.getFilter(), "Reset all filters").isEnabled(); },
        [] (MainComponent& m) -> EditorPanel& { return *m.getFilter(); },
        [] (const SimulatedProduct::Settings& s, const MidiController& d) { return s.filterChannels[0][3] == d.filterChannels[0][3]; } },
    LostAnswerCase { "mapper", kindMapper,
        [] (MidiController& d) { d.mapperRecords[0][2].cfg3 ^= 1u; d.markForWrite (kindMapper, 2); },
        [] (MainComponent& m) { return buttonWithText<juce::TextButton> (*m.getMapper(), "Reset all mappers").isEnabled(); },
        [] (MainComponent& m) -> EditorPanel& { return *m.getMapper(); },
        [] (const SimulatedProduct::Settings& s, const MidiController& d) { return s.mappers[0][2].cfg3 == d.mapperRecords[0][2].cfg3; } },
    LostAnswerCase { "settings", kindTrsType,
        [] (MidiController& d) { d.trsType[0] ^= (juce::int32) (1u << 16); d.markForWrite (kindTrsType, 0); },
        [] (MainComponent& m) { return m.getSettings()->getTrsPanel()->outputList.isEnabled(); },
        [] (MainComponent& m) -> EditorPanel& { return *m.getSettings(); },
        [] (const SimulatedProduct::Settings& s, const MidiController& d) { return s.trsType[0] == (juce::uint32) d.trsType[0]; } }),
    [] (const auto& info) { return std::string (info.param.name); });
