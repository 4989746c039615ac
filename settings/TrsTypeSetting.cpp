/*
 * Maps a TRS output list position to a bit of the trsType word and reads, sets or clears that bit;
 * a set bit means Type A. The positions come from the product's first and last TRS output numbers,
 * so getBit and the panel's list agree while both use getOutputNumbers.
 */
#include "settings/TrsTypeSetting.h"
#include "device/ProductTables.h"

juce::Array<int> TrsTypeSetting::getOutputNumbers (int productCode)
{
    juce::Array<int> numbers;

    // A first output of 0 or less, or an unknown product, yields no outputs.
    if (const auto* row = ProductTables::hostRowOf (productCode))
        for (int n = row->firstTrsOutput; n > 0 && n <= row->lastTrsOutput; ++n)
            numbers.add (n);

    return numbers;
}

juce::String TrsTypeSetting::getOutputItemText (int outputNumber)
{
    return "TRS Output " + juce::String (outputNumber);
}

int TrsTypeSetting::getBit (int productCode, int listIndex)
{
    const auto outputs = getOutputNumbers (productCode);

    if (! juce::isPositiveAndBelow (listIndex, outputs.size()))
        return -1;

    // Output number n maps to bit 15 + n: with outputs 1 to 4, position 0 is bit 16 and position 3
    // is bit 19.
    return 15 + outputs[listIndex];
}

bool TrsTypeSetting::isTypeA (juce::int32 word, int productCode, int listIndex)
{
    const int bit = getBit (productCode, listIndex);
    return bit >= 0 && (((juce::uint32) word >> bit) & 1) != 0;
}

juce::int32 TrsTypeSetting::withType (juce::int32 word, int productCode, int listIndex, bool typeA)
{
    const int bit = getBit (productCode, listIndex);

    if (bit < 0)
        return word;

    const auto mask = 1u << bit;
    // Only the chosen output's bit changes, and all other bits are kept.
    return (juce::int32) (typeA ? ((juce::uint32) word | mask) : ((juce::uint32) word & ~mask));
}

bool TrsTypeSetting::store (MidiController& device, int listIndex, bool typeA)
{
    if (getBit (device.productCode, listIndex) < 0)
        return false;

    auto& word = device.trsType[device.currentPreset & 0x0F];
    word = withType (word, device.productCode, listIndex, typeA);
    device.writeTrsTypes();
    return true;
}

bool TrsTypeSetting::isOutputListEnabled (const MidiController& device, int editorMode)
{
    return device.deviceMode == 1 && ! getOutputNumbers (device.productCode).isEmpty() && editorMode == editorIdle
        && device.isKnown (kindTrsType, 0);
}

bool TrsTypeSetting::areTypeButtonsEnabled (const MidiController& device, int editorMode, int listIndex)
{
    return isOutputListEnabled (device, editorMode) && getBit (device.productCode, listIndex) >= 0;
}
