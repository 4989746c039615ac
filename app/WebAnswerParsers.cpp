#include "app/WebAnswerParsers.h"
#include "app/WebEndpoints.h"
#include "app/JsonReadCheck.h"
#include "files/Utf8Text.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
    /** What the framework's JSON reader would meet in a text, read without recursion. */
    struct JsonShape
    {
        int depth = 0;               ///< deepest nesting of arrays and objects
        int longestDigitRun = 0;     ///< of a number's integer part, outside strings
        int longestExponent = 0;     ///< digits of a number's exponent, outside strings
        bool bareMinus = false;      ///< a '-' outside strings that no digit follows
    };

    JsonShape measureJson (const juce::String& text)
    {
        JsonShape shape;
        int depth = 0, run = 0, exponentRun = 0;
        bool inString = false, escaped = false, afterMinus = false, inExponent = false, inFraction = false;
        juce::juce_wchar quote = 0;

        for (auto p = text.getCharPointer();;)
        {
            const auto c = p.getAndAdvance();

            if (c == 0)
                break;

            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    inString = false;

                continue;
            }

            if (afterMinus && ! juce::CharacterFunctions::isWhitespace (c))
            {
                shape.bareMinus = shape.bareMinus || ! (c >= '0' && c <= '9');
                afterMinus = false;
            }

            // The reader gathers only the digits before a point or an exponent in an integer; those
            // of a fraction go to the floating-point parser, which takes any number of them.
            if (c >= '0' && c <= '9')
            {
                if (inExponent)
                    shape.longestExponent = juce::jmax (shape.longestExponent, ++exponentRun);
                else if (! inFraction)
                    shape.longestDigitRun = juce::jmax (shape.longestDigitRun, ++run);

                continue;
            }

            const bool afterDigit = run > 0 || inFraction;
            const bool pointAfterInteger = c == '.' && run > 0 && ! inExponent;
            run = 0;
            inFraction = pointAfterInteger;

            if (pointAfterInteger)
                continue;

            // An exponent starts at an 'e' right after a digit, or after a digit and a point
            // ("5.e12345"), and may carry a sign.
            if ((c == 'e' || c == 'E') && afterDigit)
            {
                inExponent = true;
                exponentRun = 0;
                continue;
            }

            if (! (inExponent && exponentRun == 0 && (c == '+' || c == '-')))
                inExponent = false;

            // The reader takes a single-quoted value for a string as well; brackets in it are text.
            if (c == '"' || c == '\'')
            {
                inString = true;
                quote = c;
            }
            else if (c == '-')
                afterMinus = true;
            else if (c == '[' || c == '{')
                shape.depth = juce::jmax (shape.depth, ++depth);
            else if ((c == ']' || c == '}') && depth > 0)
                --depth;
        }

        shape.bareMinus = shape.bareMinus || afterMinus;
        return shape;
    }
}

namespace
{
    bool isDigit (char c)  { return c >= '0' && c <= '9'; }

    /** A number outside strings, as the framework's reader takes it: a '-' (blanks may follow
        it), the digits of its integer part, then for a floating-point number a point and digits
        and an exponent, which its floating-point parser reads. */
    struct NumberToken
    {
        const char* begin = nullptr;     ///< the '-' or the first digit
        const char* digits = nullptr;    ///< the first digit
        const char* end = nullptr;
        bool negative = false, isFloatingPoint = false;
        int integerDigits = 0, exponentDigits = 0;

        /** True when the framework's reader would not read the number to its value: the
            digits of its integer part overflow the 64-bit integer it gathers them in, the
            exponent's the int, or its floating-point parser reads another double (it keeps
            only 18 digits, counting the zeros that start a fraction, and reads an exponent
            below -308 as 0). */
        bool isMisread() const
        {
            if (integerDigits > WebAnswerParsers::maxNumberDigits || exponentDigits > WebAnswerParsers::maxExponentDigits)
                return true;

            if (! isFloatingPoint)
                return false;

            const std::string number (digits, end);
            auto framework = juce::CharPointer_UTF8 (number.c_str());
            return juce::CharacterFunctions::readDoubleValue (framework) != std::strtod (number.c_str(), nullptr);
        }

        /** The value: the digits of an integer, as they are; a floating-point number as the shortest
            text of the double nearest it; empty when that is no finite double. */
        std::string valueText() const
        {
            const std::string number (digits, end);

            if (! isFloatingPoint)
                return (negative ? "-" : "") + number;

            const auto value = std::strtod (number.c_str(), nullptr) * (negative ? -1.0 : 1.0);
            return std::isfinite (value) ? WebAnswerParsers::shortestText (value) : std::string();
        }
    };

    /** Calls fn with each number outside strings (single-quoted ones too, which the reader takes). */
    template <typename Fn>
    void forEachNumber (const char* p, Fn&& fn)
    {
        bool inString = false, escaped = false;
        char quote = 0;

        while (*p != 0)
        {
            const char c = *p;

            if (inString)
            {
                if (escaped)
                    escaped = false;
                else if (c == '\\')
                    escaped = true;
                else if (c == quote)
                    inString = false;

                ++p;
                continue;
            }

            if (c == '"' || c == '\'')
            {
                inString = true;
                quote = c;
                ++p;
                continue;
            }

            NumberToken number;
            number.begin = number.digits = p;

            if (c == '-')
            {
                // The reader skips blanks after a minus.
                number.negative = true;

                for (++number.digits; juce::CharacterFunctions::isWhitespace (*number.digits);)
                    ++number.digits;
            }

            if (! isDigit (*number.digits))
            {
                ++p;
                continue;
            }

            for (p = number.digits; isDigit (*p); ++p)
                ++number.integerDigits;

            if (*p == '.')
            {
                number.isFloatingPoint = true;

                for (++p; isDigit (*p);)
                    ++p;
            }

            if (*p == 'e' || *p == 'E')
            {
                const auto* exponent = p + 1;

                if (*exponent == '+' || *exponent == '-')
                    ++exponent;

                if (isDigit (*exponent))
                {
                    number.isFloatingPoint = true;

                    for (p = exponent; isDigit (*p); ++p)
                        ++number.exponentDigits;
                }
            }

            number.end = p;

            if (! fn (number))
                return;
        }
    }

    /** True when the framework's floating-point parser reads every number of the text that has a
        point or an exponent to the double nearest its value, as a correct reader does. */
    bool readsEveryFractionExactly (const juce::String& text)
    {
        bool exact = true;

        forEachNumber (text.toRawUTF8(), [&exact] (const NumberToken& number)
        {
            exact = ! number.isFloatingPoint || ! number.isMisread();
            return exact;
        });

        return exact;
    }
}

juce::String WebAnswerParsers::spellMisreadNumbers (const juce::String& text)
{
    const auto* start = text.toRawUTF8();
    const auto* copiedUpTo = start;
    std::string spelled;

    forEachNumber (start, [&] (const NumberToken& number)
    {
        if (number.isMisread())
        {
            const auto value = number.valueText();
            spelled.append (copiedUpTo, number.begin);
            spelled.append (value.empty() ? "null" : "\"" + value + "\"");
            copiedUpTo = number.end;
        }

        return true;
    });

    if (copiedUpTo == start)
        return text;

    spelled.append (copiedUpTo);
    return Utf8Text::fromBytes (spelled.data(), spelled.size());
}

int WebAnswerParsers::getNestingDepth (const juce::String& text)
{
    return measureJson (text).depth;
}

bool WebAnswerParsers::isSafeToParse (const juce::String& text)
{
    // The framework's reader recurses once per level, so a deeply nested answer would exhaust
    // the worker's stack; it gathers the digits of a number's integer part in a 64-bit integer,
    // which more than 18 digits overflow (a fraction goes to its floating-point parser, which
    // keeps only as many digits as a double holds); and after a '-' it takes the next character
    // for a digit, even the end of the text. It gathers an exponent in an int, which ten digits
    // overflow. Neither answer needs any of these.
    const auto shape = measureJson (text);
    return shape.depth <= maxNestingDepth && shape.longestDigitRun <= maxNumberDigits
            && shape.longestExponent <= maxExponentDigits && ! shape.bareMinus
            && readsEveryFractionExactly (text);
}

static juce::var parseJson (const juce::String& text)
{
    // Every step here, as the reader itself, ends the text at its first null character. A text the
    // reader would reject anyway is turned away first, before it is measured or builds anything.
    // A number the reader would misread comes to it as the text of its value.
    juce::var root;

    if (! JsonReadCheck::mayGiveDocument (text, WebAnswerParsers::maxNestingDepth))
        return {};

    const auto readable = WebAnswerParsers::spellMisreadNumbers (text);

    if (! WebAnswerParsers::isSafeToParse (readable) || juce::JSON::parse (readable, root).failed())
        return {};

    return root;
}

std::string WebAnswerParsers::shortestText (double number)
{
    for (int digits = 1; digits <= 17; ++digits)
    {
        char text[40];
        std::snprintf (text, sizeof (text), "%.*g", digits, number);

        if (std::strtod (text, nullptr) == number)
            return text;
    }

    char text[40];
    std::snprintf (text, sizeof (text), "%.17g", number);
    return text;
}

juce::String WebAnswerParsers::valueToText (const juce::var& value)
{
    if (! value.isDouble())
        return value.toString();

    // The shortest text that reads back as the same number, as the answer most likely spelled it.
    const auto number = static_cast<double> (value);

    if (! std::isfinite (number))
        return value.toString();

    return shortestText (number);
}

static const juce::Array<juce::var>* getEntries (const juce::var& root, const char* key)
{
    if (auto* object = root.getDynamicObject())
        return object->getProperty (key).getArray();

    return nullptr;
}

juce::StringArray WebAnswerParsers::getNonEmptyLines (const juce::var& value)
{
    juce::StringArray lines;

    if (auto* array = value.getArray())
        for (auto& element : *array)
            if (auto line = valueToText (element); line.isNotEmpty())
                lines.add (line);

    return lines;
}

AppVersionInfo WebAnswerParsers::parseVersionList (const juce::String& answer, const juce::String& wantedPlatform)
{
    AppVersionInfo result;
    const auto root = parseJson (answer);
    float best = 0.0f;

    if (auto* entries = getEntries (root, "items"))
    {
        for (auto& entry : *entries)
        {
            auto* object = entry.getDynamicObject();

            if (object == nullptr)
                continue;

            if (object->hasProperty ("app"))
            {
                auto app = valueToText (object->getProperty ("app"));

                if (app != "pellion")
                    continue;

                result.app = app;
            }

            if (object->hasProperty ("platform"))
            {
                auto platform = valueToText (object->getProperty ("platform"));

                if (platform != wantedPlatform)
                    continue;

                result.platform = platform;
            }

            if (object->hasProperty ("version"))
            {
                auto version = valueToText (object->getProperty ("version"));
                auto value = WebEndpoints::getVersionValue (version);

                if (best > value)
                    continue;

                result.version = version;
                best = value;
            }

            if (object->hasProperty ("url"))
                result.url = valueToText (object->getProperty ("url"));

            if (object->hasProperty ("date"))
                result.date = valueToText (object->getProperty ("date"));

            if (object->hasProperty ("changelogs"))
                result.changelog = getNonEmptyLines (object->getProperty ("changelogs"));
        }
    }

    result.valid = result.date.isNotEmpty() && result.app.isNotEmpty()
                && result.platform.isNotEmpty() && result.version.isNotEmpty();
    return result;
}

FirmwareVersionInfo WebAnswerParsers::parseFirmwareCatalogue (const juce::String& answer, const juce::String& productId)
{
    FirmwareVersionInfo result;

    if (productId.isEmpty())
        return result;

    const auto root = parseJson (answer);
    juce::String last;

    if (auto* entries = getEntries (root, "versions"))
    {
        for (auto& entry : *entries)
        {
            auto* object = entry.getDynamicObject();

            if (object == nullptr)
                continue;

            if (object->hasProperty ("product"))
            {
                auto product = valueToText (object->getProperty ("product"));

                if (product != productId)
                    continue;

                result.product = product;
            }

            if (object->hasProperty ("version"))
            {
                auto version = valueToText (object->getProperty ("version"));

                if (WebEndpoints::getVersionValue (version) < 0.0f)
                    continue;

                result.version = version;
                last = version;
            }

            if (object->hasProperty ("url"))
                result.url = valueToText (object->getProperty ("url"));

            if (object->hasProperty ("date"))
                result.date = valueToText (object->getProperty ("date"));
        }
    }

    if (last.isNotEmpty())
    {
        if (auto* changelogs = root.getProperty ("changelogs", {}).getDynamicObject())
            if (auto* ofProduct = changelogs->getProperty (productId).getDynamicObject())
                if (auto* ofVersion = ofProduct->getProperty (last).getDynamicObject())
                    result.changelog = getNonEmptyLines (ofVersion->getProperty ("default"));
    }

    result.valid = result.url.length() > 10 && result.date.isNotEmpty()
                && result.product.isNotEmpty() && result.version.isNotEmpty();
    return result;
}
