#pragma once

#include <juce_core/juce_core.h>
#include <bitset>

/** Which items of the device model hold what the product holds.

    An item is known once the product's value has been read into the model (a local edit of a
    known item keeps it known: the edit is made on the product's value). It is unknown after a
    product was identified, after its preset becomes current on the product, and after a request
    of that item went unanswered or a write of it was refused. A write is never built from an
    unknown item, and no control edits one.

    Items of the per-preset kinds are kept per preset; every other kind has one row.
*/
class ItemKnowledge
{
public:
    static constexpr int numKinds = 17;
    static constexpr int numPresets = 16;
    static constexpr int numItems = 256;

    ItemKnowledge();

    /** Nothing is known (a product was identified, or lost). */
    void forgetAll();
    /** The items of one preset's per-preset kinds are unknown (the preset became current). */
    void forgetPreset (int preset);
    /** Which preset the product is on is unknown: so is every per-preset item, and the preset setting. */
    void forgetPresets();

    void setKnown (int kind, int preset, int item, bool known);
    /** The item of that preset (ignored for kinds that are not per preset) holds the product's value. */
    bool isKnown (int kind, int preset, int item) const;
    /** Every item from first to first + count - 1 is known (true for none). */
    bool areKnown (int kind, int preset, int first, int count) const;

    /** Changes whenever any item's knowledge changes: views compare it to tell that nothing did. */
    juce::uint32 getChangeCount() const noexcept  { return changes; }

private:
    using Items = std::bitset<numItems>;

    Items* row (int kind, int preset);
    const Items* row (int kind, int preset) const;

    Items rows[numKinds][numPresets];
    /** Per kind, a bit for each preset's row that may hold a known item: forgetting everything
        clears only those rows. */
    juce::uint32 rowsInUse[numKinds] = {};
    static_assert (numPresets <= 32, "a preset's row needs its own bit");
    juce::uint32 changes = 0;
};
