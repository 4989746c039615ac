/*
 * Checks typed names against the ASCII character rule and turns the result into a verdict, a
 * warning and a text shortened by one character.
 */
#include "settings/NameCharacterRule.h"

bool isPlainAsciiNameCharacter (juce::juce_wchar c)
{
    return c >= 0x20 && c <= 0x7F && juce::CharPointer_ASCII ("\"*+/:<>?\\|").indexOf (c) < 0;
}

bool isPlainAsciiName (const juce::String& text)
{
    // Equal byte and character counts mean every character is single-byte; "é" gives 2 bytes for 1
    // character and fails.
    if (text.getNumBytesAsUTF8() != (size_t) text.length())
        return false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        if (! isPlainAsciiNameCharacter (p.getAndAdvance()))
            return false;

    return true;
}

TypedNameCheck checkTypedName (const juce::String& text, int maxLength)
{
    TypedNameCheck check;
    const int length = text.length();

    if (length > maxLength)
        check.warning = "Please use " + juce::String (maxLength) + " chars max";
    else if (length > 0 && ! isPlainAsciiName (text))
        check.warning = "Please use only ASCII chars";
    else
        check.valid = length > 0;

    // With maxLength 16, a 17-character name becomes 16 characters.
    check.correctedText = (check.valid || text.isEmpty()) ? text : text.dropLastCharacters (1);
    return check;
}
