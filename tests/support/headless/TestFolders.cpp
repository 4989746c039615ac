/*
 * Makes uniquely named folders with mkdtemp, and gives the test process a private home folder
 * inside the temp directory.
 */
#include "support/headless/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

juce::File TestFolders::makeUnique (const juce::String& prefix, const juce::File& parent)
{
    const auto pattern = parent.getChildFile (prefix + "XXXXXX").getFullPathName();
    // mkdtemp rewrites the six X's in place, so it needs a writable copy that includes the
    // terminating null.
    std::vector<char> name (pattern.toRawUTF8(), pattern.toRawUTF8() + pattern.getNumBytesAsUTF8() + 1);

    if (mkdtemp (name.data()) == nullptr)
        return {};

    return juce::File (juce::String::fromUTF8 (name.data()));
}

juce::File TestFolders::makeUnique (const juce::String& prefix)
{
    return makeUnique (prefix, juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

juce::File TestFolders::makeProcessHome()
{
    auto home = makeUnique ("pellion-test-home-", juce::File::getSpecialLocation (juce::File::tempDirectory));

    // An invalid file is the only failure sign makeUnique gives.
    if (home == juce::File())
    {
        std::perror ("pellion tests: no home folder could be made");
        std::exit (1);
    }

    home.getChildFile ("Desktop").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    // Unset, these fall back to paths under the new HOME.
    for (auto* variable : { "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_DESKTOP_DIR" })
        unsetenv (variable);

    return home;
}
