/*
 * Collects the edits still marked for writing from the pending table, and keeps a growing list of
 * edits given up, so a road can note the count when it starts and later name only what was lost
 * since.
 */
#include "device/UnwrittenEdits.h"

std::vector<UnwrittenEdits::Edit> UnwrittenEdits::heldIn (const PendingRequests& pending)
{
    std::vector<Edit> held;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (pending.hasWrites (kind))
            for (int item = 0; item < PendingRequests::numItems; ++item)
                if (pending.isWrite (kind, item))
                    held.push_back ({ kind, isPerPresetKind (kind) ? pending.getPreset (kind, item) : 0, item });

    return held;
}

void UnwrittenEdits::noteLost (const std::vector<Edit>& edits)
{
    lost.insert (lost.end(), edits.begin(), edits.end());
}

std::vector<UnwrittenEdits::Edit> UnwrittenEdits::lostSince (size_t count) const
{
    // A count at or past the end names nothing: 3 of 3 lost gives none.
    if (count >= lost.size())
        return {};

    return { lost.begin() + (std::ptrdiff_t) count, lost.end() };
}
