// Text files saved as UTF-16 with a byte order mark, read as UTF-8; what is no well-formed UTF-16
// is refused.

#include <gtest/gtest.h>
#include "files/Utf16Text.h"

#include <string>
#include <vector>

namespace
{
    /** The units with a byte order mark in front, in either byte order. */
    std::string utf16 (const std::vector<int>& units, bool bigEndian)
    {
        std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";

        for (auto unit : units)
        {
            const char high = (char) (unit >> 8), low = (char) (unit & 0xFF);
            // Little-endian puts the low byte first, so 0x20AC becomes AC 20 and big-endian gives
            // 20 AC.
            bytes += bigEndian ? std::string { high, low } : std::string { low, high };
        }

        return bytes;
    }
}

TEST (Utf16Text, ReadsEitherByteOrderAndRefusesWhatIsNoUtf16)
{
    // With read false, utf8 is never compared.
    struct Case { const char* name; std::vector<int> units; bool read; std::string utf8; };
    // The surrogate pair traces to (0x03C << 10 | 0x3B9) + 0x10000 = 0x1F3B9, four bytes in UTF-8;
    // 0xE9 gives C3 A9 and 0x20AC gives E2 82 AC.
    const Case cases[] = {
        { "ASCII",                  { '{', '"', 'a', '"', '}' },        true,  "{\"a\"}" },
        { "nothing after the mark", {},                                 true,  "" },
        { "null units and Ctrl-Z",  { '}', 0, 0, 0x1A },                true,  std::string ("}\0\0\x1A", 4) },
        { "two and three bytes",    { 0xE9, 0x20AC },                   true,  "\xC3\xA9\xE2\x82\xAC" },
        { "a surrogate pair",       { 0xD83C, 0xDFB9 },                 true,  "\xF0\x9F\x8E\xB9" },
        { "a high half alone",      { 'a', 0xD83C, 'b' },               false, "" },
        { "a high half at the end", { 'a', 0xD83C },                    false, "" },
        { "a low half alone",       { 'a', 0xDFB9 },                    false, "" },
    };

    for (const auto& c : cases)
    {
        for (const bool bigEndian : { false, true })
        {
            // A failure names the case and the byte order, since each case runs twice.
            SCOPED_TRACE (std::string (c.name) + (bigEndian ? ", big-endian" : ", little-endian"));
            const auto bytes = utf16 (c.units, bigEndian);
            // Every case is built with a mark, so refusal must come from the units, not from a
            // missing mark.
            ASSERT_TRUE (Utf16Text::hasByteOrderMark (bytes.data(), bytes.size()));

            juce::MemoryBlock utf8;
            // ASSERT_EQ leaves the test on a mismatch, so a refused read never reaches the
            // comparison below.
            ASSERT_EQ (Utf16Text::toUtf8 (bytes.data(), bytes.size(), utf8), c.read);

            if (c.read)
                EXPECT_EQ (std::string (static_cast<const char*> (utf8.getData()), utf8.getSize()), c.utf8);
        }
    }

    // An odd byte, and text without a mark, are no UTF-16 this reads.
    const auto odd = utf16 ({ '{', '}' }, false) + '\0';
    // unmarked is "{}" as little-endian units without a mark; utf8Mark starts with the UTF-8 mark,
    // which is neither UTF-16 mark.
    const std::string unmarked ("{\0}\0", 4), utf8Mark ("\xEF\xBB\xBF{}");
    juce::MemoryBlock utf8;
    EXPECT_FALSE (Utf16Text::toUtf8 (odd.data(), odd.size(), utf8));
    EXPECT_FALSE (Utf16Text::hasByteOrderMark (unmarked.data(), unmarked.size()));
    EXPECT_FALSE (Utf16Text::toUtf8 (unmarked.data(), unmarked.size(), utf8));
    EXPECT_FALSE (Utf16Text::hasByteOrderMark (utf8Mark.data(), utf8Mark.size()));
    // One byte is too short to hold a two-byte mark.
    EXPECT_FALSE (Utf16Text::hasByteOrderMark ("\xFF", 1));
}
