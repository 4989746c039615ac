#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The folder a file dialog opens in: the one in which the user last chose a file of the same
    kind, while it still exists; else the working directory. It is kept in the tool's properties
    (so it is there the next time the tool starts), or for the session where there are none. */
namespace LastFolders
{
    enum class Kind { presets, firmware, curves };

    /** The key under which the folder of a kind is kept in the properties. */
    juce::String keyOf (Kind kind);

    juce::File folderFor (Kind kind, juce::PropertiesFile* properties);

    /** Notes the folder of a file the user chose; a choice that is no local file changes nothing. */
    void remember (Kind kind, const juce::URL& chosen, juce::PropertiesFile* properties);
}
