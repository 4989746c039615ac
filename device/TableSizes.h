#pragma once

/** The sizes of the device model's tables: the rows, entries and slots it keeps whatever the
    product (the product tables say how many of them a product uses). */
namespace TableSizes
{
    constexpr int numPresetRows = 16;
    constexpr int numRouterRows = 36;
    constexpr int numFilterEntries = 72;
    constexpr int numMapperSlots = 24;
    constexpr int numUsbHostRecords = 56;
    constexpr int numUsedHostRecords = 48;
    constexpr int numPortReservations = 48;
    constexpr int numUsbDevicePortMasks = 16;
    constexpr int numCurves = 4;
    constexpr int numCurveWords = 32;
}
