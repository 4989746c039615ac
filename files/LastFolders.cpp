#include "files/LastFolders.h"

#include <map>

namespace
{
    /** The folders of the session, for a tool that keeps no properties. */
    std::map<LastFolders::Kind, juce::String>& sessionFolders()
    {
        static std::map<LastFolders::Kind, juce::String> folders;
        return folders;
    }
}

namespace LastFolders
{
    juce::String keyOf (Kind kind)
    {
        switch (kind)
        {
            case Kind::presets:   return "LastPresetFolder";
            case Kind::firmware:  return "LastFirmwareFolder";
            case Kind::curves:    return "LastCurveFolder";
        }

        return {};
    }

    juce::File folderFor (Kind kind, juce::PropertiesFile* properties)
    {
        const auto path = properties != nullptr ? properties->getValue (keyOf (kind)) : sessionFolders()[kind];

        // A folder that is gone (a stick pulled out, a folder deleted) gives way to the working directory.
        if (juce::File::isAbsolutePath (path) && juce::File (path).isDirectory())
            return juce::File (path);

        return juce::File::getCurrentWorkingDirectory();
    }

    void remember (Kind kind, const juce::URL& chosen, juce::PropertiesFile* properties)
    {
        if (! chosen.isLocalFile())
            return;

        const auto folder = chosen.getLocalFile().getParentDirectory().getFullPathName();

        if (properties != nullptr)
            properties->setValue (keyOf (kind), folder);
        else
            sessionFolders()[kind] = folder;
    }
}
