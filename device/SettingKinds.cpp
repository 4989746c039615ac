#include "device/SettingKinds.h"
#include "device/SettingKind.h"
#include "device/TableSizes.h"

namespace
{
    using namespace SettingKinds;
    using Feature = ProductTables::Feature;
    using namespace TableSizes;

    // A version is held as its "%d.%d" text read as a number plus 0.005 (see
    // MidiController::firmwareVersionFromDigits), so no version equals a threshold half-way between
    // two versions: whether a check says "at least" or "above" such a threshold never changes its
    // outcome, and every check here says "at least".
    constexpr float settingsFirmware = 0.55f;       // the outputs' filters and the mappers
    constexpr float presetNamesFirmware = 2.75f;    // the product keeps its preset names
    constexpr float usbNameFirmware = 6.95f;        // the device core keeps a USB product name

    constexpr Firmware anyFirmware {};
}

namespace SettingKinds::detail
{
    /** The LFO kind, and any number that is no setting kind: nothing is built, read or taken. */
    constexpr Row refused { 0, ItemCount::none, anyFirmware, ItemCount::none, anyFirmware, ReadFrom::anyProduct,
                            std::nullopt, -1, false, false };

    // By kind. Columns: table limit; product count; gate; what a full read fetches, from which
    // firmware, of which products, with which feature; values per item; always item 0; per preset.
    constexpr Row rows[numRows] =
    {
        // kindRouter
        { numRouterRows, ItemCount::ports, anyFirmware,
          ItemCount::ports, anyFirmware, ReadFrom::anyProduct, std::nullopt, 1, false, true },
        // kindChannelFilter
        { numFilterEntries, ItemCount::twicePorts, anyFirmware,
          ItemCount::filterEntries, anyFirmware, ReadFrom::anyProduct, std::nullopt, 1, false, true },
        // kindMessageFilter
        { numFilterEntries, ItemCount::twicePorts, anyFirmware,
          ItemCount::filterEntries, anyFirmware, ReadFrom::anyProduct, std::nullopt, 1, false, true },
        // kindMapper
        { numMapperSlots, ItemCount::mappers, anyFirmware,
          ItemCount::mappers, { settingsFirmware, 0.0f }, ReadFrom::hostCore, std::nullopt, 6, false, true },
        // kindPresetSetting
        { 1, ItemCount::one, anyFirmware,
          ItemCount::one, { 1.05f, 0.0f }, ReadFrom::knownProduct, std::nullopt, 1, true, false },
        // kindTrsType
        { 1, ItemCount::one, anyFirmware,
          ItemCount::one, anyFirmware, ReadFrom::hostCore, Feature::trsJacks, 1, true, true },
        // kindSync24
        { 1, ItemCount::one, anyFirmware,
          ItemCount::one, anyFirmware, ReadFrom::hostCore, Feature::sync24, 1, true, true },
        // kindPresetName
        { numPresetRows, ItemCount::presets, { presetNamesFirmware, 0.0f },
          ItemCount::presets, { presetNamesFirmware, 0.0f }, ReadFrom::hostCore, std::nullopt, 4, false, false },
        // kindUsbDevicePorts
        { numUsbDevicePortMasks, ItemCount::fixed16, anyFirmware,
          ItemCount::fixed16, { 2.85f, 0.0f }, ReadFrom::knownProduct, std::nullopt, 2, false, false },
        // kindPortReservation
        { numPortReservations, ItemCount::twiceHostPorts, anyFirmware,
          ItemCount::twiceHostPorts, { 3.05f, 0.0f }, ReadFrom::knownProduct, std::nullopt, 2, false, false },
        // kindPowerDown
        { 1, ItemCount::one, anyFirmware,
          ItemCount::one, { 3.75f, 0.0f }, ReadFrom::hostCore, Feature::powerDown, 1, true, true },
        // kindVelocityCurve: read once the curve editor asks for the curves, never by a full read
        { numCurves, ItemCount::curves, { 3.85f, 0.0f },
          ItemCount::none, anyFirmware, ReadFrom::anyProduct, std::nullopt, 32, false, false },
        // kindLfo
        refused,
        // kindUsbProductName: the full read needs no host firmware, its requests host firmware 0.1
        { 1, ItemCount::one, { 0.1f, usbNameFirmware },
          ItemCount::one, { 0.0f, usbNameFirmware }, ReadFrom::knownProduct, std::nullopt, 6, false, false },
    };

    static_assert (std::size (rows) == kindUsbProductName + 1);
}


int SettingKinds::countOf (ItemCount count, const ProductTables::ProductRow* product, float hostFirmware) noexcept
{
    const int hostPorts = product != nullptr ? product->hostPorts : 0;
    const int ports = product != nullptr ? product->hostPorts + product->localPorts : 0;

    switch (count)
    {
        case ItemCount::one:            return 1;
        case ItemCount::ports:          return ports;
        case ItemCount::twicePorts:     return 2 * ports;
        case ItemCount::filterEntries:  return hostFirmware < settingsFirmware ? ports : 2 * ports;
        case ItemCount::mappers:        return product != nullptr ? product->getNumMappers (hostFirmware) : 0;
        case ItemCount::presets:        return product != nullptr ? product->presets : 0;
        case ItemCount::fixed16:        return 16;
        case ItemCount::twiceHostPorts: return 2 * hostPorts;
        case ItemCount::curves:         return product != nullptr ? ProductTables::velocityCurves : 0;
        case ItemCount::none:           break;
    }

    return 0;
}
