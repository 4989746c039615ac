#pragma once

#include <juce_core/juce_core.h>

/** The facts of the six products and their two cores, by product code (1 to 6 the host cores,
    7 to 12 the device cores of the same products in the same order) and by id byte.

    Every fact that tells one product from another lives in the product's row here: callers ask
    for a row field or a feature (`has (code, Feature::sync24)`) and never compare product codes. */
namespace ProductTables
{
    constexpr int numProducts = 6;
    /** The user velocity curves of every product. */
    constexpr int velocityCurves = 4;

    inline bool isHostCode (int code)   { return code >= 1 && code <= numProducts; }
    inline bool isDeviceCode (int code) { return code > numProducts && code <= 2 * numProducts; }

    /** What some products have and others lack. */
    enum class Feature
    {
        buttonAction,       // the product's button (presetSetting bit 24)
        trsJacks,           // TRS output types
        sync24,             // the Sync-24 output
        powerDown,          // power-down after inactivity, held off by the tool's Active Sensing keep-alive
        wirelessModule,     // the port of an optional wireless module, after the USB-C virtual ports
        builtInHub,         // a USB hub built in behind the host ports
        usbCHostPorts,      // host ports with USB-C connectors (the others are USB-A)
    };
    constexpr int numFeatures = 7;

    /** A programmable flash range: [start, end); end 0 when the core has none. */
    struct FlashRange { juce::uint32 start = 0, end = 0; };

    /** Everything that differs between the products. */
    struct ProductRow
    {
        int code;                       // the host core's product code, 1 to 6
        const char* modelName;          // "Dorvin BC": as the host core's identity names it
        const char* portName;           // "Dorvin-BC": as the device core, its ports and USB name spell it
        const char* portTag;            // "[DR]": the short form some port names carry; nullptr when never seen
        int hostId, deviceId;           // request id bytes of the two cores
        int hostPorts;                  // USB host slots A
        int virtualPorts;               // USB-C virtual ports D
        int localPorts;                 // ports after the host slots B
        int presets;
        int mappers;                    // mappers per preset
        int mappersFromLaterFirmware;   // 0, or the mappers from host firmware `laterMappersFirmware` on
        float laterMappersFirmware;
        FlashRange hostFlash, deviceFlash;
        const char* catalogueHostId;    // the firmware catalogue's name of the host core
        const char* catalogueDeviceId;  // ... and of the device core
        int builtInHubPorts;            // the ports of the hub built in; 0 without one
        int firstTrsOutput, lastTrsOutput;     // the numbers of the MIDI outputs that are TRS jacks; 0, 0 without
        juce::uint32 features;          // bit per Feature
        bool pairsPortsByNumber;        // below host firmware 4.25 the factory routing pairs host slot i with USB-C
                                        // port i and MIDI port i
        int portNameRank;               // 1, 2 ...: the order in which the ports' names are matched against portName
                                        // and portTag; 0 when the product is never recognised by its port names
        bool connectableByHand;         // offered in the product list of a connection made by hand (in portNameRank order)

        bool has (Feature feature) const noexcept { return (features >> (int) feature & 1u) != 0; }
        int getNumMappers (float hostFirmware) const noexcept
        {
            return mappersFromLaterFirmware > 0 && hostFirmware >= laterMappersFirmware ? mappersFromLaterFirmware : mappers;
        }
    };

    namespace detail
    {
        extern const ProductRow rows[numProducts];
    }

    // Inline: the request chain asks them for every setting kind after every reply.

    /** The row of host code 1 to 6 only; nullptr for a device core's code and any other. */
    inline const ProductRow* hostRowOf (int code) noexcept  { return isHostCode (code) ? &detail::rows[code - 1] : nullptr; }
    /** The row of product code 1 to 12 (a device core shares its product's row); nullptr otherwise. */
    inline const ProductRow* rowOf (int code) noexcept      { return hostRowOf (isDeviceCode (code) ? code - numProducts : code); }
    /** The row whose portNameRank is the given one (1 the first); nullptr past the last. */
    const ProductRow* rowOfPortNameRank (int rank) noexcept;
    /** The rows of the six products, by host code. */
    const ProductRow* begin() noexcept;
    const ProductRow* end() noexcept;

    /** Whether the product of code 1 to 12 has the feature (false for any other code). */
    inline bool has (int code, Feature feature) noexcept
    {
        const auto* row = rowOf (code);
        return row != nullptr && row->has (feature);
    }

    /** Whether host code 1 to 6 has the feature (false for a device core's code and any other). */
    inline bool hostHas (int code, Feature feature) noexcept
    {
        const auto* row = hostRowOf (code);
        return row != nullptr && row->has (feature);
    }

    /** The id byte of the host core of product 1 to 6 (0 otherwise). */
    int hostIdOf (int product);
    /** The id byte of the device core of product 1 to 6 (0 otherwise). */
    int deviceIdOf (int product);
    /** The id byte that product code 1 to 12 answers with (0 otherwise). */
    int idByteOfCode (int code);
    /** The product code 1 to 12 of an id byte (0 when no core has it). */
    int codeOfIdByte (int id);
    bool isDeviceCoreId (int id);
    /** The programmable flash of product code 1 to 12 (empty for any other code). */
    FlashRange flashRangeOf (int code);

    /** "Dorvin BC" ... for host code 1 to 6, "Dorvin-BC" ... for device code 7 to 12; empty otherwise. */
    juce::String modelNameOfCode (int code);
    /** "Dorvin BC" ... for a host core's id, "Dorvin-BC" ... for a device core's; empty otherwise. */
    juce::String modelNameOfId (int id);
    /** "Dorvin-BC" ... for product 1 to 6: the model as its ports and USB name spell it; empty otherwise. */
    juce::String modelPortName (int product);
}
