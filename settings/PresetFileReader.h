#pragma once

#include "settings/PresetFileContents.h"

/** Reads the JSON text of a preset file for the connected product.

    A file is taken whole or not at all. The whole text must be JSON with an object at its
    root, and every value is checked before anything is taken: the settings are strings of
    hexadecimal digits that fit their width (8 bits for "ProductID", 16 for the channel
    filters, 32 for every other word), "Router" holds 36 entries, "FilterChannels" and
    "FilterStatus" 72 each, "Mapper" 16 or 24 objects of all six words, and "PresetName" is
    a text of at most 16 characters that a typed preset name may hold. A refused file gets
    an error that names what is wrong. Of a key given twice the last value counts. Keys the
    reader does not know, and "Product", "Firmware", "Software" and "Serial", are skipped.

    The reader works on the bytes as they are, without building a document: it
    allocates nothing but the preset name and the text of an error, and refuses
    nesting deeper than maxNesting.
*/
struct PresetFileReader
{
    /** The format marker in bits 24-31 of a mapper's "cfg2". */
    static constexpr juce::uint32 mapperFormatMarker = 0x5A;
    /** Deeper nesting than this is no preset file. */
    static constexpr int maxNesting = 16;

    /** Reads UTF-8 text (a byte order mark is skipped), or UTF-16 text that starts with its byte
        order mark. Besides plain JSON it takes what files written for the framework's reader may
        hold: a comma after the last member or element, whitespace, null bytes and Ctrl-Z after
        the object, and hexadecimal words after "0x" and between blanks (see JsonScanner).

        Returns the empty text and fills the contents when the file suits the connected product,
        otherwise the error (the contents are then unspecified), in the order of these checks:
        "Error: Settings file is not valid JSON" (with the key it was in, as ' at "Mapper"'),
        "Error: ProductID not found in settings file" (also for JSON that is no object), a
        "ProductID" that is no 8-bit value, "Error: ProductID does not match connected product",
        "Error: Preset name not found in settings file", a preset name the product does not take,
        then for "Router", "FilterChannels", "FilterStatus" and "Mapper" in turn "Error: Routers
        not found in settings file" (and so on) when the value is no array, else the entry that is
        wrong or the wrong length, then an optional word that is not a 32-bit value. */
    static juce::String read (const void* data, size_t size, const MidiController& device, PresetFileContents& contents);
};
