/*
 * Creates a new, uniquely named directory whose name starts with prefix, under a given parent or
 * the user's home directory, and returns an empty File when creation fails.
 */
#include "TestFolders.h"

#include <cstdlib>
#include <vector>

juce::File TestFolders::makeUnique (const juce::String& prefix, const juce::File& parent)
{
    const auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName();
    // mkdtemp rewrites the trailing XXXXXX in place, so it needs a writable, null-terminated copy
    // of the pattern.
    std::vector<char> name (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (mkdtemp (name.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (name.data()));
}

juce::File TestFolders::makeUnique (const juce::String& prefix)
{
    return makeUnique (prefix, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}
