/*
 * Records, as rows of bits, which items of each kind are known, per preset for the kinds kept per
 * preset. rowsInUse marks the rows that hold a known bit, so forgetAll resets only those rows.
 * Every forget, and every change of a bit, raises changes.
 */
#include "device/ItemKnowledge.h"
#include "device/DeviceTypes.h"

ItemKnowledge::ItemKnowledge()
{
    forgetAll();
}

ItemKnowledge::Items* ItemKnowledge::row (int kind, int preset)
{
    if (! juce::isPositiveAndBelow (kind, numKinds))
        return nullptr;

    // Kinds not kept per preset share row 0 whatever preset is asked for. An out-of-range kind or
    // preset gives nullptr, which the callers here read as nothing known.
    if (! isPerPresetKind (kind))
        preset = 0;

    return juce::isPositiveAndBelow (preset, numPresets) ? &rows[kind][preset] : nullptr;
}

const ItemKnowledge::Items* ItemKnowledge::row (int kind, int preset) const
{
    return const_cast<ItemKnowledge*> (this)->row (kind, preset);
}

void ItemKnowledge::forgetAll()
{
    for (int kind = 0; kind < numKinds; ++kind)
    {
        // Shifting the mask as the loop goes leaves it at zero, and rows that were never marked
        // are never touched.
        for (int preset = 0; rowsInUse[kind] != 0; ++preset, rowsInUse[kind] >>= 1)
            if ((rowsInUse[kind] & 1) != 0)
                rows[kind][preset].reset();
    }

    ++changes;
}

void ItemKnowledge::forgetPreset (int preset)
{
    if (! juce::isPositiveAndBelow (preset, numPresets))
        return;

    for (int kind = 0; kind < numKinds; ++kind)
        if (isPerPresetKind (kind))
            rows[kind][preset].reset();

    ++changes;
}

void ItemKnowledge::forgetPresets()
{
    for (int preset = 0; preset < numPresets; ++preset)
        forgetPreset (preset);

    rows[kindPresetSetting][0].reset();
    ++changes;
}

void ItemKnowledge::setKnown (int kind, int preset, int item, bool known)
{
    auto* items = row (kind, preset);

    // A bit already at that value returns early, so changes counts only real changes.
    if (items == nullptr || ! juce::isPositiveAndBelow (item, numItems) || items->test ((size_t) item) == known)
        return;

    items->set ((size_t) item, known);

    if (known)
        rowsInUse[kind] |= 1u << (isPerPresetKind (kind) ? preset : 0);

    ++changes;
}

bool ItemKnowledge::isKnown (int kind, int preset, int item) const
{
    auto* items = row (kind, preset);
    return items != nullptr && juce::isPositiveAndBelow (item, numItems) && items->test ((size_t) item);
}

bool ItemKnowledge::areKnown (int kind, int preset, int first, int count) const
{
    if (count <= 0)
        return true;

    auto* items = row (kind, preset);

    if (items == nullptr || first < 0 || first + count > numItems)
        return false;

    // A few words of bits at once, whatever the count: no item-by-item walk per reply.
    Items range;
    range.set();
    // With count 3 and first 5, the all-ones row keeps bits 0-2 after the right shift and bits 5-7
    // after the left one.
    range >>= (size_t) (numItems - count);
    range <<= (size_t) first;
    return (*items & range) == range;
}
