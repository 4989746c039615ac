#include "settings/PresetFileReader.h"
#include "settings/PresetFileSnapshot.h"
#include "settings/PresetName.h"
#include "settings/JsonScanner.h"
#include "files/Utf16Text.h"

namespace
{
    using Token = JsonScanner::Token;

    // The errors of the checks that name no value, made once: most refused files cost no allocation.
    const juce::String productIdNotFound ("Error: ProductID not found in settings file");
    const juce::String productIdMismatch ("Error: ProductID does not match connected product");
    const juce::String presetNameNotFound ("Error: Preset name not found in settings file");
    const juce::String routersNotFound ("Error: Routers not found in settings file");
    const juce::String filterChannelsNotFound ("Error: Filter Channels not found in settings file");
    const juce::String filterStatusNotFound ("Error: Filter Status not found in settings file");
    const juce::String mappersNotFound ("Error: Mappers not found in settings file");

    constexpr int numMapperWords = 6;
    const char* const mapperWordNames[numMapperWords] = { "inVal1Val2", "outVal1Val2", "cfg1", "cfg2", "cfg3", "cfg4" };

    /** The two lengths a written mapper array has: the slots of the product and firmware it came from. */
    constexpr int mapperCounts[] = { 16, 24 };

    /** The first thing found wrong with a key's value, to be named in the error. */
    struct Fault
    {
        enum class Kind { none, notArray, wrongLength, notValue, notObject, missingWord, notText, notPlainAscii, tooLong };

        Kind kind = Kind::none;
        int entry = -1;     ///< the array entry, from 0 (-1: the value itself)
        int word = -1;      ///< the mapper word

        bool isFound() const  { return kind != Kind::none; }

        void note (Kind k, int atEntry = -1, int atWord = -1)
        {
            if (! isFound())
                *this = { k, atEntry, atWord };
        }
    };

    /** A key that holds an array; its last occurrence counts. */
    struct ArrayKey
    {
        bool present = false;
        int count = 0;
        Fault fault;

        void start()  { *this = {}; present = true; }
    };

    juce::String valueError (const juce::String& name, int bits)
    {
        return "Error: " + name + " in settings file is not " + (bits == 8 ? "an " : "a ") + juce::String (bits)
             + "-bit hexadecimal value";
    }

    /** The error of a fault in an array of hexadecimal values or of mappers. */
    juce::String describe (const char* key, const ArrayKey& array, int bits, const juce::String& expectedCount)
    {
        const auto& fault = array.fault;
        const auto entryName = juce::String (key) + (juce::String (key) == "Mapper" ? " " : " entry ") + juce::String (fault.entry + 1);

        switch (fault.kind)
        {
            case Fault::Kind::wrongLength:
                return "Error: " + juce::String (key) + " in settings file holds " + juce::String (array.count)
                     + " entries, not " + expectedCount;
            case Fault::Kind::notValue:
                return valueError (fault.word >= 0 ? entryName + " " + mapperWordNames[fault.word] : entryName, bits);
            case Fault::Kind::notObject:
                return "Error: " + entryName + " in settings file is not an object";
            case Fault::Kind::missingWord:
                return "Error: " + entryName + " in settings file lacks " + mapperWordNames[fault.word];
            default:
                return {};
        }
    }

    /** Scans a root member's value that should be an array of hexadecimal values of this many bits;
        keeps the first ones, up to limit. */
    template <typename Word>
    bool scanWords (JsonScanner& scanner, ArrayKey& key, int bits, Word* dest, int limit, int& taken)
    {
        key.start();
        taken = 0;

        if (scanner.peek() != '[')
        {
            key.fault.note (Fault::Kind::notArray);
            Token ignored;
            return scanner.scanValue (ignored, 1);
        }

        const bool scanned = scanner.scanElements (2, [&] (int index)
        {
            Token element;

            if (! scanner.scanValue (element, 2))
                return false;

            juce::uint32 value = 0;

            if (! element.readHexValue (bits, value))
                key.fault.note (Fault::Kind::notValue, index);
            else if (index < limit)
                dest[index] = (Word) value;

            key.count = index + 1;
            return true;
        });

        taken = juce::jmin (key.count, limit);
        return scanned;
    }

    /** Scans the mapper array; keeps the words of the first mappers, up to limit. */
    bool scanMappers (JsonScanner& scanner, ArrayKey& key, PresetFileContents& contents, int limit)
    {
        key.start();
        contents.numMappers = 0;

        if (scanner.peek() != '[')
        {
            key.fault.note (Fault::Kind::notArray);
            Token ignored;
            return scanner.scanValue (ignored, 1);
        }

        const bool scanned = scanner.scanElements (2, [&] (int index)
        {
            key.count = index + 1;
            MapperRecord unused;
            auto& mapper = index < limit ? contents.mappers[index] : unused;

            if (scanner.peek() != '{')
            {
                key.fault.note (Fault::Kind::notObject, index);
                Token ignored;
                return scanner.scanValue (ignored, 2);
            }

            juce::uint8 wordsGiven = 0;

            const bool objectScanned = scanner.scanMembers (3, [&] (const Token& name)
            {
                Token value;

                if (! scanner.scanValue (value, 3))
                    return false;

                for (int w = 0; w < numMapperWords; ++w)
                {
                    if (name.isText (mapperWordNames[w]))
                    {
                        juce::uint32 word = 0;

                        if (! value.readHexValue (32, word))
                            key.fault.note (Fault::Kind::notValue, index, w);

                        mapper.setWord (w, word);
                        wordsGiven |= (juce::uint8) (1 << w);
                        break;
                    }
                }

                return true;
            });

            for (int w = 0; w < numMapperWords && objectScanned; ++w)
                if ((wordsGiven >> w & 1) == 0)
                    key.fault.note (Fault::Kind::missingWord, index, w);

            return objectScanned;
        });

        contents.numMappers = juce::jmin (key.count, limit);
        return scanned;
    }

    /** The preset name's fault: a text of at most 16 characters that a typed name may hold. */
    Fault checkPresetName (const Token& name)
    {
        Fault fault;

        if (name.type != Token::Type::string)
        {
            fault.note (Fault::Kind::notText);
            return fault;
        }

        int length = 0;

        name.forEachUnit ([&] (juce::juce_wchar unit, bool)
        {
            ++length;

            if (! isPlainAsciiNameCharacter (unit))
                fault.note (Fault::Kind::notPlainAscii);

            return ! fault.isFound();
        });

        if (length > PresetName::maxLength)
            fault.note (Fault::Kind::tooLong);

        return fault;
    }

    juce::String describePresetNameFault (const Fault& fault)
    {
        switch (fault.kind)
        {
            case Fault::Kind::notText:       return "Error: PresetName in settings file is not a text";
            case Fault::Kind::notPlainAscii: return "Error: PresetName in settings file must contain only ASCII (no accent, no special character)";
            case Fault::Kind::tooLong:       return "Error: PresetName in settings file must be limited to 16 chars";
            default:                         return {};
        }
    }

    /** An optional setting word: absent, or a string that is empty (not given) or a 32-bit value. */
    struct OptionalWord
    {
        const char* key;
        Token token;
        bool present = false;

        bool isValid() const
        {
            juce::uint32 unused = 0;
            return ! present || (token.type == Token::Type::string && ! token.hasText()) || token.readHexValue (32, unused);
        }

        /** Whether the file gives the word, and its value. */
        bool take (bool carried, juce::uint32& value) const
        {
            value = 0;
            return carried && present && token.readHexValue (32, value);
        }
    };

    /** The key the scan is in, for the error of a file that is not valid JSON; at most this many characters. */
    constexpr int maxKeyShown = 40;

    juce::String jsonError (const Token& lastKey)
    {
        const juce::String error ("Error: Settings file is not valid JSON");

        if (lastKey.type != Token::Type::string)
            return error;

        auto name = lastKey.getText();

        if (name.length() > maxKeyShown)
            name = name.substring (0, maxKeyShown) + "...";

        return error + " at \"" + name + "\"";
    }
}

juce::String PresetFileReader::read (const void* data, size_t size, const MidiController& device, PresetFileContents& contents)
{
    auto* text = static_cast<const char*> (data);
    juce::MemoryBlock decoded;

    // A file saved as UTF-16 is read as its UTF-8 form; one that is no well-formed UTF-16 is no JSON.
    if (Utf16Text::hasByteOrderMark (text, size))
    {
        if (! Utf16Text::toUtf8 (text, size, decoded))
            return jsonError ({});

        text = static_cast<const char*> (decoded.getData());
        size = decoded.getSize();
    }
    else if (size >= 3 && std::memcmp (text, "\xEF\xBB\xBF", 3) == 0)
    {
        text += 3;
        size -= 3;
    }

    contents = {};
    const bool carriesMappers = PresetFileContents::carriesMappers (device);
    const int entries = PresetFileSnapshot::getNumFilterEntries (device);

    ArrayKey router, filterChannels, filterStatus, mappers;
    Token productId, presetName, lastKey;
    bool hasProductId = false, hasPresetName = false;
    OptionalWord presetSetting { "PresetSetting" }, trsType { "TrsType" }, sync24 { "Sync-24" }, powerDown { "Power-Down" };
    OptionalWord* const optionalWords[] = { &presetSetting, &trsType, &sync24, &powerDown };

    JsonScanner scanner (text, size, maxNesting);

    if (scanner.peek() != '{')
    {
        // Valid JSON of another kind holds no product id.
        Token ignored;
        const bool isJson = scanner.scanValue (ignored, 0) && scanner.isAtEndOfFile();
        return isJson ? productIdNotFound : jsonError (lastKey);
    }

    const bool isJsonObject = scanner.scanMembers (1, [&] (const Token& key)
    {
        lastKey = key;

        if (key.isText ("Router"))
            return scanWords (scanner, router, 32, contents.routerMasks, PresetFileSnapshot::getNumRouterRows (device),
                              contents.numRouterRows);

        if (key.isText ("FilterChannels"))
            return scanWords (scanner, filterChannels, 16, contents.filterChannels, entries, contents.numFilterChannels);

        if (key.isText ("FilterStatus"))
            return scanWords (scanner, filterStatus, 32, contents.filterStatus, entries, contents.numFilterStatus);

        if (key.isText ("Mapper"))
            return scanMappers (scanner, mappers, contents, carriesMappers ? PresetFileSnapshot::getNumMappers (device) : 0);

        Token value;

        if (! scanner.scanValue (value, 1))
            return false;

        if (key.isText ("ProductID"))            { productId = value; hasProductId = true; }
        else if (key.isText ("PresetName"))      { presetName = value; hasPresetName = true; }

        for (auto* word : optionalWords)
            if (key.isText (word->key))
                *word = { word->key, value, true };

        return true;
    });

    // The whole text is checked, and then every value, before anything is taken.
    if (! isJsonObject)
        return jsonError (lastKey);

    if (! scanner.isAtEndOfFile())
        return jsonError ({});

    if (! hasProductId)
        return productIdNotFound;

    juce::uint32 productIdByte = 0;

    if (! productId.readHexValue (8, productIdByte))
        return valueError ("ProductID", 8);

    if ((int) productIdByte != device.getProductIdByte())
        return productIdMismatch;

    if (! hasPresetName)
        return presetNameNotFound;

    if (const auto nameFault = checkPresetName (presetName); nameFault.isFound())
        return describePresetNameFault (nameFault);

    struct WordArray { const char* key; ArrayKey& array; int bits, count; const juce::String& notFound; };
    const WordArray wordArrays[] = { { "Router", router, 32, MidiController::numRouterRows, routersNotFound },
                                     { "FilterChannels", filterChannels, 16, MidiController::numFilterEntries, filterChannelsNotFound },
                                     { "FilterStatus", filterStatus, 32, MidiController::numFilterEntries, filterStatusNotFound } };

    // The writer writes every row and entry of the tables, whatever the product uses.
    for (const auto& w : wordArrays)
    {
        if (w.array.fault.kind == Fault::Kind::notArray)
            return w.notFound;

        if (w.array.present && w.array.count != w.count)
            w.array.fault.note (Fault::Kind::wrongLength);

        if (w.array.fault.isFound())
            return describe (w.key, w.array, w.bits, juce::String (w.count));
    }

    if (mappers.fault.kind == Fault::Kind::notArray)
        return mappersNotFound;

    if (mappers.present && ! mappers.fault.isFound()
         && std::find (std::begin (mapperCounts), std::end (mapperCounts), mappers.count) == std::end (mapperCounts))
        mappers.fault.note (Fault::Kind::wrongLength);

    if (mappers.fault.isFound())
        return describe ("Mapper", mappers, 32, "16 or 24");

    for (const auto* word : optionalWords)
        if (! word->isValid())
            return valueError (word->key, 32);

    contents.presetName = presetName.getText();

    // Older files lack the format marker in "cfg2"; the current firmware needs it.
    if (device.hostFirmwareVersion > 3.85f)
    {
        for (int m = 0; m < contents.numMappers; ++m)
        {
            auto& cfg2 = contents.mappers[m].cfg2;

            if ((cfg2 >> 24) != mapperFormatMarker)
            {
                cfg2 = (cfg2 & 0xFFFFu) | (mapperFormatMarker << 24);
                contents.oldMapperFormat = true;
            }
        }
    }

    // An optional word counts only where the product and its firmware have it, and only with a text.
    juce::uint32 value = 0;
    contents.hasPresetSetting = presetSetting.take (PresetFileContents::carriesPresetSetting (device), value);
    contents.presetSetting = value;
    contents.hasTrsType = trsType.take (PresetFileContents::carriesTrsType (device), value);
    contents.trsType = (juce::int32) value;
    contents.hasSync24 = sync24.take (PresetFileContents::carriesSync24 (device), value);
    contents.sync24 = (juce::int32) value;
    contents.hasPowerDown = powerDown.take (PresetFileContents::carriesPowerDown (device), value);
    contents.powerDown = (juce::int32) value;

    // Bit 31 is the product's own change flag, never a stored setting.
    contents.presetSetting &= 0x7FFFFFFFu;
    return {};
}
