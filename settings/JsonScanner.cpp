/*
 * Checks JSON syntax in place. peek skips whitespace, scanValue dispatches on the first character
 * to the string, literal or number scanners, and containers are walked by scanMembers and
 * scanElements. The depth rises by one per nesting level, so maxNesting bounds the recursion.
 * Tokens point into the caller's buffer, which must outlive them. Their text is read later through
 * forEachUnit, which decodes escapes that scanString already validated, so getText, isText and
 * readHexValue rely on the scan having accepted the token.
 */
#include "settings/JsonScanner.h"
#include "files/Utf8Text.h"

#include <array>
#include <vector>

//==============================================================================
bool JsonScanner::Token::hasText() const
{
    // An empty string has no text, while a successfully scanned number spans at least one digit.
    return type == Type::number || (type == Type::string && end > begin);
}

bool JsonScanner::Token::hasEscapes() const
{
    // The scan accepts a backslash only as the start of an escape, so any backslash in the span
    // means the token has at least one escape.
    return type == Type::string && std::memchr (begin, '\\', (size_t) (end - begin)) != nullptr;
}

namespace
{
    /** The value of a hexadecimal digit, -1 for any other character. A table, so that a fuzzer's
        tracing sees no comparison per character. */
    int hexDigitValue (juce::juce_wchar c)
    {
        // The table is built once, on the first call; only ASCII digits and the letters a-f and
        // A-F get values, and every other entry stays -1.
        static const auto table = []
        {
            std::array<signed char, 128> digits;
            digits.fill (-1);

            for (int i = 0; i < 10; ++i)
                digits[(size_t) ('0' + i)] = (signed char) i;

            for (int i = 0; i < 6; ++i)
                digits[(size_t) ('a' + i)] = digits[(size_t) ('A' + i)] = (signed char) (10 + i);

            return digits;
        }();

        // Characters at 128 or above fall outside the table and count as non-digits.
        return c < 128 ? table[(size_t) c] : -1;
    }

    bool isBlank (juce::juce_wchar c)  { return c == ' ' || c == '\t'; }

    /** Reads the units from begin to end as a hexadecimal word: blanks, an optional "0x", the
        digits, blanks. */
    template <typename Unit>
    juce::juce_wchar unitOf (Unit unit)  { return (juce::juce_wchar) (std::make_unsigned_t<Unit>) unit; }

    /** Reads the units from p to e as a hexadecimal word: blanks, an optional "0x", the digits,
        blanks. */
    template <typename Unit>
    bool readHexWord (const Unit* p, const Unit* e, int bits, juce::uint32& value)
    {
        while (p < e && isBlank (unitOf (*p)))
            ++p;

        while (e > p && isBlank (unitOf (e[-1])))
            --e;

        // The prefix is stripped only when at least two units remain, so "0x" alone leaves p == e
        // and fails below.
        if (e - p >= 2 && unitOf (p[0]) == '0' && (unitOf (p[1]) == 'x' || unitOf (p[1]) == 'X'))
            p += 2;

        if (p == e)
            return false;

        juce::uint32 result = 0;
        int significantDigits = 0;

        for (; p < e; ++p)
        {
            const int digit = hexDigitValue (unitOf (*p));

            if (digit < 0)
                return false;

            // Leading zeros don't count toward bits. With bits 8, "0x00FF" passes (two significant
            // digits, 8 bits), while "1FF" fails at its third digit (12 > 8).
            if ((digit > 0 || significantDigits > 0) && ++significantDigits * 4 > bits)
                return false;

            // For bits up to 32 this cannot overflow, since at most bits/4 significant digits are
            // shifted in and leading zeros leave result at zero.
            result = (result << 4) | (juce::uint32) digit;
        }

        value = result;
        return true;
    }
}

bool JsonScanner::Token::readHexValue (int bits, juce::uint32& value) const
{
    if (type != Type::string || end == begin)
        return false;

    // Without escapes the raw bytes are the units, so the span is read directly.
    if (! hasEscapes())
        return readHexWord (begin, end, bits, value);

    // Escaped digits are rare: the units are decoded first.
    std::vector<juce::juce_wchar> units;
    forEachUnit ([&units] (juce::juce_wchar unit, bool) { units.push_back (unit); return true; });
    return readHexWord (units.data(), units.data() + units.size(), bits, value);
}

juce::String JsonScanner::Token::getText() const
{
    if (! hasText())
        return {};

    const auto length = (size_t) (end - begin);

    // An unescaped span goes to Utf8Text::fromBytes as it is.
    if (! hasEscapes())
        return Utf8Text::fromBytes (begin, length);

    // Decoding never lengthens the text: an escape of six characters gives at most three bytes.
    juce::HeapBlock<char> utf8 (length);
    auto* out = utf8.get();
    juce::juce_wchar highSurrogate = 0;

    // Appends the UTF-8 bytes of one code point and moves out past them.
    auto writeCodePoint = [&out] (juce::juce_wchar codePoint)
    {
        juce::CharPointer_UTF8 writer (out);
        writer.write (codePoint);
        out = writer.getAddress();
    };

    forEachUnit ([&] (juce::juce_wchar unit, bool escaped)
    {
        // Only escaped units are treated as surrogates; unescaped bytes are parts of UTF-8 and are
        // copied unchanged.
        const bool isHigh = escaped && unit >= 0xD800 && unit <= 0xDBFF;
        const bool isLow = escaped && unit >= 0xDC00 && unit <= 0xDFFF;

        if (highSurrogate != 0)
        {
            if (isLow)
            {
                writeCodePoint (0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
                highSurrogate = 0;
                return true;
            }

            writeCodePoint (0xFFFD);
            highSurrogate = 0;
        }

        // A lone low surrogate becomes U+FFFD, other escaped units are written as UTF-8, and raw
        // bytes are copied one by one.
        if (isHigh)
            highSurrogate = unit;
        else if (isLow)
            writeCodePoint (0xFFFD);
        else if (escaped)
            writeCodePoint (unit);
        else
            *out++ = (char) unit;

        return true;
    });

    // A high surrogate left at the end has no partner and becomes U+FFFD.
    if (highSurrogate != 0)
        writeCodePoint (0xFFFD);

    return Utf8Text::fromBytes (utf8.get(), (size_t) (out - utf8.get()));
}

bool JsonScanner::Token::isText (const char* ascii) const
{
    // An unescaped token compares its raw bytes, and a string or number matches only when the
    // lengths are equal.
    if (! hasEscapes())
    {
        const auto length = (size_t) (end - begin);
        return (type == Type::string || type == Type::number) && std::strlen (ascii) == length
            && std::memcmp (begin, ascii, length) == 0;
    }

    bool same = true;

    // Stops at the first differing unit or when ascii runs out first; the final check rejects a
    // token that ends before ascii does.
    forEachUnit ([&] (juce::juce_wchar unit, bool)
    {
        same = *ascii != 0 && unit == (juce::juce_wchar) *ascii++;
        return same;
    });

    return same && *ascii == 0;
}

//==============================================================================
JsonScanner::JsonScanner (const void* text, size_t size, int maxNestingToAllow)
    : position (static_cast<const char*> (text)), end (position + size), maxNesting (maxNestingToAllow)
{
}

// Only space, tab, newline and carriage return are skipped. Since 0 also comes back at the end,
// callers that must tell them apart compare position with end, as isAtEnd does.
char JsonScanner::peek()
{
    while (position < end && (*position == ' ' || *position == '\t' || *position == '\n' || *position == '\r'))
        ++position;

    return position < end ? *position : 0;
}

bool JsonScanner::consume (char c)
{
    if (peek() != c)
        return false;

    ++position;
    return true;
}

bool JsonScanner::isAtEnd()
{
    peek();
    return position == end;
}

bool JsonScanner::isAtEndOfFile()
{
    for (;;)
    {
        peek();

        // Stops at the first byte that is not whitespace, NUL or 0x1A; the result is true only
        // when that stop is the end.
        if (position == end || (*position != 0 && *position != 0x1A))
            return position == end;

        ++position;
    }
}

bool JsonScanner::scanValue (Token& token, int depth)
{
    // The token is reset first, so a container or literal keeps null begin and end.
    token = {};

    switch (peek())
    {
        case '{': case '[':
            token.type = Token::Type::container;
            // The container gets one more depth than the value holding it, and scanMembers or
            // scanElements rejects it once that passes maxNesting.
            return skipContainer (depth + 1);
        case '"':  return scanString (token);
        case 't':  return scanLiteral ("true", token);
        case 'f':  return scanLiteral ("false", token);
        case 'n':  return scanLiteral ("null", token);
        default:   return scanNumber (token);
    }
}

bool JsonScanner::skipContainer (int depth)
{
    Token ignored;

    if (peek() == '{')
        return scanMembers (depth, [&] (const Token&) { return scanValue (ignored, depth); });

    return scanElements (depth, [&] (int) { return scanValue (ignored, depth); });
}

bool JsonScanner::scanString (Token& token)
{
    token.type = Token::Type::string;
    // begin points past the opening quote, and end will exclude the closing one.
    token.begin = ++position;

    while (position < end)
    {
        const auto c = (juce::uint8) *position++;

        if (c == '"')
        {
            token.end = position - 1;
            return true;
        }

        // A control character stands in a string only as an escape.
        if (c < 0x20)
            return false;

        if (c == '\\')
        {
            if (position == end)
                return false;

            switch (*position++)
            {
                case '"': case '\\': case '/': case 'b': case 'f': case 'n': case 'r': case 't':
                    break;

                case 'u':
                    for (int i = 0; i < 4; ++i)
                        if (position == end || juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *position++) < 0)
                            return false;

                    break;

                default:
                    return false;
            }
        }
    }

    // Reaching the end without a closing quote is a syntax error.
    return false;
}

bool JsonScanner::isDigitHere() const
{
    return position < end && *position >= '0' && *position <= '9';
}

void JsonScanner::skipDigits()
{
    while (isDigitHere())
        ++position;
}

bool JsonScanner::scanNumber (Token& token)
{
    token.type = Token::Type::number;
    token.begin = position;

    if (position < end && *position == '-')
        ++position;

    if (! isDigitHere())
        return false;

    // A leading 0 takes no further digits, so "012" scans as 0 and leaves "12" unconsumed; a lone
    // "-" fails above.
    if (*position++ != '0')
        skipDigits();

    if (position < end && *position == '.')
    {
        ++position;

        // A dot needs a digit after it, so "1." fails; an exponent likewise needs a digit after
        // its optional sign.
        if (! isDigitHere())
            return false;

        skipDigits();
    }

    if (position < end && (*position == 'e' || *position == 'E'))
    {
        ++position;

        if (position < end && (*position == '+' || *position == '-'))
            ++position;

        if (! isDigitHere())
            return false;

        skipDigits();
    }

    token.end = position;
    return true;
}

bool JsonScanner::scanLiteral (const char* literal, Token& token)
{
    const auto length = std::strlen (literal);

    // Only the literal's own bytes are matched, so "trueX" scans as true and leaves X for the
    // caller.
    if ((size_t) (end - position) < length || std::memcmp (position, literal, length) != 0)
        return false;

    token.type = Token::Type::literal;
    position += length;
    return true;
}
