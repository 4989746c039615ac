#pragma once

#include <juce_core/juce_core.h>

/** Text read by OCR from an image file, as "tesseract FILE stdout --psm 7" reads it (--psm 6 for a
    block of lines), trimmed.

    The command loads the reader's model anew each time, which is most of its work; here the
    reader's own library is loaded into the test process once, with its model, and reads each image
    as the command does (one page, the same model, engine and page segmentation, one thread), so
    that the text is the command's. Where the library cannot be loaded, the command is run. */
namespace OcrReader
{
    juce::String read (const juce::File& image, bool singleLine);

    /** True when the reader's library is loaded into this process (false: the command is run). */
    bool usesLibrary();
}
