// Preset files as other editors and earlier versions of the tool kept them: saved as UTF-16, padded
// after the object, with a comma after the last entry, or with their hexadecimal words written as
// "0x8001" or between blanks. Each form reads the values of the plain file; the damaged forms are
// refused as before.

#include "support/headless/PresetFileTestSupport.h"
#include "settings/PresetFileLoader.h"
#include "settings/PresetFileReader.h"
#include "settings/PresetFileWriter.h"
#include "settings/PresetName.h"

using namespace PresetFileTest;

namespace
{
    using Bytes = std::string;

    // Copies the text's UTF-8 bytes without a terminating null, so a form's bytes can be compared
    // with the plain file's and padding can be appended after the last character.
    Bytes bytesOf (const juce::String& text)  { return Bytes (text.toRawUTF8(), text.getNumBytesAsUTF8()); }

    /** The text as UTF-16 with its byte order mark. */
    Bytes utf16 (const juce::String& text, bool bigEndian)
    {
        // The byte order mark comes first and follows the requested order, so the reader has to
        // detect the order from these two bytes; utf16Without in the damaged-forms test drops
        // exactly these two.
        Bytes bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";

        // Each code point is encoded into a zeroed pair of 16-bit units: a character in the basic
        // plane fills the first unit and leaves the second at zero, which the loop below skips,
        // while a character beyond it fills both with a surrogate pair.
        for (auto c = text.getCharPointer(); ! c.isEmpty();)
        {
            juce::CharPointer_UTF16::CharType units[2] = {};
            juce::CharPointer_UTF16 writer (units);
            writer.write (c.getAndAdvance());

            for (auto unit : units)
            {
                const auto u = (juce::uint16) unit;

                if (u != 0)
                    bytes += bigEndian ? Bytes { (char) (u >> 8), (char) (u & 0xFF) } : Bytes { (char) (u & 0xFF), (char) (u >> 8) };
            }
        }

        return bytes;
    }

    /** A comma after the last member of every object and the last element of every array. */
    juce::String withTrailingCommas (const juce::String& text)
    {
        // Characters inside strings are copied untouched, so brackets in a preset name never get a
        // comma; "escaped" keeps a backslash-quote from ending the string.
        juce::String result;
        bool inString = false, escaped = false;
        juce::juce_wchar lastSignificant = 0;

        for (auto c = text.getCharPointer(); ! c.isEmpty();)
        {
            const auto ch = c.getAndAdvance();

            if (inString)
            {
                result += juce::String::charToString (ch);

                if (escaped)
                    escaped = false;
                else if (ch == '\\')
                    escaped = true;
                else if (ch == '"')
                    inString = false;

                // After a string closes, lastSignificant is its closing quote, so a bracket that
                // follows a string value still gets its comma.
                lastSignificant = ch;
                continue;
            }

            // An empty "[]" or "{}" gets no comma because its opener was the last significant
            // character. Example: for [ "a" ], the text "[ \"a\" " is trimmed to "[ \"a\"" and
            // becomes "[ \"a\",\n]"; a nested "]}" gets one comma before each bracket.
            if ((ch == ']' || ch == '}') && lastSignificant != '[' && lastSignificant != '{')
                result = result.trimEnd() + ",\n";

            result += juce::String::charToString (ch);
            // A string can only start at a quote met outside strings; any other character leaves
            // inString false.
            inString = ch == '"';

            if (! juce::CharacterFunctions::isWhitespace (ch))
                lastSignificant = ch;
        }

        return result;
    }

    /** Every hexadecimal word written in turn as "0x1F", "0X1F", " 1F", "1F\t" and "  0x00001F ". */
    juce::String withPrefixesAndBlanks (const juce::String& text)
    {
        // The text is parsed, only the hexadecimal word values are rewritten, and the object is
        // serialised again. The plain file must therefore hold the Router, FilterChannels,
        // FilterStatus and Mapper arrays; the listed single words are changed only when present.
        auto file = juce::JSON::parse (text);
        auto* object = file.getDynamicObject();
        // The five spellings are used in turn across all words, in the order visited, via next %
        // 5. If ProductID "22" is the first word visited, it becomes "0x22", the next word gets
        // "0X" and so on. The fifth form adds zeros and blanks around the same digits.
        const char* const forms[] = { "0x%", "0X%", " %", "%\t", "  0x0000% " };
        int next = 0;

        auto respell = [&] (juce::var& word)
        {
            word = juce::String (forms[next++ % 5]).replace ("%", word.toString());
        };

        for (auto* key : { "ProductID", "PresetSetting", "TrsType", "Sync-24", "Power-Down" })
            if (auto* word = object->getProperties().getVarPointer (key))
                respell (*word);

        for (auto* key : { "Router", "FilterChannels", "FilterStatus" })
            for (auto& word : *object->getProperty (key).getArray())
                respell (word);

        for (auto& mapper : *object->getProperty ("Mapper").getArray())
        {
            // Every member of each mapper object is respelled, whatever its name, so all six words
            // of a mapper take part in the rotation.
            auto& words = mapper.getDynamicObject()->getProperties();

            for (int w = 0; w < words.size(); ++w)
                respell (*words.getVarPointerAt (w));
        }

        return juce::JSON::toString (file);
    }

    /** What a read gave, as one text to compare. */
    juce::String contentsImage (const PresetFileContents& c)
    {
        // The counts and the old-format flag come first, so two reads that differ only in how many
        // entries they hold still give different texts.
        juce::StringArray words { c.presetName, juce::String (c.numRouterRows), juce::String (c.numFilterChannels),
                                  juce::String (c.numFilterStatus), juce::String (c.numMappers), juce::String ((int) c.oldMapperFormat) };

        for (int i = 0; i < c.numRouterRows; ++i)      words.add (juce::String::toHexString (c.routerMasks[i]));
        for (int i = 0; i < c.numFilterChannels; ++i)  words.add (juce::String::toHexString (c.filterChannels[i]));
        for (int i = 0; i < c.numFilterStatus; ++i)    words.add (juce::String::toHexString (c.filterStatus[i]));

        // A mapper contributes six words, read through getWord.
        for (int m = 0; m < c.numMappers; ++m)
            for (int w = 0; w < 6; ++w)
                words.add (juce::String::toHexString (c.mappers[m].getWord (w)));

        // An absent optional word is written as "-", so a missing word never matches a word that
        // is present with value 0.
        words.add (c.hasPresetSetting ? juce::String::toHexString (c.presetSetting) : "-");
        words.add (c.hasTrsType ? juce::String::toHexString (c.trsType) : "-");
        words.add (c.hasSync24 ? juce::String::toHexString (c.sync24) : "-");
        words.add (c.hasPowerDown ? juce::String::toHexString (c.powerDown) : "-");
        return words.joinIntoString (" ");
    }
}

class PresetFileCompatibility : public DeviceFixture
{
protected:
    // Returns the reader's error text; an empty string means the bytes were accepted and contents
    // was filled.
    juce::String read (const Bytes& bytes, PresetFileContents& contents)
    {
        return PresetFileReader::read (bytes.data(), bytes.size(), device(), contents);
    }

    /** The plain files: the golden files with their product, and a file the tool writes for each
        product, at a firmware without and one with every optional word; each with the product it
        is read for. */
    struct PlainFile { juce::String name; int code; float host; juce::String text; };

    // Gathers the golden files with the product and host version they belong to. It then adds a
    // file written by the tool for every product code from productDorvin through productNorrim, at
    // hosts 1.0 and 4.6. This relies on those codes being consecutive. Each written file needs its
    // product connected and preset 2 filled before createText. Connection state is left at the
    // last product, so callers reconnect for each file.
    std::vector<PlainFile> plainFiles()
    {
        std::vector<PlainFile> files {
            { "calder_2.9.pvp", productCalder, version (2, 9), {} },
            { "jorvek_3.7.pvp", productJorvek, version (3, 7), {} },
            { "jorvek_4.5.pvp", productJorvek, version (4, 5), {} },
            { "norrim_4.5.pvp", productNorrim, version (4, 5), {} },
        };

        for (auto& f : files)
            f.text = juce::File (PELLION_SOURCE_DIR).getChildFile ("tests/golden").getChildFile (f.name).loadFileAsString();

        for (int code = productDorvin; code <= productNorrim; ++code)
        {
            for (auto host : { version (1, 0), version (4, 6) })
            {
                connect (code, host);
                fillModel (device(), 2);
                files.push_back ({ "written for " + juce::String (code) + " at " + juce::String (host, 2), code, host,
                                   PresetFileWriter::createText (device(), 2, "Stage Left") });
            }
        }

        return files;
    }

    void connect (int code, float host)
    {
        // The device is reset, the test's user interface is attached, and only then is the product
        // read, so no state from an earlier file or form survives into the next read.
        resetDeviceForTest (device());
        device().userInterface = &ui;
        connectReadProduct (code, host);
    }
};

TEST_F (PresetFileCompatibility, EveryStoredFormReadsTheValuesOfThePlainFile)
{
    struct Form { const char* name; std::function<Bytes (const juce::String&)> make; };
    const Form forms[] = {
        { "UTF-16, little-endian",            [] (const juce::String& t) { return utf16 (t, false); } },
        { "UTF-16, big-endian",               [] (const juce::String& t) { return utf16 (t, true); } },
        { "null bytes after the object",      [] (const juce::String& t) { return bytesOf (t) + Bytes (300, '\0'); } },
        { "Ctrl-Z after the object",          [] (const juce::String& t) { return bytesOf (t.trimEnd()) + "\x1A"; } },
        { "blanks, nulls and Ctrl-Z",         [] (const juce::String& t) { return bytesOf (t) + Bytes ("\r\n \0\x1A\0\t\x1A", 8); } },
        { "a comma after every last entry",   [] (const juce::String& t) { return bytesOf (withTrailingCommas (t)); } },
        { "words after 0x and between blanks", [] (const juce::String& t) { return bytesOf (withPrefixesAndBlanks (t)); } },
        { "all of them, in UTF-16",           [] (const juce::String& t)
                                              {
                                                  // The prefixes are applied before the commas because
                                                  // withPrefixesAndBlanks parses the text and
                                                  // serialises it again, which would drop commas added
                                                  // earlier. The result ends in CR LF and Ctrl-Z, is
                                                  // encoded big-endian, and gets two null bytes, which
                                                  // make one null 16-bit unit.
                                                  return utf16 (withTrailingCommas (withPrefixesAndBlanks (t)) + "\r\n"
                                                                + juce::String::charToString (0x1A), true) + Bytes (2, '\0');
                                              } },
    };

    for (const auto& plain : plainFiles())
    {
        SCOPED_TRACE (plain.name);
        // An empty text would mean the golden file could not be loaded from the source folder.
        ASSERT_TRUE (plain.text.isNotEmpty());
        connect (plain.code, plain.host);

        PresetFileContents expected;
        // The expected values are the reader's own reading of the plain bytes, so every form is
        // held to whatever the plain file gives for that product and host.
        ASSERT_EQ (read (bytesOf (plain.text), expected), "");

        for (const auto& form : forms)
        {
            SCOPED_TRACE (form.name);
            const auto bytes = form.make (plain.text);
            // A form that left the bytes as they were would pass without testing anything, so each
            // form must change them.
            ASSERT_NE (bytes, bytesOf (plain.text));

            PresetFileContents contents;
            ASSERT_EQ (read (bytes, contents), "");
            EXPECT_EQ (contentsImage (contents), contentsImage (expected));
        }
    }
}

TEST_F (PresetFileCompatibility, AFileSavedAsUtf16LoadsFromTheDiskLikeThePlainFile)
{
    connect (productJorvek, version (4, 5));
    fillModel (device(), 1);
    // The stored name matches the name the file is written with, so reading the file into preset 1
    // finds nothing to change.
    PresetName::storeWords (device(), 1, "Stage Left");
    TemporaryFolder folder;
    const auto file = folder.folder.getChildFile ("Stage Left.pvp");
    const auto bytes = utf16 (withTrailingCommas (PresetFileWriter::createText (device(), 1, "Stage Left")), false);
    ASSERT_TRUE (file.replaceWithData (bytes.data(), bytes.size()));

    PresetFileRecords records;

    // Into the preset it was written from, nothing changes; into another, everything is taken.
    const auto same = PresetFileLoader::loadFile (device(), records, juce::URL (file), 1, false);
    EXPECT_EQ (same.error, "");
    EXPECT_EQ (same.changedKinds, 0u);

    const auto other = PresetFileLoader::loadFile (device(), records, juce::URL (file), 3, false);
    EXPECT_EQ (other.error, "");
    // Values that fillModel placed in preset 1 arrive in preset 3 through the UTF-16 file with
    // trailing commas.
    EXPECT_EQ (device().routerMasks[3][5], 0xA0000005u);
    EXPECT_EQ (device().mapperRecords[3][23].cfg3, 0xC0FFEE17u);
    EXPECT_EQ (PresetName::getDevicePresetName (device(), 3), "Stage Left");
    EXPECT_EQ (records.presetFileNames[3], "Stage Left.pvp");
}

TEST_F (PresetFileCompatibility, DamagedFormsAreRefusedAsBefore)
{
    connect (productCalder, version (2, 9));
    fillModel (device(), 1);
    const auto plain = PresetFileWriter::createText (device(), 1, "Live");

    const juce::String notJson ("Error: Settings file is not valid JSON");
    const juce::String notAWord ("Error: PresetSetting in settings file is not a 32-bit hexadecimal value");

    // Builds the smallest accepted object; withWord puts the word under test into PresetSetting,
    // so every word error names that key.
    auto small = [] (const char* members) { return bytesOf (juce::String ("{ \"ProductID\": \"22\", \"PresetName\": \"Live\"") + members + " }"); };
    auto withWord = [&small] (const char* word) { return small ((juce::String (", \"PresetSetting\": \"") + word + "\"").toRawUTF8()); };
    auto utf16Without = [&plain] (size_t from) { return utf16 (plain, false).substr (from); };

    // The name's "~" becomes the first half of a surrogate pair, with no second half after it.
    auto utf16WithHalfAPair = [&plain]
    {
        auto bytes = utf16 (plain.replace ("\"Live\"", "\"Li~ve\""), false);
        // In little-endian UTF-16 the "~" is the byte "~" followed by a null byte, and these two
        // bytes are overwritten in place.
        bytes.replace (bytes.find (Bytes ("~\0", 2)), 2, "\x3C\xD8");
        return bytes;
    };

    struct Case { const char* name; Bytes bytes; juce::String error; };
    // Errors met inside a member end with " at " and the key of the member being read, as in
    // "Extra", or "PresetName" for the second comma after it. Errors outside any member, such as a
    // comma before the first member or bytes after the object, carry no key. One trailing comma
    // and trailing nulls, blanks and Ctrl-Z are accepted; two commas, or anything after the
    // padding, are not.
    const Case cases[] = {
        { "UTF-16 without its byte order mark", utf16Without (2),                          notJson },
        { "UTF-16 with an odd byte at its end", utf16 (plain, false) + '\0',                notJson },
        { "UTF-16 with half a surrogate pair",  utf16WithHalfAPair(),                      notJson },
        { "a UTF-16 mark before UTF-8 text",    Bytes ("\xFF\xFE") + bytesOf (plain),      notJson },
        { "text after null bytes",              bytesOf (plain) + Bytes ("\0\0 x", 4),     notJson },
        { "a second object after Ctrl-Z",       bytesOf (plain) + "\x1A{}",                notJson },
        { "Ctrl-Z inside the object",           small (", \"Extra\": [ 1 \x1A ]"),         notJson + " at \"Extra\"" },
        { "a comma and no element",             small (", \"Extra\": [ , ]"),              notJson + " at \"Extra\"" },
        { "two commas",                         small (", \"Extra\": [ 1,, ]"),            notJson + " at \"Extra\"" },
        { "a comma and no member",              small (", \"Extra\": { , }"),              notJson + " at \"Extra\"" },
        { "a comma before the first member",    bytesOf ("{ , \"ProductID\": \"22\", \"PresetName\": \"Live\" }"), notJson },
        { "two commas after the last member",   small (",,"),                              notJson + " at \"PresetName\"" },
        { "0x and no digits",                   withWord ("0x"),                           notAWord },
        { "a blank after 0x",                   withWord ("0x 4300"),                      notAWord },
        { "a blank between digits",             withWord ("43 00"),                        notAWord },
        { "0x after a zero",                    withWord ("00x4300"),                      notAWord },
        { "x without its zero",                 withWord ("x4300"),                        notAWord },
        { "a sign after 0x",                    withWord ("0x-4300"),                      notAWord },
        { "blanks alone",                       withWord ("  "),                           notAWord },
        { "a letter after the blanks",          withWord ("0x4300 h"),                     notAWord },
        { "too wide after 0x",                  withWord ("0x100000000"),                  notAWord },
        { "a product id too wide after 0x",     bytesOf ("{ \"ProductID\": \" 0x122\", \"PresetName\": \"Live\" }"),
                                                "Error: ProductID in settings file is not an 8-bit hexadecimal value" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PresetFileContents contents;
        EXPECT_EQ (read (c.bytes, contents), c.error);
    }
}
