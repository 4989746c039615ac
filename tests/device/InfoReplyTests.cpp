/*
 * Checks how the device object handles information replies: the identity answer of each core, host
 * record replies whose layout depends on host firmware, and the delayed device report those
 * records start. Each reply is delivered as if it came from the accepted input. Messages posted to
 * the window reach the recording interface only after pumping. The sent list shows what the device
 * answered with. The report tests run on the virtual clock, so the five-second delay is exact and
 * costs no real time.
 */
#include "support/headless/InfoReplySupport.h"
#include "sim/VirtualDeviceClock.h"

TEST_F (InfoReplies, IdentityOfEachCore)
{
    // Each case gives the code in force before the reply, the identity bytes delivered, and the
    // code, mode, name, texts and status expected afterwards.
    struct Case
    {
        const char* name; int startCode; int idByte; int major, minor; int processorId;
        int expectedCode; int expectedMode; const char* expectedName; const char* expectedInfo; const char* expectedStatus;
    };

    const Case cases[] = {
        { "device core", 255, 35, 7, 1, 35, 8, 1, "Calder-Pro",
          "Calder-Pro\nDevice Firmware: V7.1\nSerial: 000000010000ABCDDEADBEEF", "Waiting for firmware check..." },
        { "bootloader, no processor id", 4, 0, 1, 2, 0xFF, 4, 0, "Kelmora Jorvek-Pro Bootloader",
          "Kelmora Jorvek-Pro Bootloader\nDevice Firmware: V\nSerial: 000000010000ABCDDEADBEEF", "Bootloader connected" },
        { "device-core bootloader", 255, 0, 1, 0, 39, 10, 0, "Kelmora Jorvek-Pro-DEV Bootloader",
          "Kelmora Jorvek-Pro-DEV Bootloader\nDevice Firmware: V1.0\nSerial: 000000010000ABCDDEADBEEF", "Bootloader connected" },
        { "bootloader of an unknown product", 255, 0, 1, 0, 0x55, 0x55, 0, "Unknown product ! Please select one in Settings panel",
          nullptr, "Bootloader connected" },
        { "firmware too old", 255, 38, 0, 5, 38, 4, 1, "Jorvek Pro",
          "Jorvek Pro\nDevice Firmware: V\nHost Firmware: V0.5\nSerial: 000000010000ABCDDEADBEEF", "Firmware must be updated" },
    };

    // Each case starts from resetDeviceForTest, wires the recorder, output and accepted input
    // again, and clears both, so no result of one case can count for the next.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetDeviceForTest (device());
        device().userInterface = &ui;
        device().midiOutput = std::make_unique<RecordingOutput> (sent);
        device().setAcceptedInput (inputId);
        device().setProductCode (c.startCode);
        ui = RecordingUserInterface();
        sent->clear();

        deliver (identityReply (c.idByte, c.major, c.minor, c.processorId));
        pump (10);

        EXPECT_EQ (lastError(), 0);
        EXPECT_EQ (device().productCode, c.expectedCode);
        EXPECT_EQ (device().deviceMode, c.expectedMode);
        EXPECT_EQ (device().productName, c.expectedName);
        EXPECT_EQ (device().serialText, "000000010000ABCDDEADBEEF");
        if (c.expectedInfo != nullptr)
            EXPECT_EQ (ui.lastInfo(), c.expectedInfo);
        EXPECT_EQ (ui.lastStatus(), c.expectedStatus);
        // The firmware catalogue is fetched on every road; a bootloader is told to the window, which
        // fetches it unless an upgrade goes on in it.
        EXPECT_EQ (ui.downloads.size(), c.expectedMode == 0 ? 0 : 1);
        EXPECT_EQ (ui.bootloaderAnswers, c.expectedMode == 0 ? 1 : 0);
        EXPECT_TRUE (sent->isEmpty());                 // nothing is read yet
        // The timer the identity armed is stopped, so it cannot fire during the next case.
        device().stopTimer();
    }

    // The firmware-too-old case also tells the user why.
    ASSERT_FALSE (ui.alerts.empty());
    EXPECT_EQ (ui.alerts.back().text, "This software version is not compatible with the connected product firmware\n\nFirmware must be updated");
}

TEST_F (InfoReplies, HostCoreIdentityStartsTheFullRead)
{
    device().setProductCode (productJorvekDevice);
    deliver (identityReply (39, 7, 1, 39));
    // The device core's identity is stored first, and the host identity that follows does not
    // overwrite it. That is why both firmwares appear in the info text.
    ASSERT_EQ (device().deviceFirmwareText, "7.1");
    device().switchToHostCore();
    EXPECT_EQ (device().productCode, productJorvek);

    deliver (identityReply (38, 4, 5, 38));
    pump (10);
    EXPECT_EQ (ui.lastInfo(), "Jorvek Pro\nDevice Firmware: V7.1\nHost Firmware: V4.5\nSerial: 000000010000ABCDDEADBEEF");
    // 4.5 is stored as 4.505 and 7.1 as 7.105, following the version encoding.
    EXPECT_FLOAT_EQ (device().hostFirmwareVersion, 4.505f);
    EXPECT_FLOAT_EQ (device().deviceFirmwareVersion, 7.105f);
    EXPECT_EQ (lastSentHex(), "F0 00 4B 1D 0F 26 02 04 01 00 07 F7");   // the first read: the preset setting
    EXPECT_EQ (device().waitingForReply, 1);                             // and its timeout is armed

    // With both beta flags set, re-posting the info adds "(beta)" to each firmware line.
    device().deviceFirmwareBeta = 1;
    device().hostFirmwareBeta = 1;
    device().postDeviceInfo();
    pump (10);
    EXPECT_EQ (ui.lastInfo(), "Jorvek Pro\nDevice Firmware: V7.1 (beta)\nHost Firmware: 4.5 (beta)\nSerial: 000000010000ABCDDEADBEEF");
}

TEST_F (InfoReplies, DorvinAsksForItsModuleFirst)
{
    deliver (identityReply (31, 4, 5, 31));
    // With this identity byte the first request is a module info request, not a read.
    EXPECT_EQ (lastSentHex(), "F0 00 4B 1D 0F 1F 01 01 02 F7");

    deliver (makeReply (31, SYSX_TYPE_INFO, SYSX_CMD_MODULE_INFO, { 0, 1, 0 }));
    // Only after the module answer does the first read go out, and router item 0 is then the first
    // one pending.
    EXPECT_EQ (device().wirelessModule, 1);
    EXPECT_EQ (lastSentHex(), "F0 00 4B 1D 0F 1F 02 04 01 00 07 F7");
    EXPECT_EQ (device().pendingRequests.firstItem (kindRouter), 0);
}

TEST_F (InfoReplies, BootloaderWithAnImageLoadedIsToldToTheWindowWhichDecides)
{
    device().setProductCode (productJorvek);
    device().firmwareImageSize = 256;
    deliver (identityReply (0, 1, 2, 38));

    EXPECT_EQ (ui.bootloaderAnswers, 1);
    // Even with an image in memory the device only tells the window, which decides whether to
    // start an upgrade.
    EXPECT_EQ (ui.firmwareUpgradeStarts, 0) << "the device starts no upgrade by itself";
    EXPECT_TRUE (ui.downloads.isEmpty());
}

TEST_F (InfoReplies, HostRecordLayoutsFollowTheFirmware)
{
    struct Case { int major, minor; int length; bool vidPidCarried; bool instanceTaken; };
    // The record grows with the host firmware: 49 bytes at 2.8, 54 from 2.9 with the vidPid, and
    // 58 from 3.2. The device instance is filled only from 3.4; before that it reads 0xFF.
    const Case cases[] = { { 2, 8, 49, false, false }, { 2, 9, 54, true, false }, { 3, 1, 54, true, false },
                           { 3, 2, 58, true, false }, { 3, 4, 58, true, true } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor));
        connectProduct (productJorvek, version (c.major, c.minor));
        device().usbHostDevices()[3].clear();
        // A vidPid is set beforehand, so a layout that does not carry one must leave 0x77 in
        // place.
        device().usbHostDevices()[3].vidPid = 0x77;
        ui.settingsErrors.clear();

        Record r;
        r.index = 3;
        auto reply = hostRecordReply (r, device().hostFirmwareVersion);
        EXPECT_EQ (reply.getRawDataSize(), c.length);
        deliver (reply);
        EXPECT_EQ (lastError(), 0);

        const auto& stored = device().usbHostDevices()[3];
        EXPECT_EQ (stored.deviceHandle, 5);
        EXPECT_EQ (stored.getName(), "Launch Pad");
        EXPECT_EQ (stored.inputCablesUsed, 1);
        EXPECT_EQ (stored.outputCablesUsed, 2);
        EXPECT_EQ (stored.inputCables, 3);
        EXPECT_EQ (stored.outputCables, 4);
        EXPECT_EQ (stored.cableIndex, 1);
        EXPECT_EQ (stored.deviceInstance, c.instanceTaken ? 1 : 0xFF);
        EXPECT_EQ (stored.inputBufferSize, 0x40);
        EXPECT_EQ (stored.outputBufferSize, 0x20);
        EXPECT_EQ (stored.vidPid, c.vidPidCarried ? 0x1235ABCD : 0x77);
    }
}

TEST_F (InfoReplies, BrokenHostRecordsChangeNothing)
{
    connectProduct (productJorvek, version (3, 4));
    Record r;
    r.index = 32;   // 2A
    deliver (hostRecordReply (r, device().hostFirmwareVersion));
    // An out-of-range index is refused with an error and stores nothing.
    EXPECT_EQ (lastError(), SYSX_OUT_OF_RANGE);

    r.index = 4;
    deliver (hostRecordReply (r, device().hostFirmwareVersion, false));
    // A record that fails the checksum leaves the slot empty: handle -1 and no name.
    EXPECT_EQ (lastError(), SYSX_CHECKSUM_ERROR);
    EXPECT_EQ (device().usbHostDevices()[4].deviceHandle, -1);
    EXPECT_EQ (device().usbHostDevices()[4].name[0], 0);

    // A record built for 2.8 is too short for the 3.4 layout, so its end is reported missing and
    // the slot stays empty.
    deliver (hostRecordReply (r, version (2, 8)));   // a 49-byte record where 58 are due
    EXPECT_EQ (lastError(), SYSX_END_MISSING);
    EXPECT_EQ (device().usbHostDevices()[4].deviceHandle, -1);
}

TEST_F (InfoReplies, RecordsBeforeTheHostCoreIsKnownAreLetGoQuietly)
{
    // A slow product's records arrive after its ports were opened, before its host core was
    // identified: no error is shown, nothing is stored, and the records after it are taken.
    struct Case { const char* name; int code; int mode; };
    const Case cases[] = {
        { "nothing identified yet",   productJorvekDevice, 255 },
        { "the device core answered", productJorvekDevice, 1 },
        { "its bootloader answered",  productJorvek,       0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        resetDeviceForTest (device());
        device().userInterface = &ui;
        device().midiOutput = std::make_unique<RecordingOutput> (sent);
        device().setAcceptedInput (inputId);
        device().setProductCode (c.code);
        device().deviceMode = c.mode;
        ui = RecordingUserInterface();

        Record r;
        r.index = 3;
        deliver (hostRecordReply (r, version (3, 4)));
        // Before the host core is identified a record is dropped without an error and nothing is
        // stored.
        EXPECT_TRUE (ui.settingsErrors.isEmpty());
        EXPECT_EQ (device().usbHostDevices()[3].deviceHandle, -1);

        deliver (identityReply (38, 3, 4, 38));
        pump (10);
        ASSERT_EQ (device().productCode, productJorvek);
        // The same record after the host identity is stored normally.
        deliver (hostRecordReply (r, device().hostFirmwareVersion));
        EXPECT_TRUE (ui.settingsErrors.isEmpty());
        EXPECT_EQ (device().usbHostDevices()[3].deviceHandle, 5);
    }
}

TEST_F (InfoReplies, EmptyRecordClearsTheSlot)
{
    connectProduct (productJorvek, version (3, 4));
    Record r;
    r.index = 3;
    deliver (hostRecordReply (r, device().hostFirmwareVersion));
    ASSERT_EQ (device().usbHostDevices()[3].deviceHandle, 5);

    r.handle = -1;
    auto reply = hostRecordReply (r, device().hostFirmwareVersion);
    // A record with handle -1 is only 17 bytes long, and it clears both the handle and the vidPid
    // of its slot.
    EXPECT_EQ (reply.getRawDataSize(), 17);
    deliver (reply);
    EXPECT_EQ (device().usbHostDevices()[3].deviceHandle, -1);
    EXPECT_EQ (device().usbHostDevices()[3].vidPid, -1);
}

TEST_F (InfoReplies, ReorderWarningAndUnusedCables)
{
    connectProduct (productJorvek, version (3, 1));
    auto& d = device();

    // Each device gets vidPid 0x1000 + handle, which a later port mask refers to.
    auto put = [&d] (int index, int handle, int hubId, int hubPort)
    {
        d.usbHostDevices()[index].clear();
        d.usbHostDevices()[index].deviceHandle = handle;
        d.usbHostDevices()[index].hubId = (juce::uint8) hubId;
        d.usbHostDevices()[index].hubPort = (juce::uint8) hubPort;
        d.usbHostDevices()[index].vidPid = 0x1000 + handle;
    };

    EXPECT_FALSE (d.mayReorderOnBoot());
    put (0, 1, 2, 3);
    put (1, 2, 2, 1);
    // Two records on hub 2 list port 3 before port 1, so a boot could reorder them.
    EXPECT_TRUE (d.mayReorderOnBoot());

    d.portReservations[5].vidPid = 0x1234;
    // A port reservation turns the warning off, whatever the order.
    EXPECT_FALSE (d.mayReorderOnBoot());
    d.portReservations[5].vidPid = -1;

    put (1, 2, 2, 3);   // equal ports are in order
    EXPECT_FALSE (d.mayReorderOnBoot());

    // Nine hubs: the ninth is not considered, and nothing is written past the eight kept.
    for (int i = 0; i < 9; ++i)
        put (i, i + 1, 10 + i, 1);
    // Records 0 to 8 use hubs 10 to 18, so hub 18 is the ninth hub and is not considered. Putting
    // port 0 there changes nothing, while port 0 on hub 17 comes before that hub's port 1 and
    // raises the warning.
    put (9, 20, 18, 0);
    EXPECT_FALSE (d.mayReorderOnBoot());
    put (9, 20, 17, 0);
    EXPECT_TRUE (d.mayReorderOnBoot());

    // Unused cables: a device behind a hub uses fewer cables than it has, and an input slot is free.
    for (int i = 0; i < 16; ++i)
        d.usbHostDevices()[i].clear();
    put (0, 1, 2, 1);
    d.usbHostDevices()[0].inputCables = 2;
    d.usbHostDevices()[0].inputCablesUsed = 1;
    d.usbHostDevices()[0].outputCables = 1;
    d.usbHostDevices()[0].outputCablesUsed = 1;
    // The device has 2 input cables but uses 1, so a virtual cable is unused.
    EXPECT_TRUE (d.hasUnusedVirtualCables());

    // A disabled input cable counts as in use.
    d.setUsbDevicePortMask (0x1001, 0xFFFEFFFFu, true);
    EXPECT_FALSE (d.hasUnusedVirtualCables());
}

TEST_F (InfoReplies, FilledRecordsStartOneReportAfterFiveSeconds)
{
    // On the virtual clock the five seconds are exact and cost no real waiting.
    auto clock = useVirtualTime();
    const auto start = clock->getMilliseconds();
    connectProduct (productJorvek, version (3, 4));
    Record r;
    r.index = 0;
    deliver (hostRecordReply (r, device().hostFirmwareVersion));
    r.index = 16;
    deliver (hostRecordReply (r, device().hostFirmwareVersion));
    // Two filled records, 0 and 16, schedule a single report.
    EXPECT_TRUE (device().isReportScheduled());

    EXPECT_TRUE (pumpUntil ([this] { return ui.deviceReportStarts == 1; }, 3000));
    // The delay is counted from the first filled record, and exactly 5000 ms pass on the virtual
    // clock.
    EXPECT_EQ (clock->getMilliseconds() - start, 5000.0) << "five seconds after the first filled record";
    EXPECT_FALSE (device().isReportScheduled());
    pump (100);
    // No deadline is left, so the second record did not schedule another report.
    EXPECT_FALSE (clock->hasDeadline()) << "one report only";
    EXPECT_EQ (ui.deviceReportStarts, 1);
}

TEST_F (InfoReplies, AQuickReplugSendsOneReportForTheProductThatCameBack)
{
    auto clock = useVirtualTime();
    connectProduct (productJorvek, version (3, 4));
    Record r;
    r.index = 0;
    deliver (hostRecordReply (r, device().hostFirmwareVersion));
    ASSERT_TRUE (device().isReportScheduled());

    // Two seconds later the product is unplugged, and plugged in again at once: the disconnect
    // resets the device model, the product comes back and reports its device again.
    const auto unplugged = clock->getMilliseconds() + 2000;
    // Only the first 2000 ms of the 5000 ms delay pass, so no report has started yet.
    while (clock->advanceToNextDeadline (unplugged)) {}
    ASSERT_EQ (ui.deviceReportStarts, 0);
    // The reset cancels the pending report.
    device().resetDeviceState();
    EXPECT_FALSE (device().isReportScheduled());
    connectProduct (productJorvek, version (3, 4));
    const auto replugged = clock->getMilliseconds();
    deliver (hostRecordReply (r, device().hostFirmwareVersion));

    EXPECT_TRUE (pumpUntil ([this] { return ui.deviceReportStarts == 1; }, 3000));
    // The new five seconds are counted from the record that arrived after the replug.
    EXPECT_EQ (clock->getMilliseconds() - replugged, 5000.0) << "five seconds after the product came back";
    pump (100);
    // The cancelled report left no deadline behind, so exactly one report starts.
    EXPECT_FALSE (clock->hasDeadline()) << "the lost product's report went with it";
    EXPECT_EQ (ui.deviceReportStarts, 1);
}
