#pragma once

#include <juce_core/juce_core.h>

/** Text from bytes that come from outside the tool (a file, a web answer) and should be UTF-8.

    Only well-formed UTF-8 is taken as it is. The framework's own text from UTF-8 bytes (as the
    build mends it, patches/juce_core-utf8-text.patch) makes each ill-formed piece one U+FFFD;
    a file or an answer that is no UTF-8 at all is more likely ISO 8859-1 text, read as such here.
*/
struct Utf8Text
{
    /** True when the bytes are well-formed UTF-8: each character in its shortest form, no
        surrogate halves, nothing above U+10FFFF. */
    static bool isWellFormed (const char* bytes, size_t size);

    /** The bytes as UTF-8 when they are well-formed; otherwise each byte taken as one
        character (ISO 8859-1). */
    static juce::String fromBytes (const char* bytes, size_t size);
};
