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
    /** The error of every refused or failed write, before its reason. */
    static const char* const cannotCreateOutputFile;

    /** Why a write was refused or failed, after cannotCreateOutputFile and a line break. */
    static constexpr const char* folderMissing   = "The folder does not exist.";
    static constexpr const char* folderReadOnly  = "The folder cannot be written to.";
    static constexpr const char* folderInTheWay  = "A folder of that name is in the way.";
    static constexpr const char* fileReadOnly    = "The file is read-only.";
    static constexpr const char* linksInALoop    = "The file's links lead round in a loop.";
    static constexpr const char* notALocalFile   = "Only a file on this computer can be written.";

    /** Writes the text (UTF-8) into the file. Returns an empty text on success, else
        "Error: Cannot create output file", a line break and the reason: one of the texts above,
        or the system's own for a write that failed (as "No space left on device."). A name the
        readers could not read back (an element of the path that holds U+FFFD and names nothing
        on the disk: the name it stands for is not UTF-8) is refused with the readers' text,
        UserFileReader::undecodableNameText, so that no second file appears beside that one. */
    static juce::String write (const juce::File& target, const juce::String& text);

    /** The same, calling beforeReplacing with the temporary file once it holds the whole text,
        just before it replaces the file. */
    static juce::String write (const juce::File& target, const juce::String& text,
                               const std::function<void (const juce::File& temporary)>& beforeReplacing);

    /** The same for a location: only a local file is written (notALocalFile otherwise). */
    static juce::String write (const juce::URL& target, const juce::String& text);

    /** The error of a write refused for this reason. */
    static juce::String refusal (const juce::String& reason);

    /** How a location is named to the user: the full path of a local file, else the URL's file name. */
    static juce::String describeLocation (const juce::URL& location);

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

    /** Why the file may not be written (one of the reasons above); empty when it may. */
    static juce::String whyNotWritable (const juce::File& file);
};
