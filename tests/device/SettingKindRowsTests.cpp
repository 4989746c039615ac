// The facts of each setting kind, as its row gives them to the request builder, the reply parser,
// the request chain and the pending lists: every kind against its table, and what a full read
// fetches of each kind for products and firmwares on both sides of their thresholds.

#include "support/headless/DeviceTestSupport.h"
#include "device/SysexFormat.h"

#include <array>

namespace
{
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    constexpr int numSettingKinds = 14;
    using Counts = std::array<int, numSettingKinds>;
}

using SettingKindRows = DeviceFixture;

TEST_F (SettingKindRows, EveryKindAgainstItsTable)
{
    using MC = MidiController;

    struct Row
    {
        int kind;
        int valuesPerItem;              // the count byte; -1 refused
        int tableLimit;
        bool perPreset, alwaysItemZero;
        int calderItems, norrimItems;   // the product's count (Calder: A 8, B 3; Norrim: A 24, B 20)
    };

    const Row rows[] = {
        { kindRouter,           1, MC::numRouterRows,         true,  false, 11, 44 },
        { kindChannelFilter,    1, MC::numFilterEntries,      true,  false, 22, 88 },
        { kindMessageFilter,    1, MC::numFilterEntries,      true,  false, 22, 88 },
        { kindMapper,           6, MC::numMapperSlots,        true,  false, 16, 24 },
        { kindPresetSetting,    1, 1,                         false, true,  1,  1 },
        { kindTrsType,          1, 1,                         true,  true,  1,  1 },
        { kindSync24,           1, 1,                         true,  true,  1,  1 },
        { kindPresetName,       4, MC::numPresetRows,         false, false, 4,  12 },
        { kindUsbDevicePorts,   2, MC::numUsbDevicePortMasks, false, false, 16, 16 },
        { kindPortReservation,  2, MC::numPortReservations,   false, false, 16, 48 },
        { kindPowerDown,        1, 1,                         true,  true,  1,  1 },
        { kindVelocityCurve,   32, MC::numCurves,             false, false, 4,  4 },
        { kindLfo,             -1, 0,                         false, false, 0,  0 },
        // Item 0 only, but taken from the pending list like the kinds of many items.
        { kindUsbProductName,   6, 1,                         false, false, 1,  1 },
        // Numbers that are no setting kind.
        { 14,                  -1, 0,                         false, false, 0,  0 },
        { 16,                  -1, 0,                         false, false, 0,  0 },
        { 255,                 -1, 0,                         false, false, 0,  0 },
        { -1,                  -1, 0,                         false, false, 0,  0 },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE ("kind " + std::to_string (row.kind));
        EXPECT_EQ (SysexFormat::valuesPerItem (row.kind), row.valuesPerItem);
        EXPECT_EQ (SettingKinds::isRequestable (row.kind), row.valuesPerItem > 0);
        EXPECT_EQ (MidiController::getTableItemLimit (row.kind), row.tableLimit);
        EXPECT_EQ (isPerPresetKind (row.kind), row.perPreset);
        EXPECT_EQ (SysexFormat::alwaysItemZero (row.kind), row.alwaysItemZero);

        connectProduct (productCalder, version (4, 5));
        EXPECT_EQ (device().getProductItemCount (row.kind), row.calderItems);
        connectProduct (productNorrim, version (4, 5));
        EXPECT_EQ (device().getProductItemCount (row.kind), row.norrimItems);
    }
}

TEST_F (SettingKindRows, RequestsOfAGatedKindNeedItsFirmware)
{
    // A read of one marked item, built or refused, for firmwares on both sides of each gate.
    struct Case { const char* name; int kind; float host, deviceCore; int result; };

    const Case cases[] = {
        { "preset names at host 2.7",         kindPresetName,     version (2, 7), version (7, 1), SYSX_NOTHING_TO_SEND },
        { "preset names at host 2.8",         kindPresetName,     version (2, 8), version (7, 1), SYSX_OK },
        { "curves at host 3.8",               kindVelocityCurve,  version (3, 8), version (7, 1), SYSX_NOTHING_TO_SEND },
        { "curves at host 3.9",               kindVelocityCurve,  version (3, 9), version (7, 1), SYSX_OK },
        { "usb name at device core 6.9",      kindUsbProductName, version (4, 5), version (6, 9), SYSX_NOTHING_TO_SEND },
        { "usb name at device core 7.0",      kindUsbProductName, version (4, 5), version (7, 0), SYSX_OK },
        { "usb name at host 0.0",             kindUsbProductName, version (0, 0), version (7, 0), SYSX_NOTHING_TO_SEND },
        { "usb name at host 0.1",             kindUsbProductName, version (0, 1), version (7, 0), SYSX_OK },
        { "routing at any firmware",          kindRouter,         version (0, 0), version (0, 0), SYSX_OK },
        { "lfo is refused",                   kindLfo,            version (4, 5), version (7, 1), SYSX_UNKNOWN_KIND },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (productJorvek, c.host, c.deviceCore);
        device().pendingRequests.clearAll();
        device().markForRead (c.kind, 0);
        EXPECT_EQ (device().buildCommand (SYSX_TYPE_READ, (juce::uint8) c.kind), c.result);
    }
}

TEST_F (SettingKindRows, WhatAFullReadFetchesByProductAndFirmware)
{
    // Kinds in order: router, channel filter, message filter, mapper, preset setting, TRS, Sync-24,
    // preset name, USB device ports, port reservation, power-down, curves, LFO, USB product name.
    struct Case { const char* name; int code; float host, deviceCore; Counts counts; };

    const Case cases[] = {
        { "Calder 4.5",                 productCalder,       version (4, 5), version (7, 1),
          { 11, 22, 22, 16, 1, 0, 0, 4, 16, 16, 0, 0, 0, 1 } },
        // The later mappers come with 4.45; the power-down with firmware above 3.75.
        { "Jorvek 4.5",                 productJorvek,       version (4, 5), version (7, 1),
          { 30, 60, 60, 24, 1, 1, 0, 6, 16, 32, 1, 0, 0, 1 } },
        { "Jorvek 4.4",                 productJorvek,       version (4, 4), version (7, 1),
          { 30, 60, 60, 16, 1, 1, 0, 6, 16, 32, 1, 0, 0, 1 } },
        { "Jorvek 3.7",                 productJorvek,       version (3, 7), version (7, 1),
          { 30, 60, 60, 16, 1, 1, 0, 6, 16, 32, 0, 0, 0, 1 } },
        // The largest product has more ports than the tables hold: the tables' limits count.
        { "Norrim 4.5",                 productNorrim,       version (4, 5), version (7, 1),
          { 36, 72, 72, 24, 1, 1, 1, 12, 16, 48, 1, 0, 0, 1 } },
        { "Norrim, device core 6.9",    productNorrim,       version (4, 5), version (6, 9),
          { 36, 72, 72, 24, 1, 1, 1, 12, 16, 48, 1, 0, 0, 0 } },
        // Below 0.55 the filters of the inputs alone, and nothing of the later settings.
        { "Calder 0.5",                 productCalder,       version (0, 5), version (7, 1),
          { 11, 11, 11, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1 } },
        { "Calder 2.8",                 productCalder,       version (2, 8), version (7, 1),
          { 11, 22, 22, 16, 1, 0, 0, 4, 0, 0, 0, 0, 0, 1 } },
        { "Calder 3.0",                 productCalder,       version (3, 0), version (7, 1),
          { 11, 22, 22, 16, 1, 0, 0, 4, 16, 0, 0, 0, 0, 1 } },
        // A device core keeps no ports, mappers, preset names or features of its own.
        { "Norrim's device core 7.1",   productNorrimDevice, version (7, 1), version (7, 1),
          { 0, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 0, 1 } },
        { "Jorvek's device core 7.1",   productJorvekDevice, version (7, 1), version (7, 1),
          { 0, 0, 0, 0, 1, 0, 0, 0, 16, 0, 0, 0, 0, 1 } },
        { "no product",                 productNone,         version (4, 5), version (7, 1),
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
        { "upgrade mode",               productUpgradeMode,  version (4, 5), version (7, 1),
          { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (c.code, c.host, c.deviceCore);

        for (int kind = 0; kind < numSettingKinds; ++kind)
            EXPECT_EQ (device().getReadItemCount (kind), c.counts[(size_t) kind]) << "kind " << kind;

        for (int kind : { 14, 15, 16, -1 })
            EXPECT_EQ (device().getReadItemCount (kind), 0) << "kind " << kind;
    }
}

TEST_F (SettingKindRows, FeatureSettingsAreWrittenToTheHostCoresThatHaveThem)
{
    // Which products the TRS, Sync-24 and power-down writers send to.
    struct Case { int code; bool trs, sync24, powerDown; };

    const Case cases[] = {
        { productDorvin,       false, false, false },
        { productCalder,       false, false, false },
        { productGavrel,       false, false, false },
        { productJorvek,       true,  false, true },
        { productLissar,       false, false, false },
        { productNorrim,       true,  true,  true },
        { productJorvekDevice, false, false, false },
        { productNorrimDevice, false, false, false },
        { productNone,         false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("product code " + std::to_string (c.code));
        connectReadProduct (c.code, version (4, 5));

        auto writes = [this] (int kind, void (MidiController::*writer)())
        {
            device().pendingRequests.clearAll();
            (device().*writer)();
            device().stopTimer();
            const bool marked = device().pendingRequests.isWrite (kind, 0) || device().awaitedReply.kind == kind;
            device().waitingForReply = 0;
            device().awaitedReply = {};
            device().pendingRequests.clearAll();
            return marked;
        };

        EXPECT_EQ (writes (kindTrsType, &MidiController::writeTrsTypes), c.trs);
        EXPECT_EQ (writes (kindSync24, &MidiController::writeSync24), c.sync24);
        EXPECT_EQ (writes (kindPowerDown, &MidiController::writePowerDown), c.powerDown);
    }
}
