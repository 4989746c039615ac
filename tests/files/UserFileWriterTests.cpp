// The one writer of the user's files (preset files, curve files): links, permissions, refusals,
// and what is left on disk afterwards.

#include <gtest/gtest.h>
#include "files/UserFileWriter.h"
#include "support/headless/TestFolders.h"

#include <csignal>
#include <fstream>
#include <functional>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    // The old text is longer than newText, so a write that left old bytes past the new end would
    // show up when the file is read back.
    const juce::String oldText ("the old text, longer than the new one\n");
    const juce::String newText ("1\n2\n3\n");

    /** Two folders side by side, removed with everything in them afterwards. */
    struct Folders
    {
        // By default the folders are made under the user's home; the root gets a unique name with
        // the prefix "writer-", so runs do not share folders.
        explicit Folders (const juce::File& parent = juce::File::getSpecialLocation (juce::File::userHomeDirectory))
            : root (TestFolders::makeUnique ("writer-", parent))
        {
            here.createDirectory();
            there.createDirectory();
        }

        // Passing false removes links inside as links and does not follow them, so a test's link
        // cannot lead the cleanup to delete something outside root.
        ~Folders()  { root.deleteRecursively (false); }

        /** The names in a folder, links not followed. */
        static juce::StringArray entries (const juce::File& folder)
        {
            juce::StringArray names;

            for (auto& f : folder.findChildFiles (juce::File::findFilesAndDirectories,
                                                  false, "*", juce::File::FollowSymlinks::no))
                names.add (f.getFileName());

            // The sort is case-sensitive and fixes the order, so lists can be compared whatever
            // order the directory returns its entries in.
            names.sort (false);
            return names;
        }

        // root is declared before here and there because their initializers read it; members are
        // built in declaration order.
        juce::File root;
        juce::File here = root.getChildFile ("here");
        juce::File there = root.getChildFile ("there");
    };

    int modeOf (const juce::File& file)
    {
        struct stat s {};
        // lstat reports a link's own mode rather than its target's; the mask keeps the permission
        // bits plus the setuid, setgid and sticky bits and drops the file type, and a missing
        // entry gives -1.
        return lstat (file.getFullPathName().toRawUTF8(), &s) == 0 ? (int) (s.st_mode & 07777) : -1;
    }

    void makeFile (const juce::File& file, int mode)
    {
        // The old text is written as plain bytes with no Unicode header, and the mode is set only
        // afterwards, so a read-only mode such as 0444 cannot block writing the old text itself.
        ASSERT_TRUE (file.replaceWithText (oldText, false, false, "\n"));
        ASSERT_EQ (chmod (file.getFullPathName().toRawUTF8(), (mode_t) mode), 0);
    }

    void makeLink (const juce::File& link, const juce::String& target)
    {
        // The target text is stored exactly as given, so a relative target such as
        // "../there/real.txt" resolves from the link's own folder, not from the working directory.
        ASSERT_EQ (symlink (target.toRawUTF8(), link.getFullPathName().toRawUTF8()), 0) << link.getFullPathName();
    }

    juce::String linkTextOf (const juce::File& link)
    {
        // This returns the link's stored text without resolving it, so a test can check that the
        // write left the link pointing where it did before.
        return link.getNativeLinkedTarget();
    }
}

//==============================================================================
TEST (UserFileWriter, WritesTheFileALinkLeadsToAndKeepsItsPermissions)
{
    struct Case
    {
        const char* name;
        /** Makes what is on disk before the write; returns the file written and the file that must hold the text. */
        std::function<std::pair<juce::File, juce::File> (Folders&)> setUp;
        // A file that did not exist before has no earlier mode to keep, so those cases use -1.
        int expectedMode;   ///< of the file holding the text (-1: not looked at)
    };

    const Case cases[] = {
        { "a new file", [] (Folders& f)
          {
              return std::pair { f.here.getChildFile ("new.txt"), f.here.getChildFile ("new.txt") };
          }, -1 },
        { "over a file of mode 640", [] (Folders& f)
          {
              makeFile (f.here.getChildFile ("old.txt"), 0640);
              return std::pair { f.here.getChildFile ("old.txt"), f.here.getChildFile ("old.txt") };
          }, 0640 },
        { "through a relative link into another folder", [] (Folders& f)
          {
              makeFile (f.there.getChildFile ("real.txt"), 0600);
              // The link in here holds a relative path, so the writer must resolve it from the
              // link's folder to reach the real file in there.
              makeLink (f.here.getChildFile ("link.txt"), "../there/real.txt");
              return std::pair { f.here.getChildFile ("link.txt"), f.there.getChildFile ("real.txt") };
          }, 0600 },
        { "through a chain of two links", [] (Folders& f)
          {
              makeFile (f.there.getChildFile ("real.txt"), 0664);
              makeLink (f.here.getChildFile ("second.txt"), f.there.getChildFile ("real.txt").getFullPathName());
              // first.txt leads to second.txt in the same folder, which holds an absolute path to
              // the real file, so both hops must be followed.
              makeLink (f.here.getChildFile ("first.txt"), "second.txt");
              return std::pair { f.here.getChildFile ("first.txt"), f.there.getChildFile ("real.txt") };
          }, 0664 },
        { "through a link to a file not made yet", [] (Folders& f)
          {
              // The link dangles: the text must be created at later.txt in there, and the link
              // itself must stay a link.
              makeLink (f.here.getChildFile ("link.txt"), f.there.getChildFile ("later.txt").getFullPathName());
              return std::pair { f.here.getChildFile ("link.txt"), f.there.getChildFile ("later.txt") };
          }, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Folders folders;
        const auto [target, holder] = c.setUp (folders);
        // The link text is empty when the target is a plain path, and that emptiness selects which
        // branch checks the folder contents below.
        const auto linkText = target.isSymbolicLink() ? linkTextOf (target) : juce::String();
        const auto hereBefore = Folders::entries (folders.here);
        auto thereBefore = Folders::entries (folders.there);
        // A write through a link to a file that does not yet exist adds the holder's name to
        // there; when the holder already exists this changes nothing, and the list is sorted again
        // so it matches the order of entries.
        thereBefore.addIfNotAlreadyThere (holder.getFileName());
        thereBefore.sort (false);

        // The writer returns an empty string on success and an error text otherwise.
        EXPECT_EQ (UserFileWriter::write (target, newText), "");

        EXPECT_EQ (holder.loadFileAsString(), newText);
        // The holder must end up as a regular file; a write that put a link, or nothing, in its
        // place fails here.
        EXPECT_TRUE (holder.existsAsFile() && ! holder.isSymbolicLink());

        if (c.expectedMode >= 0)
            EXPECT_EQ (modeOf (holder), c.expectedMode);

        // A link stays the same link; the temporary file went beside the file written, and is gone.
        if (linkText.isNotEmpty())
        {
            EXPECT_TRUE (target.isSymbolicLink());
            EXPECT_EQ (linkTextOf (target), linkText);
            // For the chain case, here holds first.txt and second.txt both before and after the
            // write.
            EXPECT_EQ (Folders::entries (folders.here), hereBefore);
            EXPECT_EQ (Folders::entries (folders.there), thereBefore);
        }
        else
        {
            // Without a link, here must hold only the target, which shows that no temporary file
            // or other entry stayed behind.
            EXPECT_EQ (Folders::entries (folders.here), juce::StringArray (target.getFileName()));
        }
    }
}

TEST (UserFileWriter, RefusesWhatItCannotWriteSaysWhyAndChangesNothing)
{
    struct Case
    {
        const char* name;
        /** Makes what is on disk before the write; returns the target. */
        std::function<juce::File (Folders&)> setUp;
        /** The error: the refusal with its reason, or the readers' text. */
        juce::String error;
    };

    // The expected message is a fixed first line, a newline, and then the reason.
    const auto refused = [] (const char* reason) { return juce::String ("Error: Cannot create output file\n") + reason; };
    // An undecodable name gets a single line without the "Cannot create output file" heading.
    const juce::String undecodable ("Error: The file name is not valid UTF-8, rename the file and choose it again");

    // A name on the disk that is no UTF-8, as the framework shows it: U+FFFD in place of its bytes.
    const auto shown = [] (const std::string& rawName) { return juce::String (juce::CharPointer_UTF8 (rawName.c_str())); };
    // The raw bytes go to the system through a std::string path, so a name that is not UTF-8
    // reaches the disk exactly as given.
    const auto makeRaw = [] (const juce::File& folder, const std::string& rawName, bool asFolder)
    {
        const auto path = folder.getFullPathName().toStdString() + "/" + rawName;
        // Both branches of the conditional yield 0 on success, so one check covers a folder or a
        // file; for a file, the stream's state after writing is what is tested.
        EXPECT_EQ (asFolder ? mkdir (path.c_str(), 0755) : (std::ofstream (path) << oldText.toStdString() ? 0 : -1), 0) << rawName;
    };

    // The tests may run as root, who could write any of these: the writer's own check refuses them.
    const Case cases[] = {
        { "a read-only file", [] (Folders& f)
          {
              makeFile (f.here.getChildFile ("fixed.pvp"), 0444);
              return f.here.getChildFile ("fixed.pvp");
          }, refused ("The file is read-only.") },
        { "a link to a read-only file", [] (Folders& f)
          {
              // The read-only file is reached through a relative link, so its mode must be checked
              // on the link's target, not on the link.
              makeFile (f.there.getChildFile ("fixed.pvp"), 0440);
              makeLink (f.here.getChildFile ("link.pvp"), "../there/fixed.pvp");
              return f.here.getChildFile ("link.pvp");
          }, refused ("The file is read-only.") },
        { "a folder that is gone", [] (Folders& f)
          {
              return f.here.getChildFile ("stick").getChildFile ("Set.pvp");
          }, refused ("The folder does not exist.") },
        { "a link into a folder that is gone", [] (Folders& f)
          {
              // The link's target lies in a folder that was never made.
              makeLink (f.here.getChildFile ("link.pvp"), f.there.getChildFile ("stick/Set.pvp").getFullPathName());
              return f.here.getChildFile ("link.pvp");
          }, refused ("The folder does not exist.") },
        { "a file where the folder should be", [] (Folders& f)
          {
              // A regular file occupies the parent's path, and it is reported the same way as a
              // missing folder.
              makeFile (f.here.getChildFile ("stick"), 0644);
              return f.here.getChildFile ("stick").getChildFile ("Set.pvp");
          }, refused ("The folder does not exist.") },
        { "a folder in the way", [] (Folders& f)
          {
              // The directory holds exactly the name of the target, with nothing in it.
              f.here.getChildFile ("Set.pvp").createDirectory();
              return f.here.getChildFile ("Set.pvp");
          }, refused ("A folder of that name is in the way.") },
        { "links in a loop", [] (Folders& f)
          {
              // Each link names the other, so following them never reaches a file.
              makeLink (f.here.getChildFile ("a.pvp"), "b.pvp");
              makeLink (f.here.getChildFile ("b.pvp"), "a.pvp");
              return f.here.getChildFile ("a.pvp");
          }, refused ("The file's links lead round in a loop.") },
        // Written, these would be second files beside the ones they stand for, which keep their text.
        { "the name of a file that is no UTF-8", [&] (Folders& f)
          {
              makeRaw (f.here, "curve\xE9.txt", false);
              // shown turns the byte 0xE9 into U+FFFD, so this File names a path other than the
              // one on disk.
              return f.here.getChildFile (shown ("curve\xE9.txt"));
          }, undecodable },
        { "a cut sequence in a new name", [&] (Folders& f)
          {
              // Nothing exists on disk here: a name with a cut sequence is refused even for a new
              // file.
              return f.here.getChildFile (shown ("x\xE2\x82.txt"));
          }, undecodable },
        { "a file in a folder whose name is no UTF-8", [&] (Folders& f)
          {
              makeRaw (f.here, "Pr\xE9sets", true);
              makeRaw (f.here, "Pr\xE9sets/Live.pvp", false);
              // The bad byte is in a parent folder's name; the file name itself is plain ASCII.
              return f.here.getChildFile (shown ("Pr\xE9sets")).getChildFile ("Live.pvp");
          }, undecodable },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Folders folders;
        const auto target = c.setUp (folders);

        // The snapshot records each entry's name, its mode taken with lstat, and either its link
        // text, its content or the word folder, so any new file, change of mode, change of text or
        // retargeted link breaks equality.
        auto snapshot = [&folders]
        {
            juce::StringArray state;

            for (auto* folder : { &folders.here, &folders.there })
                for (auto& name : Folders::entries (*folder))
                {
                    const auto f = folder->getChildFile (name);
                    state.add (name + " " + juce::String (modeOf (f)) + " "
                               + (f.isSymbolicLink() ? "-> " + linkTextOf (f) : f.existsAsFile() ? f.loadFileAsString() : "folder"));
                }

            return state;
        };

        const auto before = snapshot();
        EXPECT_EQ (UserFileWriter::write (target, newText), c.error);
        // The URL form must give the same error; the snapshot is compared only after both calls,
        // so neither call may leave anything behind.
        EXPECT_EQ (UserFileWriter::write (juce::URL (target), newText), c.error);
        EXPECT_EQ (snapshot(), before);
    }
}

// A name that holds U+FFFD for real is a name like any other: the file is found and written.
TEST (UserFileWriter, ANameThatHoldsTheReplacementCharacterItselfIsWritten)
{
    Folders folders;
    // These three bytes are the UTF-8 form of U+FFFD itself, so the name on disk really contains
    // that character and must not be taken for an undecodable one.
    const auto folder = folders.here.getChildFile (juce::String (juce::CharPointer_UTF8 ("Sets \xEF\xBF\xBD")));
    ASSERT_TRUE (folder.createDirectory());

    // U+FFFD is tried once in a parent folder's name and once in the file name.
    for (const auto& target : { folder.getChildFile ("new.txt"), folders.here.getChildFile (juce::String (juce::CharPointer_UTF8 ("a\xEF\xBF\xBD.txt"))) })
    {
        SCOPED_TRACE (target.getFullPathName());
        // A file is made first, so each write goes over an existing file.
        makeFile (target, 0644);
        EXPECT_EQ (UserFileWriter::write (target, newText), "");
        EXPECT_EQ (target.loadFileAsString(), newText);
    }
}

TEST (UserFileWriter, OnlyALocalFileIsWritten)
{
    // A non-file URL gets the same heading, with its own reason.
    EXPECT_EQ (UserFileWriter::write (juce::URL ("http://localhost/Set.pvp"), newText),
               "Error: Cannot create output file\nOnly a file on this computer can be written.");
}

TEST (UserFileWriter, AUserWhoMayNotWriteTheFileIsRefused)
{
    const auto* nobody = getpwnam ("nobody");

    // The test can only switch to the user nobody when it runs as root.
    if (geteuid() != 0 || nobody == nullptr)
        GTEST_SKIP() << "needs root, to write as the user nobody";

    // A folder every user may enter and write, with two files of root's. The test's home is closed
    // to other users, so the folder lies in the shared temporary folder, under a name of its own.
    Folders folders (juce::File::getSpecialLocation (juce::File::tempDirectory));
    // The root folder is opened to 0755 so nobody can pass through it, and here to 0777 so nobody
    // can create entries in it.
    ASSERT_EQ (chmod (folders.root.getFullPathName().toRawUTF8(), 0755), 0);
    ASSERT_EQ (chmod (folders.here.getFullPathName().toRawUTF8(), 0777), 0);
    const auto ownersOnly = folders.here.getChildFile ("owners.pvp");
    const auto everyones = folders.here.getChildFile ("everyones.pvp");
    // Both files belong to root: nobody may not write the 0644 file but may write the 0666 one.
    makeFile (ownersOnly, 0644);
    makeFile (everyones, 0666);

    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // The group is dropped before the user, because a process that is no longer root cannot
        // change its group.
        const bool dropped = setgid (nobody->pw_gid) == 0 && setuid (nobody->pw_uid) == 0;
        const bool refused = UserFileWriter::write (ownersOnly, newText) == "Error: Cannot create output file\nThe file is read-only.";
        const bool written = UserFileWriter::write (everyones, newText).isEmpty();
        // The three failures set separate bits, so the parent can read which ones happened: for
        // example, refused but not written exits with 4.
        _exit ((dropped ? 0 : 1) | (refused ? 0 : 2) | (written ? 0 : 4));
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "1: could not become nobody, 2: not refused, 4: not written";

    EXPECT_EQ (ownersOnly.loadFileAsString(), oldText);
    EXPECT_EQ (everyones.loadFileAsString(), newText);
    // The file nobody wrote keeps its 0666 mode.
    EXPECT_EQ (modeOf (everyones), 0666);
    // Only the two files remain, so the child left no temporary file in here.
    EXPECT_EQ (Folders::entries (folders.here), juce::StringArray ({ "everyones.pvp", "owners.pvp" }));
}

//==============================================================================
TEST (UserFileWriter, NamesUpToTheSystemsLimitAreWritten)
{
    // Each case's name starts with its length in bytes; getIntValue reads those leading digits, so
    // "254 bytes of two-byte characters" gives 254.
    struct Case { const char* name; juce::String fileName; bool written; };

    // 'e' with an accent takes two bytes: a temporary name cut to fit must not split one.
    const auto accented = juce::String::repeatedString (juce::String::fromUTF8 ("\xc3\xa9"), 125) + ".txt";

    // The accented name is 125 × 2 + 4 = 254 bytes; 255 is the last length written, and 256 must
    // be refused.
    const Case cases[] = {
        { "200 bytes", juce::String::repeatedString ("a", 196) + ".txt", true },
        { "241 bytes", juce::String::repeatedString ("b", 237) + ".txt", true },
        { "242 bytes", juce::String::repeatedString ("c", 238) + ".txt", true },
        { "250 bytes", juce::String::repeatedString ("d", 246) + ".pvp", true },
        { "254 bytes of two-byte characters", accented, true },
        { "255 bytes", juce::String::repeatedString ("e", 251) + ".txt", true },
        { "256 bytes: no such name", juce::String::repeatedString ("f", 252) + ".txt", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_EQ (c.fileName.getNumBytesAsUTF8(), (size_t) juce::String (c.name).getIntValue());
        Folders folders;
        const auto target = folders.here.getChildFile (c.fileName);

        // Written new, then over the file written.
        for (const auto& text : { oldText, newText })
        {
            // Each name is written twice, first as a new file and then over the file already
            // written; a name that is too long fails both times and leaves here empty.
            EXPECT_EQ (UserFileWriter::write (target, text), c.written ? "" : "Error: Cannot create output file\nFile name too long.");
            EXPECT_EQ (Folders::entries (folders.here), c.written ? juce::StringArray (c.fileName) : juce::StringArray());

            if (c.written)
                EXPECT_EQ (target.loadFileAsString(), text);
        }
    }
}

TEST (UserFileWriter, AStopBetweenWritingAndReplacingLeavesTheOldFileWhole)
{
    Folders folders;
    const auto target = folders.here.getChildFile ("Set.pvp");
    makeFile (target, 0644);

    // The process is killed once the new text is complete in its temporary file, before the rename.
    const auto child = fork();
    ASSERT_GE (child, 0);

    if (child == 0)
    {
        // The callback runs once the temporary file holds the complete new text and before the
        // rename; SIGKILL ends the child there. _exit(0) is reached only if the callback never
        // ran, and the signal check below catches that.
        UserFileWriter::write (target, newText, [] (const juce::File&) { raise (SIGKILL); });
        _exit (0);
    }

    int status = 0;
    ASSERT_EQ (waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL);

    EXPECT_EQ (target.loadFileAsString(), oldText);
    const auto entries = Folders::entries (folders.here);
    // There are exactly two entries: the untouched Set.pvp and the temporary file left behind.
    ASSERT_EQ (entries.size(), 2);
    // The sort is case-sensitive and '.' sorts before 'S', so the temporary file comes first.
    EXPECT_TRUE (entries[0].startsWith (".Set.pvp.") && entries[0].endsWith (".tmp")) << entries[0];
    EXPECT_EQ (folders.here.getChildFile (entries[0]).loadFileAsString(), newText) << "the temporary file was complete";

    // The next save replaces the file as usual.
    EXPECT_EQ (UserFileWriter::write (target, newText), "");
    EXPECT_EQ (target.loadFileAsString(), newText);
    EXPECT_EQ (modeOf (target), 0644);
}

TEST (UserFileWriter, TwoNamesOfOneFileAreTheSameFile)
{
    Folders folders;
    const auto file = folders.here.getChildFile ("Live.pvp");
    const auto other = folders.here.getChildFile ("Other.pvp");
    makeFile (file, 0644);
    makeFile (other, 0644);
    makeLink (folders.there.getChildFile ("link.pvp"), file.getFullPathName());
    // This relative link dangles: it names Missing.pvp in here, which does not exist.
    makeLink (folders.there.getChildFile ("to-missing.pvp"), "../here/Missing.pvp");
    // The hard link is a second name for the same file, not a link file.
    ASSERT_EQ (link (file.getFullPathName().toRawUTF8(), folders.there.getChildFile ("hard.pvp").getFullPathName().toRawUTF8()), 0);

    struct Case { const char* name; juce::File a, b; bool same; };
    const Case cases[] = {
        { "one path",                         file, file, true },
        { "a path through a subfolder",       file, folders.there.getChildFile ("../here/Live.pvp"), true },
        { "a link to it",                     file, folders.there.getChildFile ("link.pvp"), true },
        { "a hard link",                      file, folders.there.getChildFile ("hard.pvp"), true },
        { "a file that is not there yet",     folders.here.getChildFile ("Missing.pvp"), folders.there.getChildFile ("to-missing.pvp"), true },
        { "another file",                     file, other, false },
        { "two files that are not there",     folders.here.getChildFile ("A.pvp"), folders.here.getChildFile ("B.pvp"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (UserFileWriter::isSameFile (c.a, c.b), c.same);
        // Each pair is checked in both orders, so a result that depends on argument order fails.
        EXPECT_EQ (UserFileWriter::isSameFile (c.b, c.a), c.same);
    }
}
