// Feeds arbitrary bytes to every road of the framework from UTF-8 bytes into text: a null-ended
// text, a start and an end, a limit of characters, fromUTF8, std::string, StringRef and a stream's
// line. Each must give the characters that the well-formed UTF-8 table below reads from the bytes,
// with one U+FFFD for each ill-formed piece, hold only well-formed UTF-8 itself, and stand being
// copied, cut, joined and searched. AddressSanitizer sees any byte written or read past a buffer.

#include "files/Utf8Text.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace
{
    /** The well-formed UTF-8 byte sequences: the lead's range, then the range of each byte after it. */
    struct Row { uint8_t leadLow, leadHigh; int length; uint8_t secondLow, secondHigh; };

    constexpr Row table[] = {
        { 0xC2, 0xDF, 2, 0x80, 0xBF },
        { 0xE0, 0xE0, 3, 0xA0, 0xBF },
        { 0xE1, 0xEC, 3, 0x80, 0xBF },
        { 0xED, 0xED, 3, 0x80, 0x9F },
        { 0xEE, 0xEF, 3, 0x80, 0xBF },
        { 0xF0, 0xF0, 4, 0x90, 0xBF },
        { 0xF1, 0xF3, 4, 0x80, 0xBF },
        { 0xF4, 0xF4, 4, 0x80, 0x8F },
    };

    /** The characters of the bytes up to their end or first null: each well-formed sequence its
        code point, each ill-formed piece (the longest start of a well-formed sequence there, or
        one byte) U+FFFD. */
    std::vector<uint32_t> readCharacters (const uint8_t* bytes, size_t size)
    {
        std::vector<uint32_t> characters;
        size_t i = 0;

        while (i < size && bytes[i] != 0)
        {
            const auto lead = bytes[i];

            if (lead < 0x80)
            {
                characters.push_back (lead);
                ++i;
                continue;
            }

            const Row* row = nullptr;

            for (const auto& r : table)
                if (lead >= r.leadLow && lead <= r.leadHigh)
                    row = &r;

            size_t taken = 1;

            if (row != nullptr)
            {
                while ((int) taken < row->length && i + taken < size)
                {
                    const auto low = taken == 1 ? row->secondLow : (uint8_t) 0x80;
                    const auto high = taken == 1 ? row->secondHigh : (uint8_t) 0xBF;

                    if (bytes[i + taken] < low || bytes[i + taken] > high)
                        break;

                    ++taken;
                }
            }

            if (row != nullptr && (int) taken == row->length)
            {
                uint32_t c = lead & (0xFFu >> (row->length + 1));

                for (size_t k = 1; k < taken; ++k)
                    c = (c << 6) | (bytes[i + k] & 0x3Fu);

                characters.push_back (c);
            }
            else
            {
                characters.push_back (0xFFFD);
            }

            i += taken;
        }

        return characters;
    }

    std::vector<uint32_t> charactersOf (const juce::String& text)
    {
        std::vector<uint32_t> characters;

        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            characters.push_back ((uint32_t) p.getAndAdvance());

        return characters;
    }

    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    /** The text holds the characters, is well-formed UTF-8, and stands every walk over it. */
    void checkText (const juce::String& text, const std::vector<uint32_t>& expected)
    {
        check (charactersOf (text) == expected);
        check (text.length() == (int) expected.size());

        const auto* bytes = text.toRawUTF8();
        const auto numBytes = std::strlen (bytes);
        check (Utf8Text::isWellFormed (bytes, numBytes));
        check (text.getNumBytesAsUTF8() == numBytes);

        const auto half = text.length() / 2;
        check (text.substring (0, half) + text.substring (half) == text);
        check (juce::String (text.getCharPointer()) == text);
        check (text.fromFirstOccurrenceOf (juce::String::charToString (0xFFFD), false, false).length() <= text.length());
        check (text.toUpperCase().toLowerCase().length() == text.length());
        check (text.trim().length() <= text.length());

        auto appended = text;
        appended += bytes;
        check (appended.length() == 2 * text.length());
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The bytes with a null after them, as they come from a directory listing or an argument.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto* start = bytes.c_str();
    const auto* end = start + bytes.size();
    const auto expected = readCharacters (data, size);

    checkText (juce::String (juce::CharPointer_UTF8 (start)), expected);
    checkText (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end)), expected);
    checkText (juce::String::fromUTF8 (start, (int) size), expected);
    checkText (juce::String (bytes), expected);
    checkText (juce::String (juce::StringRef (start)), expected);

    // A limit of characters takes as many characters, a U+FFFD counting as one.
    const size_t limit = size > 0 ? data[0] % 64 : 0;
    const std::vector<uint32_t> limited (expected.begin(), expected.begin() + (std::ptrdiff_t) std::min (limit, expected.size()));
    checkText (juce::String (juce::CharPointer_UTF8 (start), limit), limited);

    // A stream's line ends at its first line break.
    const auto lineEnd = std::find_if (expected.begin(), expected.end(), [] (uint32_t c) { return c == '\n' || c == '\r'; });
    checkText (juce::MemoryInputStream (data, size, false).readNextLine(), { expected.begin(), lineEnd });

    // Well-formed bytes are taken as they are.
    const auto firstNull = std::strlen (start);

    if (Utf8Text::isWellFormed (start, firstNull))
        check (std::strcmp (juce::String (juce::CharPointer_UTF8 (start)).toRawUTF8(), start) == 0);

    return 0;
}
