/*
 * Converts text saved as UTF-16 with a byte order mark into UTF-8. hasByteOrderMark picks the byte
 * order from the first two bytes, and toUtf8 checks the length and the surrogate pairing as it
 * decodes.
 */
#include "files/Utf16Text.h"

bool Utf16Text::hasByteOrderMark (const void* bytes, size_t size)
{
    const auto* b = static_cast<const juce::uint8*> (bytes);
    return size >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF));
}

bool Utf16Text::toUtf8 (const void* bytes, size_t size, juce::MemoryBlock& utf8)
{
    if (! hasByteOrderMark (bytes, size) || size % 2 != 0)
        return false;

    const auto* b = static_cast<const juce::uint8*> (bytes);
    const bool bigEndian = b[0] == 0xFE;
    // The mark is not a unit: the six bytes FF FE 41 00 42 00 give two units.
    const size_t numUnits = size / 2 - 1;

    // Each unit gives at most three bytes; a pair of units gives four.
    utf8.setSize (3 * numUnits, false);
    auto* out = static_cast<char*> (utf8.getData());
    auto* const start = out;

    auto unitAt = [b, bigEndian] (size_t i)
    {
        // Unit i starts after the two mark bytes.
        const auto* u = b + 2 + 2 * i;
        return (juce::juce_wchar) (bigEndian ? (u[0] << 8 | u[1]) : (u[1] << 8 | u[0]));
    };

    for (size_t i = 0; i < numUnits; ++i)
    {
        auto c = unitAt (i);

        // A low half reached here has no high half before it, because a low half that follows its
        // high half is skipped by the ++i below.
        if (c >= 0xDC00 && c <= 0xDFFF)
            return false;

        if (c >= 0xD800 && c <= 0xDBFF)
        {
            const auto low = i + 1 < numUnits ? unitAt (i + 1) : 0;

            if (low < 0xDC00 || low > 0xDFFF)
                return false;

            // A pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
            // 0x1F600.
            c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
            ++i;
        }

        // ASCII, null included, is a byte of its own (CharPointer_UTF8 would write nothing for a null).
        if (c < 0x80)
        {
            *out++ = (char) c;
            continue;
        }

        juce::CharPointer_UTF8 writer (out);
        writer.write (c);
        out = writer.getAddress();
    }

    // Shrinks the block to the bytes written; ASCII text keeps only one of the three bytes set
    // aside for each unit.
    utf8.setSize ((size_t) (out - start));
    return true;
}
