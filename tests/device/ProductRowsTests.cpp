/*
 * Checks the product table in ProductTables against a hand-written copy of every row: names and
 * tags, identity bytes, port and preset counts, mapper counts by firmware, flash ranges, catalogue
 * ids, built-in hub and TRS output figures, feature flags and port-name ranks. The first test
 * walks the six products, codes 1 to 6, through both the row's fields and the lookups from code,
 * id byte and rank to a row. The second checks that codes 7 to 12, the device cores, reach their
 * product's row through rowOf but not through hostRowOf or hostHas. It also checks that codes
 * outside 1 to 12 give null rows, empty names, a zero id byte, a zero flash end and no features.
 */
#include "device/ProductTables.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

namespace
{
    using ProductTables::Feature;

    // Every row is asked about each of these features; a feature missing from this list goes
    // unchecked.
    const Feature allFeatures[] = { Feature::buttonAction, Feature::trsJacks, Feature::sync24, Feature::powerDown,
                                    Feature::wirelessModule, Feature::builtInHub, Feature::usbCHostPorts };

    // Turns a null pointer into "(none)" so that two C strings are compared by content rather than
    // by address, and so that a null on either side prints readably.
    std::string text (const char* s) { return s != nullptr ? s : "(none)"; }
}

TEST (ProductRows, EveryProductsRowHoldsItsFacts)
{
    // Mirrors one table row. Mapper counts are checked at 4.44, 4.45 and 9.95, so the switch
    // happens at 4.45: only Jorvek Pro changes, from 16 to 24.
    struct Expected
    {
        int code;
        const char* modelName;
        const char* portName;
        const char* portTag;
        int hostId, deviceId, hostPorts, virtualPorts, localPorts, presets;
        int mappersBefore445, mappersFrom445;
        juce::uint32 hostFlashStart, hostFlashEnd, deviceFlashStart, deviceFlashEnd;
        const char* catalogueHostId;
        const char* catalogueDeviceId;
        int builtInHubPorts, firstTrsOutput, lastTrsOutput;
        std::vector<Feature> features;
        bool pairsPortsByNumber;
        int portNameRank;
        bool connectableByHand;
    };

    // Rows without a port tag (Gavrel Pro and Lissar Pro) also have a zero flash end and rank 0.
    const Expected products[] = {
        { 1, "Dorvin BC", "Dorvin-BC", "[DR]", 31, 33, 8, 4, 7, 4, 16, 16, 0x3000, 0x40000, 0x2800, 0x8000,
          "dorvinbc", "ramselprofordorvinbc", 0, 0, 0,
          { Feature::buttonAction, Feature::wirelessModule }, false, 2, true },
        { 2, "Calder Pro", "Calder-Pro", "[CL]", 34, 35, 8, 2, 3, 4, 16, 16, 0x3000, 0x40000, 0x2800, 0x8000,
          "calderpro", "ramselproforcalderpro", 0, 0, 0,
          { Feature::buttonAction }, false, 1, true },
        { 3, "Gavrel Pro", "Gavrel-Pro", nullptr, 36, 37, 12, 4, 8, 4, 16, 16, 0x3000, 0, 0x2800, 0,
          "gavrelpro", "ramselproforgavrelpro", 0, 0, 0,
          {}, false, 0, false },
        { 4, "Jorvek Pro", "Jorvek-Pro", "[JK]", 38, 39, 16, 8, 14, 6, 16, 24, 0x3000, 0x78000, 0x2800, 0x20000,
          "jorvekpro", "tovaneproforjorvekpro", 6, 1, 6,
          { Feature::trsJacks, Feature::powerDown, Feature::builtInHub, Feature::usbCHostPorts }, true, 3, true },
        { 5, "Lissar Pro", "Lissar-Pro", nullptr, 40, 41, 24, 8, 16, 8, 24, 24, 0x3000, 0, 0x2800, 0,
          "lissarpro", "tovaneproforlissarpro", 8, 0, 0,
          { Feature::builtInHub }, false, 0, false },
        { 6, "Norrim Pro", "Norrim-Pro", "[NM]", 42, 43, 24, 8, 20, 12, 24, 24, 0x3000, 0x80000, 0x2800, 0x40000,
          "norrimpro", "tovaneprofornorrimpro", 12, 11, 13,
          { Feature::trsJacks, Feature::sync24, Feature::powerDown, Feature::builtInHub }, false, 4, false },
    };

    // With every listed code found below, an equal count also rules out extra rows.
    ASSERT_EQ (ProductTables::end() - ProductTables::begin(), (std::ptrdiff_t) std::size (products));

    for (const auto& e : products)
    {
        SCOPED_TRACE ("product code " + std::to_string (e.code));
        const auto* row = ProductTables::rowOf (e.code);
        ASSERT_NE (row, nullptr);
        // The table is laid out by code, so code n sits at offset n - 1.
        EXPECT_EQ (row, ProductTables::begin() + (e.code - 1));
        EXPECT_EQ (row->code, e.code);

        EXPECT_EQ (text (row->modelName), text (e.modelName));
        EXPECT_EQ (text (row->portName), text (e.portName));
        EXPECT_EQ (text (row->portTag), text (e.portTag));
        EXPECT_EQ (ProductTables::hostIdOf (e.code), e.hostId);
        EXPECT_EQ (ProductTables::deviceIdOf (e.code), e.deviceId);
        // Id bytes map back to codes: for Jorvek Pro, host id 38 gives code 4 and device id 39
        // gives code 10, that is, the code plus 6.
        EXPECT_EQ (ProductTables::codeOfIdByte (e.hostId), e.code);
        EXPECT_EQ (ProductTables::codeOfIdByte (e.deviceId), e.code + 6);
        EXPECT_EQ (ProductTables::modelNameOfId (e.hostId), juce::String (e.modelName));
        // The device id names the product in its hyphenated port form.
        EXPECT_EQ (ProductTables::modelNameOfId (e.deviceId), juce::String (e.portName));

        EXPECT_EQ (row->hostPorts, e.hostPorts);
        EXPECT_EQ (row->virtualPorts, e.virtualPorts);
        EXPECT_EQ (row->localPorts, e.localPorts);
        EXPECT_EQ (row->presets, e.presets);
        EXPECT_EQ (row->getNumMappers (4.44f), e.mappersBefore445);
        EXPECT_EQ (row->getNumMappers (4.45f), e.mappersFrom445);
        EXPECT_EQ (row->getNumMappers (9.95f), e.mappersFrom445);

        EXPECT_EQ (ProductTables::flashRangeOf (e.code).start, e.hostFlashStart);
        EXPECT_EQ (ProductTables::flashRangeOf (e.code).end, e.hostFlashEnd);
        // Code plus 6 gives the device core's range, for Jorvek Pro 0x2800 to 0x20000.
        EXPECT_EQ (ProductTables::flashRangeOf (e.code + 6).start, e.deviceFlashStart);
        EXPECT_EQ (ProductTables::flashRangeOf (e.code + 6).end, e.deviceFlashEnd);

        EXPECT_EQ (text (row->catalogueHostId), text (e.catalogueHostId));
        EXPECT_EQ (text (row->catalogueDeviceId), text (e.catalogueDeviceId));
        EXPECT_EQ (row->builtInHubPorts, e.builtInHubPorts);
        EXPECT_EQ (row->firstTrsOutput, e.firstTrsOutput);
        EXPECT_EQ (row->lastTrsOutput, e.lastTrsOutput);

        for (auto feature : allFeatures)
        {
            SCOPED_TRACE ("feature " + std::to_string ((int) feature));
            const bool expected = std::find (e.features.begin(), e.features.end(), feature) != e.features.end();
            EXPECT_EQ (row->has (feature), expected);
            EXPECT_EQ (ProductTables::has (e.code, feature), expected);
            EXPECT_EQ (ProductTables::hostHas (e.code, feature), expected);
        }

        EXPECT_EQ (row->pairsPortsByNumber, e.pairsPortsByNumber);
        EXPECT_EQ (row->portNameRank, e.portNameRank);
        EXPECT_EQ (row->connectableByHand, e.connectableByHand);

        // Rank 0 means the row has no rank, so only ranked rows are looked up by rank.
        if (e.portNameRank > 0)
            EXPECT_EQ (ProductTables::rowOfPortNameRank (e.portNameRank), row);
    }

    EXPECT_EQ (ProductTables::rowOfPortNameRank (0), nullptr);
    // Ranks run from 1 to 4, so 5 is the first value past them.
    EXPECT_EQ (ProductTables::rowOfPortNameRank (5), nullptr);
}

TEST (ProductRows, DeviceCodesShareTheirProductsRowAndOtherCodesHaveNone)
{
    // Codes 7 to 12 are the device cores of products 1 to 6, in the same order.
    const struct { int deviceCode, product; const char* name; } deviceCores[] = {
        { 7, 1, "Dorvin-BC" }, { 8, 2, "Calder-Pro" }, { 9, 3, "Gavrel-Pro" },
        { 10, 4, "Jorvek-Pro" }, { 11, 5, "Lissar-Pro" }, { 12, 6, "Norrim-Pro" },
    };

    for (const auto& d : deviceCores)
    {
        SCOPED_TRACE ("device code " + std::to_string (d.deviceCode));
        // Pointer equality: a device code reaches the very same row, not a copy.
        EXPECT_EQ (ProductTables::rowOf (d.deviceCode), ProductTables::rowOf (d.product));
        EXPECT_EQ (ProductTables::hostRowOf (d.deviceCode), nullptr);
        EXPECT_EQ (ProductTables::hostRowOf (d.product), ProductTables::rowOf (d.product));
        // A device core is named in the port form, for example "Dorvin-BC".
        EXPECT_EQ (ProductTables::modelNameOfCode (d.deviceCode), juce::String (d.name));

        // A device core has its product's features, but a question about the host core alone says no.
        for (auto feature : allFeatures)
        {
            EXPECT_EQ (ProductTables::has (d.deviceCode, feature), ProductTables::has (d.product, feature));
            EXPECT_FALSE (ProductTables::hostHas (d.deviceCode, feature));
        }
    }

    // Values on both sides of the valid range, including ones just past a byte, as well as
    // negative ones.
    for (int code : { 0, 13, 255, -1, 256 })
    {
        SCOPED_TRACE ("code " + std::to_string (code));
        EXPECT_EQ (ProductTables::rowOf (code), nullptr);
        EXPECT_EQ (ProductTables::hostRowOf (code), nullptr);
        EXPECT_TRUE (ProductTables::modelNameOfCode (code).isEmpty());
        EXPECT_EQ (ProductTables::idByteOfCode (code), 0);
        // A zero end marks an unknown code's flash range as empty.
        EXPECT_EQ (ProductTables::flashRangeOf (code).end, 0u);

        for (auto feature : allFeatures)
        {
            EXPECT_FALSE (ProductTables::has (code, feature));
            EXPECT_FALSE (ProductTables::hostHas (code, feature));
        }
    }
}
