#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "routing/RouterMidi.h"

// A preset change whose answer is lost, comes late or comes spoilt: until the tool has read again
// which preset the product is on and that preset's settings, no setting of a preset goes out, and
// then the screen shows what the product holds. The whole main component against a simulated
// Jorvek; one test per process.

namespace
{
    using Fault = SimulatedProductRunner::FaultOnTheWay;

    struct LossCase
    {
        const char* name;
        Fault fault;
        /** The change itself is lost on its way: the product stays on its preset. */
        bool requestLost;
    };

    void PrintTo (const LossCase& c, std::ostream* os)  { *os << c.name; }
}

class PresetChangeLoss : public SimulatedAppFixture,
                         public ::testing::WithParamInterface<LossCase>
{
protected:
    std::shared_ptr<SimulatedProductRunner> connect()
    {
        auto product = plugInPatterned();
        product->getProduct().clearAppliedWrites();
        grid().rebuildIfScheduled();
        return product;
    }

    RouterListMidi& grid()  { return *main->getRouter()->getRouterList(); }
};

TEST_P (PresetChangeLoss, NothingOfAPresetIsWrittenUntilThePresetAndItsSettingsAreReadAgain)
{
    const auto& c = GetParam();
    auto product = connect();
    useVirtualTime();   // the lost answer times out as soon as nothing else is pending
    const int row = 16;   // the first port after the host slots
    ASSERT_TRUE (grid().outputToggles[row]->isEnabled());

    // The user chooses preset 3; the answer to the change is lost on its way, late or spoilt, or the
    // change itself never reaches the product.
    if (c.requestLost)
    {
        SimulatedProduct::Faults faults;
        faults.ignorePresetChanges = true;
        product->getProduct().setFaults (faults);
    }
    else
    {
        product->injectFaultOnce (c.fault, 0, 4 * 1000 + 50);   // a late answer comes just after the timeout
    }

    main->getPresets()->setActivePreset (2);
    ASSERT_TRUE (pumpUntil ([this] { return ! device().isAwaitingReply() && device().getLostAnswers().getUnansweredInARow() > 0; }, 5000))
        << main->statusLabel->getText();

    // Which preset the product is on is not known: the routing can't be edited, and a row marked
    // all the same (as a control that missed it would) is not written.
    EXPECT_TRUE (device().isPresetInDoubt (kindRouter));
    EXPECT_FALSE (grid().outputToggles[row]->isEnabled());
    device().routerMasks[device().currentPreset][row] ^= 1u;
    device().markForWrite (kindRouter, row);
    device().sendWhenFree();
    EXPECT_EQ (product->getProduct().getCurrentPreset(), c.requestLost ? 0 : 2);
    product->getProduct().setFaults ({});

    // The next monitor ticks read the preset and then its settings again.
    ASSERT_TRUE (pumpUntil ([this] { return device().isEverythingKnown() && ! device().hasAnyWork(); }, 8000))
        << main->statusLabel->getText();

    for (auto& write : product->getProduct().getAppliedWrites())
        EXPECT_NE (write.kind, kindRouter) << "a routing row went out before its preset was read: " << SimulatedProduct::describe (write);

    // The tool is on the product's preset, and shows its values.
    const int productPreset = product->getProduct().getCurrentPreset();
    EXPECT_EQ ((int) device().currentPreset, productPreset);
    const auto store = product->getProduct().getSettings();
    for (int r = 0; r < 30; ++r)
        ASSERT_EQ (device().routerMasks[productPreset][r], store.routerMasks[productPreset][r]) << "row " << r;

    EXPECT_EQ (main->getPresets()->getActivePreset(), productPreset);
    grid().rebuildIfScheduled();
    EXPECT_TRUE (grid().outputToggles[row]->isEnabled());
}

INSTANTIATE_TEST_SUITE_P (Faults, PresetChangeLoss, ::testing::Values (
    LossCase { "answerLost",   Fault::dropAnswer,        false },
    LossCase { "answerLate",   Fault::delayAnswer,       false },
    LossCase { "answerSpoilt", Fault::corruptAnswerByte, false },
    LossCase { "changeLost",   Fault::dropAnswer,        true }),
    [] (const auto& info) { return std::string (info.param.name); });

// A change of preset whose answer was lost went through all the same: the tool's re-ask finds the
// product on the chosen preset, takes the change as written and reads that preset in full. What
// the change left behind is cleared: a later write of the preset setting (another of its options)
// is only that write.
TEST_F (PresetChangeLoss, AChangeWhoseAnswerWasLostLeavesNothingBehind)
{
    auto product = connect();
    useVirtualTime();
    product->injectFaultOnce (Fault::dropAnswer, 0);
    main->getPresets()->setActivePreset (2);

    ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected() && device().waitingForReply == 0 && ! device().hasAnyWork()
                                         && ! device().isInLostAnswerEpisode() && device().isEverythingKnown(); }, 20000))
        << main->statusLabel->getText();
    EXPECT_EQ (product->getProduct().getCurrentPreset(), 2);
    EXPECT_EQ ((int) device().currentPreset, 2);
    EXPECT_EQ (device().getConnectionProgress().presetChanged, 0);
    EXPECT_EQ (ports->getSentRequests (-1, SYSX_TYPE_WRITE, kindPresetSetting).size(), 1u) << "the change went through: not sent again";

    product->clearLogs();
    device().presetSetting ^= 1u << 14;
    device().writePresetSetting();
    ASSERT_TRUE (pumpUntil ([this] { return device().waitingForReply == 0 && ! device().hasAnyWork(); }, 5000));
    EXPECT_EQ (ChainTest::requestsReceived (*product), "write 4/0");
    EXPECT_EQ (product->getProduct().getSettings().presetSetting, device().presetSetting);
}
