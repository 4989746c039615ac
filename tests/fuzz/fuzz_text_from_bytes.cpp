// Feeds arbitrary bytes to every road of the framework from UTF-8 bytes into text: a null-ended
// text, a start and an end (which fromUTF8 takes), a limit of characters, std::string, StringRef
// and a stream's line; and to the plain char text, which takes each byte as one character. Each
// must give the characters that the well-formed UTF-8 table below reads from the bytes, with one
// U+FFFD for each ill-formed piece, hold only well-formed UTF-8 itself, and stand being copied,
// cut, joined and searched. AddressSanitizer sees any byte written or read past a buffer.
//
// The framework's debug build checks that fromUTF8 and a plain char text are given valid text, and
// each failed check reads a file: the target calls the constructors behind those two directly.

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
    constexpr size_t maxInputSize = 512;
    const juce::String replacement = juce::String::charToString (0xFFFD);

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
        characters.reserve (size);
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

    /** The characters written as UTF-8. */
    std::string utf8Of (const std::vector<uint32_t>& characters)
    {
        std::string bytes;
        bytes.reserve (4 * characters.size());

        for (auto c : characters)
        {
            if (c < 0x80)
            {
                bytes += (char) c;
                continue;
            }

            const int numContinuations = c < 0x800 ? 1 : (c < 0x10000 ? 2 : 3);
            bytes += (char) (((0xFF00u >> (numContinuations + 1)) & 0xFFu) | (c >> (6 * numContinuations)));

            for (int k = numContinuations - 1; k >= 0; --k)
                bytes += (char) (0x80u | ((c >> (6 * k)) & 0x3Fu));
        }

        return bytes;
    }

    void check (bool condition)
    {
        if (! condition)
            std::abort();
    }

    /** The text holds the characters (so it is well-formed UTF-8) and stands every walk over it. */
    void checkText (const juce::String& text, const std::vector<uint32_t>& expected)
    {
        const auto* bytes = text.toRawUTF8();
        const auto numBytes = std::strlen (bytes);
        check (bytes == utf8Of (expected));
        check (text.length() == (int) expected.size());
        check (text.getNumBytesAsUTF8() == numBytes);

        const auto half = text.length() / 2;
        check (text.substring (0, half) + text.substring (half) == text);
        check (juce::String (text.getCharPointer()) == text);
        check (text.fromFirstOccurrenceOf (replacement, false, false).length() <= text.length());

        auto appended = text;
        appended += bytes;
        check (appended.length() == 2 * text.length());
    }

    /** The same bytes: what one road gives, every other gives to the byte. */
    bool sameText (const juce::String& a, const juce::String& b)
    {
        return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // Each character is read on its own, so a few hundred bytes hold every case a longer input
    // can (the table test runs 20,000 bytes); longer inputs would only slow the run.
    size = std::min (size, maxInputSize);

    // The bytes with a null after them, as they come from a directory listing or an argument.
    const std::string bytes (reinterpret_cast<const char*> (data), size);
    const auto* start = bytes.c_str();
    const auto* end = start + bytes.size();
    const auto expected = readCharacters (data, size);

    // One road is walked every way; the others must give the same bytes.
    const auto text = juce::String (juce::CharPointer_UTF8 (start));
    checkText (text, expected);
    check (sameText (juce::String (juce::CharPointer_UTF8 (start), juce::CharPointer_UTF8 (end)), text));
    check (sameText (juce::String (bytes), text));
    check (sameText (juce::String (juce::StringRef (start)), text));

    // A limit of characters takes as many characters, a U+FFFD counting as one; a stream's line
    // ends at its first line break.
    const auto limit = size > 0 ? (int) (data[0] % 64) : 0;
    check (sameText (juce::String (juce::CharPointer_UTF8 (start), (size_t) limit), text.substring (0, limit)));

    const auto lineEnd = std::find_if (expected.begin(), expected.end(), [] (uint32_t c) { return c == '\n' || c == '\r'; });
    check (sameText (juce::MemoryInputStream (data, size, false).readNextLine(), text.substring (0, (int) (lineEnd - expected.begin()))));

    // Bytes taken one character each, as the framework takes a plain char text (the MIDI ports'
    // names): as many characters as bytes before the null.
    const auto firstNull = std::strlen (start);
    const auto latin1 = juce::String (juce::CharPointer_ASCII (start));
    check (latin1.length() == (int) firstNull);
    check (Utf8Text::isWellFormed (latin1.toRawUTF8(), latin1.getNumBytesAsUTF8()));

    // Well-formed bytes are taken as they are.
    if (Utf8Text::isWellFormed (start, firstNull))
        check (std::strcmp (text.toRawUTF8(), start) == 0);

    return 0;
}
