#pragma once

#include <juce_core/juce_core.h>

/** The one road by which the tool reads a file the user chose: preset files and curve files.

    A local file is read only when it is a regular file (a link to one counts), never a folder,
    a device or a pipe, and only up to a size limit, so that a read never blocks or runs without
    end on the message thread; any other location is read as a URL stream, up to the same limit.
*/
struct UserFileReader
{
    enum class Outcome
    {
        read,           ///< the content is complete
        noFile,         ///< no local file there, or a folder
        cannotOpen,     ///< a local file that is no regular file, or no stream could be opened
        tooLarge,       ///< more than the limit
        undecodableName ///< no local file there, and its path stands for a name that is not UTF-8
                        ///< (standsForUndecodableName): the framework could show it but not name it back
    };

    /** What a reader says for undecodableName. */
    static constexpr const char* undecodableNameText = "Error: The file name is not valid UTF-8, rename the file and choose it again";

    /** True when the path stands for a name that is not UTF-8: an element of it holds U+FFFD
        and names nothing on the disk. The framework showed such a name (the replacement character
        in place of its bytes) but cannot name it back to the system. */
    static bool standsForUndecodableName (const juce::File& file);

    /** Reads the whole content, at most maxSize bytes, into content. */
    static Outcome read (const juce::URL& location, juce::int64 maxSize, juce::MemoryBlock& content);

    /** How long a URL may take to connect. */
    static constexpr int connectionTimeoutMs = 3000;
};
