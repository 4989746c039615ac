#include "app/UserFileWriter.h"

#include <filesystem>

#if ! JUCE_WINDOWS
 #include <sys/stat.h>
 #include <unistd.h>
#endif

namespace
{
    namespace fs = std::filesystem;

    /** How many links in a row a write follows before it takes them for a loop, as the system does. */
    constexpr int maxLinksFollowed = 40;

    fs::path pathOf (const juce::File& file)
    {
        return fs::u8path (file.getFullPathName().toStdString());
    }

    constexpr auto anyWritePermission = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

    /** Gives the new file the permissions (and, where allowed, the owner) of the file it replaces. */
    void takeOverPermissions (const juce::File& replaced, const juce::File& replacement)
    {
        std::error_code error;
        const auto status = fs::status (pathOf (replaced), error);

        if (error || ! fs::is_regular_file (status))
            return;

        fs::permissions (pathOf (replacement), status.permissions() & fs::perms::mask, error);

       #if ! JUCE_WINDOWS
        struct stat old {};

        // Only a process that may give files away keeps another user's ownership; otherwise the
        // new file stays the tool's user's, with the old permissions.
        if (stat (replaced.getFullPathName().toRawUTF8(), &old) == 0)
            juce::ignoreUnused (chown (replacement.getFullPathName().toRawUTF8(), old.st_uid, old.st_gid));
       #endif
    }
}

const char* const UserFileWriter::cannotCreateOutputFile = "Error: Cannot create output file";

juce::File UserFileWriter::resolveLinks (const juce::File& target)
{
    auto file = target;

    for (int i = 0; i < maxLinksFollowed; ++i)
    {
        if (! file.isSymbolicLink())
            return file;

        file = file.getLinkedTarget();
    }

    return file.isSymbolicLink() ? juce::File() : file;
}

bool UserFileWriter::mayWrite (const juce::File& file)
{
    if (file == juce::File() || file.isDirectory())
        return false;

    if (file.existsAsFile())
    {
        std::error_code error;
        const auto permissions = fs::status (pathOf (file), error).permissions();

        return ! error && (permissions & anyWritePermission) != fs::perms::none && file.hasWriteAccess();
    }

    const auto folder = file.getParentDirectory();
    return folder.isDirectory() && folder.hasWriteAccess();
}

juce::String UserFileWriter::write (const juce::File& target, const juce::String& text)
{
    const auto file = resolveLinks (target);

    if (! mayWrite (file))
        return cannotCreateOutputFile;

    const auto* bytes = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();

    // The temporary file is removed again by its destructor when it did not replace the file.
    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);

    {
        juce::FileOutputStream out (temporary.getFile());

        if (! out.openedOk() || ! out.write (bytes, numBytes))
            return cannotCreateOutputFile;

        out.flush();

        if (out.getStatus().failed())
            return cannotCreateOutputFile;
    }

    // A short write (a full disk, a file size limit) is not always reported by the stream.
    if (temporary.getFile().getSize() != (juce::int64) numBytes)
        return cannotCreateOutputFile;

    takeOverPermissions (file, temporary.getFile());

    // One rename: the file holds either its old text or the whole new one, never a part.
    std::error_code error;
    fs::rename (pathOf (temporary.getFile()), pathOf (file), error);

    return error ? juce::String (cannotCreateOutputFile) : juce::String();
}
