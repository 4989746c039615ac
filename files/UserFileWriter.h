#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/** The one road by which the tool writes a file of the user's: preset files and curve files.

    A symbolic link is followed to the file it points at, and that file is written: the link
    stays a link. The text goes to a hidden temporary file beside that file first, named within
    the folder's name limit whatever the length of the file's name; it replaces the file only
    once it is completely written and on the disk, and the folder is synced after the rename, so
    the file holds its old text or the whole new one even when the system stops at any moment.
    An existing file keeps its permissions (and, where the system lets the tool, its owner). A file that nobody may write, a folder that is not there
    and a folder in the way are refused before anything is written. A refused or failed write
    leaves the disk as it was.
*/
struct UserFileWriter
{
    /** The error of every refused or failed write. */
    static const char* const cannotCreateOutputFile;

    /** Writes the text (UTF-8) into the file. Returns an empty text on success, else
        "Error: Cannot create output file". */
    static juce::String write (const juce::File& target, const juce::String& text);

    /** The same, calling beforeReplacing with the temporary file once it holds the whole text,
        just before it replaces the file. */
    static juce::String write (const juce::File& target, const juce::String& text,
                               const std::function<void (const juce::File& temporary)>& beforeReplacing);

    /** The file a write ends in: the target itself, or the file its links lead to (a link may
        lead to a file that is not there yet). An empty File when the links go round in a loop. */
    static juce::File resolveLinks (const juce::File& target);

    /** True when writing either file writes the same file: the same path once their links are
        followed, or one file on the disk under two names. */
    static bool isSameFile (const juce::File& a, const juce::File& b);

    /** True when the file may be written: an existing plain file that has a write permission
        and that this process may write, or a new file in an existing folder that this process
        may write. A file without any write permission counts as read-only even for a user who
        could write it anyway. */
    static bool mayWrite (const juce::File& file);
};
