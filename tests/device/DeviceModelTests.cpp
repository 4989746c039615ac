/*
 * Checks the MidiController's per-product tables, its firmware version encoding, its MIDI status
 * tables, and which state resetDeviceState clears or keeps. Most tests use the DeviceFixture's
 * device() singleton. Several tests fill preset names with a filler pattern first, so that any
 * preset a reset does not rewrite still shows the filler. The reset tests set many fields and
 * marks, reset once, and then check each field. The last test deletes the singleton inside a
 * death-test child, so the other tests keep their instance.
 */
#include "support/headless/DeviceTestSupport.h"

namespace
{
    // Names are stored as 32-bit words holding four characters each, highest byte first, with up
    // to 16 characters per preset. The loop stops at the first zero byte. A preset filled with
    // 0x41414141 has no zero byte and reads as sixteen 'A'.
    juce::String presetNameOf (const MidiController& d, int preset)
    {
        juce::String name;
        for (int i = 0; i < 16; ++i)
        {
            // For i = 5 this takes word 1 and shifts it right by 24 - 8 = 16 bits, which gives
            // that word's second byte.
            auto c = (char) ((d.presetNames[preset][i / 4] >> (24 - 8 * (i % 4))) & 0xFF);
            if (c == 0)
                break;
            name += juce::String::charToString ((juce::juce_wchar) c);
        }
        return name;
    }

    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }
}

using DeviceModel = DeviceFixture;

TEST_F (DeviceModel, ProductTablesForEveryCode)
{
    // One row per product code, listing what each getter and flash field must return at host
    // firmware 3.0.
    struct Row { int code, hostPorts, virtualPorts, localPorts, presets, mappers, curves, idByte, deviceCoreId;
                 juce::uint32 flashStart, flashEnd, flashSpan; };

    // flashSpan is flashEnd minus flashStart wherever an end is set, for example 0x40000 - 0x3000
    // = 0x3D000 and 0x8000 - 0x2800 = 0x5800. Rows with no end have span 0. Codes 7 to 12 list no
    // ports, presets or mappers and have core id 255. Codes 13 and 255 are zero except for that
    // id.
    const Row rows[] = {
        { 1,  8, 4,  7,  4, 16, 4, 31, 33, 0x3000, 0x40000, 0x3D000 },
        { 2,  8, 2,  3,  4, 16, 4, 34, 35, 0x3000, 0x40000, 0x3D000 },
        { 3, 12, 4,  8,  4, 16, 4, 36, 37, 0x3000, 0,       0 },
        { 4, 16, 8, 14,  6, 16, 4, 38, 39, 0x3000, 0x78000, 0x75000 },
        { 5, 24, 8, 16,  8, 24, 4, 40, 41, 0x3000, 0,       0 },
        { 6, 24, 8, 20, 12, 24, 4, 42, 43, 0x3000, 0x80000, 0x7D000 },
        { 7,  0, 0,  0,  0,  0, 0, 33, 255, 0x2800, 0x8000,  0x5800 },
        { 8,  0, 0,  0,  0,  0, 0, 35, 255, 0x2800, 0x8000,  0x5800 },
        { 9,  0, 0,  0,  0,  0, 0, 37, 255, 0x2800, 0,       0 },
        { 10, 0, 0,  0,  0,  0, 0, 39, 255, 0x2800, 0x20000, 0x1D800 },
        { 11, 0, 0,  0,  0,  0, 0, 41, 255, 0x2800, 0,       0 },
        { 12, 0, 0,  0,  0,  0, 0, 43, 255, 0x2800, 0x40000, 0x3D800 },
        { 13, 0, 0,  0,  0,  0, 0,  0, 255, 0,      0,       0 },
        { 255, 0, 0, 0,  0,  0, 0,  0, 255, 0,      0,       0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("product code " + std::to_string (row.code));
        device().setProductCode (row.code);
        // Set after the code is chosen, so that counts which depend on the firmware, like the
        // mapper count, are all read at one firmware.
        device().hostFirmwareVersion = version (3, 0);

        EXPECT_EQ (device().getNumUsbHostPorts(), row.hostPorts);
        EXPECT_EQ (device().getNumUsbVirtualPorts(), row.virtualPorts);
        EXPECT_EQ (device().getNumLocalPorts(), row.localPorts);
        EXPECT_EQ (device().getNumPresets(), row.presets);
        EXPECT_EQ (device().getNumMappers(), row.mappers);
        EXPECT_EQ (device().getNumVelocityCurves(), row.curves);
        EXPECT_EQ (device().getProductIdByte(), row.idByte);
        EXPECT_EQ (device().getDeviceCoreId(), row.deviceCoreId);
        EXPECT_EQ (device().flashStart, row.flashStart);
        EXPECT_EQ (device().flashEnd, row.flashEnd);
        EXPECT_EQ (device().flashSpan, row.flashSpan);
        // These two expectations are computed from the code rather than taken from a column: only
        // codes 7 to 12 are device cores, and only codes up to 6 have 4 LFOs.
        EXPECT_EQ (device().isDeviceCore(), row.code >= 7 && row.code <= 12);
        EXPECT_EQ (device().getNumLfos(), row.code <= 6 ? 4 : 0);
    }
}

TEST_F (DeviceModel, FirmwareVersionsSitBetweenThresholds)
{
    // The shown values fit major + minor/10 + 0.005, so 2.8 becomes 2.805. That puts each version
    // strictly between thresholds such as 2.75, and comparisons never depend on exact float
    // equality.
    EXPECT_FLOAT_EQ (version (2, 8), 2.805f);
    EXPECT_EQ (MidiController::firmwareTextFromDigits (2, 8), "2.8");
    EXPECT_GT (version (2, 8), 2.75f);
    EXPECT_LT (version (2, 7), 2.75f);

    device().setProductCode (productJorvek);
    device().hostFirmwareVersion = 4.405f;
    // The mapper count changes between host firmware 4.4 and 4.5: 16 at 4.405, 24 at 4.505.
    EXPECT_EQ (device().getNumMappers(), 16);
    device().hostFirmwareVersion = 4.505f;
    EXPECT_EQ (device().getNumMappers(), 24);
}

TEST_F (DeviceModel, ChannelMessageTables)
{
    // 0x91 maps to -1, so channel bits are not masked off. Indexes outside the table, such as 8
    // and -1, give 255.
    EXPECT_EQ (device().statusToMessageIndex (0x90), 0);
    EXPECT_EQ (device().statusToMessageIndex (0xA0), 6);
    EXPECT_EQ (device().statusToMessageIndex (0x91), -1);
    EXPECT_EQ (device().messageIndexToStatus (7), 0x90);
    EXPECT_EQ (device().messageIndexToStatus (8), 255);
    EXPECT_EQ (device().messageIndexToStatus (-1), 255);
    // The standard MIDI data-byte counts: program change has one, song position has two, and clock
    // has none. A value below 0x80, like 0x42, is a data byte and is named "Undef.".
    EXPECT_EQ (MidiController::getNumDataBytes (0xC5), 1);
    EXPECT_EQ (MidiController::getNumDataBytes (0xF2), 2);
    EXPECT_EQ (MidiController::getNumDataBytes (0xF8), 0);
    EXPECT_EQ (MidiController::getStatusName (0xD0), "Chann Aftertouch");
    EXPECT_EQ (MidiController::getStatusShortName (0x42), "Undef.");
}

TEST_F (DeviceModel, SwitchToHostCore)
{
    useVirtualTime();
    device().setProductCode (productJorvek);
    // Called on a host code, it leaves the code unchanged.
    device().switchToHostCore();
    EXPECT_EQ (device().productCode, productJorvek);

    device().setProductCode (productJorvekDevice);
    device().switchToHostCore();
    EXPECT_EQ (device().productCode, productJorvek);
    // After the switch the flash end is the one in the host code's table row.
    EXPECT_EQ (device().flashEnd, 0x78000u);
    // The status text reaches the recording interface only once posted messages are pumped.
    pump (20);
    EXPECT_EQ (ui.lastStatus(), "Switching to Pv core...");
}

TEST_F (DeviceModel, ResetDeviceStateRestoresDefaultPresetNames)
{
    // All 16 presets are filled, so any preset the reset does not rewrite still reads as sixteen
    // 'A'.
    for (int p = 0; p < 16; ++p)
        for (auto& w : device().presetNames[p])
            w = 0x41414141;

    device().setProductCode (productNorrim);
    // The reset writes default names only for as many presets as the code set just before it has:
    // 12 here, so preset index 12 keeps the filler. It then clears the product code and sets
    // deviceMode to 255.
    device().resetDeviceState();

    for (int p = 0; p < 12; ++p)
        EXPECT_EQ (presetNameOf (device(), p), "Preset " + juce::String (p + 1));

    EXPECT_EQ (presetNameOf (device(), 12), "AAAAAAAAAAAAAAAA");
    EXPECT_EQ (device().productCode, productNone);
    EXPECT_EQ (device().deviceMode, 255);

    for (int p = 0; p < 16; ++p)
        for (auto& w : device().presetNames[p])
            w = 0x41414141;

    device().setProductCode (productCalder);
    device().resetDeviceState();
    // With 4 presets only indexes 0 to 3 are rewritten, and index 4 keeps the filler.
    EXPECT_EQ (presetNameOf (device(), 3), "Preset 4");
    EXPECT_EQ (presetNameOf (device(), 4), "AAAAAAAAAAAAAAAA");

    // These codes have no presets, so the reset rewrites no name at all. Preset 0 still holds
    // "Preset 1" from the earlier reset, and preset 5 still holds the filler written before it.
    for (int code : { (int) productNone, (int) productUpgradeMode })
    {
        device().setProductCode (code);
        device().resetDeviceState();
        EXPECT_EQ (presetNameOf (device(), 0), "Preset 1") << code;   // untouched since the Calder's reset
        EXPECT_EQ (presetNameOf (device(), 5), "AAAAAAAAAAAAAAAA") << code;
    }
}

TEST_F (DeviceModel, ResetDeviceStateForgetsTheConnection)
{
    connectProduct (productJorvek, 4.505f);
    device().presetSetting = 0x4305;
    device().currentPreset = 5;
    device().markForWrite (kindRouter, 3);
    device().usbHostDevices()[5].deviceHandle = 7;
    device().getConnectionProgress().reportedDevices.add (0x12345678);
    device().upgradeStep = 2;
    device().routerMasks[0][0] = 0xABCD;

    device().resetDeviceState();

    // Only the low byte is cleared: 0x4305 becomes 0x4300, and the high byte stays.
    EXPECT_EQ (device().presetSetting, 0x4300u);
    EXPECT_EQ (device().currentPreset, 0);
    EXPECT_FALSE (device().pendingRequests.hasAny (kindRouter));
    // The host record slot returns to -1 in both handle and vidPid, which is how an empty slot is
    // shown elsewhere in these tests.
    EXPECT_EQ (device().usbHostDevices()[5].deviceHandle, -1);
    EXPECT_EQ (device().usbHostDevices()[5].vidPid, -1);
    EXPECT_TRUE (device().getConnectionProgress().reportedDevices.isEmpty());
    EXPECT_TRUE (device().serialText.isEmpty());
    EXPECT_EQ (device().hostFirmwareVersion, 0.0f);
    // The upgrade step and the settings tables are not connection state, so they survive the
    // reset.
    EXPECT_EQ (device().upgradeStep, 2);            // not part of the connection
    EXPECT_EQ (device().routerMasks[0][0], 0xABCDu); // settings tables stay
}

TEST_F (DeviceModel, ResetDeviceStateForgetsEveryKnownItemAndMark)
{
    struct Item { int kind, preset, item; };
    const Item items[] = {
        { kindRouter,         0,  0 },
        { kindRouter,         15, 35 },    // a per-preset kind in the last preset
        { kindMapper,         7,  23 },
        { kindPresetName,     9,  3 },     // one row for every preset
        { kindVelocityCurve,  0,  255 },
        { kindPresetSetting,  0,  0 },
    };

    // Twice: what the first reset leaves must not hide what is known after it.
    for (int round = 0; round < 2; ++round)
    {
        connectProduct (productNorrim, 4.505f);
        auto& knowledge = device().knowledge;

        for (const auto& i : items)
        {
            knowledge.setKnown (i.kind, i.preset, i.item, true);
            // Each mark also stores the item's preset, so the reset must clear the stored preset
            // and the generation as well as the flag.
            device().pendingRequests.markForWrite (i.kind, i.item, i.preset);
        }

        const auto changes = knowledge.getChangeCount();
        device().resetDeviceState();
        // The change count must move, so code watching knowledge sees that the reset happened.
        EXPECT_NE (knowledge.getChangeCount(), changes);

        for (const auto& i : items)
        {
            // Both preset 0 and the item's own preset are checked. For preset-0 items this checks
            // the same entry twice, which does no harm.
            for (int preset : { 0, i.preset })
                EXPECT_FALSE (knowledge.isKnown (i.kind, preset, i.item)) << round << " " << i.kind << " " << i.item;

            EXPECT_FALSE (device().pendingRequests.isPending (i.kind, i.item)) << i.kind;
            EXPECT_EQ (device().pendingRequests.getPreset (i.kind, i.item), PendingRequests::noPreset) << i.kind;
            EXPECT_EQ (device().pendingRequests.getGeneration (i.kind, i.item), 0u) << i.kind;
        }
    }
}

// A change of preset that goes unanswered leaves the flag that reads the chosen preset in full,
// the doubt about the product's preset, the pause and its episode: none of it outlives the product.
TEST_F (DeviceModel, ResetDeviceStateForgetsWhatALostAnswerLeftBehind)
{
    connectProduct (productNorrim, 4.505f);
    // A recording output lets switchPreset send its request without a real port.
    device().midiOutput = std::make_unique<RecordingOutput> (std::make_shared<juce::Array<juce::MidiMessage>>());
    device().knowledge.setKnown (kindPresetSetting, 0, 0, true);
    device().switchPreset (2);
    ASSERT_TRUE (device().isAwaitingReply());
    // The timeout is called directly instead of waiting for it, which leaves the flags, pause,
    // episode and doubt that a lost answer sets.
    device().handleReplyTimeout();
    device().unwrittenEdits.noteLost ({ { kindRouter, 2, 5 } });

    ASSERT_NE (device().getConnectionProgress().presetChanged, 0);
    ASSERT_TRUE (device().isRecoveryPaused());
    ASSERT_TRUE (device().isInLostAnswerEpisode());
    ASSERT_TRUE (device().isPresetInDoubt (kindRouter));
    ASSERT_TRUE (device().keepsStatusNotice());

    device().resetDeviceState();
    EXPECT_EQ (device().getConnectionProgress().presetChanged, 0);
    EXPECT_FALSE (device().isRecoveryPaused());
    EXPECT_FALSE (device().isInLostAnswerEpisode());
    EXPECT_FALSE (device().isPresetInDoubt (kindRouter));
    EXPECT_FALSE (device().keepsStatusNotice());
    EXPECT_FALSE (device().getLostAnswers().hasWaitingItems());
    EXPECT_TRUE (device().getEditsNotWritten().empty());
    EXPECT_FALSE (device().hasHeldEdits());
}

TEST_F (DeviceModel, SetUsbDevicePortMask)
{
    // Returns true only when something changed. A new entry is created only when the last argument
    // allows it, while an existing entry is updated either way.
    EXPECT_TRUE (device().setUsbDevicePortMask (0x11112222, 0xFFFF0000, true));
    EXPECT_FALSE (device().setUsbDevicePortMask (0x11112222, 0xFFFF0000, true));  // same mask
    EXPECT_TRUE (device().setUsbDevicePortMask (0x11112222, 0x0000FFFF, false));  // existing entry
    EXPECT_EQ (device().usbDevicePortMasks[0].mask, 0x0000FFFFu);
    EXPECT_FALSE (device().setUsbDevicePortMask (0x33334444, 1, false));          // new, not allowed

    // Index 0 already holds an entry, so 15 more fill all 16 slots, and after that even an allowed
    // new entry is refused.
    for (int i = 1; i < 16; ++i)
        EXPECT_TRUE (device().setUsbDevicePortMask (0x50000000 + i, 1, true));

    EXPECT_FALSE (device().setUsbDevicePortMask (0x33334444, 1, true));           // all 16 taken
}

TEST_F (DeviceModel, CountDeviceInstances)
{
    connectProduct (productJorvek, version (3, 3));
    // At host firmware 3.3 the count is not available and returns -1. From 3.4 it counts distinct
    // handles.
    EXPECT_EQ (device().countDeviceInstances (0x0499ABCD), -1);

    device().hostFirmwareVersion = version (3, 4);
    device().usbHostDevices()[0].vidPid = 0x0499ABCD;
    device().usbHostDevices()[0].deviceHandle = 1;
    device().usbHostDevices()[1].vidPid = 0x0499ABCD;
    device().usbHostDevices()[1].deviceHandle = 1;   // same device, second cable
    // Two input records with the same handle are one device, so the count is 1.
    EXPECT_EQ (device().countDeviceInstances (0x0499ABCD), 1);

    device().usbHostDevices()[2].vidPid = 0x0499ABCD;
    device().usbHostDevices()[2].deviceHandle = 2;
    device().usbHostDevices()[16].vidPid = 0x0499ABCD;   // an output record is not counted
    device().usbHostDevices()[16].deviceHandle = 3;
    // Handles 1 and 2 among the input records give 2. Record 16 is an output record and is not
    // counted.
    EXPECT_EQ (device().countDeviceInstances (0x0499ABCD), 2);

    device().setProductCode (productUpgradeMode);
    // In upgrade mode the count is 0, whatever the records hold.
    EXPECT_EQ (device().countDeviceInstances (0x0499ABCD), 0);
}

TEST (DeviceModelLifetime, GetInstanceIsNullAfterDeletion)
{
    // The threadsafe style runs the statement in a freshly executed child process, so deleting the
    // singleton there leaves the instance used by the other tests untouched.
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            auto* first = MidiController::getInstance();
            const bool same = (first != nullptr && first == MidiController::getInstance());
            MidiController::deleteInstance();
            std::_Exit (same && MidiController::getInstance() == nullptr ? 0 : 1);
        },
        ::testing::ExitedWithCode (0), "");
}
