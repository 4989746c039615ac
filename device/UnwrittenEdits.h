#pragma once

#include "device/DeviceTypes.h"

#include <vector>

/** The one account of the user's edits that the product has not confirmed.

    An edit is to be written from the moment an editor marks it until the product acknowledges it.
    While the product does not answer, or refuses it, the edit is held: it keeps its mark and goes
    out again once the product answers. It is lost only when the user lets it go (quitting or
    upgrading anyway), when the product is gone, or when it can no longer reach the product (its
    preset was changed on the product, or its setting was never read); the lost ones are kept here,
    oldest first. The close road, the upgrade start, their boxes and the status line all name the
    edits of this account.
*/
class UnwrittenEdits
{
public:
    /** An edit: the item of a kind, in its preset for the kinds kept per preset. */
    struct Edit
    {
        int kind = -1, preset = 0, item = 0;

        bool operator== (const Edit& other) const noexcept
        {
            return kind == other.kind && preset == other.preset && item == other.item;
        }
    };

    /** The edits held now: every write mark of the pending table, in kind and item order. */
    static std::vector<Edit> heldIn (const PendingRequests& pending);

    /** These edits will not be written. */
    void noteLost (const std::vector<Edit>& edits);
    /** How many edits were lost so far: a road notes it when it starts, to name what is lost after. */
    size_t getLostCount() const noexcept             { return lost.size(); }
    /** The edits lost, oldest first. */
    const std::vector<Edit>& getLost() const noexcept  { return lost; }
    /** The edits lost from this count on (getLostCount at an earlier time). */
    std::vector<Edit> lostSince (size_t count) const;
    /** A product was identified or lost: its edits are no longer this account's. */
    void forget()                                    { lost.clear(); }

private:
    std::vector<Edit> lost;
};
