/*
 * Holds one row per product, indexed by host code, and answers lookups on these rows by host code,
 * device code, id byte and port-name rank. A device code is its host code plus numProducts, so
 * both codes share one row, and the host and device id bytes are both read from that row. Each row
 * packs its features into one mask built with bit.
 */
#include "device/ProductTables.h"

using ProductTables::isHostCode;
using ProductTables::isDeviceCode;

namespace
{
    using namespace ProductTables;

    // Each Feature enumerator selects one bit of a row's feature mask.
    constexpr juce::uint32 bit (Feature f) { return 1u << (int) f; }
}

// By host code 1 to 6.
const ProductRow ProductTables::detail::rows[numProducts] =
    {
        { 1, "Dorvin BC",  "Dorvin-BC",  "[DR]", 31, 33,  8, 4,  7,  4, 16,  0, 0.0f,
          { 0x3000, 0x40000 }, { 0x2800, 0x8000 },  "dorvinbc",  "ramselprofordorvinbc",  0, 0, 0,
          bit (Feature::buttonAction) | bit (Feature::wirelessModule), false, 2, true },
        { 2, "Calder Pro", "Calder-Pro", "[CL]", 34, 35,  8, 2,  3,  4, 16,  0, 0.0f,
          { 0x3000, 0x40000 }, { 0x2800, 0x8000 },  "calderpro", "ramselproforcalderpro", 0, 0, 0,
          bit (Feature::buttonAction), false, 1, true },
        { 3, "Gavrel Pro", "Gavrel-Pro", nullptr, 36, 37, 12, 4,  8,  4, 16,  0, 0.0f,
          { 0x3000, 0 },       { 0x2800, 0 },       "gavrelpro", "ramselproforgavrelpro", 0, 0, 0,
          0, false, 0, false },
        { 4, "Jorvek Pro", "Jorvek-Pro", "[JK]", 38, 39, 16, 8, 14,  6, 16, 24, 4.45f,
          { 0x3000, 0x78000 }, { 0x2800, 0x20000 }, "jorvekpro", "tovaneproforjorvekpro", 6, 1, 6,
          bit (Feature::trsJacks) | bit (Feature::powerDown) | bit (Feature::builtInHub) | bit (Feature::usbCHostPorts),
          true, 3, true },
        { 5, "Lissar Pro", "Lissar-Pro", nullptr, 40, 41, 24, 8, 16,  8, 24,  0, 0.0f,
          { 0x3000, 0 },       { 0x2800, 0 },       "lissarpro", "tovaneproforlissarpro", 8, 0, 0,
          bit (Feature::builtInHub), false, 0, false },
        { 6, "Norrim Pro", "Norrim-Pro", "[NM]", 42, 43, 24, 8, 20, 12, 24,  0, 0.0f,
          { 0x3000, 0x80000 }, { 0x2800, 0x40000 }, "norrimpro", "tovaneprofornorrimpro", 12, 11, 13,
          bit (Feature::trsJacks) | bit (Feature::sync24) | bit (Feature::powerDown) | bit (Feature::builtInHub),
          false, 4, false },
};

namespace
{
    const ProductRow* hostRow (int code) noexcept { return hostRowOf (code); }
}

const ProductRow* ProductTables::rowOfPortNameRank (int rank) noexcept
{
    // A rank of 0 or below matches no row; otherwise the first row with that rank is returned.
    if (rank > 0)
        for (const auto& row : detail::rows)
            if (row.portNameRank == rank)
                return &row;

    return nullptr;
}

const ProductRow* ProductTables::begin() noexcept { return detail::rows; }
const ProductRow* ProductTables::end() noexcept   { return detail::rows + numProducts; }

ProductTables::FlashRange ProductTables::flashRangeOf (int code)
{
    const auto* row = rowOf (code);

    // An unknown code gets a default-constructed FlashRange.
    if (row == nullptr)
        return {};

    // A device code takes the row's device flash range, and a host code takes its host range.
    return isDeviceCode (code) ? row->deviceFlash : row->hostFlash;
}

//==============================================================================
int ProductTables::hostIdOf (int product)   { return isHostCode (product) ? hostRow (product)->hostId : 0; }
// deviceIdOf takes the host code whose device id it reads, which is why idByteOfCode subtracts
// numProducts from a device code; a code that is not a host code gives 0 from both functions.
int ProductTables::deviceIdOf (int product) { return isHostCode (product) ? hostRow (product)->deviceId : 0; }

int ProductTables::idByteOfCode (int code)
{
    return isHostCode (code) ? hostIdOf (code) : (isDeviceCode (code) ? deviceIdOf (code - numProducts) : 0);
}

int ProductTables::codeOfIdByte (int id)
{
    // Each product is tried for its host id, then its device id, and the first match wins; an id
    // equal to product 2's device id returns 2 + numProducts, and an unmatched id returns 0.
    for (int product = 1; product <= numProducts; ++product)
    {
        if (hostIdOf (product) == id)   return product;
        if (deviceIdOf (product) == id) return product + numProducts;
    }

    return 0;
}

bool ProductTables::isDeviceCoreId (int id)
{
    return isDeviceCode (codeOfIdByte (id));
}

juce::String ProductTables::modelNameOfCode (int code)
{
    if (isHostCode (code))   return rowOf (code)->modelName;
    // A device code is named by the row's port name rather than its model name.
    if (isDeviceCode (code)) return rowOf (code)->portName;
    return {};
}

juce::String ProductTables::modelNameOfId (int id)
{
    return modelNameOfCode (codeOfIdByte (id));
}

juce::String ProductTables::modelPortName (int product)
{
    // A code that is not a host code gives an empty name.
    return isHostCode (product) ? juce::String (hostRow (product)->portName) : juce::String();
}
