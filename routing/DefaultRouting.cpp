/*
 * Builds each product's factory routing as bit masks: one 32-bit row per input port, where bit n
 * routes that input to output n. portsOf lays out a product's ports from its table row, fillPreset
 * ORs the default pattern into the rows, and resetPresets clears one preset or all of them before
 * it fills them. Every route passes isRoutable first, so a port beyond the table is dropped rather
 * than shifted out of range.
 */
#include "routing/DefaultRouting.h"
#include "device/ProductTables.h"

namespace
{
    /** The ports of one product in the port numbering, as the default pattern names them. */
    struct ProductPorts
    {
        int hostPorts = 0, virtualPorts = 0, midiPorts = 0;
        int wireless = -1;      // index of the wireless-module port (Feature::wirelessModule only)
        int firstMidi = 0;
        bool pairsByNumber = false;

        // Past the count these give -1, which isRoutable rejects, so a pattern that pairs ports by
        // number skips a number the other kind lacks.
        int host (int h) const     { return h < hostPorts ? h : -1; }
        int usbC (int i) const     { return i < virtualPorts ? hostPorts + i : -1; }
        int midi (int i) const     { return i < midiPorts ? firstMidi + i : -1; }
    };

    ProductPorts portsOf (const ProductTables::ProductRow& row)
    {
        ProductPorts p;
        p.hostPorts = row.hostPorts;
        p.virtualPorts = row.virtualPorts;
        const bool hasWireless = row.has (ProductTables::Feature::wirelessModule);
        // The local ports hold the virtual ports and the wireless port before the MIDI ports: 10
        // local ports, 4 virtual ports and a wireless port leave 5 MIDI ports, with the wireless
        // port at hostPorts + 4 and the first MIDI port at hostPorts + 5.
        p.midiPorts = row.localPorts - row.virtualPorts - (hasWireless ? 1 : 0);
        p.wireless = hasWireless ? p.hostPorts + p.virtualPorts : -1;
        p.firstMidi = p.hostPorts + p.virtualPorts + (hasWireless ? 1 : 0);
        p.pairsByNumber = row.pairsPortsByNumber;
        return p;
    }
}

bool DefaultRouting::isRoutable (int input, int output) noexcept
{
    // The limit of 32 is the width of a row's mask; shifting 1u by 32 or more would be undefined.
    return juce::isPositiveAndBelow (input, MidiController::numRouterRows) && juce::isPositiveAndBelow (output, 32);
}

void DefaultRouting::fillPreset (juce::uint32* rows, int productCode, float hostFirmware)
{
    const auto* row = ProductTables::hostRowOf (productCode);

    if (row == nullptr)
        return;

    const auto p = portsOf (*row);

    auto route = [rows] (int input, int output)
    {
        if (isRoutable (input, output))
            rows[input] |= 1u << output;
    };

    auto toEveryHost = [&] (int input) { for (int h = 0; h < p.hostPorts; ++h) route (input, p.host (h)); };
    auto toEveryMidi = [&] (int input) { for (int k = 0; k < p.midiPorts; ++k) route (input, p.midi (k)); };

    // Virtual port i feeds MIDI port i; a number beyond the virtual ports gives -1 and is skipped.
    for (int i = 0; i < p.midiPorts; ++i)
        route (p.usbC (i), p.midi (i));

    if (p.wireless >= 0)
    {
        route (p.wireless, p.host (0));
        route (p.wireless, p.usbC (0));
        toEveryMidi (p.wireless);

        for (int k = 0; k < p.midiPorts; ++k)
            route (p.midi (k), p.wireless);

        for (int h = 0; h < p.hostPorts; ++h)
            route (p.host (h), p.wireless);

        route (p.usbC (0), p.wireless);
    }

    // From this firmware on, the code returns after the all-to-all pattern, so none of the
    // patterns that pair by number below apply.
    if (hostFirmware >= allToAllFirmware)
    {
        for (int i = 0; i < p.midiPorts; ++i)
        {
            route (p.midi (i), p.usbC (i));
            toEveryHost (p.midi (i));
        }

        for (int h = 0; h < p.hostPorts; ++h)
            toEveryMidi (p.host (h));

        if (p.wireless >= 0)
            toEveryHost (p.wireless);

        return;
    }

    for (int i = 0; i < p.midiPorts; ++i)
    {
        route (p.midi (i), p.host (i));
        route (p.midi (i), p.usbC (i));
    }

    if (p.pairsByNumber)
    {
        for (int i = 0; i < p.virtualPorts; ++i)
            route (p.usbC (i), p.host (i));

        for (int h = 0; h < p.hostPorts; ++h)
        {
            route (p.host (h), p.midi (h));
            route (p.host (h), p.usbC (h));
        }

        return;
    }

    // Virtual ports beyond the MIDI count go to the hosts in turn: with 2 MIDI and 4 virtual
    // ports, virtual ports 2 and 3 feed hosts 0 and 1.
    for (int i = p.midiPorts; i < p.virtualPorts; ++i)
        route (p.usbC (i), p.host (i - p.midiPorts));

    for (int h = 0; h < p.hostPorts; ++h)
    {
        toEveryMidi (p.host (h));

        if (h < p.midiPorts)
            route (p.host (h), p.hostPorts + p.midiPorts + h);
    }
}

void DefaultRouting::resetPresets (MidiController& device, bool allPresets)
{
    // Only the low four bits of currentPreset pick the preset, one of 16.
    const int first = allPresets ? 0 : (device.currentPreset & 0x0F);
    const int last = allPresets ? MidiController::numPresetRows - 1 : first;

    for (int preset = first; preset <= last; ++preset)
    {
        auto* rows = device.routerMasks[preset];
        // fillPreset only sets bits, so the rows are zeroed first; with no product or in upgrade
        // mode they stay all zero.
        std::fill (rows, rows + MidiController::numRouterRows, 0u);

        if (device.productCode != productNone && device.productCode != productUpgradeMode)
            fillPreset (rows, device.productCode, device.hostFirmwareVersion);
    }
}
