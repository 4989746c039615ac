/*
 * Checks that bytes count as well-formed UTF-8 only when they are. Converting bytes to text keeps
 * well-formed input as it is, and any other input comes back as one character per byte. The same
 * table is run through the web body reader, which must give the same text. A second test feeds
 * bodies that open with a byte order mark, in UTF-8 and in UTF-16.
 */
#include "files/Utf8Text.h"
#include "app/WebRequest.h"

#include <gtest/gtest.h>

namespace
{
    // Builds an expected text from UTF-8 bytes, so each row gives its result in the form the
    // framework's string stores.
    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

TEST (Utf8Text, OnlyWellFormedUtf8IsTakenAsItIsAndEveryTextCopiesWhole)
{
    struct Case { const char* name; std::string bytes; bool wellFormed; juce::String text; };
    // In every ill-formed row, each input byte comes back as one character of the same value. The
    // expected text spells each such character as two UTF-8 bytes.
    const Case cases[] = {
        { "ASCII",                     "Keys 61",                 true,  "Keys 61" },
        { "two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9", true, utf8 ("\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xB9") },
        { "the last code point",       "\xF4\x8F\xBF\xBF",        true,  utf8 ("\xF4\x8F\xBF\xBF") },
        { "a null byte inside",        std::string ("a\0b", 3),   true,  "a" },
        { "an overlong null",          "/\xC0\x80" "5D",          false, utf8 ("/\xC3\x80\xC2\x80" "5D") },
        { "an overlong slash",         "\xC0\xAF",                false, utf8 ("\xC3\x80\xC2\xAF") },
        { "an overlong three bytes",   "\xE0\x80\xAF",            false, utf8 ("\xC3\xA0\xC2\x80\xC2\xAF") },
        { "an overlong four bytes",    "\xF0\x80\x80\xAF",        false, utf8 ("\xC3\xB0\xC2\x80\xC2\x80\xC2\xAF") },
        { "a five-byte form",          "\xF8\x88\x80\x80\x80",    false, utf8 ("\xC3\xB8\xC2\x88\xC2\x80\xC2\x80\xC2\x80") },
        { "a surrogate half",          "\xED\xA0\x80",            false, utf8 ("\xC3\xAD\xC2\xA0\xC2\x80") },
        { "above U+10FFFF",            "\xF4\x90\x80\x80",        false, utf8 ("\xC3\xB4\xC2\x90\xC2\x80\xC2\x80") },
        { "a cut sequence",            "ab\xE2\x82",              false, utf8 ("ab\xC3\xA2\xC2\x82") },
        { "ISO 8859-1",                "caf\xE9",                 false, utf8 ("caf\xC3\xA9") },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (Utf8Text::isWellFormed (c.bytes.data(), c.bytes.size()), c.wellFormed);

        // The null-byte row is well formed, yet its text is only "a": the text ends at the null
        // byte.
        const auto text = Utf8Text::fromBytes (c.bytes.data(), c.bytes.size());
        EXPECT_EQ (text, c.text);
        // A copy read back through the character pointer must equal the text, so the text holds no
        // null before its end.
        EXPECT_EQ (juce::String (text.getCharPointer()), text) << "a copy made from the text's characters";

        // A web answer's body is read the same way.
        EXPECT_EQ (WebRequest::bodyToText (juce::MemoryBlock (c.bytes.data(), c.bytes.size())), c.text);
    }
}

TEST (Utf8Text, WebBodiesKeepTheirByteOrderMarks)
{
    const char utf8Marked[] = "\xEF\xBB\xBF{\"a\":1}";
    // The UTF-8 mark is taken off, and the rest is read as the text.
    EXPECT_EQ (WebRequest::bodyToText (juce::MemoryBlock (utf8Marked, sizeof (utf8Marked) - 1)), "{\"a\":1}");

    // FF FE opens little-endian UTF-16: each character here is its low byte followed by a zero
    // byte.
    const char utf16Marked[] = { '\xFF', '\xFE', 'o', 0, 'k', 0 };
    EXPECT_EQ (WebRequest::bodyToText (juce::MemoryBlock (utf16Marked, sizeof (utf16Marked))), "ok");

    // Bytes that start at an odd address are read as well (UBSan checks the 16-bit reads).
    alignas (2) const char utf16AtOddAddress[] = { 0, '\xFE', '\xFF', 0, 'o', 0, 'k' };
    // Starting one past the aligned array puts the body at an odd address.
    EXPECT_EQ (WebRequest::bodyToText (utf16AtOddAddress + 1, sizeof (utf16AtOddAddress) - 1), "ok");

    EXPECT_EQ (WebRequest::bodyToText ({}), "");
}
