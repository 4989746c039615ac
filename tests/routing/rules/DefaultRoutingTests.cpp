/*
 * Checks that DefaultRouting::resetPresets writes the expected default routing masks for each
 * product code and firmware version, and checks the bounds that isRoutable accepts. Names maps the
 * short port tokens used in the tables to column indexes for one product's layout. rowsFrom turns
 * those lines into per-input bitmasks, and describe prints only the non-empty rows in hex, so a
 * failure shows a readable difference. Before each reset the tests fill the masks with a sentinel
 * value, which makes both cleared rows and untouched rows visible.
 */
#include "support/headless/DeviceTestSupport.h"
#include "routing/DefaultRouting.h"

namespace
{
    // The cases use (4, 2) and (4, 3) as the firmware just below and just at the point where the
    // default pattern changes, as the case names say.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    /** Port names of one product as the expectations below write them: S<h> host slots, V<i> USB-C
        virtual ports, W the Dorvin's wireless port, D<i> MIDI ports; "S*" every host slot. */
    struct Names
    {
        int hostPorts, virtualPorts, midiPorts;
        bool wireless;

        // The groups lie in the order host slots, virtual ports, wireless, MIDI. With 8 host
        // slots, 4 virtual ports and the wireless port, D0 is index 8 + 4 + 1 = 13.
        int firstMidi() const { return hostPorts + virtualPorts + (wireless ? 1 : 0); }

        // The first letter picks the group and the number after it is the offset within that
        // group. For example, "V2" with 16 host slots gives 16 + 2 = 18. An unknown letter gives
        // an empty array, so that token adds no bit.
        juce::Array<int> indexesOf (const juce::String& token) const
        {
            if (token == "S*")
            {
                juce::Array<int> all;
                for (int h = 0; h < hostPorts; ++h)
                    all.add (h);
                return all;
            }

            // For "W" this parses an empty string to 0, and the result is not used.
            const int n = token.substring (1).getIntValue();

            switch (token[0])
            {
                case 'S': return { n };
                case 'V': return { hostPorts + n };
                case 'W': return { hostPorts + virtualPorts };
                case 'D': return { firstMidi() + n };
                default:  return {};
            }
        }
    };

    // Port counts per product code, in the order host slots, virtual ports, MIDI ports, wireless.
    // Any other code gets an empty layout, so its lines add nothing.
    Names namesOf (int product)
    {
        switch (product)
        {
            case productDorvin: return { 8, 4, 2, true };
            case productCalder: return { 8, 2, 1, false };
            case productGavrel: return { 12, 4, 4, false };
            case productJorvek: return { 16, 8, 6, false };
            case productLissar: return { 24, 8, 8, false };
            case productNorrim: return { 24, 8, 12, false };
            default:            return { 0, 0, 0, false };
        }
    }

    using Rows = std::array<juce::uint32, MidiController::numRouterRows>;

    /** Rows from lines such as "S0: V2 W D0 D1"; every row not named is empty. */
    Rows rowsFrom (int product, std::initializer_list<const char*> lines)
    {
        // Zero-initialised, so any row that no line names stays empty.
        Rows rows {};
        const auto names = namesOf (product);

        for (auto* line : lines)
        {
            const auto text = juce::String (line);
            // The text before the colon names the input rows, and "S*" expands to every host slot.
            // Each token after the colon sets one output bit. Bits are OR'd, so lines for the same
            // input add up. For example, with 8 slots and 2 virtual ports, "S*: D0" and "S0: V1"
            // make row 0 equal to (1 << 10) | (1 << 9) = 0x600.
            const auto inputs = names.indexesOf (text.upToFirstOccurrenceOf (":", false, false).trim());
            auto outputs = juce::StringArray::fromTokens (text.fromFirstOccurrenceOf (":", false, false), " ", "");
            outputs.removeEmptyStrings();

            for (auto input : inputs)
                for (auto& token : outputs)
                    for (auto output : names.indexesOf (token))
                        rows[(size_t) input] |= 1u << output;
        }

        return rows;
    }

    juce::String describe (const Rows& rows)
    {
        juce::StringArray lines;

        // Empty rows are skipped on both sides, so the comparison covers only rows that carry
        // routes.
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i] != 0)
                lines.add (juce::String ((int) i) + ": " + juce::String::toHexString ((juce::int64) rows[i]));

        return lines.joinIntoString (", ");
    }

    Rows presetRows (const MidiController& device, int preset)
    {
        Rows rows {};
        // Copies all numRouterRows masks of one preset into a fixed array, so they can be passed
        // to describe.
        std::copy (device.routerMasks[preset], device.routerMasks[preset] + MidiController::numRouterRows, rows.begin());
        return rows;
    }
}

using DefaultRoutingOfProducts = DeviceFixture;

TEST_F (DefaultRoutingOfProducts, EachProductAndFirmwareGetsItsPattern)
{
    struct Case
    {
        const char* name;
        int product;
        float firmware;
        Rows expected;
    };

    const float below = version (4, 2), from = version (4, 3);

    const Case cases[] = {
        { "Dorvin below 4.25", productDorvin, below,
          rowsFrom (productDorvin, { "S0: V2 W D0 D1", "S1: V3 W D0 D1", "S2: W D0 D1", "S3: W D0 D1", "S4: W D0 D1",
                                     "S5: W D0 D1", "S6: W D0 D1", "S7: W D0 D1", "V0: W D0", "V1: D1", "V2: S0", "V3: S1",
                                     "W: S0 V0 D0 D1", "D0: S0 V0 W", "D1: S1 V1 W" }) },
        { "Dorvin from 4.25", productDorvin, from,
          rowsFrom (productDorvin, { "S*: W D0 D1", "V0: W D0", "V1: D1", "W: S* V0 D0 D1", "D0: S* V0 W", "D1: S* V1 W" }) },
        { "Calder below 4.25", productCalder, below,
          rowsFrom (productCalder, { "S*: D0", "S0: V1", "V0: D0", "V1: S0", "D0: S0 V0" }) },
        { "Calder from 4.25", productCalder, from,
          rowsFrom (productCalder, { "S*: D0", "V0: D0", "D0: S* V0" }) },
        { "Gavrel below 4.25", productGavrel, below,
          rowsFrom (productGavrel, { "S*: D0 D1 D2 D3", "V0: D0", "V1: D1", "V2: D2", "V3: D3",
                                     "D0: S0 V0", "D1: S1 V1", "D2: S2 V2", "D3: S3 V3" }) },
        { "Gavrel from 4.25", productGavrel, from,
          rowsFrom (productGavrel, { "S*: D0 D1 D2 D3", "V0: D0", "V1: D1", "V2: D2", "V3: D3",
                                     "D0: S* V0", "D1: S* V1", "D2: S* V2", "D3: S* V3" }) },
        { "Jorvek below 4.25 pairs its ports by number", productJorvek, below,
          rowsFrom (productJorvek, { "S0: V0 D0", "S1: V1 D1", "S2: V2 D2", "S3: V3 D3", "S4: V4 D4", "S5: V5 D5", "S6: V6", "S7: V7",
                                     "V0: S0 D0", "V1: S1 D1", "V2: S2 D2", "V3: S3 D3", "V4: S4 D4", "V5: S5 D5", "V6: S6", "V7: S7",
                                     "D0: S0 V0", "D1: S1 V1", "D2: S2 V2", "D3: S3 V3", "D4: S4 V4", "D5: S5 V5" }) },
        { "Jorvek from 4.25", productJorvek, from,
          rowsFrom (productJorvek, { "S*: D0 D1 D2 D3 D4 D5", "V0: D0", "V1: D1", "V2: D2", "V3: D3", "V4: D4", "V5: D5",
                                     "D0: S* V0", "D1: S* V1", "D2: S* V2", "D3: S* V3", "D4: S* V4", "D5: S* V5" }) },
        // The MIDI ports of the two largest products lie at 32 and above: only what the table holds.
        { "Lissar below 4.25", productLissar, below,
          rowsFrom (productLissar, { "D0: S0 V0", "D1: S1 V1", "D2: S2 V2", "D3: S3 V3" }) },
        { "Lissar from 4.25", productLissar, from,
          rowsFrom (productLissar, { "D0: S* V0", "D1: S* V1", "D2: S* V2", "D3: S* V3" }) },
        { "Norrim below 4.25", productNorrim, below,
          rowsFrom (productNorrim, { "D0: S0 V0", "D1: S1 V1", "D2: S2 V2", "D3: S3 V3" }) },
        { "Norrim from 4.25", productNorrim, from,
          rowsFrom (productNorrim, { "D0: S* V0", "D1: S* V1", "D2: S* V2", "D3: S* V3" }) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (c.product, c.firmware);
        // Preset 2 is made current because a reset with false is expected to rewrite only that
        // preset. Presets 1 and 3 are then checked for the sentinel.
        device().currentPreset = 2;

        // 0xA5A5A5A5 marks every row beforehand. A row the reset clears shows as empty, and a row
        // it skips keeps this value.
        for (auto& preset : device().routerMasks)
            for (auto& row : preset)
                row = 0xA5A5A5A5u;

        DefaultRouting::resetPresets (device(), false);
        EXPECT_EQ (describe (presetRows (device(), 2)), describe (c.expected));
        EXPECT_EQ (device().routerMasks[1][0], 0xA5A5A5A5u) << "another preset keeps its routing";
        EXPECT_EQ (device().routerMasks[3][35], 0xA5A5A5A5u) << "another preset keeps its routing";

        // Resetting twice must give the same table, so the reset must not depend on the masks it
        // finds.
        DefaultRouting::resetPresets (device(), false);
        EXPECT_EQ (describe (presetRows (device(), 2)), describe (c.expected)) << "a second reset gives the same table";

        // With true, every one of the numPresetRows presets is expected to receive the same
        // default table.
        DefaultRouting::resetPresets (device(), true);

        for (int p = 0; p < MidiController::numPresetRows; ++p)
            EXPECT_EQ (describe (presetRows (device(), p)), describe (c.expected)) << "preset " << p;
    }
}

TEST_F (DefaultRoutingOfProducts, CodesWithoutPortsGetEmptyRows)
{
    // Codes with no port layout, including upgrade mode and no product. Starting from all-ones,
    // every row of every preset must end up zero.
    for (int code : { 7, 8, 9, 10, 11, 12, (int) productUpgradeMode, (int) productNone })
    {
        SCOPED_TRACE (code);
        device().setProductCode (code);
        device().hostFirmwareVersion = version (4, 6);

        for (auto& preset : device().routerMasks)
            for (auto& row : preset)
                row = 0xFFFFFFFFu;

        DefaultRouting::resetPresets (device(), true);

        // This stays true only while every row checked so far is zero.
        bool allZero = true;
        for (auto& preset : device().routerMasks)
            for (auto row : preset)
                allZero = allZero && row == 0;

        EXPECT_TRUE (allZero);
    }
}

// The accepted bounds are rows 0 to 35 and columns 0 to 31. One past either end is rejected, and
// so is a negative row or column.
TEST_F (DefaultRoutingOfProducts, OnlyRoutesTheTableHoldsAreRoutable)
{
    EXPECT_TRUE (DefaultRouting::isRoutable (0, 0));
    EXPECT_TRUE (DefaultRouting::isRoutable (35, 31));
    EXPECT_FALSE (DefaultRouting::isRoutable (36, 0));
    EXPECT_FALSE (DefaultRouting::isRoutable (0, 32));
    EXPECT_FALSE (DefaultRouting::isRoutable (-1, 3));
    EXPECT_FALSE (DefaultRouting::isRoutable (3, -1));
}
