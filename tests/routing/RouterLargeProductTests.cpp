/*
 * Exercises every row, output toggle and name of the router grid on the two products whose ports
 * outnumber the routing table, and checks that clear and defaults write only rows 0 to 35.
 * fillHostRecords fills both halves of the host-slot records so that every host row is occupied
 * before the grid is built. The parameterised test then builds a RouterMidi tab off the screen,
 * rebuilds the grid and clicks through every input and output as the grid's listener would get
 * them. The second test runs the whole application against a simulated product and compares the
 * write requests it received with the expected row list.
 */
#include "support/app/SimTestSupport.h"
#include "support/headless/MessagePump.h"
#include "support/headless/ChainTestSupport.h"
#include "routing/RouterMidi.h"

/* The Lissar and the Norrim have more ports (40 and 44) than the routing table holds (36 rows of
   32 outputs). Every row, toggle and name is driven here; under the sanitizers any access outside
   a table or a widget array fails. */

namespace
{
    // Goes through the controller's own conversion from digits, so the tests never write the float
    // form of a version by hand.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    /** Fills every host-slot record with one cable of one device, spread over many hubs. */
    void fillHostRecords (MidiController& device)
    {
        const int a = device.getNumUsbHostPorts();

        // Records a to 2a-1 get the same slot numbers as records 0 to a-1 through record % a, so
        // both halves of the table describe the same devices.
        for (int record = 0; record < 2 * a; ++record)
        {
            auto& r = device.usbHostDevices()[record];
            const int slot = record % a;
            // Two neighbouring slots share one handle and differ in cableIndex, so each fake
            // device has two cables. For example, slots 4 and 5 both become handle 102, named "DEV
            // 2", with cables 0 and 1.
            r.deviceHandle = 100 + slot / 2;
            // Four slots per hub through slot / 4, and hubPort runs 1 to 4 within each hub.
            r.hubId = (juce::uint8) (1 + slot / 4);                // six hubs: the built-in one and five more
            r.hubPort = (juce::uint8) (1 + slot % 4);
            // Hub 1 reports 12 ports on the 44-port product and 8 on the other; every further hub
            // reports 4.
            r.hubPortCount = (juce::uint8) (r.hubId == 1 ? (device.productCode == productNorrim ? 12 : 8) : 4);
            r.inputCables = r.outputCables = 2;
            r.cableIndex = (juce::uint8) (slot % 2);
            r.deviceInstance = 0;
            r.vidPid = 0x10000 + slot / 2;
            juce::String ("DEV " + juce::String (slot / 2)).copyToUTF8 (r.name, sizeof (r.name));
        }
    }
}

class LargeProductGrid : public DeviceFixture,
                         public ::testing::WithParamInterface<int>
{
};

TEST_P (LargeProductGrid, EveryRowAndToggleStaysWithinTheTables)
{
    connectReadProduct (GetParam(), version (4, 6));
    fillHostRecords (device());
    // Widget index range for the loops below; it runs past the 36 rows the table holds.
    const int ports = device().getNumUsbHostPorts() + device().getNumLocalPorts();

    // The tab is built without a parent and put in idle mode before the rebuild, so enablement is
    // worked out as for an idle editor.
    RouterMidi tab (nullptr);
    tab.setSize (800, 448);
    tab.updateEnablement (editorIdle);
    auto& grid = *tab.getRouterList();
    grid.rebuildGrid();

    EXPECT_EQ (grid.getLayout().shownHostInputs, 24) << "every occupied slot has its row, on six hubs";
    EXPECT_EQ (grid.getLayout().hubHeadingsIn.size(), 24);

    for (int i = 0; i < ports; ++i)
    {
        ASSERT_NE (grid.inputButtons[i], nullptr) << i;
        EXPECT_TRUE (grid.inputButtons[i]->isVisible()) << i;
        // Inputs are enabled only for the 36 table rows and output toggles only for the 32 bits of
        // a row mask.
        EXPECT_EQ (grid.inputButtons[i]->isEnabled(), i < 36) << i;
        EXPECT_EQ (grid.outputToggles[i]->isEnabled(), i < 32) << i;
    }

    // Clicks on every input and output, enabled or not, as the grid's listener gets them.
    std::vector<juce::uint32> before (device().routerMasks[0], device().routerMasks[0] + MidiController::numRouterRows);

    // Selection is cleared and the grid's timer stopped around each input, so every input click
    // selects afresh and no debounced write runs in the middle of the loop. The writes go out
    // later through writePendingChanges.
    for (int i = 0; i < ports; ++i)
    {
        grid.clearInputSelection();
        grid.stopTimer();
        grid.buttonClicked (grid.inputButtons[i].get());

        for (int j = 0; j < ports; ++j)
            grid.buttonClicked (grid.outputToggles[j].get());

        grid.stopTimer();
    }

    for (int row = 0; row < MidiController::numRouterRows; ++row)
        EXPECT_EQ (device().routerMasks[0][row], before[(size_t) row] ^ 0xFFFFFFFFu) << "row " << row << ": each of its 32 routes flipped once";

    for (int i = 0; i < 2 * ports; ++i)
        grid.updatePortName (i);

    for (int i = 0; i < 2 * device().getNumUsbHostPorts(); ++i)
        grid.updateHostPortName (i);

    // Both the last input and output 32 lie beyond the table, so they carry the unavailable
    // tooltip.
    EXPECT_EQ (grid.inputButtons[ports - 1]->getTooltip(), "Not available on this product");
    EXPECT_EQ (grid.outputToggles[32]->getTooltip(), "Not available on this product");

    grid.writePendingChanges();
    // Router rows from 36 up to the end of the pending table must not be queued, even after clicks
    // on every widget.
    for (int row = 36; row < PendingRequests::numItems; ++row)
        ASSERT_FALSE (device().pendingRequests.isPending (kindRouter, row)) << row;

    grid.clearRouter();
    grid.resetRouter (true, true);

    // Painting the whole grid must go through and give an image as tall as the grid.
    auto image = grid.createComponentSnapshot (grid.getLocalBounds());
    EXPECT_EQ (image.getHeight(), grid.getHeight());
}

INSTANTIATE_TEST_SUITE_P (Products, LargeProductGrid, ::testing::Values ((int) productLissar, (int) productNorrim));

//==============================================================================
using LargeProductTab = SimulatedAppFixture;

TEST_F (LargeProductTab, NorrimClearAndDefaultsWriteOnlyTheRowsTheTableHolds)
{
    auto product = addProduct (productConfig (productNorrim));
    ASSERT_TRUE (pumpUntilReadEnds (15000));

    auto& tab = *main->getRouter();
    // Log cleared after the read so that only the reset's requests are compared below.
    product->clearLogs();
    ASSERT_TRUE (tab.buttonReset->isEnabled());
    tab.buttonReset->triggerClick();
    MessagePump::runWaiting();
    // Idle means no reply awaited, no pending kind and the status label back to "-".
    ASSERT_TRUE (pumpUntil ([this] { return device().waitingForReply == 0 && device().getFirstPendingKind() == 0xFF
                                              && main->statusLabel->getText() == "-"; }, 8000));

    juce::StringArray expected;
    // One write of preset 0 for each table row, in row order, and nothing for the ports beyond row
    // 35.
    for (int row = 0; row < 36; ++row)
        expected.add ("write 0/" + juce::String (row));

    EXPECT_EQ (ChainTest::requestsReceived (*product), expected.joinIntoString ("\n"));
    EXPECT_TRUE (main->deviceAlerts.isEmpty());
    EXPECT_FALSE (main->statusWasShown ("Error while reading/writing settings errorCode: 7Ch"));
}
