#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"

// The editors' enablement changes with the chain's phases and with what the device knows, never
// at every request: a full read of the largest product, with the whole main component. One test
// per process.

using EditorEnablement = SimulatedAppFixture;

TEST_F (EditorEnablement, AFullReadOfTheLargestProductChangesEachEditorAFewTimes)
{
    auto product = addProduct (productConfig (productNorrim), false);
    product->getProduct().setSettings (ChainTest::patternedStore (0));

    auto applied = [this]
    {
        int sum = main->mainButtonChanges;

        for (auto* editor : main->getEditorPanels())
            sum += editor->enablementKey.applied;

        return sum;
    };

    product->plugIn();
    ASSERT_TRUE (pumpUntilReadEnds (15000)) << main->statusLabel->getText();
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 5000));

    // Another full read, from an idle tool that knows everything.
    const int before = applied();
    const auto requestsBefore = product->getReceivedMessages().size();
    device().readAllSettings();
    ASSERT_TRUE (pumpUntil ([this] { return ! device().getConnectionProgress().fullReadRunning && ! device().hasAnyWork(); }, 10000));
    const int requests = product->getReceivedMessages().size() - requestsBefore;
    ASSERT_GT (requests, 250);

    // Busy when its kinds' reads start, idle once they end: a handful of changes for each editor,
    // nowhere near one per request.
    const int changes = applied() - before;
    std::cout << "[ enablement ] " << changes << " enablement changes in a read of " << requests << " requests\n";
    EXPECT_LE (changes, 20);

    for (auto* editor : main->getEditorPanels())
        EXPECT_LE (editor->enablementKey.applied, 12) << dynamic_cast<juce::Component*> (editor)->getName();
}
