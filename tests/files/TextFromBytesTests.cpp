// Text made from bytes that come from outside the tool (file names, arguments, the environment, files
// read): every road of the framework from UTF-8 bytes into text keeps to the bytes it was given, takes
// well-formed UTF-8 as it is and makes each ill-formed piece one U+FFFD. The sanitizer build runs
// these tests under AddressSanitizer, which sees any byte written or read past a buffer.

#include <gtest/gtest.h>
#include "files/Utf8Text.h"
#include "support/headless/TestFolders.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace
{
    const juce::String replacement = juce::String::charToString ((juce::juce_wchar) 0xFFFD);

    /** Byte sequences that are no UTF-8, each with the number of U+FFFD it becomes. */
    struct IllFormed { const char* name; std::string bytes; int replacements; };

    const IllFormed illFormed[] = {
        { "over-long null, two bytes",   "\xC0\x80",         2 },
        { "over-long null, three bytes", "\xE0\x80\x80",     3 },
        { "over-long null, four bytes",  "\xF0\x80\x80\x80", 4 },
        { "lone continuation byte",      "\x80",             1 },
        { "truncated sequence",          "\xE2\x82",         1 },
    };

    /** A road from bytes (no null inside, one after them) into text. */
    struct Road { const char* name; std::function<juce::String (const std::string&)> make; };

    const Road roads[] = {
        { "null-ended",         [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.c_str())); } },
        { "start and end",      [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.data()), juce::CharPointer_UTF8 (b.data() + b.size())); } },
        { "character limit",    [] (const std::string& b) { return juce::String (juce::CharPointer_UTF8 (b.c_str()), (size_t) 1 << 30); } },
        { "fromUTF8 with size", [] (const std::string& b) { return juce::String::fromUTF8 (b.data(), (int) b.size()); } },
        { "std::string",        [] (const std::string& b) { return juce::String (b); } },
        { "StringRef",          [] (const std::string& b) { return juce::String (juce::StringRef (b.c_str())); } },
        { "a stream's line",    [] (const std::string& b) { return juce::MemoryInputStream (b.data(), b.size(), false).readNextLine(); } },
        { "the environment",    [] (const std::string& b)
            {
                ::setenv ("PELLION_TEXT_FROM_BYTES", b.c_str(), 1);
                const auto text = juce::SystemStats::getEnvironmentVariable ("PELLION_TEXT_FROM_BYTES", {});
                ::unsetenv ("PELLION_TEXT_FROM_BYTES");
                return text;
            } },
    };

    /** What the text holds, as its bytes in hexadecimal up to a few, then its length in bytes. */
    std::string describe (const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        const auto size = std::strlen (bytes);
        return juce::String::toHexString (bytes, (int) juce::jmin (size, (size_t) 16)).toStdString()
                 + (size > 16 ? " ... (" + std::to_string (size) + " bytes)" : "");
    }

    /** A text of outside bytes is as sound as any: well-formed, and copied, walked and joined whole. */
    void expectSound (const juce::String& text)
    {
        const auto* bytes = text.toRawUTF8();
        const auto size = std::strlen (bytes);
        EXPECT_TRUE (Utf8Text::isWellFormed (bytes, size)) << describe (text);
        EXPECT_EQ (text.getNumBytesAsUTF8(), size);
        EXPECT_EQ (juce::String (text.getCharPointer()), text);
        EXPECT_EQ (text.substring (1).length(), juce::jmax (0, text.length() - 1));
        EXPECT_EQ ((text + text).length(), 2 * text.length());
        EXPECT_EQ (text.toUpperCase().length(), text.length());
    }
}

// Each ill-formed sequence after an "x", followed by 0, 20, 250 and 20,000 bytes of "y": the text is
// the "x", one U+FFFD for each ill-formed piece, and every "y", on every road.
TEST (TextFromBytes, EachIllFormedPieceBecomesOneReplacementCharacterOnEveryRoad)
{
    for (const auto& sequence : illFormed)
    {
        for (const int following : { 0, 20, 250, 20000 })
        {
            const auto bytes = "x" + sequence.bytes + std::string ((size_t) following, 'y');
            const auto expected = "x" + juce::String::repeatedString (replacement, sequence.replacements)
                                  + juce::String::repeatedString ("y", following);

            for (const auto& road : roads)
            {
                SCOPED_TRACE (std::string (sequence.name) + " + " + std::to_string (following) + " bytes, " + road.name);
                const auto text = road.make (bytes);
                EXPECT_EQ (text.length(), 1 + sequence.replacements + following);
                EXPECT_EQ (text, expected) << describe (text);
                expectSound (text);
            }

            // A plain char text, the road of the MIDI ports' names, takes each byte as one character.
            const juce::String eachByte (bytes.c_str());
            EXPECT_EQ (eachByte.length(), (int) bytes.size());
            expectSound (eachByte);
        }
    }
}

// Well-formed text, also with the largest code point and the characters next to the surrogates,
// is taken as it is; the ill-formed forms next to them are not.
TEST (TextFromBytes, WellFormedUtf8IsKeptAndItsNeighboursAreReplaced)
{
    struct Case { const char* name; std::string bytes; juce::String text; };
    const Case cases[] = {
        { "ASCII",                 "Keys 61",                               "Keys 61" },
        { "two, three, four",      "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9",  juce::CharPointer_UTF8 ("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9") },
        { "U+D7FF and U+E000",     "\xED\x9F\xBF\xEE\x80\x80",              juce::String::charToString (0xD7FF) + juce::String::charToString (0xE000) },
        { "U+10FFFF",              "\xF4\x8F\xBF\xBF",                      juce::String::charToString (0x10FFFF) },
        { "a surrogate half",      "\xED\xA0\x80!",                         replacement + replacement + replacement + "!" },
        { "above U+10FFFF",        "\xF4\x90\x80\x80!",                     replacement + replacement + replacement + replacement + "!" },
        { "over-long slash",       "\xC1\xAF/",                             replacement + replacement + "/" },
        { "five-byte lead",        "\xF8\x88\x80\x80\x80",                  juce::String::repeatedString (replacement, 5) },
        { "a lead at the end",     "ab\xF0",                                "ab" + replacement },
        { "a cut four-byte form",  "\xF0\x9F\x8E" "a",                      replacement + "a" },
    };

    for (const auto& c : cases)
    {
        for (const auto& road : roads)
        {
            SCOPED_TRACE (std::string (c.name) + ", " + road.name);
            const auto text = road.make (c.bytes);
            EXPECT_EQ (text, c.text) << describe (text);
            expectSound (text);
        }
    }

    // A null ends the text, also inside the given size; a limit of characters counts a U+FFFD as one.
    const char withNull[] = "ab\0cd";
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 (withNull), juce::CharPointer_UTF8 (withNull + 5)), "ab");
    EXPECT_EQ (juce::String::fromUTF8 (withNull, 5), "ab");
    EXPECT_EQ (juce::String (juce::CharPointer_UTF8 ("\xC0\x80yz"), 3), replacement + replacement + "y");
}

// The framework's directory listing, which every file chooser shows, leaves such a name out: its
// text, with replacement characters, would name no file the system knows, and a chooser would offer
// a file it cannot open. A well-formed name beyond ASCII stays listed.
TEST (TextFromBytes, AFolderLeavesUndecodableNamesOutOfItsList)
{
    const auto folder = TestFolders::makeUnique ("undecodable-");
    ASSERT_TRUE (folder.isDirectory());
    ASSERT_TRUE (folder.getChildFile ("curve.txt").replaceWithText ("0\n"));
    const auto wellFormed = juce::String::fromUTF8 ("Kurve f\xc3\xbcr B\xc3\xbchne \xe2\x82\xac.txt");
    ASSERT_TRUE (folder.getChildFile (wellFormed).replaceWithText ("0\n"));

    for (const auto& sequence : illFormed)
    {
        // The longest name the system takes is 255 bytes.
        for (const int following : { 0, 20, 250 - (int) sequence.bytes.size() })
        {
            const auto name = "x" + sequence.bytes + std::string ((size_t) following, 'y') + ".txt";
            const auto path = folder.getFullPathName().toStdString() + "/" + name;
            const int fd = ::open (path.c_str(), O_CREAT | O_WRONLY | O_EXCL, 0600);
            ASSERT_GE (fd, 0) << name.size() << " bytes";
            ::close (fd);
        }
    }

    juce::StringArray listed;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*.txt"))
    {
        listed.add (entry.getFile().getFileName());
        expectSound (entry.getFile().getFullPathName());
        EXPECT_TRUE (entry.getFile().existsAsFile()) << entry.getFile().getFileName();
    }

    listed.sort (false);
    juce::StringArray expected { "curve.txt", wellFormed };
    expected.sort (false);
    EXPECT_EQ (listed, expected);

    // The framework cannot name those files to delete them; the system's own calls can.
    std::filesystem::remove_all (folder.getFullPathName().toStdString());
    EXPECT_FALSE (folder.exists());
}
