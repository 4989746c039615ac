/*
 * Builds the mapper pages' fixed menus once and copies them into a page's combo boxes, skipping
 * the copy when the box already holds that list.
 */
#include "editors/MapperValueLists.h"

namespace
{
    /** The property a page's list keeps the id of the shared items it holds under. */
    const juce::Identifier heldListProperty ("mapperValueList");

    juce::PopupMenu makeMenu (const juce::StringArray& texts)
    {
        juce::PopupMenu menu;
        // Ids start at 1 because a ComboBox treats id 0 as nothing chosen.
        int id = 1;

        for (auto& text : texts)
            menu.addItem (id++, text);

        return menu;
    }

    /** first..last, or downwards from first when last is lower; with signs, positive numbers carry a "+". */
    juce::StringArray numbers (int first, int last, bool withSigns)
    {
        juce::StringArray texts;
        const int step = last >= first ? 1 : -1;

        // The bound is last + step so that last is included: numbers (15, -15, true) steps by -1,
        // stops at -16 and yields "+15".."+1", "0", "-1".."-15", 31 texts.
        for (int n = first; n != last + step; n += step)
            texts.add ((withSigns && n > 0 ? "+" : "") + juce::String (n));

        return texts;
    }
}

MapperValueLists::MapperValueLists()
{
    juce::StringArray skipTexts { TRANS ("None") };

    for (int percent = 1; percent <= 100; ++percent)
        skipTexts.add (juce::String::formatted ("Skip %d%%", percent));

    menus[values] = makeMenu (numbers (0, 127, false));
    menus[channels] = makeMenu (numbers (1, 16, false));
    menus[octaves] = makeMenu (numbers (-4, 4, true));
    menus[semitones] = makeMenu (numbers (-48, 48, true));
    menus[channelTransposes] = makeMenu (numbers (15, -15, true));
    menus[skips] = makeMenu (skipTexts);
    menus[userCurves] = makeMenu ({ "User 1", "User 2", "User 3", "User 4" });
}

const MapperValueLists& MapperValueLists::get()
{
    static const MapperValueLists lists;
    return lists;
}

void MapperValueLists::fill (juce::ComboBox& list, ListId id)
{
    auto& held = list.getProperties();

    // Reuse needs both the same list id and the same item count; the choice is then cleared to id
    // 0.
    if (held.contains (heldListProperty) && (int) held[heldListProperty] == (int) id
         && list.getNumItems() == get().getMenu (id).getNumItems())
    {
        list.setSelectedId (0, juce::dontSendNotification);
        return;
    }

    // Otherwise the old items go without notification and the shared menu is copied in; the
    // property lets the next fill reuse it.
    list.clear (juce::dontSendNotification);
    *list.getRootMenu() = get().getMenu (id);
    held.set (heldListProperty, (int) id);
}
