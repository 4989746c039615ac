#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The fixed lists of the mapper pages, made once and shared by every page: the values "0".."127",
    the channels "1".."16", the octaves "-4".."+4" and semitones "-48".."+48" of "Notes transpose",
    the channel transposes "+15".."0".."-15", the skip percentages ("None", "Skip 1%".."Skip 100%")
    and the user curves "User 1".."User 4".

    A page's list takes a copy of the shared items (their texts are shared, not copied); item ids
    are positions + 1, as every mapper list numbers them. Message thread only.
*/
class MapperValueLists
{
public:
    enum ListId
    {
        values, channels, octaves, semitones, channelTransposes, skips, userCurves,
        numLists
    };

    /** The shared lists, made on first use. */
    static const MapperValueLists& get();

    const juce::PopupMenu& getMenu (ListId id) const   { return menus[id]; }

    /** Gives the list the shared items of id, nothing chosen and without notification. A list that
        already holds them keeps them and only loses its choice. */
    static void fill (juce::ComboBox& list, ListId id);

private:
    MapperValueLists();

    juce::PopupMenu menus[numLists];

    JUCE_DECLARE_NON_COPYABLE (MapperValueLists)
};
