#pragma once

#include <juce_core/juce_core.h>

/** Folders a test makes for its files. Two test processes, or two runs of the test command on one
    machine, never share one: each name is made atomically by the system, so no other process can be
    given it, and the folder is removed only by the one that made it. */
namespace TestFolders
{
    /** Makes a new, empty folder in the parent whose name starts with the prefix and ends with six
        characters the system chooses (mkdtemp); only its owner may enter it. An invalid file when
        it could not be made. */
    juce::File makeUnique (const juce::String& prefix, const juce::File& parent);

    /** The same inside the test process's own home folder, which is where a test keeps its files. */
    juce::File makeUnique (const juce::String& prefix);

    /** Gives the test process a home of its own (with a Desktop folder), so that the properties
        file and the desktop folder never touch the user's, and every file a test makes there is
        its process's alone: another test process, or another run of the tests on this machine,
        gets another name. Ends the process when no folder can be made. */
    juce::File makeProcessHome();
}
