#include "files/UserFileReader.h"

#include <sys/stat.h>

bool UserFileReader::standsForUndecodableName (const juce::File& file)
{
    // A name that really holds U+FFFD is found on the disk as it is; one that only shows it is not.
    for (auto f = file; f.getFullPathName().containsChar ((juce::juce_wchar) 0xFFFD); f = f.getParentDirectory())
    {
        struct stat status {};

        if (f.getFileName().containsChar ((juce::juce_wchar) 0xFFFD) && lstat (f.getFullPathName().toRawUTF8(), &status) != 0)
            return true;

        if (f.isRoot())
            break;
    }

    return false;
}

UserFileReader::Outcome UserFileReader::read (const juce::URL& location, juce::int64 maxSize, juce::MemoryBlock& content)
{
    content.reset();
    std::unique_ptr<juce::InputStream> input;

    if (location.isLocalFile())
    {
        const auto file = location.getLocalFile();
        struct stat status {};

        if (stat (file.getFullPathName().toRawUTF8(), &status) != 0)
            return standsForUndecodableName (file) ? Outcome::undecodableName : Outcome::noFile;

        if (S_ISDIR (status.st_mode))
            return Outcome::noFile;

        // A device or a pipe could be read without end, or block until someone writes to it.
        if (! S_ISREG (status.st_mode))
            return Outcome::cannotOpen;

        if ((juce::int64) status.st_size > maxSize)
            return Outcome::tooLarge;

        input = file.createInputStream();
    }
    else
    {
        input = location.createInputStream (juce::URL::InputStreamOptions (juce::URL::ParameterHandling::inAddress)
                                                .withConnectionTimeoutMs (connectionTimeoutMs));
    }

    if (input == nullptr)
        return Outcome::cannotOpen;

    // One byte more than allowed tells a file that grew, or a stream of unknown length, that is too large.
    juce::MemoryOutputStream (content, false).writeFromInputStream (*input, maxSize + 1);

    return (juce::int64) content.getSize() > maxSize ? Outcome::tooLarge : Outcome::read;
}
