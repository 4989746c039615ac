#pragma once

#include <optional>

#include "device/ProductTables.h"

/** The facts of each setting kind (the kind byte of reads and writes), one row per kind.

    The request builder, the reply parser, the request chain and the pending lists read a kind's
    row; none of them lists kinds of its own. Kinds outside 0 to 13, and the LFO kind (which the
    tool never reads or writes), have the row of a refused kind.
*/
namespace SettingKinds
{
    constexpr int numRows = 14;

    /** How many items of a kind a product has, from its port counts and tables. */
    enum class ItemCount
    {
        none,
        one,                // a single item 0
        ports,              // A + B: one per input
        twicePorts,         // 2(A + B): the inputs, then the outputs
        filterEntries,      // 2(A + B); the inputs alone (A + B) below host firmware 0.55
        mappers,            // the mappers per preset
        presets,
        fixed16,
        twiceHostPorts,     // 2A
        curves              // the user velocity curves
    };

    /** The count of items the rule gives for a product's host core (nullptr: no host core, whose
        counts are 0 but for the fixed ones) at its host firmware. */
    int countOf (ItemCount count, const ProductTables::ProductRow* product, float hostFirmware) noexcept;

    /** The lowest firmware versions something needs; 0 for any version. */
    struct Firmware
    {
        float host = 0.0f, deviceCore = 0.0f;

        bool isReachedBy (float hostVersion, float deviceCoreVersion) const noexcept
        {
            return hostVersion >= host && deviceCoreVersion >= deviceCore;
        }
    };

    /** The products a full read fetches a kind from. */
    enum class ReadFrom
    {
        anyProduct,         // whatever answers (its counts are 0 without a known host core)
        knownProduct,       // a product code other than none and the upgrade mode
        hostCore            // product codes 1 to 6
    };

    struct Row
    {
        int tableLimit;                 // the items the tool's tables hold
        ItemCount productCount;         // the items the connected product has
        Firmware gate;                  // requests go out, and their replies are taken, from these versions on
        ItemCount readCount;            // the items a full read fetches; none: only read when asked for
        Firmware readFirmware;          // ... from these versions on
        ReadFrom readFrom;              // ... of these products
        std::optional<ProductTables::Feature> readFeature;  // ... when the host core has this
        int valuesPerItem;              // 32-bit values per item, the count byte of a request; -1 when refused
        bool alwaysItemZero;            // a single item 0 that requests never take from the pending list
        bool perPreset;                 // kept per preset: a write carries the value of one preset's row
    };

    namespace detail
    {
        extern const Row rows[numRows];
        extern const Row refused;
    }

    /** The row of a kind; the refused row for the LFO kind and for any number that is no setting kind.
        Inline: the chain asks it for every kind after every reply. */
    inline const Row& rowOf (int kind) noexcept
    {
        return juce::isPositiveAndBelow (kind, numRows) ? detail::rows[kind] : detail::refused;
    }

    /** Reads and writes of the kind may be built: every setting kind but the LFO. */
    inline bool isRequestable (int kind) noexcept  { return rowOf (kind).valuesPerItem > 0; }
}
