#include "files/UserFileWriter.h"
#include "files/UserFileReader.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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

        struct stat old {};

        // Only a process that may give files away keeps another user's ownership; otherwise the
        // new file stays the tool's user's, with the old permissions.
        if (stat (replaced.getFullPathName().toRawUTF8(), &old) == 0)
            juce::ignoreUnused (chown (replacement.getFullPathName().toRawUTF8(), old.st_uid, old.st_gid));
    }

    /** The longest name the folder takes, in bytes. */
    size_t maxNameLength (const juce::File& folder)
    {
        const auto limit = pathconf (folder.getFullPathName().toRawUTF8(), _PC_NAME_MAX);
        return limit > 0 ? (size_t) limit : (size_t) NAME_MAX;
    }

    /** The first bytes of a UTF-8 name, at most maxBytes of them, cut between two characters. */
    std::string leadingBytes (const std::string& name, size_t maxBytes)
    {
        if (name.size() <= maxBytes)
            return name;

        auto length = maxBytes;

        while (length > 0 && ((juce::uint8) name[length] & 0xC0) == 0x80)
            --length;

        return name.substr (0, length);
    }

    /** The system's text for the error of its last call, as a sentence. */
    juce::String systemReason()
    {
        const auto text = juce::String (std::strerror (errno));
        return text.isEmpty() ? juce::String ("The system refused the write.") : text + ".";
    }

    /** Makes the folder's entries so far survive a crash of the system. */
    void syncFolder (const juce::File& folder)
    {
        const int fd = open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

        if (fd >= 0)
        {
            // Some file systems cannot sync a folder; the file itself is on the disk by then.
            juce::ignoreUnused (fsync (fd));
            close (fd);
        }
    }

    /** A new hidden file beside the file it is to replace, named within the folder's name limit,
        removed again unless it replaced that file. */
    class TemporaryBeside
    {
    public:
        explicit TemporaryBeside (const juce::File& fileToReplace)
        {
            const auto folder = fileToReplace.getParentDirectory();
            const auto suffixLength = std::string (".12345678.tmp").size();
            const auto name = leadingBytes (fileToReplace.getFileName().toStdString(), maxNameLength (folder) - 1 - suffixLength);

            for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
            {
                const auto tag = juce::String::toHexString (juce::Random::getSystemRandom().nextInt()).paddedLeft ('0', 8).toStdString();
                file = folder.getChildFile (juce::String::fromUTF8 (("." + name + "." + tag + ".tmp").c_str()));
                fd = open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);

                if (fd < 0 && errno != EEXIST)
                    break;
            }

            created = fd >= 0;
        }

        ~TemporaryBeside()
        {
            if (fd >= 0)
                close (fd);

            if (created && ! replaced)
                unlink (file.getFullPathName().toRawUTF8());
        }

        bool isOpen() const                 { return fd >= 0; }
        const juce::File& getFile() const   { return file; }

        /** Writes all the bytes and waits until they are on the disk. */
        bool writeAndSync (const char* bytes, size_t numBytes)
        {
            while (numBytes > 0)
            {
                const auto written = ::write (fd, bytes, numBytes);

                if (written < 0 && errno == EINTR)
                    continue;

                if (written <= 0)
                    return false;

                bytes += written;
                numBytes -= (size_t) written;
            }

            return fsync (fd) == 0;
        }

        /** Closes the file and puts it in place of the other in one rename, then syncs the folder. */
        bool replace (const juce::File& fileToReplace)
        {
            const bool closed = close (fd) == 0;
            fd = -1;

            if (! closed || rename (file.getFullPathName().toRawUTF8(), fileToReplace.getFullPathName().toRawUTF8()) != 0)
                return false;

            replaced = true;
            syncFolder (fileToReplace.getParentDirectory());
            return true;
        }

    private:
        juce::File file;
        int fd = -1;
        bool created = false, replaced = false;
    };
}

const char* const UserFileWriter::cannotCreateOutputFile = "Error: Cannot create output file";

juce::String UserFileWriter::refusal (const juce::String& reason)
{
    return juce::String (cannotCreateOutputFile) + "\n" + reason;
}

juce::String UserFileWriter::describeLocation (const juce::URL& location)
{
    if (location.isLocalFile())
        return location.getLocalFile().getFullPathName();

    return juce::URL::removeEscapeChars (location.getFileName());
}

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

bool UserFileWriter::isSameFile (const juce::File& a, const juce::File& b)
{
    const auto resolvedA = resolveLinks (a);

    if (resolvedA != juce::File() && resolvedA == resolveLinks (b))
        return true;

    std::error_code error;
    return fs::equivalent (pathOf (a), pathOf (b), error) && ! error;
}

bool UserFileWriter::mayWrite (const juce::File& file)
{
    return whyNotWritable (file).isEmpty();
}

juce::String UserFileWriter::whyNotWritable (const juce::File& file)
{
    if (file == juce::File())
        return linksInALoop;

    if (file.isDirectory())
        return folderInTheWay;

    if (file.existsAsFile())
    {
        std::error_code error;
        const auto permissions = fs::status (pathOf (file), error).permissions();

        return ! error && (permissions & anyWritePermission) != fs::perms::none && file.hasWriteAccess()
                 ? juce::String() : juce::String (fileReadOnly);
    }

    const auto folder = file.getParentDirectory();

    if (! folder.isDirectory())
        return folderMissing;

    return folder.hasWriteAccess() ? juce::String() : juce::String (folderReadOnly);
}

juce::String UserFileWriter::write (const juce::File& target, const juce::String& text)
{
    return write (target, text, nullptr);
}

juce::String UserFileWriter::write (const juce::File& target, const juce::String& text,
                                    const std::function<void (const juce::File&)>& beforeReplacing)
{
    // A name shown in place of one that is not UTF-8 would be written as a second file beside
    // that one, which would keep its old content.
    if (UserFileReader::standsForUndecodableName (target))
        return UserFileReader::undecodableNameText;

    const auto file = resolveLinks (target);

    if (auto reason = whyNotWritable (file); reason.isNotEmpty())
        return refusal (reason);

    // The temporary file is removed again when it does not replace the file.
    TemporaryBeside temporary (file);

    if (! temporary.isOpen() || ! temporary.writeAndSync (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        return refusal (systemReason());

    takeOverPermissions (file, temporary.getFile());

    if (beforeReplacing != nullptr)
        beforeReplacing (temporary.getFile());

    // One rename: the file holds either its old text or the whole new one, never a part, also
    // when the system stops right after it.
    return temporary.replace (file) ? juce::String() : refusal (systemReason());
}

juce::String UserFileWriter::write (const juce::URL& target, const juce::String& text)
{
    return target.isLocalFile() ? write (target.getLocalFile(), text) : refusal (notALocalFile);
}
