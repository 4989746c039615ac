/*
 * Decides, in one pass over the text and without building any values, whether a JSON text is
 * certain to fail. ReaderWalk starts at walkDocument, which requires an opening brace or bracket.
 * walkObject and walkArray then call walkValue for each member. walkValue dispatches to
 * walkString, walkNumber or the literal matchers, and recurses one level deeper for each nested
 * container. Every step returns an Outcome, and any result other than read goes straight back up,
 * so the first failure or the first unknown ends the walk. The only state is the moving character
 * pointer, and mayGiveDocument turns every outcome except fails into true.
 */
#include "app/JsonReadCheck.h"

namespace
{
    /** Walks a text as the framework's reader reads it. */
    class ReaderWalk
    {
    public:
        /** What a step of the walk found. */
        enum class Outcome { read, fails, unknown };

        // Holds a pointer into the caller's string, so that string must outlive the walk.
        ReaderWalk (juce::String::CharPointerType text, int maxNestingToUse)
            : location (text), maxNesting (maxNestingToUse) {}

        Outcome walkDocument()
        {
            skipWhitespace();

            if (matchIf ('{')) return walkObject (1);
            if (matchIf ('[')) return walkArray (1);

            // Anything else is an error, and an empty text gives no document either.
            return Outcome::fails;
        }

    private:
        juce::String::CharPointerType location;
        const int maxNesting;

        void skipWhitespace()        { location = location.findEndOfWhitespace(); }
        juce::juce_wchar readChar()  { return location.getAndAdvance(); }
        juce::juce_wchar peekChar()  { return *location; }
        // Advances only on a match. At the end of the text peekChar gives 0, which matches none of
        // the characters passed here.
        bool matchIf (char c)        { if (peekChar() == (juce::juce_wchar) c) { ++location; return true; } return false; }

        // Consumes the matched prefix even when it then fails. That is harmless, because a failure
        // ends the walk: "tru" matches 'r' and 'u', then fails on the 0 at the end.
        bool matchString (const char* t)
        {
            while (*t != 0)
                if (! matchIf (*t++))
                    return false;

            return true;
        }

        /** After the opening quote; the reader fails on an end inside the string, on a broken
            \u escape and on a character that decodes to 0. Sets isEmpty for the empty string. */
        Outcome walkString (juce::juce_wchar quote, bool& isEmpty)
        {
            isEmpty = true;

            for (;;)
            {
                auto c = readChar();

                // Only the quote that opened the string closes it; the other kind of quote counts
                // as a plain character.
                if (c == quote)
                    return Outcome::read;

                if (c == '\\')
                {
                    c = readChar();

                    if (c == 'u')
                    {
                        c = 0;

                        for (int i = 0; i < 4; ++i)
                        {
                            const auto digit = juce::CharacterFunctions::getHexDigitValue (readChar());

                            if (digit < 0)
                                return Outcome::fails;

                            c = (juce::juce_wchar) ((c << 4) + (juce::juce_wchar) digit);
                        }
                    }
                }

                // This also catches the end of the text inside a string, where readChar gives 0.
                if (c == 0)
                    return Outcome::fails;

                isEmpty = false;
            }
        }

        /** At a number's first digit: digits that end at a blank, a comma, a closing bracket or
            the end, or else a floating-point number, which ends where the framework's parser of
            those stops. */
        Outcome walkNumber()
        {
            // Kept so that a number found to have a point or exponent is read again from its first
            // digit.
            const auto start = location;

            for (;;)
            {
                // The terminator is not consumed: "12," stops with location on the comma, so the
                // caller's comma check sees it.
                const auto lastPosition = location;
                const auto c = readChar();

                if (c >= '0' && c <= '9')
                    continue;

                if (c == 'e' || c == 'E' || c == '.')
                {
                    location = start;
                    skipFloatingPointNumber();
                    return Outcome::read;
                }

                if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
                {
                    location = lastPosition;
                    return Outcome::read;
                }

                // Any other character right after the digits fails, as with "12x".
                return Outcome::fails;
            }
        }

        /** Digits with at most one point among them, then an exponent only when it has digits. */
        void skipFloatingPointNumber()
        {
            // A second point stops the scan: "1.2.3" stops at the second '.', which the caller
            // then rejects as neither a comma nor a closing bracket.
            for (bool pointFound = false;;)
            {
                if (location.isDigit())
                    ++location;
                else if (! pointFound && *location == '.')
                    pointFound = true, ++location;
                else
                    break;
            }

            if (*location == 'e' || *location == 'E')
            {
                const auto startOfExponent = location;
                ++location;

                if (*location == '-' || *location == '+')
                    ++location;

                const auto startOfDigits = location;

                while (location.isDigit())
                    ++location;

                // An exponent with no digits is given back: "1e]" leaves location on 'e', which
                // the caller fails on. "2e+5" is consumed whole.
                if (location == startOfDigits)
                    location = startOfExponent;
            }
        }

        Outcome walkValue (int depth)
        {
            skipWhitespace();
            // Kept so that a leading digit can be read again by walkNumber.
            const auto start = location;
            const auto c = readChar();
            // Values may be empty strings; only an object's name is refused when empty.
            bool isEmpty = false;

            switch (c)
            {
                case '{':  return walkObject (depth + 1);
                case '[':  return walkArray (depth + 1);
                case '"':  return walkString ('"', isEmpty);
                case '\'': return walkString ('\'', isEmpty);
                // The first letter is already consumed, so only the rest of the word is matched.
                case 't':  return matchString ("rue") ? Outcome::read : Outcome::fails;
                case 'f':  return matchString ("alse") ? Outcome::read : Outcome::fails;
                case 'n':  return matchString ("ull") ? Outcome::read : Outcome::fails;

                case '-':
                    // The reader takes whatever comes next for a digit; only a digit is followed here.
                    skipWhitespace();

                    if (! (peekChar() >= '0' && peekChar() <= '9'))
                        return Outcome::unknown;

                    return walkNumber();

                default:
                    if (c >= '0' && c <= '9')
                    {
                        // Steps back so that walkNumber reads the first digit itself.
                        location = start;
                        return walkNumber();
                    }

                    // This also covers the end of the text, where readChar gives 0, as in "{"a":".
                    return Outcome::fails;
            }
        }

        /** After the '{'. */
        Outcome walkObject (int depth)
        {
            // The check comes after the bracket is consumed. With maxNesting 2, "[[[" reaches
            // depth 3 and returns unknown, which leaves the text to the reader.
            if (depth > maxNesting)
                return Outcome::unknown;

            for (;;)
            {
                skipWhitespace();
                const auto c = readChar();

                // Accepted both right after '{' and after a comma, so "{}" and a trailing comma as
                // in {"a":1,} are read.
                if (c == '}')
                    return Outcome::read;

                // Names must be double-quoted, although values may also use single quotes.
                if (c != '"')
                    return Outcome::fails;

                bool isEmptyName = false;

                if (const auto name = walkString ('"', isEmptyName); name != Outcome::read)
                    return name;

                if (isEmptyName)
                    return Outcome::fails;

                skipWhitespace();

                if (readChar() != ':')
                    return Outcome::fails;

                // The value is walked at the same depth; walkValue adds one only when it opens a
                // container.
                if (const auto value = walkValue (depth); value != Outcome::read)
                    return value;

                skipWhitespace();

                if (matchIf (',')) continue;
                if (matchIf ('}')) return Outcome::read;

                return Outcome::fails;
            }
        }

        /** After the '['. */
        Outcome walkArray (int depth)
        {
            if (depth > maxNesting)
                return Outcome::unknown;

            for (;;)
            {
                skipWhitespace();

                // Accepted both at the start and after a comma, so "[]" and "[1,]" are read.
                if (matchIf (']'))
                    return Outcome::read;

                // The end of the text inside an array, as in "[1,", fails here.
                if (peekChar() == 0)
                    return Outcome::fails;

                if (const auto value = walkValue (depth); value != Outcome::read)
                    return value;

                skipWhitespace();

                if (matchIf (',')) continue;
                if (matchIf (']')) return Outcome::read;

                return Outcome::fails;
            }
        }
    };
}

bool JsonReadCheck::mayGiveDocument (const juce::String& text, int maxNesting)
{
    // Both read and unknown give true; only a certain failure gives false.
    return ReaderWalk (text.getCharPointer(), maxNesting).walkDocument() != ReaderWalk::Outcome::fails;
}
