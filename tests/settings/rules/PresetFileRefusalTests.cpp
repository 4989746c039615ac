// Preset files are taken whole or not at all: a damaged file, loaded while a simulated Jorvek is
// connected and read, is refused with an error that names what is wrong, and nothing reaches the
// model, the pending table or the product. Every file the tool writes, and the files kept from
// earlier versions, load as before.

#include "support/headless/ChainTestSupport.h"
#include "support/headless/PresetFileTestSupport.h"
#include "settings/PresetFileLoader.h"
#include "settings/PresetFileWriter.h"
#include "settings/PresetName.h"
#include "settings/PresetFileSnapshot.h"

using namespace PresetFileTest;

namespace
{
    using Edit = std::function<void (juce::DynamicObject&)>;

    /** A file written from the model's preset, edited as a JSON document. */
    juce::String editedFile (const MidiController& d, int preset, const Edit& edit)
    {
        // The preset is written under the name "Stage Left", parsed, changed in place by the edit,
        // and serialised again. Each damaged file therefore differs from a file the tool writes
        // only by what its edit changes.
        auto parsed = juce::JSON::parse (PresetFileWriter::createText (d, preset, "Stage Left"));
        edit (*parsed.getDynamicObject());
        return juce::JSON::toString (parsed);
    }

    // The value may be any var, not only text. This lets a case put a number (ProductID 26) or a
    // void var (TrsType) where the loader expects hexadecimal text.
    Edit setKey (const char* key, const juce::var& value)
    {
        return [key, value] (juce::DynamicObject& f) { f.setProperty (key, value); };
    }

    // The index counts from 0, while the loader's messages count from 1: index 4 of Router is
    // reported as "Router entry 5".
    Edit setArrayEntry (const char* key, int index, const juce::var& value)
    {
        return [key, index, value] (juce::DynamicObject& f) { setEntry (f, key, index, value); };
    }

    // Shrinks or grows an array while each entry keeps a valid form, so that only the count is
    // wrong. Growing Router from 36 to 37 entries gives a 37th entry equal to the 36th.
    Edit resizeArray (const char* key, int size)
    {
        return [key, size] (juce::DynamicObject& f)
        {
            auto* array = f.getProperty (key).getArray();
            // The last entry is taken before the resize, so the value used for new slots is always
            // the original last entry.
            const auto last = array->getLast();
            array->resize (size);

            // After a resize, only the new slots hold void, so only those are overwritten.
            for (auto& value : *array)
                if (value.isVoid())
                    value = last;
        };
    }

    // The mapper index counts from 0 and the message counts from 1: mapper 23 is reported as
    // "Mapper 24".
    Edit setMapper (int mapper, const char* word, const juce::var& value)
    {
        return [mapper, word, value] (juce::DynamicObject& f) { setMapperWord (f, mapper, word, value); };
    }

    /** The written text, cut off right after the first comma that follows a piece of it. */
    std::function<juce::String (const juce::String&)> cutAfter (const char* piece)
    {
        return [piece] (const juce::String& text)
        {
            // The text is kept up to and including the first comma at or after the start of the
            // piece, which leaves an object unclosed. If the piece is absent the result is empty.
            // If no comma follows it, indexOfChar gives -1, +1 makes 0, and the result is empty as
            // well.
            const int start = text.indexOf (piece);
            return start < 0 ? juce::String() : text.substring (0, text.indexOfChar (start, ',') + 1);
        };
    }

    // A null edit leaves the file's content as written. A null cut keeps the whole text. The error
    // must match the loader's message exactly.
    struct DamageCase
    {
        const char* key;
        const char* damage;
        Edit edit;
        std::function<juce::String (const juce::String&)> cut;
        juce::String error;
    };

    // GoogleTest prints a failing parameter with this, as key and damage, instead of as raw bytes.
    void PrintTo (const DamageCase& c, std::ostream* os)  { *os << c.key << ", " << c.damage; }

    juce::String valueError (const juce::String& what, int bits)
    {
        // Only 8 bits takes "an": ("ProductID", 8) gives "is not an 8-bit hexadecimal value",
        // while 16 and 32 take "a".
        return "Error: " + what + " in settings file is not " + (bits == 8 ? "an " : "a ") + juce::String (bits) + "-bit hexadecimal value";
    }

    const juce::String notAscii ("Error: PresetName in settings file must contain only ASCII (no accent, no special character)");
    const juce::String tooLong ("Error: PresetName in settings file must be limited to 16 chars");
    const juce::String notJson ("Error: Settings file is not valid JSON");
}

//==============================================================================
class PresetFileRefusal : public RequestChain,
                          public ::testing::WithParamInterface<DamageCase>
{
protected:
    /** A Jorvek (host firmware 4.5: 24 mappers, TRS types and power-down) read in full, on preset 1. */
    std::shared_ptr<SimulatedProductRunner> connectAndRead()
    {
        // The product logs are cleared only after the full read has run to its end. Later,
        // requestsReceived then shows only what the load itself sends.
        auto product = connectJorvek (1);
        device().readAllSettings();
        EXPECT_TRUE (runChainToEnd());
        product->clearLogs();
        return product;
    }

    // The records given to every load, and compared before and after a refused one.
    PresetFileRecords records;
};

TEST_P (PresetFileRefusal, IsRefusedWithItsKeyNamedAndNothingSent)
{
    const auto& c = GetParam();
    auto product = connectAndRead();

    // The file differs from the preset in every router row, so that whatever were taken would be sent.
    const auto current = (int) device().currentPreset;
    // Every router row is set to "1234", so a load that took anything from this file would have
    // rows to send.
    const auto written = editedFile (device(), current, [] (juce::DynamicObject& f)
    {
        for (int i = 0; i < MidiController::numRouterRows; ++i)
            setEntry (f, "Router", i, "1234");
    });

    // A case with an edit gets the same router rows first, then its own damage. It then differs
    // from the undamaged file only by that damage. Cases without an edit start from the undamaged
    // text.
    auto text = c.edit != nullptr ? editedFile (device(), current, [&] (juce::DynamicObject& f)
                                    {
                                        for (int i = 0; i < MidiController::numRouterRows; ++i)
                                            setEntry (f, "Router", i, "1234");
                                        c.edit (f);
                                    })
                                  : written;

    // The cut works on the serialised text, after any edit, so the JSON itself breaks rather than
    // a value in it.
    if (c.cut != nullptr)
        text = c.cut (text);

    // Model, records and the product's stored settings are captured before the load. Each must be
    // unchanged after a refusal.
    const auto modelBefore = modelImage (device());
    const auto recordsBefore = recordsImage (records);
    const auto storeBefore = product->getProduct().getSettings();

    const juce::URL source (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Damaged.pvp"));
    // The text is handed over in memory with its UTF-8 byte count; the URL names the source.
    const auto result = PresetFileLoader::loadData (device(), records, text.toRawUTF8(), text.getNumBytesAsUTF8(), source, -1, true);
    // Pumping lets queued work run. A request sent after loadData returns would then still reach
    // the product before the checks below.
    pump (200);

    EXPECT_EQ (result.error, c.error);
    EXPECT_EQ (modelImage (device()), modelBefore);
    EXPECT_EQ (recordsImage (records), recordsBefore);
    EXPECT_TRUE (pendingTableIsEmpty (device()));
    // An empty log means the refused file sent not a single request to the product.
    EXPECT_EQ (ChainTest::requestsReceived (*product), "");
    EXPECT_EQ (snapshotOf (product->getProduct().getSettings(), current), snapshotOf (storeBefore, current));

    // The same file undamaged is taken, and its rows are written.
    ASSERT_EQ (PresetFileLoader::loadData (device(), records, written.toRawUTF8(), written.getNumBytesAsUTF8(), source, -1, true).error, "");
    ASSERT_TRUE (runChainToEnd());
    // The file's "1234" is read as hexadecimal, so row 0 of the current preset holds 0x1234 once
    // the chain has run.
    EXPECT_EQ (product->getProduct().getSettings().routerMasks[current][0], 0x1234u);
}

// Router must hold 36 entries, FilterChannels and FilterStatus 72, and Mapper 16 or 24. The cases
// for broken JSON expect the error to name the last key reached: a cut inside "cfg3" is reported
// at "Mapper".
INSTANTIATE_TEST_SUITE_P (PresetFile, PresetFileRefusal, ::testing::Values (
    DamageCase { "ProductID", "wrong form",   setKey ("ProductID", "GARBAGE"), nullptr, valueError ("ProductID", 8) },
    DamageCase { "ProductID", "out of range", setKey ("ProductID", "126"), nullptr, valueError ("ProductID", 8) },
    DamageCase { "ProductID", "non-ASCII",    setKey ("ProductID", juce::String::fromUTF8 ("\xef\xbc\x92\xef\xbc\x96")), nullptr, valueError ("ProductID", 8) },
    DamageCase { "ProductID", "a number",     setKey ("ProductID", 26), nullptr, valueError ("ProductID", 8) },
    DamageCase { "PresetName", "wrong form",  setKey ("PresetName", 42), nullptr, "Error: PresetName in settings file is not a text" },
    DamageCase { "PresetName", "non-ASCII",   setKey ("PresetName", juce::String::fromUTF8 ("\xc3\x9cn\xc3\xaf" "c\xc3\xb8" "d\xc3\xa9 name \xc3\x84\xc3\x96\xc3\x9c")),
                 nullptr, notAscii },
    DamageCase { "PresetName", "a character a typed name refuses", setKey ("PresetName", "Bass|Drums"), nullptr, notAscii },
    DamageCase { "PresetName", "a control character", setKey ("PresetName", "ab\ncd"), nullptr, notAscii },
    DamageCase { "PresetName", "too long",    setKey ("PresetName", "A name of forty characters for a preset"), nullptr, tooLong },
    DamageCase { "Router", "wrong form",      setArrayEntry ("Router", 4, "GARBAGE"), nullptr, valueError ("Router entry 5", 32) },
    DamageCase { "Router", "wrong length",    resizeArray ("Router", 10), nullptr, "Error: Router in settings file holds 10 entries, not 36" },
    DamageCase { "Router", "too long",        resizeArray ("Router", 37), nullptr, "Error: Router in settings file holds 37 entries, not 36" },
    DamageCase { "Router", "out of range",    setArrayEntry ("Router", 35, "100000000"), nullptr, valueError ("Router entry 36", 32) },
    DamageCase { "Router", "non-ASCII",       setArrayEntry ("Router", 0, juce::String::fromUTF8 ("A\xc3\x89")), nullptr, valueError ("Router entry 1", 32) },
    DamageCase { "Router", "not an array",    setKey ("Router", "1"), nullptr, "Error: Routers not found in settings file" },
    DamageCase { "FilterChannels", "wrong form",   setArrayEntry ("FilterChannels", 0, "#1F"), nullptr, valueError ("FilterChannels entry 1", 16) },
    DamageCase { "FilterChannels", "wrong length", resizeArray ("FilterChannels", 71), nullptr, "Error: FilterChannels in settings file holds 71 entries, not 72" },
    DamageCase { "FilterChannels", "out of range", setArrayEntry ("FilterChannels", 71, "10000"), nullptr, valueError ("FilterChannels entry 72", 16) },
    DamageCase { "FilterStatus", "wrong form",     setArrayEntry ("FilterStatus", 2, 5), nullptr, valueError ("FilterStatus entry 3", 32) },
    DamageCase { "FilterStatus", "wrong length",   resizeArray ("FilterStatus", 144), nullptr, "Error: FilterStatus in settings file holds 144 entries, not 72" },
    DamageCase { "FilterStatus", "an empty value", setArrayEntry ("FilterStatus", 9, ""), nullptr, valueError ("FilterStatus entry 10", 32) },
    DamageCase { "Mapper", "wrong length",    resizeArray ("Mapper", 20), nullptr, "Error: Mapper in settings file holds 20 entries, not 16 or 24" },
    DamageCase { "Mapper", "not an object",   setArrayEntry ("Mapper", 3, "5A000000"), nullptr, "Error: Mapper 4 in settings file is not an object" },
    DamageCase { "Mapper", "a word missing",  [] (juce::DynamicObject& f) { f.getProperty ("Mapper")[5].getDynamicObject()->removeProperty ("cfg4"); },
                 nullptr, "Error: Mapper 6 in settings file lacks cfg4" },
    DamageCase { "Mapper", "wrong form",      setMapper (0, "cfg2", "5A0000ZZ"), nullptr, valueError ("Mapper 1 cfg2", 32) },
    DamageCase { "Mapper", "out of range",    setMapper (23, "inVal1Val2", "1FFFFFFFF"), nullptr, valueError ("Mapper 24 inVal1Val2", 32) },
    DamageCase { "Mapper", "not an array",    setKey ("Mapper", "x"), nullptr, "Error: Mappers not found in settings file" },
    DamageCase { "PresetSetting", "wrong form",   setKey ("PresetSetting", "43 00"), nullptr, valueError ("PresetSetting", 32) },
    DamageCase { "PresetSetting", "out of range", setKey ("PresetSetting", "FFFFFFFFF"), nullptr, valueError ("PresetSetting", 32) },
    DamageCase { "TrsType", "wrong form",     setKey ("TrsType", juce::var()), nullptr, valueError ("TrsType", 32) },
    DamageCase { "Sync-24", "wrong form",     setKey ("Sync-24", "on"), nullptr, valueError ("Sync-24", 32) },
    DamageCase { "Power-Down", "non-ASCII",   setKey ("Power-Down", juce::String::fromUTF8 ("16\xc3\x84")), nullptr, valueError ("Power-Down", 32) },
    DamageCase { "JSON", "cut after the product id",   nullptr, cutAfter ("\"ProductID\""), notJson + " at \"ProductID\"" },
    DamageCase { "JSON", "cut inside the message filters", nullptr, cutAfter ("\"FilterStatus\""), notJson + " at \"FilterStatus\"" },
    DamageCase { "JSON", "cut inside a mapper",        nullptr, cutAfter ("\"cfg3\""), notJson + " at \"Mapper\"" },
    DamageCase { "JSON", "cut before the last brace",  nullptr, [] (const juce::String& text) { return text.trimEnd().dropLastCharacters (1); },
                 notJson + " at \"Power-Down\"" },
    DamageCase { "JSON", "a raw control character in a string",     nullptr, [] (const juce::String& text)
                 {
                     // "Stage Left" is the name editedFile wrote. The literal is split after \x01
                     // so the hex escape stops there instead of also reading c and d as hex
                     // digits. JSON refuses a raw control character inside a string.
                     return text.replace ("\"Stage Left\"", "\"ab\x01" "cd\"");
                 }, notJson + " at \"PresetName\"" }),
    [] (const auto& info)
    {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so
        // everything else is dropped: "Router wrong length" becomes "Routerwronglength".
        return (juce::String (info.param.key) + " " + info.param.damage).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
    });

//==============================================================================
// The files the tool writes, and those kept from earlier versions, load as they did.
class PresetFileAcceptance : public WiredDeviceFixture
{
protected:
    PresetFileLoader::Result load (const juce::String& text, int preset)
    {
        const juce::URL source (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Set.pvp"));
        // Unlike the refusal test, the target preset is given here and false is passed as the last
        // argument.
        return PresetFileLoader::loadData (device(), records, text.toRawUTF8(), text.getNumBytesAsUTF8(), source, preset, false);
    }

    std::vector<juce::uint32> carriedImage (int p)  { return PresetFileTest::carriedImage (device(), p); }

    PresetFileRecords records;
};

TEST_F (PresetFileAcceptance, GoldenFilesLoadUnchanged)
{
    // Each golden file is loaded on the product and host firmware version it was written for.
    struct Case { int code; float host; const char* golden; };
    const Case cases[] = {
        { productCalder, version (2, 9), "calder_2.9.pvp" },
        { productJorvek, version (3, 7), "jorvek_3.7.pvp" },
        { productJorvek, version (4, 5), "jorvek_4.5.pvp" },
        { productNorrim, version (4, 5), "norrim_4.5.pvp" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.golden);
        // Each pass starts from a reset model, so nothing from the previous golden file carries
        // over.
        resetDeviceForTest (device());
        device().userInterface = &ui;
        connectReadProduct (c.code, c.host);
        const auto text = juce::File (PELLION_SOURCE_DIR).getChildFile ("tests/golden").getChildFile (c.golden).loadFileAsString();
        // This stops the case if the golden file is missing or empty, instead of testing a load of
        // empty text.
        ASSERT_TRUE (text.isNotEmpty());

        // Written from this model, the file holds nothing new for it.
        fillModel (device(), 2);
        PresetName::storeWords (device(), 2, "Stage Left");
        const auto same = load (text, 2);
        EXPECT_EQ (same.error, "");
        // Zero changed kinds requires fillModel for preset 2 and the stored name to equal exactly
        // the values in every golden file.
        EXPECT_EQ (same.changedKinds, 0u);

        // Into another preset, every value is taken.
        const auto other = load (text, 0);
        EXPECT_EQ (other.error, "");
        EXPECT_EQ (device().routerMasks[0][3], 0xA0000003u);
        EXPECT_EQ (device().filterChannels[0][4], 0xBEEF - 4);
        EXPECT_EQ (device().mapperRecords[0][15].cfg3, 0xC0FFEE0Fu);
        EXPECT_EQ (PresetName::getDevicePresetName (device(), 0), "Stage Left");
    }
}

TEST_F (PresetFileAcceptance, EveryFileTheToolWritesLoadsBackExactly)
{
    const float versions[] = { version (0, 5), version (1, 0), version (2, 9), version (3, 7), version (3, 9),
                               version (4, 4), version (4, 5), version (4, 6) };
    // A fixed seed makes every run test the same values.
    juce::Random random (41);

    // The loop assumes the product codes from productDorvin to productNorrim are consecutive.
    for (int code = productDorvin; code <= productNorrim; ++code)
    {
        for (auto host : versions)
        {
            SCOPED_TRACE (juce::String (code) + " " + juce::String (host));
            resetDeviceForTest (device());
            device().userInterface = &ui;
            connectReadProduct (code, host);

            // Values across the whole width of every word, and the widest names.
            for (int i = 0; i < MidiController::numRouterRows; ++i)
                device().routerMasks[1][i] = (juce::uint32) random.nextInt64();

            for (int i = 0; i < MidiController::numFilterEntries; ++i)
            {
                device().filterChannels[1][i] = (juce::uint16) random.nextInt();
                device().filterStatus[1][i] = (juce::uint32) random.nextInt64();
            }

            for (auto& mapper : device().mapperRecords[1])
                for (int w = 0; w < 6; ++w)
                    mapper.setWord (w, w == 3 ? 0x5A000000u | (juce::uint32) random.nextInt (0x1000000) : (juce::uint32) random.nextInt64());

            device().trsType[1] = random.nextInt();
            device().sync24[1] = random.nextInt();
            device().powerDown[1] = random.nextInt();
            device().currentPreset = 1;
            // Bits 0 to 4 and bit 31 are cleared, then bit 0 is set: a random 0xFFFFFFFF gives
            // 0x7FFFFFE1.
            device().presetSetting = ((juce::uint32) random.nextInt() & 0x7FFFFFE0u) | 1u;

            // Exactly 16 characters, the longest a PresetName may hold, starting and ending with
            // signs the rule takes.
            const juce::String name ("~Widest name 16!");
            PresetName::storeWords (device(), 1, name);
            const auto text = PresetFileWriter::createText (device(), 1, name);

            // Into the model it was written from, it changes nothing.
            const auto same = load (text, 1);
            EXPECT_EQ (same.error, "");
            EXPECT_EQ (same.changedKinds, 0u);

            // Other values everywhere, then the file again: what the product uses is as it was written.
            const auto written = carriedImage (1);
            // fillModel puts other values into preset 1, and currentPreset is set back to 1, as it
            // was when the file was written.
            fillModel (device(), 4);
            device().currentPreset = 1;
            // Without this check, a fill that changed nothing would let the final comparison pass
            // without testing the load.
            ASSERT_NE (carriedImage (1), written);
            const auto other = load (text, 1);
            EXPECT_EQ (other.error, "");
            // What the product uses for preset 1 must again equal the image taken before the fill.
            EXPECT_EQ (carriedImage (1), written);
        }
    }
}
