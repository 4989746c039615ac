/*
 * Reads and writes curve text files. A line reader turns text into 128 values, whether parse()
 * feeds it the whole text or read() feeds it 4096-byte pieces, and load() hands it the bytes
 * UserFileReader returns after mapping every other read outcome to an error text. For writing,
 * format() turns the drawing's rows into one number per line, and save() first refuses an
 * incomplete drawing through checkCurveToSave(), then passes the text to UserFileWriter. Each
 * function reports failure as a non-empty text and success as an empty one. A refused read leaves
 * the caller's values as they were, because they are copied only at the end of finish().
 */
#include "editors/CurveTextFile.h"
#include "files/UserFileWriter.h"
#include "files/UserFileReader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>

namespace
{
    // Error texts returned by load(), save() and checkSelectedCurve(); parse errors are built by
    // the reader with their line and value.
    const char* const cannotFindInputFile     = "Error: Cannot find input file";
    const char* const cannotCreateInputStream = "Error: Cannot create file input stream";
    const char* const curveOutOfRange         = "Error: User curve selected is out of range";
    const char* const curveFileTooLarge       = "Error: Curve file is larger than 1 MiB";
    const char* const noCurveToSave           = "Error: No curve to save: draw the curve first";

    /** Takes the text of a curve file piece by piece and reads its values line by line.

        A line's value is settled by the first character that cannot continue its
        leading number, so a value out of range stops the reading at once, and the
        reading stops as soon as it has all 128 values.
    */
    class CurveLineReader
    {
    public:
        // Turns false once a value is out of range or the 128th value is stored; read() stops
        // pulling bytes from its stream at that point.
        bool needsMore() const noexcept   { return ! stopped; }

        // The line state survives between calls, so a number split across two pieces, such as "1"
        // then "27\n", reads as 127, the same as in one piece.
        void feed (const char* data, size_t size)
        {
            const auto* p = data;
            const auto* end = data + size;

            while (p < end && ! stopped)
            {
                if (state == State::settled)
                {
                    // Once a line's value is settled, the rest of the line does not matter.
                    const auto* lineFeed = static_cast<const char*> (std::memchr (p, '\n', (size_t) (end - p)));

                    // No line feed in this piece: the state stays settled, so the next piece
                    // carries on skipping to the end of the line.
                    if (lineFeed == nullptr)
                        return;

                    p = lineFeed + 1;
                    startLine();
                    continue;
                }

                const auto c = *p++;

                // An empty line or a line of only spaces settles with no number and counts as 0,
                // so "\n\n" gives two values of 0.
                if (c == '\n')
                {
                    settleValue();
                    startLine();
                    continue;
                }

                // Marks that a last line without a line feed still holds something for finish() to
                // settle.
                lineHasText = true;

                // Digits build the magnitude left to right: "130" goes 1, 13, 130. Digits are
                // taken after a sign as well as in leading space.
                if (c >= '0' && c <= '9')
                {
                    // Past the int range the magnitude stays just beyond it: the value shows as the nearest int.
                    magnitude = std::min (magnitude * 10 + (c - '0'), beyondIntRange);
                    hasNumber = true;
                    state = State::inDigits;
                }
                else if (state == State::leadingSpace && (c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'))
                {
                }
                else if (state == State::leadingSpace && (c == '-' || c == '+'))
                {
                    // A sign is taken only in leading space; a second sign, as in "+-5", settles
                    // the line with no number, giving 0.
                    negative = c == '-';
                    state = State::afterSign;
                }
                else
                {
                    // Any other character ends the line's number: "64 abc" and "64abc" both give
                    // 64, "- 5" gives 0 and "abc" gives 0.
                    settleValue();
                }
            }
        }

        /** The end of the text: a last line without a line feed counts as well. */
        juce::String finish (CurveValues& target)
        {
            // Only while still reading: after an error or the 128th value the remaining text is
            // ignored, and a trailing line with no characters adds no value.
            if (needsMore() && lineHasText && state != State::settled)
                settleValue();

            // A text such as "1\n2\n" stores only 2 values and is refused here.
            if (error.isEmpty() && count < numCurveValues)
                error = formatted ("Error while parsing curve file: only %d values (128 expected)", count);

            if (error.isEmpty())
                target = values;

            return error;
        }

    private:
        enum class State { leadingSpace, afterSign, inDigits, settled };

        CurveValues values {};
        int count = 0;
        juce::String error;
        bool stopped = false;      // an error, or all values read

        State state = State::leadingSpace;
        bool lineHasText = false, hasNumber = false, negative = false;
        juce::int64 magnitude = 0;

        // One more than INT_MAX, so a negated clamped magnitude lands exactly on INT_MIN.
        static constexpr auto beyondIntRange = (juce::int64) std::numeric_limits<int>::max() + 1;

        void settleValue()
        {
            state = State::settled;

            // With no digits the value is 0; "-5" gives -5; "99999999999" clamps and shows as
            // 2147483647, and its negative shows as -2147483648.
            const auto value = ! hasNumber ? 0
                             : negative    ? (int) -magnitude
                                           : (int) juce::jmin (magnitude, (juce::int64) std::numeric_limits<int>::max());
            // Every earlier line stored one value, or reading would have stopped, so count + 1 is
            // this line's number in the file.
            const auto line = count + 1;

            if (value > 127 || value < 0)
            {
                error = value > 127 ? formatted ("Error while parsing curve file: Value at line %d is %d (> 127)", line, value)
                                    : formatted ("Error while parsing curve file: Value at line %d is %d (< 0)", line, value);
                stopped = true;
                return;
            }

            values[(size_t) count++] = (juce::uint8) value;
            // Stopping at 128 values means lines after the 128th are never looked at.
            stopped = count == numCurveValues;
        }

        template <typename... Ints>
        static juce::String formatted (const char* format, Ints... values)
        {
            // snprintf truncates past 127 characters, so an overlong message is cut short rather
            // than overrunning the buffer.
            char text[128];
            std::snprintf (text, sizeof (text), format, values...);
            return juce::String (text);
        }

        void startLine()
        {
            // Resets everything a line builds, so nothing from one line carries into the next.
            state = State::leadingSpace;
            lineHasText = hasNumber = negative = false;
            magnitude = 0;
        }
    };
}

juce::String CurveTextFile::parse (const char* text, size_t numBytes, CurveValues& values)
{
    // The whole text goes in one piece; the size is passed, so the text needs no terminating zero.
    CurveLineReader reader;
    reader.feed (text, numBytes);
    return reader.finish (values);
}

juce::String CurveTextFile::read (juce::InputStream& stream, CurveValues& values)
{
    CurveLineReader reader;
    char buffer[4096];

    while (reader.needsMore())
    {
        // Reading stops at the end of the stream or on a read error; finish() then judges what was
        // read, refusing the text if fewer than 128 values arrived.
        const auto bytesRead = stream.read (buffer, (int) sizeof (buffer));

        if (bytesRead <= 0)
            break;

        reader.feed (buffer, (size_t) bytesRead);
    }

    return reader.finish (values);
}

juce::String CurveTextFile::format (const Points& points)
{
    std::string text;
    // Five bytes per line: at most four characters ("-128") plus the line feed.
    text.reserve ((size_t) (5 * numCurveValues));

    // Row 0 gives 127, row 127 gives 0, and an unset row of 255 gives -128.
    for (auto point : points)
        text.append (std::to_string (127 - (int) point)).push_back ('\n');

    return juce::String (text);
}

CurveTextFile::LoadResult CurveTextFile::load (const juce::URL& location)
{
    // An empty location gives neither an error nor values, so the caller has nothing to show.
    if (location.isEmpty())
        return {};

    juce::MemoryBlock bytes;

    // Every outcome except a completed read returns its error text with no values.
    switch (UserFileReader::read (location, maxFileSize, bytes))
    {
        case UserFileReader::Outcome::noFile:     return { cannotFindInputFile, {} };
        case UserFileReader::Outcome::cannotOpen: return { cannotCreateInputStream, {} };
        case UserFileReader::Outcome::tooLarge:   return { curveFileTooLarge, {} };
        case UserFileReader::Outcome::undecodableName: return { UserFileReader::undecodableNameText, {} };
        case UserFileReader::Outcome::read:       break;
    }

    CurveValues values;

    if (auto error = parse (static_cast<const char*> (bytes.getData()), bytes.getSize(), values); error.isNotEmpty())
        return { error, {} };

    return { {}, values };
}

juce::String CurveTextFile::save (const juce::URL& location, const Points& points)
{
    if (location.isEmpty())
        return {};

    // The drawing is checked before anything is written, so a refused drawing leaves the file
    // untouched.
    if (auto error = checkCurveToSave (points); error.isNotEmpty())
        return error;

    return UserFileWriter::write (location, format (points));
}

juce::String CurveTextFile::checkCurveToSave (const Points& points)
{
    // Only values the reader takes are written: a point that is unset (a cleared drawing) or
    // below the bottom row stands for no value.
    const bool complete = std::none_of (points.begin(), points.end(), [] (juce::uint8 row) { return row > 127; });
    return complete ? juce::String() : juce::String (noCurveToSave);
}

juce::String CurveTextFile::checkSelectedCurve (int selectedIndex, int curveCount)
{
    // True only for 0 <= selectedIndex < curveCount, so a curveCount of 0 always gives the error.
    return juce::isPositiveAndBelow (selectedIndex, curveCount) ? juce::String() : juce::String (curveOutOfRange);
}
