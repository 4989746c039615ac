#pragma once

#include <juce_core/juce_core.h>

/** Scans JSON text in place and checks its syntax on the way, without building a document.

    Strings, numbers and literals come out as tokens pointing into the text; containers
    are walked through callbacks or skipped whole. Containers nested deeper than
    maxNesting count as a syntax error, so the scan never recurses further than that.
    A string holds no control character (0x00 to 0x1F) unescaped, and only the escapes
    of JSON: \" \\ \/ \b \f \n \r \t and \u with four hexadecimal digits. A comma
    may follow the last member of an object or the last element of an array, as files
    written for the framework's reader may have it.
    Whatever follows the first value is left to the caller (see isAtEnd and isAtEndOfFile).
*/
class JsonScanner
{
public:
    /** A scanned value. A string spans its raw content between the quotes, a number its
        text; literals and containers carry no text. */
    struct Token
    {
        enum class Type { none, string, number, literal, container };

        Type type = Type::none;
        const char* begin = nullptr;
        const char* end = nullptr;

        /** A number, or a string that is not empty. */
        bool hasText() const;
        /** True, with the value, when the token is a string of hexadecimal digits (either case,
            leading zeros allowed) whose value fits into this many bits. The digits may follow
            "0x" or "0X", and blanks (spaces, tabs) may stand before and after them. */
        bool readHexValue (int bits, juce::uint32& value) const;
        /** The text with its escapes and their surrogate pairs decoded; bytes that are no valid
            UTF-8 are taken one character each. */
        juce::String getText() const;
        /** True when the text, decoded, is exactly this ASCII text. */
        bool isText (const char* ascii) const;

        /** Calls fn (unit, escaped) with each character of a string or number, escapes decoded
            (\uXXXX as its UTF-16 unit), other bytes as they are, until fn returns false. */
        template <typename Fn> void forEachUnit (Fn&& fn) const;

    private:
        bool hasEscapes() const;
    };

    JsonScanner (const void* text, size_t size, int maxNesting);

    /** The next character after any whitespace; 0 at the end. */
    char peek();
    /** Consumes the next character after any whitespace when it is c. */
    bool consume (char c);
    /** True when nothing but whitespace is left. */
    bool isAtEnd();
    /** True when nothing but whitespace and the padding that transfers and editors leave at
        the end of a file is left: null bytes and Ctrl-Z (0x1A). */
    bool isAtEndOfFile();

    /** Scans one value held by a container at depth; a container value is checked and skipped. */
    bool scanValue (Token& token, int depth);

    /** At an object at depth: calls onMember (key) for each member, which scans the value and
        returns false to stop with an error. */
    template <typename Fn>
    bool scanMembers (int depth, Fn&& onMember)
    {
        if (depth > maxNesting || ! consume ('{'))
            return false;

        if (consume ('}'))
            return true;

        do
        {
            Token key;

            if (peek() != '"' || ! scanString (key) || ! consume (':') || ! onMember (key))
                return false;
        }
        while (consume (',') && peek() != '}');

        return consume ('}');
    }

    /** At an array at depth: calls onElement (index) for each element, which scans it and
        returns false to stop with an error. */
    template <typename Fn>
    bool scanElements (int depth, Fn&& onElement)
    {
        if (depth > maxNesting || ! consume ('['))
            return false;

        if (consume (']'))
            return true;

        int index = 0;

        do
        {
            if (! onElement (index++))
                return false;
        }
        while (consume (',') && peek() != ']');

        return consume (']');
    }

private:
    bool skipContainer (int depth);
    bool scanString (Token& token);
    bool scanNumber (Token& token);
    bool scanLiteral (const char* literal, Token& token);
    bool isDigitHere() const;
    void skipDigits();

    const char* position;
    const char* const end;
    const int maxNesting;
};

//==============================================================================
template <typename Fn>
void JsonScanner::Token::forEachUnit (Fn&& fn) const
{
    if (type != Type::string && type != Type::number)
        return;

    for (auto* c = begin; c < end; ++c)
    {
        if (type == Type::number || *c != '\\')
        {
            if (! fn ((juce::juce_wchar) (juce::uint8) *c, false))
                return;

            continue;
        }

        // The scan made sure that every escape is complete.
        juce::juce_wchar unit = (juce::uint8) *++c;

        switch (unit)
        {
            case 'b': unit = '\b'; break;
            case 'f': unit = '\f'; break;
            case 'n': unit = '\n'; break;
            case 'r': unit = '\r'; break;
            case 't': unit = '\t'; break;
            case 'u':
                unit = 0;

                for (int i = 0; i < 4; ++i)
                    unit = (unit << 4) | (juce::juce_wchar) juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *++c);

                break;
            default:  break;
        }

        if (! fn (unit, true))
            return;
    }
}
