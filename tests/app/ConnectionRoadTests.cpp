/*
 * Tests here take the simulated app through connecting a product: a Jorvek identified by its
 * device core and then read through its host core, a restart into the bootloader, a Calder found
 * at the next tick, a bootloader port opened at startup, and a port that fails to open. Each test
 * adds a simulated product and calls pumpUntil, which runs the app until a condition holds or the
 * time budget in milliseconds runs out. It then checks the device model, the connection monitor,
 * the status lines and what the simulated ports recorded. The last test instead starts the demo
 * build on a virtual display and reads its window by OCR.
 */
#include "support/app/SimTestSupport.h"
#include "support/app/DemoSession.h"

// Every test here builds a main component, which deletes the device object when it goes:
// run them through ctest (one process per test) or one at a time.

namespace
{
    constexpr int jorvekHostId = 38, jorvekDeviceId = 39;

    // Returns the byte at offset 5, or -1 when the message has five bytes or fewer. A six-byte
    // message gives its last byte and a five-byte one gives -1. The tests compare this byte with a
    // core's id to tell which core answered.
    int idByteOf (const juce::MemoryBlock& message)
    {
        return message.getSize() > 5 ? (int) static_cast<const juce::uint8*> (message.getData())[5] : -1;
    }
}

using ConnectionRoad = SimulatedAppFixture;

TEST_F (ConnectionRoad, JorvekIsIdentifiedByItsDeviceCoreThenReadThroughItsHostCore)
{
    auto product = addProduct (jorvekConfig ({ 4, 5 }));
    // Holding the reply back lets the checks below see the state the tick left before the identity
    // answer changes it.
    product->setReplyDelay (200);   // time to look at what the tick left, before the answer comes

    ASSERT_TRUE (pumpUntil ([this] { return ! ports->getSentRequests (jorvekDeviceId, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).empty(); }, 2500))
        << "the monitor never asked the product's device core";
    // From here on the product answers at once, so the rest of the read fits in the budgets below.
    product->setReplyDelay (0);
    EXPECT_EQ (device().productCode, productJorvekDevice);
    EXPECT_TRUE (device().midiInput != nullptr);
    EXPECT_TRUE (device().midiOutput != nullptr);
    EXPECT_EQ (main->connectionMonitor.lastScanCode, productJorvekDevice);
    EXPECT_EQ (main->connectionMonitor.connectionState, productJorvekDevice);
    EXPECT_EQ (main->getSettings()->inputPortCombo.getText(), "Jorvek-Pro MIDI 1");
    EXPECT_EQ (main->getSettings()->outputPortCombo.getText(), "Jorvek-Pro MIDI 1");

    // The device core answers; the firmware catalogue can't be had, so the tool turns to the host core.
    ASSERT_TRUE (pumpUntil ([this] { return ! ports->getSentRequests (jorvekHostId, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).empty(); }, 6000));
    // The first message the product sent carries the device core's id, so the answer came from the
    // device core and not the host core.
    EXPECT_EQ (idByteOf (product->getSentMessages()[0]), jorvekDeviceId);
    EXPECT_TRUE (main->statusWasShown ("Waiting for firmware check..."));

    // The host core is asked 500 ms after the switch (the framework's timers may fire up to 100 ms early).
    const auto switched = std::find_if (main->statusLines.begin(), main->statusLines.end(),
                                        [] (auto& line) { return line.text == "Switching to Pv core..."; });
    ASSERT_NE (switched, main->statusLines.end());
    const auto deviceIdentityTime = ports->getSentRequests (jorvekDeviceId, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)[0].time;
    const auto hostIdentityTime = ports->getSentRequests (jorvekHostId, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)[0].time;
    EXPECT_GE ((int) (hostIdentityTime - deviceIdentityTime), 400);
    // Tying the host request to the switch's status line shows it follows that switch, not a later
    // tick.
    EXPECT_LT ((int) (hostIdentityTime - switched->time), 1000);

    ASSERT_TRUE (pumpUntilReadEnds (10000)) << main->statusLabel->getText();
    // The extra 300 ms give a second end-of-read request time to appear, so the count of exactly
    // one is meaningful.
    pump (300);
    EXPECT_EQ (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ).size(), 1u);
    EXPECT_EQ (device().productCode, productJorvek);
    EXPECT_EQ (device().deviceMode, 1);
    EXPECT_EQ (device().getFirstPendingKind(), 0xFF);
    EXPECT_TRUE (main->infoLabel->getText().startsWith ("Jorvek Pro\nDevice Firmware: V7.1\nHost Firmware: "))
        << main->infoLabel->getText();
    EXPECT_TRUE (main->infoLabel->getText().endsWith ("\nSerial: 00A1B2C3445566778899AABB")) << main->infoLabel->getText();
    // The product code has moved to the full product, but the monitor keeps the code the scan
    // found.
    EXPECT_EQ (main->connectionMonitor.connectionState, productJorvekDevice) << "the monitor still serves what the scan found";

    // USB devices plugged into the product's host ports arrive as unsolicited records.
    SimulatedProduct::UsbDeviceSpec keys;
    keys.vidPid = 0x0A4D1234;
    keys.name = "Studio Keys";
    const int keysHandle = product->attachUsbDevice (keys);

    SimulatedProduct::UsbDeviceSpec pads;
    pads.vidPid = 0x1C75A0B2;
    pads.name = "Pad Grid";
    pads.inputCables = 2;
    pads.outputCables = 2;
    const int padsHandle = product->attachUsbDevice (pads);

    const int hostPorts = device().getNumUsbHostPorts();
    // The pads' second output cable is the last record to arrive, at the host port count plus 2,
    // so waiting for it covers every record below.
    ASSERT_TRUE (pumpUntil ([&] { return device().usbHostDevices()[hostPorts + 2].deviceHandle == padsHandle; }, 3000));

    struct Case { int index; const char* direction; int record; int handle; const char* name; };
    // Input records start at 0 and output records at the host port count. Keys takes one of each;
    // pads take two of each, with their second cable named "-2".
    const Case cases[] = {
        { 0, "In",  0,             keysHandle, "Studio Keys-1" },
        { 1, "In",  1,             padsHandle, "Pad Grid-1" },
        { 2, "In",  2,             padsHandle, "Pad Grid-2" },
        { 0, "Out", hostPorts,     keysHandle, "Studio Keys-1" },
        { 2, "Out", hostPorts + 2, padsHandle, "Pad Grid-2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.direction) + " " + juce::String (c.index));
        EXPECT_EQ (device().usbHostDevices()[c.record].deviceHandle, c.handle);
        EXPECT_EQ (device().getPortName (c.index, c.direction, nullptr, true, false, true, true, true, true), c.name);
    }

    EXPECT_EQ (device().usbHostDevices()[0].vidPid, keys.vidPid);
    // No USB device is attached behind index 3, so the port keeps its host port name: index 3 is
    // shown as "In 4".
    EXPECT_EQ (device().getPortName (3, "In", nullptr, true, false, true, true, true, true), "USB-C Host In 4");
}

TEST_F (ConnectionRoad, RestartIntoTheBootloaderComesBackInUpgradeMode)
{
    auto product = addProduct (jorvekConfig ({ 4, 5 }));
    ASSERT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();

    // The command is built first and sent only after buildCommand returns SYSX_OK.
    ASSERT_EQ (device().buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER), SYSX_OK);
    // The application's input identifier is kept so that the port of the bootloader's enumeration
    // can be told apart from it.
    const auto applicationInput = product->getInputInfo().identifier;
    ASSERT_TRUE (device().sendCommand (0.0f));

    // The product takes the command some time before its application's ports leave the bus: it is
    // back when ports of another enumeration are listed.
    ASSERT_TRUE (pumpUntil ([&] { return product->isPluggedIn() && product->getInputInfo().identifier != applicationInput
                                          && product->getProduct().isBootloaderRunning(); }, 3000));
    EXPECT_EQ (product->getInputInfo().name, "Jorvek-Pro Pellion Upg");

    ASSERT_TRUE (pumpUntil ([this] { return main->connectionMonitor.connectionState == productUpgradeMode; }, 4000));
    EXPECT_TRUE (main->statusWasShown ("Kelmora Saffrel Bootloader found"));
    EXPECT_EQ (main->connectionMonitor.lastScanCode, productUpgradeMode);
    EXPECT_EQ (device().inputIdentifier, product->getInputInfo().identifier);
    EXPECT_TRUE (device().midiInput != nullptr);
    EXPECT_TRUE (device().midiOutput != nullptr);

    // The application read left deviceMode at 1; the bootloader's answer brings it to 0.
    ASSERT_TRUE (pumpUntil ([this] { return device().deviceMode == 0; }, 3000));
    const auto replies = product->getSentMessages();
    ASSERT_FALSE (replies.isEmpty());
    EXPECT_EQ (idByteOf (replies.getLast()), 0) << "the bootloader answers with id byte 0";
    EXPECT_TRUE (main->statusWasShown ("Bootloader connected"));
    EXPECT_EQ (device().productName, "Kelmora Jorvek-Pro Bootloader");
    // While the bootloader is connected the filter is locked and the settings are only busy.
    EXPECT_EQ (main->getFilter()->lastEnablementMode, editorLocked);
    EXPECT_EQ (main->getSettings()->lastEnablementMode, editorBusy);

    // The bootloader stays served while its port is there.
    pump (1200);
    EXPECT_EQ (main->connectionMonitor.connectionState, productUpgradeMode);
}

TEST_F (ConnectionRoad, CalderDeviceCoreIsConnectedAtTheNextTick)
{
    // The product starts unplugged, so the plug-in moment below can be timed.
    auto product = addProduct (productConfig (productCalder, { 4, 5 }), false);
    product->setReplyDelay (300);   // time to look at the state the tick left, before the answer

    pump (100);
    product->plugIn();
    const auto pluggedIn = deviceClockNow();

    ASSERT_TRUE (pumpUntil ([this] { return ! ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).empty(); }, 1500));
    const auto identity = ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)[0];
    // The identity request must come within 1200 ms of plugging in, which is the next tick.
    EXPECT_LE ((int) (identity.time - pluggedIn), 1200) << "not the next tick";
    // Byte 5 of the identity request is the id of the core it was sent to.
    EXPECT_EQ ((int) identity.message.getRawData()[5], 35) << "the Calder's device core";
    EXPECT_EQ (device().productCode, productCalderDevice);
    EXPECT_EQ (main->connectionMonitor.connectionState, productCalderDevice);
    EXPECT_TRUE (device().midiInput != nullptr);
    EXPECT_TRUE (device().midiOutput != nullptr);

    product->setReplyDelay (0);
    ASSERT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
    EXPECT_EQ (device().productCode, productCalder);
    EXPECT_TRUE (main->infoLabel->getText().startsWith ("Calder Pro\n")) << main->infoLabel->getText();
}

TEST_F (ConnectionRoad, UpgradeModePortIsOpenedWithoutSettingTheProductCode)
{
    SimulatedProduct::Config config = jorvekConfig ({ 4, 5 });
    // The product starts on its bootloader port, under the name the app looks for in upgrade mode.
    config.startInBootloader = true;
    config.bootloaderPortName = "Jorvek-Pro Pellion Upg";
    auto product = addProduct (config);
    product->setReplyDelay (300);

    device().setProductCode (productGavrel);   // whatever was known before stays

    ASSERT_TRUE (pumpUntil ([this] { return ! ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).empty(); }, 2500));
    EXPECT_TRUE (main->statusWasShown ("Kelmora Saffrel Bootloader found"));
    EXPECT_EQ (main->connectionMonitor.connectionState, productUpgradeMode);
    // Opening the upgrade-mode port leaves the product code as it was and starts no upgrade.
    EXPECT_EQ (device().productCode, productGavrel);
    EXPECT_EQ (device().upgradeInProgress, 0);
    EXPECT_TRUE (device().midiInput != nullptr);
    EXPECT_TRUE (device().midiOutput != nullptr);
}

TEST_F (ConnectionRoad, PortThatFailsToOpenIsTriedAgainOnTheNextTick)
{
    auto product = addProduct (jorvekConfig ({ 4, 5 }));
    // Only the input port fails, yet neither the input nor the output is kept open.
    ports->setInputOpenFails ("Jorvek-Pro MIDI 1", true);

    ASSERT_TRUE (pumpUntil ([this] { return main->statusWasShown ("Error: cannot open the MIDI ports of the device"); }, 2500));
    // The scan count at the first failure is kept, so a later rise in the count marks the next
    // tick's attempt.
    const auto firstFailure = ports->getScanTimes().size();
    EXPECT_EQ (main->connectionMonitor.connectionState, 0);
    EXPECT_TRUE (device().midiInput == nullptr);
    EXPECT_TRUE (device().midiOutput == nullptr);
    // Nothing may be sent while the ports stay closed.
    EXPECT_TRUE (ports->getSent().empty());

    // Still failing on the next tick: tried again, and the error stays.
    ASSERT_TRUE (pumpUntil ([&] { return ports->getScanTimes().size() > firstFailure; }, 1500));
    // A short pump lets the retry finish updating the status label before it is read.
    pump (20);
    EXPECT_EQ (main->statusLabel->getText(), "Error: cannot open the MIDI ports of the device");
    EXPECT_TRUE (ports->getSent().empty());

    // With the failure cleared, the next tick opens the ports and the full read runs to its end.
    ports->setInputOpenFails ("Jorvek-Pro MIDI 1", false);
    ASSERT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
    EXPECT_EQ (device().productCode, productJorvek);
}

//==============================================================================
// The demo build, as a person sees it: its window on a virtual display of its own, read by OCR.
TEST (ConnectionRoadDemo, WindowShowsTheReadJorvek)
{
    // The test is skipped, not failed, when a tool the demo session needs is missing.
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

    const bool connected = demo.waitUntilConnected();
    // The session's files are kept for inspection only when the demo never connected.
    demo.keepFiles = ! connected;

    EXPECT_TRUE (demo.isRunning()) << "the demo quit by itself";
    const auto info = demo.readText (DemoSession::infoLine(), false);
    const auto status = demo.readText (DemoSession::statusLine(), true);
    EXPECT_TRUE (info.contains ("Jorvek Pro")) << "information line read: " << info;
    EXPECT_TRUE (info.contains ("Serial")) << "information line read: " << info;
    // A status line reading "-" means the demo shows no pending message or error.
    EXPECT_EQ (status, "-") << "status line read: " << status << " (screenshot kept in " << demo.folder.getFullPathName() << ")";
}
