// Curve text files: the reader and writer of 128 decimal lines, loading from a file
// or a URL, and the save that replaces a file only once the new one is complete.

#include <gtest/gtest.h>
#include "editors/CurveTextFile.h"
#include "support/headless/LocalHttpServer.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace
{
    using Points = CurveTextFile::Points;

    /** 128 lines (or the given number) of "%d\n": the lines given first, then value j for line j + 1. */
    std::string curveText (std::vector<std::string> firstLines, int numLines = 128, const char* lineEnd = "\n")
    {
        // Each line, the last included, is followed by lineEnd, so curveText ({ "5" }, 3) gives
        // "5\n1\n2\n". Lines after the 128th wrap round with j % 128, so every default value stays
        // within 0 to 127.
        std::string text;
        for (int j = 0; j < numLines; ++j)
            text += (j < (int) firstLines.size() ? firstLines[(size_t) j] : std::to_string (j % 128)) + lineEnd;
        return text;
    }

    // Value j at index j, from 0 to 127: the curve that curveText ({}) writes line for line.
    CurveValues rampValues()
    {
        CurveValues values;
        for (int j = 0; j < 128; ++j)
            values[(size_t) j] = (juce::uint8) j;
        return values;
    }

    // Returns a copy with each (index, value) pair applied in turn, so a later pair for the same
    // index wins.
    CurveValues withValues (CurveValues values, std::vector<std::pair<int, int>> changes)
    {
        for (auto [j, value] : changes)
            values[(size_t) j] = (juce::uint8) value;
        return values;
    }

    // Turns curve values into drawing points upside down: value 0 becomes point 127 and value 127
    // becomes point 0. The tests expect format (pointsOf (v)) to read back as v.
    Points pointsOf (const CurveValues& values)
    {
        Points points;
        for (int j = 0; j < 128; ++j)
            points[(size_t) j] = (juce::uint8) ((127 - values[(size_t) j]) & 0xFF);
        return points;
    }

    /** Hands out its text three bytes at a time, so that lines and numbers span several reads. */
    class PieceByPieceStream : public juce::MemoryInputStream
    {
    public:
        using juce::MemoryInputStream::MemoryInputStream;
        // Caps every read at 3 bytes, whatever the caller asks for, so a number such as 127 or a
        // CR LF pair is split across reads and the reader has to join the pieces.
        int read (void* dest, int maxBytes) override   { return juce::MemoryInputStream::read (dest, juce::jmin (maxBytes, 3)); }
    };

    // 0xAA is 170, never a value the reader accepts, so a curve that still equals this after a
    // failed read shows that nothing was written into it.
    CurveValues untouched()
    {
        CurveValues values;
        values.fill (0xAA);
        return values;
    }

    /** A folder of its own in the test's home, removed afterwards. */
    struct CurveFolder
    {
        // getNonexistentChildFile picks a name starting with "curves" that is not yet taken, so
        // the folder never reuses an existing one.
        juce::File folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("curves", "");

        // The folder lives exactly as long as this object, and deleteRecursively takes every file
        // written into it with it.
        CurveFolder()    { folder.createDirectory(); }
        ~CurveFolder()   { folder.deleteRecursively(); }

        juce::File file (const char* name) const   { return folder.getChildFile (name); }
        // Counts the files and folders directly inside, with no recursion and no following of
        // symbolic links; the save test compares counts to see whether a save left an extra file
        // behind.
        int numEntries() const  { return (int) folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*", juce::File::FollowSymlinks::no).size(); }
    };

    /** Holds files written by this process to a size of a few bytes while it lives, as a full disk would. */
    struct FileSizeLimit
    {
        // The limits in force before, restored as a whole by the destructor.
        rlimit previous {};
        void (*previousHandler) (int) = nullptr;

        explicit FileSizeLimit (rlim_t bytes)
        {
            getrlimit (RLIMIT_FSIZE, &previous);
            // By default, going past RLIMIT_FSIZE sends SIGXFSZ, which ends the process; while the
            // signal is ignored the write fails with an error instead, which the saver has to
            // report.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            rlimit limited = previous;
            // Only the soft limit is lowered; the hard limit stays, so the destructor can raise
            // the soft one back.
            limited.rlim_cur = bytes;
            setrlimit (RLIMIT_FSIZE, &limited);
        }

        ~FileSizeLimit()
        {
            // The limit is raised before the old handler comes back, so no write in between can
            // send a signal that would end the process.
            setrlimit (RLIMIT_FSIZE, &previous);
            std::signal (SIGXFSZ, previousHandler);
        }
    };
}

//==============================================================================
TEST (CurveTextFile, ReadingTheLinesOfACurveText)
{
    // error holds the exact message expected; expected is checked only when error is empty.
    struct Case
    {
        const char* name;
        std::string text;
        const char* error;              // empty: accepted
        CurveValues expected;           // when accepted
    };

    const auto ramp = rampValues();
    // An empty message is what the reader returns on success.
    const char* const accepted = "";

    // The expected results read each line like atoi: white space and a plus sign are skipped, the
    // number stops at the first other byte, and a line without digits gives 0. Values past the int
    // range are reported at the int limits, so "2147483648" reports 2147483647. For "128 on the
    // last line", substr drops the final four bytes "127\n" before "128\n" is appended.
    const Case cases[] = {
        { "128 lines of the written form",      curveText ({}), accepted, ramp },
        { "lines ended by CR LF",               curveText ({}, 128, "\r\n"), accepted, ramp },
        { "no line feed after the last line",   curveText ({}).substr (0, curveText ({}).size() - 1), accepted, ramp },
        { "digits then letters read as the digits", curveText ({ "64abc" }), accepted, withValues (ramp, { { 0, 64 } }) },
        { "letters read as 0",                  curveText ({ "1", "abc" }), accepted, withValues (ramp, { { 0, 1 }, { 1, 0 } }) },
        { "an empty line reads as 0",           curveText ({ "5", "" }), accepted, withValues (ramp, { { 0, 5 }, { 1, 0 } }) },
        { "white space and a plus sign before the digits", curveText ({ " \t12", "+7", "\v\f3 4" }), accepted,
          withValues (ramp, { { 0, 12 }, { 1, 7 }, { 2, 3 } }) },
        { "a sign without digits reads as 0",   curveText ({ "- 5", "+x" }), accepted, withValues (ramp, { { 0, 0 }, { 1, 0 } }) },
        { "leading zeros and -0",               curveText ({ "000127", "-0" }), accepted, withValues (ramp, { { 0, 127 }, { 1, 0 } }) },
        { "a NUL byte ends the number",         curveText ({ std::string ("6\0" "9", 3) }), accepted, withValues (ramp, { { 0, 6 } }) },
        { "lines after the 128th are ignored",  curveText ({}, 130) + "500\nabc\n", accepted, ramp },

        { "200 on line 5",                      curveText ({ "0", "1", "2", "3", "200" }),
          "Error while parsing curve file: Value at line 5 is 200 (> 127)", {} },
        { "128 on the last line",               curveText ({}) .substr (0, curveText ({}).size() - 4) + "128\n",
          "Error while parsing curve file: Value at line 128 is 128 (> 127)", {} },
        { "a negative value",                   curveText ({ "1", "2", " -1" }),
          "Error while parsing curve file: Value at line 3 is -1 (< 0)", {} },
        { "the written form of an unset point", curveText ({ "-128" }),
          "Error while parsing curve file: Value at line 1 is -128 (< 0)", {} },
        { "the first error counts",             curveText ({ "1", "-5", "300" }),
          "Error while parsing curve file: Value at line 2 is -5 (< 0)", {} },
        { "a value error before the end of a short text", curveText ({ "1", "999" }, 10),
          "Error while parsing curve file: Value at line 2 is 999 (> 127)", {} },
        { "beyond the int range upwards",       curveText ({ "99999999999999999999" }),
          "Error while parsing curve file: Value at line 1 is 2147483647 (> 127)", {} },
        { "just beyond the int range",          curveText ({ "2147483648" }),
          "Error while parsing curve file: Value at line 1 is 2147483647 (> 127)", {} },
        { "beyond the int range downwards",     curveText ({ "7", "-99999999999999999999" }),
          "Error while parsing curve file: Value at line 2 is -2147483648 (< 0)", {} },
        { "the lowest int",                     curveText ({ "-2147483648" }),
          "Error while parsing curve file: Value at line 1 is -2147483648 (< 0)", {} },
        { "127 lines",                          curveText ({}, 127),
          "Error while parsing curve file: only 127 values (128 expected)", {} },
        { "one line without a line feed",       "5",
          "Error while parsing curve file: only 1 values (128 expected)", {} },
        { "an empty text",                      "",
          "Error while parsing curve file: only 0 values (128 expected)", {} },
        { "a single line feed",                 "\n",
          "Error while parsing curve file: only 1 values (128 expected)", {} },
    };

    // Every text goes through both entry points, parse over a buffer and read over a stream, and
    // the two must agree on the error and the values.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starting from the sentinel catches a reader that stores values before it finds an error.
        auto values = untouched();
        const auto error = CurveTextFile::parse (c.text.data(), c.text.size(), values);

        EXPECT_EQ (error, juce::String (c.error));

        // On error the curve must still be the sentinel, because the reader writes the values only
        // once all 128 are accepted.
        if (error.isEmpty())
            EXPECT_EQ (values, c.expected);
        else
            EXPECT_EQ (values, untouched());

        // A stream gives what the text gives, also when it comes in small pieces.
        PieceByPieceStream stream (c.text.data(), c.text.size(), false);
        // A fresh sentinel rather than values, so the stream reader is checked on its own and not
        // on what parse left behind.
        auto streamed = untouched();
        EXPECT_EQ (CurveTextFile::read (stream, streamed), error);
        EXPECT_EQ (streamed, values);
    }
}

TEST (CurveTextFile, WrittenTextReadsBackAsTheSameCurve)
{
    // The factory curves, and a ramp through every value.
    std::vector<CurveValues> curves { rampValues() };
    // Each packed factory curve is unpacked into its 128 values.
    for (int curve = 0; curve < numUserCurves; ++curve)
        curves.push_back (unpackCurve (defaultUserCurves[curve]));

    for (const auto& values : curves)
    {
        // format takes drawing points, so the values are turned over by pointsOf first.
        const auto text = CurveTextFile::format (pointsOf (values));

        // trimEnd drops the final line feed, which fromLines would otherwise count as an empty
        // 129th line.
        EXPECT_EQ (juce::StringArray::fromLines (text.trimEnd()).size(), 128);
        // The text ends with a line feed after the 128th value; every curve tested here ends at
        // value 127.
        EXPECT_TRUE (text.endsWith ("\n127\n"));

        auto read = untouched();
        EXPECT_EQ (CurveTextFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), read), juce::String());
        EXPECT_EQ (read, values);
    }

    // An unset point of the drawing is written as -128.
    Points points;
    // Point 255 marks an unset point. Written as 127 minus the point, it gives 127 - 255 = -128,
    // which the reader refuses, and point 0 gives 127.
    points.fill (CurveTextFile::Points::value_type (255));
    points[1] = 0;
    EXPECT_TRUE (CurveTextFile::format (points).startsWith ("-128\n127\n-128\n"));
}

//==============================================================================
TEST (CurveTextFile, LoadingFromAFileOrAUrl)
{
    CurveFolder folder;
    const auto curveFile = folder.file ("curve.txt");
    const auto badFile = folder.file ("bad.txt");
    // CR LF endings, so a file is checked as well as a buffer.
    curveFile.replaceWithText (curveText ({}, 128, "\r\n"));
    badFile.replaceWithText (curveText ({ "0", "1", "2", "3", "200" }));

    // Past 1 MiB a file is refused, also when its first lines would do; a pipe that nobody
    // writes to, or a device without end, is never read.
    const auto largeFile = folder.file ("large.txt");
    // 128 valid lines, then a 129th line of 1 MiB of digits: the whole is above 1 MiB, and the
    // expected result is the size error, not a parse of the first lines.
    largeFile.replaceWithText (curveText ({}, 128) + std::string (1024 * 1024, '7'));
    const auto exactFile = folder.file ("exact.txt");
    const auto exactText = curveText ({}, 128);
    // Padded with spaces to exactly 1024 * 1024 bytes. The nullptr line ending stops
    // replaceWithText from turning each line feed into CR LF, its default, which would add 128
    // bytes. The spaces form a 129th line, which the reader ignores.
    exactFile.replaceWithText (exactText + std::string (1024 * 1024 - exactText.size(), ' '), false, false, nullptr);
    const auto pipe = folder.file ("pipe.txt");
    // A FIFO with no writer: opening it for reading would wait for one, so the loader is expected
    // to refuse it without reading.
    ASSERT_EQ (mkfifo (pipe.getFullPathName().toRawUTF8(), 0600), 0);

    // A name on the disk that is no UTF-8 reaches the reader with U+FFFD in its place, as the file
    // chooser lists it: a name the system does not know.
    const std::string rawName = "x\xC0\x80" + std::string (200, 'y') + ".txt";
    // The path is joined as a std::string so its bytes reach the disk unchanged.
    const auto rawPath = folder.folder.getFullPathName().toStdString() + "/" + rawName;
    std::ofstream (rawPath) << curveText ({}, 128);
    // This File names a path other than rawPath, so loading it must report the name and not a
    // missing file.
    const auto undecodable = folder.folder.getChildFile (juce::String (juce::CharPointer_UTF8 (rawName.c_str())));

    // Both URL cases are served from this machine; if the server cannot listen, the test stops
    // here.
    LocalHttpServer server;
    ASSERT_TRUE (server.isListening());
    // The first value is 64, so the check at the end can tell this curve from the ramp.
    server.setResponse ("/curve.txt", LocalHttpServer::Response::text (curveText ({ "64" })));
    // A valid curve followed by 1 MiB of line feeds is refused for its size, although its first
    // 128 lines would parse.
    server.setResponse ("/large.txt", LocalHttpServer::Response::text (curveText ({ "64" }) + std::string (1024 * 1024, '\n')));

    struct Case { const char* name; juce::URL location; const char* error; bool hasValues; };

    // No location gives neither a curve nor an error. Port 1 on the loopback address stands for a
    // URL that cannot be opened, and a folder is reported like a missing file.
    const Case cases[] = {
        { "a curve file",          juce::URL (curveFile), "", true },
        { "a file refused by the reader", juce::URL (badFile), "Error while parsing curve file: Value at line 5 is 200 (> 127)", false },
        { "no such file",          juce::URL (folder.file ("missing.txt")), "Error: Cannot find input file", false },
        { "a folder",              juce::URL (folder.folder), "Error: Cannot find input file", false },
        { "no location",           juce::URL(), "", false },
        { "a URL",                 juce::URL (server.getOrigin() + "/curve.txt"), "", true },
        { "a URL that cannot be opened", juce::URL ("http://127.0.0.1:1/curve.txt"), "Error: Cannot create file input stream", false },
        { "a file of exactly 1 MiB", juce::URL (exactFile), "", true },
        { "a file above 1 MiB",    juce::URL (largeFile), "Error: Curve file is larger than 1 MiB", false },
        { "a URL above 1 MiB",     juce::URL (server.getOrigin() + "/large.txt"), "Error: Curve file is larger than 1 MiB", false },
        { "a pipe",                juce::URL (pipe), "Error: Cannot create file input stream", false },
        { "a device",              juce::URL (juce::File ("/dev/zero")), "Error: Cannot create file input stream", false },
        { "an undecodable name",   juce::URL (undecodable), "Error: The file name is not valid UTF-8, rename the file and choose it again", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // load returns the message and an optional curve together, and the two are checked
        // separately.
        const auto result = CurveTextFile::load (c.location);
        EXPECT_EQ (result.error, juce::String (c.error));
        EXPECT_EQ (result.values.has_value(), c.hasValues);
    }

    // The CR LF file reads back as the ramp.
    EXPECT_EQ (*CurveTextFile::load (juce::URL (curveFile)).values, rampValues());
    EXPECT_EQ ((*CurveTextFile::load (juce::URL (server.getOrigin() + "/curve.txt")).values)[0], 64);
    // The file under the raw name is removed by its own bytes, since the folder's listing does not
    // name it.
    std::remove (rawPath.c_str());
}

TEST (CurveTextFile, SavingReplacesAFileOnlyWhenTheNewOneIsComplete)
{
    // A factory curve; its formatted text is the exact byte content that a good save must leave.
    const auto curve = unpackCurve (defaultUserCurves[3]);
    const auto expectedText = CurveTextFile::format (pointsOf (curve));
    // 1000 lines, far more than the 128 of the new text, so a save that wrote in place without
    // truncating would leave old lines after the new ones.
    const auto oldText = juce::String (curveText ({}, 1000).c_str());

    struct Case
    {
        const char* name;
        const char* target;             // in the folder, as its bytes on the disk
        // targetIsFolder puts a folder where the file should go, oldFileThere writes oldText there
        // first, and limitFileSize caps written files at 64 bytes during the save.
        bool targetIsFolder, oldFileThere, limitFileSize;
        const char* error;
        bool targetHoldsTheCurve;
    };

    // With the cap at 64 bytes no curve text fits, since 128 lines of at least two bytes make 256
    // or more, so the write fails with the system's "File too large." message.
    const Case cases[] = {
        { "a new file",                         "curve.txt", false, false, false, "", true },
        { "over a longer file",                 "curve.txt", false, true,  false, "", true },
        { "a write that fails keeps the old file", "curve.txt", false, true,  true,  "Error: Cannot create output file\nFile too large.", false },
        { "a write that fails leaves no file",  "curve.txt", false, false, true,  "Error: Cannot create output file\nFile too large.", false },
        { "into a folder that is not there",    "missing/curve.txt", false, false, false, "Error: Cannot create output file\nThe folder does not exist.", false },
        { "onto a folder",                      "curves", true, false, false, "Error: Cannot create output file\nA folder of that name is in the way.", false },
        // The dialog shows the name with U+FFFD in place of its bytes: written so, it would be a
        // second file beside the one chosen, which would keep its old text.
        { "over a file whose name is no UTF-8", "curve\xE9.txt", false, true, false,
          "Error: The file name is not valid UTF-8, rename the file and choose it again", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        CurveFolder folder;
        // rawPath keeps the target's bytes as given; target decodes them, which in the non-UTF-8
        // case names a different file.
        const auto rawPath = folder.folder.getFullPathName().toStdString() + "/" + c.target;
        const auto target = folder.folder.getChildFile (juce::String (juce::CharPointer_UTF8 (c.target)));

        if (c.targetIsFolder)
            target.createDirectory();
        // The old file is written under the raw bytes, so the non-UTF-8 case has a real file under
        // the undecodable name.
        if (c.oldFileThere)
            std::ofstream (rawPath) << oldText.toStdString();

        // Counted after the setup, so the comparison sees only what the save itself adds.
        const auto entriesBefore = folder.numEntries();
        juce::String error;

        {
            // The limit exists only inside this block and ends right after save, so reading the
            // result back and cleaning up run without it.
            std::unique_ptr<FileSizeLimit> limit;
            if (c.limitFileSize)
                limit = std::make_unique<FileSizeLimit> (64);

            error = CurveTextFile::save (juce::URL (target), pointsOf (curve));
        }

        EXPECT_EQ (error, juce::String (c.error));
        // Only a successful save to a new name adds an entry, exactly one; a failed save must
        // leave no partial or extra file beside the target.
        EXPECT_EQ (folder.numEntries(), entriesBefore + (c.targetHoldsTheCurve && ! c.oldFileThere ? 1 : 0));

        // Read by the raw path, so the non-UTF-8 case checks the file that was really chosen.
        std::stringstream onDisk;
        onDisk << std::ifstream (rawPath).rdbuf();

        // Either the new text exactly, or the old text intact, or no file at all where none was
        // before.
        if (c.targetHoldsTheCurve)
            EXPECT_EQ (onDisk.str(), expectedText.toStdString());
        else if (c.oldFileThere)
            EXPECT_EQ (onDisk.str(), oldText.toStdString());
        else if (! c.targetIsFolder)
            EXPECT_FALSE (target.exists());

        if (c.targetIsFolder)
            EXPECT_TRUE (target.isDirectory());

        // The folder's listing leaves out a name that is no UTF-8, and so would its removal.
        std::remove (rawPath.c_str());
    }

    // No location writes nothing and is no error; a location that is no local file is refused.
    EXPECT_EQ (CurveTextFile::save (juce::URL(), pointsOf (curve)), juce::String());
    // The reason is given on the second line, after the general message.
    EXPECT_EQ (CurveTextFile::save (juce::URL ("http://127.0.0.1:1/curve.txt"), pointsOf (curve)),
               juce::String ("Error: Cannot create output file\nOnly a file on this computer can be written."));
}

TEST (CurveTextFile, OnlyADrawingWhosePointsAllHoldAValueIsSaved)
{
    // One message for every kind of drawing that cannot be saved.
    const juce::String noCurve ("Error: No curve to save: draw the curve first");
    // Points run from 0 at the top to 127 at the bottom, and 255 marks an unset point.
    Points cleared, oneUnset = pointsOf (rampValues()), belowTheBottom = pointsOf (rampValues()), fullScale;
    cleared.fill (255);
    oneUnset[70] = 255;
    // Point 128 is one row below value 0 and would be written as -1.
    belowTheBottom[5] = 128;
    // Every point at 0, the top, except point 1 at 127, the bottom, so both ends of the range are
    // saved.
    fullScale.fill (0);
    fullScale[1] = 127;

    struct Case { const char* name; Points points; juce::String error; };
    const Case cases[] = {
        { "a cleared drawing",            cleared,        noCurve },
        { "one point unset",              oneUnset,       noCurve },
        { "a point below the bottom row", belowTheBottom, noCurve },
        { "the top and the bottom",       fullScale,      {} },
    };

    CurveFolder folder;
    const auto target = folder.file ("curve.txt");
    // The line feed is kept as given, so the file compares byte for byte with "kept\n" after a
    // refused save.
    ASSERT_TRUE (target.replaceWithText ("kept\n", false, false, "\n"));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The check on its own and save must report the same message.
        EXPECT_EQ (CurveTextFile::checkCurveToSave (c.points), c.error);
        EXPECT_EQ (CurveTextFile::save (juce::URL (target), c.points), c.error);

        if (c.error.isNotEmpty())
        {
            // A refused drawing leaves the earlier file as it was.
            EXPECT_EQ (target.loadFileAsString(), juce::String ("kept\n"));
            continue;
        }

        // What is saved reads back as the drawing's values.
        CurveValues read;
        const auto text = target.loadFileAsString();
        ASSERT_EQ (CurveTextFile::parse (text.toRawUTF8(), text.getNumBytesAsUTF8(), read), "");
        // pointsOf turns the values back, so equal points mean every value was saved as drawn.
        EXPECT_EQ (pointsOf (read), c.points);
    }
}

TEST (CurveTextFile, LoadingIntoACurveNeedsAValidSelection)
{
    struct Case { int selectedIndex, curveCount; bool accepted; };

    // Only an index from 0 to curveCount - 1 is accepted; with no curves, index 0 is refused as
    // well.
    const Case cases[] = { { 0, 4, true }, { 3, 4, true }, { -1, 4, false }, { 4, 4, false }, { 0, 0, false } };

    for (const auto& c : cases)
        EXPECT_EQ (CurveTextFile::checkSelectedCurve (c.selectedIndex, c.curveCount),
                   juce::String (c.accepted ? "" : "Error: User curve selected is out of range"))
            << "index " << c.selectedIndex << " of " << c.curveCount;
}
