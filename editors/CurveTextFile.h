#pragma once

#include "editors/UserCurves.h"

#include <array>
#include <optional>

/** Curve text files: one curve as 128 lines of one decimal value each.

    Line n holds the value for the input value n - 1. A written file has exactly
    128 lines, each "%d" and a line feed. A read line counts by its leading
    decimal number (optional white space, an optional sign, digits; anything
    after it is ignored, a line without one counts as 0); lines end with a line
    feed, optionally after a carriage return, and lines after the 128th are
    ignored. A file is taken only whole: every one of the first 128 values in
    0..127, at least 128 lines. A refused file gives its error text and no values.
*/
class CurveTextFile
{
public:
    /** The drawing's rows (row r stands for the value 127 - r, 255 for an unset point). */
    using Points = std::array<juce::uint8, numCurveValues>;

    /** Reads the text of a curve file into values. Returns an empty text on success;
        otherwise the error text, with values left as they were:
        "Error while parsing curve file: Value at line %d is %d (> 127)" or "(< 0)"
        for the first value out of range (a number beyond the int range shows as
        the nearest int), "Error while parsing curve file: only %d values (128 expected)"
        for a text of fewer lines. */
    static juce::String parse (const char* text, size_t numBytes, CurveValues& values);

    /** Reads a stream as parse() reads a text; stops after the 128th line or at the
        first error, so it never reads more of the stream than it needs. */
    static juce::String read (juce::InputStream& stream, CurveValues& values);

    /** The file text of a drawing: line j + 1 holds 127 - point j, so an unset point gives -128. */
    static juce::String format (const Points& points);

    /** What loading a location gave: the error text to show, or the values read. */
    struct LoadResult
    {
        juce::String error;
        std::optional<CurveValues> values;
    };

    /** Loads a curve file, as every file the user chose is read (UserFileReader). An
        empty location gives no error and no values. A local file is read directly
        ("Error: Cannot find input file" when there is no such file, or a folder), any
        other location as a URL stream; "Error: Cannot create file input stream" when it
        cannot be opened or is no regular file (a device, a pipe); "Error: Curve file is
        larger than 1 MiB" past maxFileSize; otherwise the errors of parse(). */
    static LoadResult load (const juce::URL& location);

    /** Larger files are refused: a written file has fewer than 600 bytes. */
    static constexpr juce::int64 maxFileSize = 1024 * 1024;

    /** Saves the drawing to a local file. An empty location writes nothing and gives
        no error. A drawing with a point that holds no value 0..127 (an unset point of a
        cleared drawing) is not saved: "Error: No curve to save: draw the curve first",
        so that every file saved loads back. A location that is not a local file, a
        folder, or a file that cannot be written gives "Error: Cannot create output file"
        and the reason; a name that stands for one that is not UTF-8 gives the readers'
        error (see UserFileWriter).

        The file is written as every user file is (UserFileWriter): through a link to
        the file it points at, refused when it is read-only, and replaced only once the
        new text is completely written, so a failed save leaves an existing file as it
        was and leaves no temporary file behind. */
    static juce::String save (const juce::URL& location, const Points& points);

    /** "Error: No curve to save: draw the curve first" when a point of the drawing holds no
        value 0..127 (a cleared drawing); empty otherwise. */
    static juce::String checkCurveToSave (const Points& points);

    /** "Error: User curve selected is out of range" unless 0 <= selectedIndex < curveCount;
        empty otherwise. A load into no valid curve is refused before anything is read. */
    static juce::String checkSelectedCurve (int selectedIndex, int curveCount);

    /** A load into a curve the tool has not read from the product (its values are the tool's
        defaults, not the product's) is refused, as a stroke on it is, before anything is read. */
    static constexpr const char* curveNotRead = "Error: User curve selected was not read from the device";
};
