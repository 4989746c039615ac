// JSON texts that the tool reads from outside, against what Python's json module reads from the same
// bytes: a preset file's strings with every control byte, and web answers with long numbers. A
// preset file is refused whole, or read to the same values; a web answer is read to the same values,
// but for a number that no finite double holds, whose value only is left empty. The expected values
// were taken from Python 3.

#include "support/headless/PresetFileTestSupport.h"
#include "settings/JsonScanner.h"
#include "settings/PresetFileReader.h"
#include "app/WebAnswerParsers.h"

#include <cstdlib>

using namespace PresetFileTest;

namespace
{
    /** The units of a string token, escapes decoded. */
    std::vector<juce::juce_wchar> unitsOf (const JsonScanner::Token& token)
    {
        std::vector<juce::juce_wchar> units;
        token.forEachUnit ([&units] (juce::juce_wchar unit, bool) { units.push_back (unit); return true; });
        return units;
    }

    /** Scans one JSON string; true, with its units, when it is valid JSON. */
    bool scanString (const std::string& json, std::vector<juce::juce_wchar>& units)
    {
        JsonScanner scanner (json.data(), json.size(), 4);
        JsonScanner::Token token;

        if (! scanner.scanValue (token, 0) || ! scanner.isAtEnd())
            return false;

        units = unitsOf (token);
        return true;
    }
}

//==============================================================================
class JsonTextAgainstPython : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectReadProduct (productCalder, version (2, 9));
    }

    /** A preset file whose informative "Serial" holds the string (its JSON text, quotes included). */
    juce::String readFileWithSerial (const std::string& string)
    {
        const auto file = "{ \"ProductID\": \"22\", \"Serial\": " + string + ", \"PresetName\": \"Live\" }";
        PresetFileContents contents;
        return PresetFileReader::read (file.data(), file.size(), device(), contents);
    }
};

TEST_F (JsonTextAgainstPython, EveryControlByteInAPresetFileString)
{
    // Per byte: Python's json.loads of "a<byte>b" (raw), of "a\u00XXb" (escaped, and the character
    // it reads in the middle) and of "a\<byte>b" (after a backslash).
    struct Case { int byte; bool raw, escaped; int escapedValue; bool backslashed; };
    const Case cases[] = {
        { 0x00, false, true , 0x00, false },
        { 0x01, false, true , 0x01, false },
        { 0x02, false, true , 0x02, false },
        { 0x03, false, true , 0x03, false },
        { 0x04, false, true , 0x04, false },
        { 0x05, false, true , 0x05, false },
        { 0x06, false, true , 0x06, false },
        { 0x07, false, true , 0x07, false },
        { 0x08, false, true , 0x08, false },
        { 0x09, false, true , 0x09, false },
        { 0x0A, false, true , 0x0A, false },
        { 0x0B, false, true , 0x0B, false },
        { 0x0C, false, true , 0x0C, false },
        { 0x0D, false, true , 0x0D, false },
        { 0x0E, false, true , 0x0E, false },
        { 0x0F, false, true , 0x0F, false },
        { 0x10, false, true , 0x10, false },
        { 0x11, false, true , 0x11, false },
        { 0x12, false, true , 0x12, false },
        { 0x13, false, true , 0x13, false },
        { 0x14, false, true , 0x14, false },
        { 0x15, false, true , 0x15, false },
        { 0x16, false, true , 0x16, false },
        { 0x17, false, true , 0x17, false },
        { 0x18, false, true , 0x18, false },
        { 0x19, false, true , 0x19, false },
        { 0x1A, false, true , 0x1A, false },
        { 0x1B, false, true , 0x1B, false },
        { 0x1C, false, true , 0x1C, false },
        { 0x1D, false, true , 0x1D, false },
        { 0x1E, false, true , 0x1E, false },
        { 0x1F, false, true , 0x1F, false },
        { 0x7F, true , true , 0x7F, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.byte));
        const auto byte = std::string (1, (char) c.byte);
        char escape[8];
        std::snprintf (escape, sizeof (escape), "\\u%04x", c.byte);

        const std::string raw = "\"a" + byte + "b\"", escaped = std::string ("\"a") + escape + "b\"", backslashed = "\"a\\" + byte + "b\"";
        std::vector<juce::juce_wchar> units;

        EXPECT_EQ (scanString (raw, units), c.raw);
        if (c.raw)
            EXPECT_EQ (units, (std::vector<juce::juce_wchar> { 'a', (juce::juce_wchar) c.byte, 'b' }));

        ASSERT_EQ (scanString (escaped, units), c.escaped);
        EXPECT_EQ (units, (std::vector<juce::juce_wchar> { 'a', (juce::juce_wchar) c.escapedValue, 'b' }));

        EXPECT_EQ (scanString (backslashed, units), c.backslashed);

        // In a preset file: a text Python refuses is refused whole; one it reads is taken.
        const juce::String refused ("Error: Settings file is not valid JSON at \"Serial\"");
        EXPECT_EQ (readFileWithSerial (raw), c.raw ? "" : refused);
        EXPECT_EQ (readFileWithSerial (escaped), c.escaped ? "" : refused);
        EXPECT_EQ (readFileWithSerial (backslashed), c.backslashed ? "" : refused);
    }

    // The short escapes, as Python reads them.
    struct Escape { char letter; int value; };
    const Escape escapes[] = { { 'b', 0x08 }, { 'f', 0x0C }, { 'n', 0x0A }, { 'r', 0x0D }, { 't', 0x09 },
                               { '"', 0x22 }, { '\\', 0x5C }, { '/', 0x2F } };

    for (const auto& e : escapes)
    {
        SCOPED_TRACE (e.letter);
        std::vector<juce::juce_wchar> units;
        ASSERT_TRUE (scanString (std::string ("\"a\\") + e.letter + "b\"", units));
        EXPECT_EQ (units, (std::vector<juce::juce_wchar> { 'a', (juce::juce_wchar) e.value, 'b' }));
    }

    // The raw null of a preset name, which was once cut there and used.
    const char nullInName[] = "{\"ProductID\":\"22\",\"PresetName\":\"ab\0cd\"}";
    PresetFileContents contents;
    EXPECT_EQ (PresetFileReader::read (nullInName, sizeof (nullInName) - 1, device(), contents),
               "Error: Settings file is not valid JSON at \"PresetName\"");
}

//==============================================================================
TEST (WebAnswersAgainstPython, LongFractionsAndLongIntegers)
{
    // Python's json.loads of each number, as repr gives it. A number whose integer part the
    // framework's reader would overflow, or that its floating-point parser would read to another
    // double, is read as Python reads it all the same; where Python reads no finite number, only
    // that value is left empty (here the change-log line), and the rest of the answer is taken.
    struct Case { const char* name; const char* number; const char* python; bool leftEmpty; };
    const Case cases[] = {
        { "a fraction of 19 digits",             "0.1234567890123456789",                  "0.12345678901234568",     false },
        { "pi to 36 digits",                     "3.14159265358979323846264338327950288",  "3.141592653589793",       false },
        { "18 digits on both sides",             "123456789012345678.123456789012345678",  "1.2345678901234568e+17",  false },
        { "a fraction that rounds to one",       "0.99999999999999999999999999",           "1.0",                     false },
        { "an integer of 18 digits",             "123456789012345678",                     "123456789012345678",      false },
        { "a negative integer of 18 digits",     "-123456789012345678",                    "-123456789012345678",     false },
        { "a large exponent",                    "1.5e300",                                "1.5e+300",                false },
        { "the largest double",                  "1.7976931348623157e308",                 "1.7976931348623157e+308", false },
        { "an exponent without a point",         "1e5",                                    "100000.0",                false },
        { "one point zero",                      "1.0",                                    "1.0",                     false },
        { "minus zero",                          "-0.0",                                   "-0.0",                    false },
        { "a capital exponent",                  "2.5E-3",                                 "0.0025",                  false },
        { "digits in a string",                  "\"123456789012345678901234567890\"",     "123456789012345678901234567890", false },
        { "an integer of 19 digits",             "1234567890123456789",                    "1234567890123456789",     false },
        { "an integer of 30 digits",             "-123456789012345678901234567890",        "-123456789012345678901234567890", false },
        { "20 integer digits and a fraction",    "12345678901234567890.5",                 "1.2345678901234567e+19",  false },
        { "38 integer digits and a fraction",    "99999999999999999999999999999999999999.5", "1e+38",                 false },
        { "a fraction of 30 digits",             "0.000000000000000000000000000001",       "1e-30",                   false },
        { "a negative fraction of 81 digits",    "-0.000000000000000000000000000000000000000000000000000000000000000000000000000000001",
                                                 "-1e-81",                                 false },
        { "the smallest double",                 "5e-324",                                 "5e-324",                  false },
        { "an exponent of 5 digits below zero",  "1e-99999",                               "0.0",                     false },
        { "an exponent of 5 digits",             "1e99999",                                "inf",                     true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);

        // A version list and a catalogue, each with the number as its only change-log line.
        const juce::String versionList = "{\"items\":[{\"app\":\"pellion\",\"platform\":\"linux\",\"version\":\"8.7\","
                                         "\"url\":\"https://h/s.exe\",\"date\":\"d\",\"changelogs\":[" + juce::String (c.number) + "]}]}";
        const juce::String catalogue = "{\"versions\":[{\"product\":\"jorvekpro\",\"version\":\"4.6\",\"url\":\"https://h/fw.hex\",\"date\":\"d\"}],"
                                       "\"changelogs\":{\"jorvekpro\":{\"4.6\":{\"default\":[" + juce::String (c.number) + "]}}}}";

        const auto application = WebAnswerParsers::parseVersionList (versionList, "linux");
        const auto firmware = WebAnswerParsers::parseFirmwareCatalogue (catalogue, "jorvekpro");

        for (const auto* lines : { &application.changelog, &firmware.changelog })
        {
            if (c.leftEmpty)
            {
                EXPECT_TRUE (lines->isEmpty()) << lines->joinIntoString ("|");
                continue;
            }

            ASSERT_EQ (lines->size(), 1);
            const auto text = (*lines)[0];
            const juce::String python (c.python);

            // A number is compared as the double both read; an integer or a string as its text.
            if (python.containsAnyOf (".ei") && juce::String (c.number)[0] != '"')
                EXPECT_EQ (std::strtod (text.toRawUTF8(), nullptr), std::strtod (c.python, nullptr)) << text;
            else
                EXPECT_EQ (text, python);
        }

        // The rest of the answer is taken in every case.
        EXPECT_TRUE (application.valid);
        EXPECT_TRUE (firmware.valid);
        EXPECT_EQ (application.version, "8.7");
        EXPECT_EQ (firmware.url, "https://h/fw.hex");
    }
}
