/*
 * Encodes and decodes the sync24 word and builds the input list that the Sync-24 panel shows. List
 * positions skip separator rows, so getInputIndex and getItemIndex convert between positions and
 * port indices by counting item rows only. store changes and sends only the current preset's word.
 */
#include "settings/Sync24Setting.h"
#include "device/ProductTables.h"

namespace
{
    constexpr juce::uint32 inputMask = 0x3F;
    constexpr juce::uint32 outputOnBit = 0x80000000u;
}

int Sync24Setting::InputList::getNumItems() const
{
    return (int) std::count_if (rows.begin(), rows.end(), [] (const Row& row) { return ! row.isSeparator; });
}

int Sync24Setting::InputList::getInputIndex (int itemIndex) const
{
    // Separators skip the decrement, so itemIndex counts down on item rows only. With rows for
    // ports 0 and 1, a separator, then port 2, position 2 gives port 2. A negative position never
    // reaches 0 and gives -1.
    for (const auto& row : rows)
        if (! row.isSeparator && itemIndex-- == 0)
            return row.inputIndex;

    return -1;
}

int Sync24Setting::InputList::getItemIndex (int inputIndex) const
{
    int itemIndex = 0;

    for (const auto& row : rows)
    {
        if (row.isSeparator)
            continue;

        if (row.inputIndex == inputIndex)
            return itemIndex;

        ++itemIndex;
    }

    return -1;
}

Sync24Setting::InputList Sync24Setting::getInputList (MidiController& device)
{
    InputList list;
    const int hostPorts = device.getNumUsbHostPorts();
    const int inputs = hostPorts + device.getNumLocalPorts();

    for (int i = 0; i < inputs; ++i)
    {
        // The separator goes before the first local port, and only when host ports come before it.
        // With 2 host ports and 3 local ports, the rows are ports 0 and 1, a separator, then ports
        // 2, 3 and 4.
        if (i == hostPorts && i > 0)
            list.rows.push_back ({ true, 0, -1, {} });

        list.rows.push_back ({ false, i + 2, i, device.getPortName (i, "In", nullptr, true, false, true, true, true, true) });
    }

    return list;
}

bool Sync24Setting::isOutputOn (juce::int32 word)
{
    return ((juce::uint32) word & outputOnBit) != 0;
}

int Sync24Setting::getInputIndex (juce::int32 word)
{
    return (int) ((juce::uint32) word & inputMask);
}

juce::int32 Sync24Setting::withChoice (juce::int32 word, int inputIndex, bool outputOn)
{
    // The port index is masked to six bits. For example, word 0x80000005 with input 3 and the
    // output off gives 0x80000003 here, and clearing bit 31 then gives 0x00000003.
    auto bits = ((juce::uint32) word & ~inputMask) | ((juce::uint32) inputIndex & inputMask);
    return (juce::int32) (outputOn ? (bits | outputOnBit) : (bits & ~outputOnBit));
}

bool Sync24Setting::store (MidiController& device, int inputIndex, bool outputOn)
{
    if (! ProductTables::hostHas (device.productCode, ProductTables::Feature::sync24) || inputIndex < 0)
        return false;

    // Masking with 0x0F picks one of sixteen words by the low bits of the preset number.
    auto& word = device.sync24[device.currentPreset & 0x0F];
    word = withChoice (word, inputIndex, outputOn);
    device.writeSync24();
    return true;
}

bool Sync24Setting::isToggleEnabled (const MidiController& device, int editorMode)
{
    // Enabled on the products with TRS jacks, as the TRS panel; the word itself is read only from
    // a product with the Sync-24 output.
    return device.deviceMode == 1 && ProductTables::hostHas (device.productCode, ProductTables::Feature::trsJacks)
        && editorMode == editorIdle && device.isKnown (kindSync24, 0);
}

bool Sync24Setting::isInputListEnabled (const MidiController& device, int editorMode, bool outputOn)
{
    return isToggleEnabled (device, editorMode) && outputOn;
}
