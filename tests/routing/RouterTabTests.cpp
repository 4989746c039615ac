/*
 * Drives the router tab of the full application against a simulated product, clicking widgets as a
 * user would and checking which writes reach the product, and when. connect attaches the product,
 * loads the given settings into it before plugging it in, waits for the full read, forces any
 * scheduled grid rebuild and clears the product's log, so each test sees only its own requests.
 * click, waitForIdle and statusTime are the shared steps: the first handles a click completely,
 * the second waits until nothing is awaited, pending or shown, and the third finds when a status
 * line appeared. The tests cover the one-second write debounce, clearing and resetting the
 * routing, mode and unplug handling, the reservation view, and how devices on hubs are grouped.
 */
#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/headless/MessagePump.h"
#include "routing/RouterMidi.h"
#include "routing/DefaultRouting.h"
#include "routing/UsbPortsReservation.h"

// Every test here builds a main component, which deletes the device object when it goes:
// run them through ctest (one process per test) or one at a time.

namespace
{
    // Every write check below filters the sent requests on this id.
    constexpr int jorvekHostId = 38;

    // The same clock stamps the sent requests and the status lines, so the time differences below
    // can be compared directly.
    juce::uint32 now() { return deviceClockNow(); }
}

/** The application with its router tab, against a simulated Jorvek, clicked as a user clicks. */
class RouterTab : public SimulatedAppFixture
{
protected:
    std::shared_ptr<SimulatedProductRunner> connect (const SimulatedProduct::Config& config,
                                                     const SimulatedProduct::Settings* store = nullptr)
    {
        // Added unplugged, so that the given settings are in the product before plugIn starts the
        // full read.
        auto product = addProduct (config, false);

        if (store != nullptr)
            product->getProduct().setSettings (*store);

        product->plugIn();
        EXPECT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
        MessagePump::runWaiting();
        // The grid may still hold a rebuild scheduled by the read. Forcing it here makes the
        // widgets match the read data before any test clicks them.
        grid().rebuildIfScheduled();
        // The read's own requests are cleared, so requestsReceived later lists only what the test
        // caused.
        product->clearLogs();
        return product;
    }

    RouterMidi& tab()        { return *main->getRouter(); }
    RouterListMidi& grid()   { return *tab().getRouterList(); }

    /** A click as the button gets it from the mouse: only an enabled button answers. */
    void click (juce::Button& button)
    {
        button.triggerClick();
        // Runs the messages the click posted, so the model and the grid have been updated when
        // click returns.
        MessagePump::runWaiting();
    }

    // Returns the time of the first status line with this text at or after since, or 0 when there
    // is none.
    juce::uint32 statusTime (const juce::String& text, juce::uint32 since) const
    {
        for (auto& line : main->statusLines)
            if (line.text == text && line.time >= since)
                return line.time;

        return 0;
    }

    // Idle is the same condition the other tests use: no reply awaited, no pending kind and the
    // status label back to "-".
    bool waitForIdle (int timeoutMs)
    {
        return pumpUntil ([this] { return device().waitingForReply == 0 && device().getFirstPendingKind() == 0xFF
                                              && main->statusLabel->getText() == "-"; }, timeoutMs);
    }
};

TEST_F (RouterTab, SeveralClicksGiveOneWriteOfTheRowASecondAfterTheLast)
{
    auto product = connect (jorvekConfig ({ 4, 5 }));
    const int v0 = 16, v1 = 17;

    EXPECT_TRUE (grid().inputButtons[v0]->isEnabled());
    click (*grid().inputButtons[v0]);
    ASSERT_EQ (grid().getSelectedInput(), v0);

    const auto before = device().routerMasks[0][v0];
    juce::uint32 lastClick = 0;

    // Each click comes 250 ms after the last, well within the debounce, so the row's write should
    // wait for the third.
    for (int output : { 25, 26, 27 })
    {
        click (*grid().outputToggles[output]);
        lastClick = now();
        pump (250);
    }

    EXPECT_TRUE (ports->getSentRequests (jorvekHostId, SYSX_TYPE_WRITE, kindRouter).empty()) << "nothing before the debounce";
    // The three toggled outputs are bits 25 to 27, so the row changes by 7 shifted left by 25.
    EXPECT_EQ (device().routerMasks[0][v0], before ^ (7u << 25)) << "the model changes at once";
    EXPECT_TRUE (grid().outputToggles[26]->getToggleState() == ((device().routerMasks[0][v0] >> 26) & 1));

    ASSERT_TRUE (pumpUntil ([this] { return ! ports->getSentRequests (jorvekHostId, SYSX_TYPE_WRITE, kindRouter).empty(); }, 2500));
    ASSERT_TRUE (waitForIdle (3000));
    pump (300);

    const auto writes = ports->getSentRequests (jorvekHostId, SYSX_TYPE_WRITE, kindRouter);
    ASSERT_EQ (writes.size(), 1u);
    // One router row write is 17 bytes, and byte 9 carries the row number, here 16.
    EXPECT_EQ (writes[0].message.getRawDataSize(), 17);
    EXPECT_EQ (writes[0].message.getRawData()[9], v0);
    // The write lands 900 to 1400 ms after the last click, not the first, so the debounce restarts
    // with each click.
    EXPECT_GE ((int) (writes[0].time - lastClick), 900);
    EXPECT_LE ((int) (writes[0].time - lastClick), 1400);

    const auto shown = statusTime ("Writing router settings...", lastClick);
    EXPECT_NE (shown, 0u);
    // A 5 ms allowance: the status must not appear before the write is sent.
    EXPECT_GE (shown, writes[0].time - 5) << "the status names the write when it goes out";
    EXPECT_EQ (main->statusLabel->getText(), "-");
    EXPECT_EQ (product->getProduct().getSettings().routerMasks[0][v0], device().routerMasks[0][v0]);
    EXPECT_EQ (ChainTest::requestsReceived (*product), "write 0/16");

    click (*grid().inputButtons[v1]);
    EXPECT_EQ (grid().getSelectedInput(), v1);
}

TEST_F (RouterTab, AnInputClickedWhileAWriteWaitsIsSelectedAndEachRowKeepsItsOwnRoutes)
{
    auto product = connect (jorvekConfig ({ 4, 5 }));
    const int midiIn1 = 24, midiIn2 = 25, midiOut1 = 24, midiOut2 = 25;
    const auto settingsBefore = product->getProduct().getSettings();
    const auto* before = settingsBefore.routerMasks[0];

    // Within one second, as a new user clicks: MIDI In 1, MIDI Out 1, MIDI In 2, MIDI Out 2.
    click (*grid().inputButtons[midiIn1]);
    click (*grid().outputToggles[midiOut1]);
    click (*grid().inputButtons[midiIn2]);
    EXPECT_EQ (grid().getSelectedInput(), midiIn2) << "the click selects its input at once";
    EXPECT_TRUE (grid().isTimerRunning()) << "the first route still waits to be written";
    // The ticks are redrawn from row 25 straight away, even though row 24's change has not been
    // written yet.
    EXPECT_EQ (grid().outputToggles[midiOut1]->getToggleState(), ((device().routerMasks[0][midiIn2] >> midiOut1) & 1) != 0)
        << "the ticks show the input selected";
    click (*grid().outputToggles[midiOut2]);

    ASSERT_TRUE (pumpUntil ([this] { return ports->getSentRequests (jorvekHostId, SYSX_TYPE_WRITE, kindRouter).size() >= 2; }, 2500))
        << ChainTest::requestsReceived (*product);
    ASSERT_TRUE (waitForIdle (3000));

    const auto settingsAfter = product->getProduct().getSettings();
    const auto* store = settingsAfter.routerMasks[0];
    // XOR with a single bit: row 24 has only out 1 flipped, so out 2's click did not reach it.
    EXPECT_EQ (store[midiIn1], before[midiIn1] ^ (1u << midiOut1)) << "MIDI In 1 keeps only its own change";
    EXPECT_EQ (store[midiIn2], before[midiIn2] ^ (1u << midiOut2));
    // Two separate writes, one per row touched, in row order.
    EXPECT_EQ (ChainTest::requestsReceived (*product), "write 0/24\nwrite 0/25");

    // After the writes, the application's model and the product agree on all 30 of the product's
    // rows.
    for (int row = 0; row < 30; ++row)
        EXPECT_EQ (store[row], device().routerMasks[0][row]) << row;
}

TEST_F (RouterTab, ClearRouterWritesEveryRowOfTheProductInOrder)
{
    auto product = connect (jorvekConfig ({ 4, 5 }));
    // Row 35 is set in the model only; the clear must zero it there without sending it.
    device().routerMasks[0][35] = 0x1234u;     // beyond the Jorvek's 30 ports

    click (*tab().buttonClear);
    ASSERT_TRUE (waitForIdle (5000));

    juce::StringArray expected;
    for (int row = 0; row < 30; ++row)
        expected.add ("write 0/" + juce::String (row));

    EXPECT_EQ (ChainTest::requestsReceived (*product), expected.joinIntoString ("\n"));
    EXPECT_TRUE (main->statusWasShown ("Writing router settings..."));

    const auto store = product->getProduct().getSettings();

    // Every model row is zero, including row 35, while only the 30 rows the product has were
    // written.
    for (int row = 0; row < MidiController::numRouterRows; ++row)
        EXPECT_EQ (device().routerMasks[0][row], 0u) << row;

    for (int row = 0; row < 30; ++row)
        EXPECT_EQ (store.routerMasks[0][row], 0u) << row;
}

TEST_F (RouterTab, ResetRouterWritesTheDefaultsKeepsTheCableMasksThenWritesTheChangedReservations)
{
    // The stored settings start from the defaults, plus one cable mask, two reservations and
    // routing in presets 0 and 1, so the test can check what the reset changes and what it leaves.
    auto store = SimulatedProduct (jorvekConfig ({ 4, 5 })).getDefaultSettings();
    store.usbDevicePortMasks[0] = { 0x05821234, 0xFFFFFFFEu };
    store.portReservations[3] = { 0x05821234, 0x0002 };
    store.portReservations[16 + 5] = { 0x0A4D1234, 0x0100 };
    store.routerMasks[0][2] = 0xFFu;
    store.routerMasks[1][2] = 0xABu;

    auto product = connect (jorvekConfig ({ 4, 5 }), &store);
    ASSERT_EQ (device().portReservations[3].vidPid, 0x05821234);

    // Slowed replies keep the reset in flight long enough to see the reservation caption change.
    // Normal speed returns before waiting for the end.
    product->setReplyDelay (20);
    click (*tab().buttonReset);
    EXPECT_EQ (tab().buttonPortReservation->getButtonText(), "Apply ports reservation");
    product->setReplyDelay (0);
    ASSERT_TRUE (waitForIdle (5000));
    pump (200);

    juce::StringArray expected;
    for (int row = 0; row < 30; ++row)
        expected.add ("write 0/" + juce::String (row));
    // After the 30 rows come the writes for the two reservation entries the store had set, 3 and
    // 21, and no others.
    expected.add ("write 9/3");
    expected.add ("write 9/21");
    EXPECT_EQ (ChainTest::requestsReceived (*product), expected.joinIntoString ("\n"));

    juce::uint32 defaults[MidiController::numRouterRows] = {};
    DefaultRouting::fillPreset (defaults, productJorvek, device().hostFirmwareVersion);
    const auto after = product->getProduct().getSettings();

    for (int row = 0; row < 30; ++row)
        EXPECT_EQ (after.routerMasks[0][row], defaults[row]) << row;

    EXPECT_EQ (after.routerMasks[1][2], 0xABu) << "another preset keeps its routing";
    EXPECT_EQ (after.usbDevicePortMasks[0].mask, 0xFFFFFFFEu);
    EXPECT_EQ (device().usbDevicePortMasks[0].vidPid, 0x05821234) << "the cable masks stay";
    EXPECT_EQ (device().usbDevicePortMasks[0].mask, 0xFFFFFFFEu);
    // Both reservation entries come back cleared, with vidPid -1.
    EXPECT_EQ (after.portReservations[3].vidPid, -1);
    EXPECT_EQ (after.portReservations[3].cable, 0x007F);
    EXPECT_EQ (after.portReservations[21].vidPid, -1);
    EXPECT_EQ (tab().buttonPortReservation->getButtonText(), "USB-C Host Ports reservation")
        << "the acknowledged reservation write restores the caption";
}

TEST_F (RouterTab, TheTabFollowsTheModeAndTheUnplug)
{
    auto product = connect (jorvekConfig ({ 4, 5 }));

    EXPECT_TRUE (tab().buttonReset->isEnabled());
    EXPECT_TRUE (tab().buttonClear->isEnabled());
    EXPECT_TRUE (tab().buttonPortReservation->isEnabled());
    EXPECT_EQ (tab().buttonPortReservation->getTooltip(), "Define USB devices ports reservation");

    // The reservation view sends what it changes: busy, neither it nor its button can be used.
    click (*tab().buttonPortReservation);
    ASSERT_TRUE (grid().isReservationViewOpen());
    auto* reservations = grid().getUsbPortsReservation();
    ASSERT_NE (reservations, nullptr);
    EXPECT_TRUE (reservations->isEnabled());

    // Busy mode disables all three tab buttons, and also the open reservation view and its
    // reset-all button.
    tab().setEditorMode (editorBusy);
    EXPECT_FALSE (tab().buttonReset->isEnabled());
    EXPECT_FALSE (tab().buttonClear->isEnabled());
    EXPECT_FALSE (tab().buttonPortReservation->isEnabled());
    EXPECT_FALSE (reservations->isEnabled());
    EXPECT_FALSE (reservations->resetAllButton->isEnabled());

    tab().setEditorMode (editorIdle);
    EXPECT_TRUE (tab().buttonPortReservation->isEnabled());
    EXPECT_TRUE (reservations->isEnabled());
    click (*tab().buttonPortReservation);
    ASSERT_FALSE (grid().isReservationViewOpen());

    tab().setEditorMode (editorBusy);
    // In busy mode inputs can still be selected, but output toggles, which change routing, cannot.
    EXPECT_TRUE (grid().inputButtons[16]->isEnabled());
    EXPECT_FALSE (grid().outputToggles[16]->isEnabled());

    tab().setEditorMode (editorIdle);
    click (*grid().inputButtons[16]);

    // The monitor notices an unplug at its next one-second tick: the edit is made just after a tick,
    // so that the loss is noticed before the edit's debounce ends.
    const auto scans = ports->getScanTimes().size();
    ASSERT_TRUE (pumpUntil ([&] { return ports->getScanTimes().size() > scans; }, 2500));
    pump (100);
    // The toggle starts the debounce just after a monitor scan, so the unplug below is noticed
    // before the debounce ends.
    click (*grid().outputToggles[20]);
    ASSERT_TRUE (grid().isTimerRunning());

    // Unplugged within the debounce: nothing is written to the lost product, nor kept for the next one.
    product->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return main->infoLabel->getText() == "Information: No device connected"; }, 3000));
    // Waits past the debounce, so a write that was kept would have gone out by now.
    pump (1500);

    EXPECT_TRUE (ports->getSentRequests (jorvekHostId, SYSX_TYPE_WRITE, kindRouter).empty());
    EXPECT_TRUE (ChainTest::pendingTableIsEmpty (device()));
    EXPECT_FALSE (tab().buttonReset->isEnabled());
    EXPECT_FALSE (tab().buttonPortReservation->isEnabled());
    EXPECT_EQ (grid().getSelectedInput(), -1);

    // Without a product the grid draws no ports.
    grid().rebuildIfScheduled();
    // Not every slot has a widget, so null entries are skipped and only existing ones must be
    // hidden.
    for (int i = 0; i < RouterListCommon::portSlotCapacity; ++i)
    {
        if (auto* input = grid().inputButtons[i].get())
            EXPECT_FALSE (input->isVisible()) << i;

        if (auto* output = grid().outputToggles[i].get())
            EXPECT_FALSE (output->isVisible()) << i;
    }

    // Unplugging empties every cable-mask entry, with vidPid -1.
    for (auto& entry : device().usbDevicePortMasks)
        EXPECT_EQ (entry.vidPid, -1);
}

TEST_F (RouterTab, OpeningTheReservationViewWithinTheSecondKeepsTheEdit)
{
    auto product = connect (jorvekConfig ({ 4, 5 }));
    const int v2 = 18;

    click (*grid().inputButtons[v2]);
    click (*grid().outputToggles[20]);
    const auto edited = device().routerMasks[0][v2];

    // Painting shows the routing; it changes nothing.
    const auto ticked = grid().outputToggles[20]->getToggleState();
    // Taking a snapshot runs a paint, and the toggle state and selection must stay as they were.
    grid().createComponentSnapshot (grid().getLocalBounds());
    EXPECT_EQ (grid().outputToggles[20]->getToggleState(), ticked);
    EXPECT_EQ (grid().getSelectedInput(), v2);

    click (*tab().buttonPortReservation);
    ASSERT_TRUE (grid().isReservationViewOpen());
    EXPECT_EQ (grid().getSelectedInput(), -1) << "opening the view clears the selection";
    EXPECT_FALSE (grid().inputButtons[v2]->isEnabled());

    // The edit made before the view opened is still written, once, for row 18 only.
    ASSERT_TRUE (pumpUntil ([this] { return ! ports->getSentRequests (jorvekHostId, SYSX_TYPE_WRITE, kindRouter).empty(); }, 2500));
    ASSERT_TRUE (waitForIdle (3000));
    EXPECT_EQ (ChainTest::requestsReceived (*product), "write 0/18");
    EXPECT_EQ (product->getProduct().getSettings().routerMasks[0][v2], edited);

    click (*tab().buttonPortReservation);
    EXPECT_FALSE (grid().isReservationViewOpen());
    EXPECT_TRUE (grid().inputButtons[v2]->isEnabled());
}

TEST_F (RouterTab, DevicesOnHubsAreGroupedUnderTheirHubPorts)
{
    auto product = connect (jorvekConfig ({ 4, 5 }));
    grid().rebuildIfScheduled();
    // With no host device attached, the grid shows the "no device" label instead of the count.
    EXPECT_TRUE (grid().noDeviceInLabel->isVisible());
    EXPECT_EQ (grid().noDeviceInLabel->getText(), "No MIDI device connected");
    EXPECT_FALSE (grid().availableInLabel->isVisible());

    // An external hub's device is plugged in first; the built-in hub's devices still come first.
    SimulatedProduct::UsbDeviceSpec synth;
    synth.vidPid = 0x11112222;
    synth.name = "SYNTH";
    synth.hubId = 2;
    synth.hubPort = 3;
    synth.hubPortCount = 4;
    product->attachUsbDevice (synth);

    SimulatedProduct::UsbDeviceSpec keys;
    keys.vidPid = 0x33334444;
    keys.name = "KEYS";
    keys.outputCables = 2;
    keys.inputCables = 2;
    keys.hubId = 1;
    keys.hubPort = 2;
    keys.hubPortCount = 6;
    product->attachUsbDevice (keys);

    // 16 + 2 is slot 2 in the second half of the host records. Both KEYS records must be read, and
    // then the queued work must end before the rebuild.
    ASSERT_TRUE (pumpUntil ([this] { return device().usbHostDevices()[2].deviceHandle != -1
                                             && device().usbHostDevices()[16 + 2].deviceHandle != -1; }, 3000));
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 3000)) << "the host records are not all read";
    grid().rebuildIfScheduled();

    // Lists each visible label's text with its Y position, so order and placement are checked in
    // one string.
    auto shownTexts = [] (std::unique_ptr<juce::Label>* labels, int count)
    {
        juce::StringArray texts;
        for (int i = 0; i < count; ++i)
            if (labels[i]->isVisible())
                texts.add (labels[i]->getText() + " @" + juce::String (labels[i]->getY()));
        return texts.joinIntoString (" | ");
    };

    // KEYS is listed first, on the built-in hub 1, even though SYNTH was attached first.
    EXPECT_EQ (shownTexts (grid().hubLabelsIn, 24), "KEYS [In 2/6] @588 | SYNTH [Hub 3/4] @686");
    EXPECT_EQ (shownTexts (grid().hubLabelsOut, 24), "KEYS [Out 2/6] @588 | SYNTH [Hub 3/4] @686");

    // Host inputs: SYNTH took slot 0 when it came, KEYS slots 1 and 2.
    EXPECT_EQ (grid().inputButtons[1]->getButtonText(), "KEYS-1");
    // Rows are 32 px apart and start 34 px below their heading: KEYS at 588 gives rows 622 and
    // 654, and SYNTH's heading at 686 gives its row at 720.
    EXPECT_EQ (grid().inputButtons[1]->getY(), 622);
    EXPECT_EQ (grid().inputButtons[2]->getY(), 654);
    EXPECT_EQ (grid().inputButtons[0]->getY(), 720);
    EXPECT_TRUE (grid().hostInPortButtons[0]->isVisible());
    // The 16 px lock button is centred on a 24 px row: 654 + 12 - 8 = 658.
    EXPECT_EQ (grid().hostInLockButtons[2]->getBounds(), juce::Rectangle<int> (8, 654 + 12 - 8, 16, 16));
    EXPECT_FALSE (grid().hostInPortButtons[3]->isVisible());
    EXPECT_EQ (grid().outputToggles[2]->getY(), 654);
    EXPECT_FALSE (grid().outputToggles[3]->isVisible());

    EXPECT_FALSE (grid().noDeviceInLabel->isVisible());
    EXPECT_TRUE (grid().availableInLabel->isVisible());
    // Three of the 16 host slots are taken, one for SYNTH and two for KEYS, leaving 13.
    EXPECT_EQ (grid().availableInLabel->getText(), "Available host In ports: 13");
    EXPECT_EQ (grid().availableOutLabel->getText(), "Available host Out ports: 13");
    // The last row ends at 720 + 32 = 752; the extra 24 px follows below it.
    EXPECT_EQ (grid().getHeight(), 752 + 24);
    EXPECT_TRUE (grid().hostInputsLabel->isVisible());
    EXPECT_EQ (grid().hostInputsLabel->getText(), "USB-C Host Ins");
}
