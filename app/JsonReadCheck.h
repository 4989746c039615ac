#pragma once

#include <juce_core/juce_core.h>

/** Tells, without building anything, when the framework's JSON reader would give no document for
    a text: a syntax error it would throw for, or no object or array at all.

    The walk follows the reader step by step, with its own leniencies (single-quoted strings, a
    comma before a closing bracket, anything after the first value), and ends a number with a
    point or an exponent where the framework's number parser ends it. It only ever answers for
    texts the reader certainly rejects: where it cannot follow the reader exactly (a '-' that no
    digit follows, nesting deeper than maxNesting) it stops and leaves the text to the reader.
    Checking first spares a malformed answer the reader's allocations and its exception.
*/
struct JsonReadCheck
{
    /** False only when the framework's reader would certainly give no document for the text. */
    static bool mayGiveDocument (const juce::String& text, int maxNesting);
};
