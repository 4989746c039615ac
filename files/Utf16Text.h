#pragma once

#include <juce_core/juce_core.h>

/** Text files saved as UTF-16, as some editors on other systems save them: a byte order mark
    (FF FE little-endian, FE FF big-endian), then the text in 16-bit units.
*/
struct Utf16Text
{
    /** True when the bytes start with a UTF-16 byte order mark. */
    static bool hasByteOrderMark (const void* bytes, size_t size);

    /** The UTF-8 form of the text after the byte order mark, null units included. False, with
        utf8 unspecified, when the bytes are no well-formed UTF-16 with a byte order mark: no
        mark, an odd number of bytes, or a surrogate half without its partner. */
    static bool toUtf8 (const void* bytes, size_t size, juce::MemoryBlock& utf8);
};
