/*
 * Tests the firmware hex reader against the shared MidiController singleton. Records are built
 * with correct checksums and joined into text. The text is either parsed directly with parseText,
 * or written to a home-directory file and read through loadFile by URL. The fixture connects a
 * product and swaps the parser's status, mismatch-box and upgrade-enable hooks for recorders.
 * After each test it restores the singleton and deletes the files, since every test changes the
 * same device. Cases cover record syntax, address ranges, image size, overlap, line breaks,
 * refused inputs, the scanProductId pre-scan, switching cores, and a mismatch box answered after
 * its reader is gone.
 */
#include <gtest/gtest.h>

#include "app/HexFileParser.h"
#include "app/Upgrader.h"
#include "device/MidiController.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    // Default-constructed, so empty. The tests treat a parser result equal to it as success, and
    // SwitchesOrRefuses expects a 12-byte image exactly when the result is empty.
    const juce::String ok;
    const juce::String error1  = "Error 1: Empty line";
    const juce::String error2  = "Error 2: Fw Hex line does not start with ':'";
    const juce::String error3  = "Error 3: Line with Base address should be lenght = 2";
    const juce::String error4  = "Error 4: Lenght of line does not match with data lenght";
    const juce::String error5  = "Error 5: Lenght of line is not multiple of word";
    const juce::String error6  = "Error 6: Base address is out of range";
    const juce::String error7  = "Error 7: Line checksum does not match";
    const juce::String error8  = "Error 8: Product ID Not found in firmware file";
    const juce::String error9  = "Error 9: Product ID in firmware does not match connected product ID";
    const juce::String error10 = "Error 10: Missing last line code 0x01";
    const juce::String cannotOpen = "Error: Cannot create file input stream";
    const juce::String deviceCoreRefusal = "The Device core of your Pv is in bootloader mode, please upgrade it first with the firmware file for Device core";
    const juce::String hostCoreRefusal   = "The Host core of your Pv is in bootloader mode, please upgrade it first with the firmware file for Host core";

    /** One record with a correct checksum. */
    juce::String record (int type, juce::uint32 address, const Bytes& data)
    {
        // The header holds the count, only the low 16 address bits and the type, all as hex.
        // Higher address bits are dropped, so addresses above 0xFFFF must come from a preceding
        // base record.
        auto line = juce::String::formatted (":%02X%04X%02X", (int) data.size(), (int) (address & 0xFFFF), type);
        // The checksum covers the count, both low address bytes and the type, then every data byte
        // added in the loop below.
        int sum = (int) data.size() + (int) ((address >> 8) & 0xFF) + (int) (address & 0xFF) + type;

        for (auto b : data)
        {
            line << juce::String::formatted ("%02X", b);
            sum += b;
        }

        // The checksum is the two's complement of the low byte of the sum. For a type-01 record
        // with no data the sum is 1, and (-1) & 0xFF is 0xFF, which gives exactly the
        // ":00000001FF" that endRecord hardcodes.
        return line + juce::String::formatted ("%02X", (-sum) & 0xFF);
    }

    juce::String data (juce::uint32 address, const Bytes& bytes)  { return record (0x00, address, bytes); }
    // A type-04 record carrying the upper 16 address bits big-endian. For example, base (3) puts
    // the following data at 0x30000 plus its 16-bit offset.
    juce::String base (int upper)                                 { return record (0x04, 0, { (juce::uint8) (upper >> 8), (juce::uint8) upper }); }
    juce::String endRecord()                                      { return ":00000001FF"; }

    Bytes marker (juce::uint8 id)
    {
        // The id sits at offset 4 of this 12-byte pattern. With data placed at flash start it
        // lands at firmwareImage[4], which several tests read back.
        return { 0xC0, 0xDE, 0xFA, 0xCE, id, 0x01, 0x02, 0x03, 0xC0, 0xDE, 0xFA, 0xCE };
    }

    juce::String join (const std::vector<juce::String>& lines, const char* lineBreak = "\n", bool finalBreak = true)
    {
        juce::String text;

        // A break follows each line except the last, and the last too when finalBreak is set. An
        // empty list gives empty text.
        for (size_t i = 0; i < lines.size(); ++i)
            text << lines[i] << (i + 1 < lines.size() || finalBreak ? lineBreak : "");

        return text;
    }

    /** Text made of arbitrary bytes, as text from outside is: what is no UTF-8 becomes U+FFFD. */
    juce::String rawText (const char* bytes)
    {
        return juce::String (juce::CharPointer_UTF8 (bytes), juce::CharPointer_UTF8 (bytes + std::strlen (bytes)));
    }

    size_t countBytes (const MidiController& device, juce::uint8 value)
    {
        // Counts across the whole firmwareImage array, not just its first firmwareImageSize bytes.
        // It therefore also sees bytes the pre-scan wrote or bytes beyond the loaded size.
        return (size_t) std::count (std::begin (device.firmwareImage), std::end (device.firmwareImage), value);
    }
}

//==============================================================================
class HexFileParserTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The singleton is shared by every test, so each starts from a reset state with
        // productDorvin connected in mode 1. Mode 0 is the one the switch cases show being refused
        // as bootloader mode.
        ASSERT_NE (device, nullptr);
        device->resetDeviceState();
        connect (productDorvin, 1);
        installHooks (parser);
    }

    void TearDown() override
    {
        // Deletes the written files and returns the singleton to no product and an empty image, so
        // no test depends on the one before it.
        for (auto& file : files)
            file.deleteFile();

        device->resetDeviceState();
        device->setProductCode (productNone);
        device->firmwareImageSize = 0;
    }

    void connect (int code, int mode)
    {
        device->setProductCode (code);
        device->deviceMode = mode;
    }

    void installHooks (HexFileParser& p)
    {
        // The hooks record instead of acting. Posted texts collect in statuses. The mismatch box's
        // guard and callback are kept so the test can inspect and answer them later. Each tab
        // passed to enableStartUpgrade is logged.
        p.postStatus = [this] (const juce::String& text) { statuses.add (text); };
        p.showMismatchBox = [this] (const BoxPresenter::Guard& guard, std::function<void (int)> onResult)
        {
            pendingGuard = guard;
            pendingBox = std::move (onResult);
        };
        p.enableStartUpgrade = [this] (juce::Component& tab) { enabledTabs.push_back (&tab); };
    }

    /** Writes the text to a file in this test process's own home and returns its "file:" URL. */
    juce::String writeFile (const juce::String& text)
    {
        // getNonexistentChildFile gives a fresh name on each call, and every file goes into files
        // so TearDown removes it. The returned URL string is the form loadFile takes.
        auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("image", ".hex");
        file.replaceWithText (text, false, false, nullptr);
        files.add (file);
        return juce::URL (file).toString (false);
    }

    juce::String load (const juce::String& text)  { return parser.loadFile (writeFile (text)); }

    // This is the same singleton the parser writes into, which is why tests read their results
    // from it rather than from the parser.
    MidiController* device = MidiController::getInstance();
    HexFileParser parser;
    juce::StringArray statuses;
    // Stays empty until the parser asks for the mismatch box, so EXPECT_FALSE (pendingBox) asserts
    // that no box was requested.
    std::function<void (int)> pendingBox;
    BoxPresenter::Guard pendingGuard;
    std::vector<juce::Component*> enabledTabs;
    juce::Array<juce::File> files;
};

//==============================================================================
// Downloaded text, with the Dorvin host core (id 31, flash 0x3000 to 0x40000) connected.
struct TextCase
{
    const char* name;
    std::vector<juce::String> lines;
    bool finalBreak;
    juce::String expected;
    // Compared with firmwareImageSize after parsing. It is 0 for every failing case.
    juce::uint32 expectedSize;
};

class HexFileParserText : public HexFileParserTest,
                          public ::testing::WithParamInterface<TextCase> {};

TEST_P (HexFileParserText, ResultAndImageSize)
{
    const auto& c = GetParam();
    // A non-zero size planted first shows that a failing parse clears it to 0 instead of leaving
    // the old value.
    device->firmwareImageSize = 0x999;

    EXPECT_EQ (parser.parseText (join (c.lines, "\n", c.finalBreak)), c.expected);
    EXPECT_EQ (device->firmwareImageSize, c.expectedSize);
    EXPECT_FALSE (pendingBox) << "downloaded text never opens the mismatch box";
    EXPECT_TRUE (statuses.isEmpty());
}

static juce::String withExtraDataChar (const juce::String& line)
{
    // Inserts one extra hex digit between the data and the checksum, giving an odd number of data
    // characters. The case using it expects the line still to load 12 bytes.
    return line.dropLastCharacters (2) + "7" + line.getLastCharacters (2);
}

// Sizes are the highest record end minus the flash start 0x3000. "loads" ends at 0x3014, giving
// 0x14. "sizeFollowsHighestRecordNotTextOrder" ends at 0x3104, giving 0x104, even though that
// record comes first. "recordRunsPastFlashEnd" starts at 0x30000 + 0xFFFC = 0x3FFFC, below
// 0x40000, and ends at 0x40004, giving 0x3D004. "atFlashEnd" starts at exactly 0x40000 and is
// refused. A final break after a missing end record leaves an empty last line, so error1 is
// reported instead of error10.
INSTANTIATE_TEST_SUITE_P (HexFileParser, HexFileParserText, ::testing::Values (
    TextCase { "loads", { base (0), data (0x3000, marker (31)), data (0x3010, { 1, 2, 3, 4 }), endRecord() }, true, ok, 0x14 },
    TextCase { "loadsWithoutFinalBreak", { base (0), data (0x3000, marker (31)), endRecord() }, false, ok, 12 },
    TextCase { "sizeFollowsHighestRecordNotTextOrder", { data (0x3100, { 1, 2, 3, 4 }), data (0x3000, marker (31)), endRecord() }, true, ok, 0x104 },
    TextCase { "emptyRecordWritesNothing", { data (0x3000, marker (31)), data (0x3040, {}), endRecord() }, true, ok, 12 },
    TextCase { "overlapWithEqualBytes", { data (0x3000, marker (31)), data (0x3008, { 0xC0, 0xDE, 0xFA, 0xCE }), endRecord() }, true, ok, 12 },
    TextCase { "overlapWithOtherBytes", { base (0), data (0x3000, marker (31)), data (0x3008, { 0xC0, 0xDE, 0xFA, 0xCF }), endRecord() }, true,
               "Error 11: Line 3 overlaps an earlier line with different data", 0 },
    TextCase { "recordRunsPastFlashEnd", { data (0x3000, marker (31)), base (3), data (0xFFFC, Bytes (8, 0x55)), endRecord() }, true, ok, 0x3D004 },
    TextCase { "types020305Ignored", { data (0x3000, marker (31)), record (0x02, 0, { 0x10, 0x00 }), record (0x03, 0, { 0, 0, 0x30, 0 }),
                                       record (0x05, 0, { 0, 0, 0x30, 0 }), data (0x3010, { 1, 2, 3, 4 }), endRecord() }, true, ok, 0x14 },
    TextCase { "noBaseRecordMeansBaseZero", { data (0x3000, marker (31)), endRecord() }, true, ok, 12 },
    TextCase { "checksumMismatch", { data (0x3000, marker (31)).dropLastCharacters (2) + "00", endRecord() }, true, error7, 0 },
    TextCase { "oddExtraDataCharIgnored", { withExtraDataChar (data (0x3000, marker (31))), endRecord() }, true, ok, 12 },
    TextCase { "lowerCaseDigits", { data (0x3000, marker (31)).toLowerCase(), endRecord() }, true, ok, 12 },
    TextCase { "nothingReadAfterEndRecord", { data (0x3000, marker (31)), endRecord(), "garbage" }, true, ok, 12 },
    TextCase { "strayCharacterInCount", { ":1G30000000FF", endRecord() }, true, error7, 0 },
    TextCase { "emptyLine", { data (0x3000, marker (31)), "", endRecord() }, true, error1, 0 },
    TextCase { "noStartCode", { data (0x3000, marker (31)).substring (1), endRecord() }, true, error2, 0 },
    TextCase { "baseRecordNotTwoBytes", { record (0x04, 0, { 0, 0, 0, 0 }), endRecord() }, true, error3, 0 },
    TextCase { "countAboveData", { ":08300000010203040F", endRecord() }, true, error4, 0 },
    TextCase { "countNotWords", { data (0x3000, { 1, 2 }), endRecord() }, true, error5, 0 },
    TextCase { "belowFlashStart", { data (0x2FFC, { 1, 2, 3, 4 }), endRecord() }, true, error6, 0 },
    TextCase { "atFlashEnd", { base (4), data (0, { 1, 2, 3, 4 }), endRecord() }, true, error6, 0 },
    TextCase { "noMarker", { data (0x3000, { 1, 2, 3, 4 }), endRecord() }, true, error8, 0 },
    TextCase { "markerId255", { data (0x3000, marker (255)), endRecord() }, true, error8, 0 },
    TextCase { "otherProductId", { data (0x3000, marker (34)), endRecord() }, true, error9, 0 },
    TextCase { "noEndRecord", { data (0x3000, marker (31)) }, false, error10, 0 },
    TextCase { "noEndRecordWithFinalBreak", { data (0x3000, marker (31)) }, true, error1, 0 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (HexFileParserTest, PlacesBytesAtFlashAddressMinusFlashStart)
{
    // Data at 0x3000 lands at image offset 0, and data at 0x3010 lands at offset 0x10. The gap
    // between them stays 0xFF.
    ASSERT_EQ (parser.parseText (join ({ data (0x3000, marker (31)), data (0x3010, { 1, 2, 3, 4 }), endRecord() })), ok);

    const auto* image = device->firmwareImage.data();
    EXPECT_TRUE (std::equal (image, image + 12, marker (31).begin()));
    EXPECT_EQ (image[12], 0xFF);
    EXPECT_EQ (image[0x10], 1);
    EXPECT_EQ (image[0x13], 4);
    EXPECT_EQ (image[0x14], 0xFF);
    // None of the 12 marker bytes or the bytes 1 to 4 is 0xFF, so exactly 16 bytes of the whole
    // capacity differ from the fill value.
    EXPECT_EQ (countBytes (*device, 0xFF), (size_t) MidiController::firmwareImageCapacity - 16);
}

//==============================================================================
// The pre-scan of a file stops at the first malformed line, so loadFile reports
// a missing product id where the downloaded text gets the specific error.
struct MalformedCase
{
    const char* name;
    std::vector<juce::String> lines;
    bool finalBreak;
    juce::String textError;
};

class HexFileParserMalformed : public HexFileParserTest,
                               public ::testing::WithParamInterface<MalformedCase> {};

TEST_P (HexFileParserMalformed, FileGivesError8TextGivesSpecificError)
{
    const auto& c = GetParam();
    const auto text = join (c.lines, "\n", c.finalBreak);

    EXPECT_EQ (parser.parseText (text), c.textError);
    EXPECT_EQ (device->firmwareImageSize, 0u);

    // The size is planted again before the file road so that road too is shown to clear it. The
    // connected product code must stay as it was.
    device->firmwareImageSize = 0x999;
    EXPECT_EQ (load (text), error8);
    EXPECT_EQ (device->firmwareImageSize, 0u);
    EXPECT_EQ (device->productCode, (int) productDorvin);
}

// In "invalidUtf8" the raw bytes no longer leave the line starting with ':', so text gives error2.
// In "empty" there is no end record at all, so text gives error10.
INSTANTIATE_TEST_SUITE_P (HexFileParser, HexFileParserMalformed, ::testing::Values (
    MalformedCase { "emptyLine", { data (0x3000, marker (31)), "", endRecord() }, true, error1 },
    MalformedCase { "noStartCode", { data (0x3000, marker (31)), "00000001FF", endRecord() }, true, error2 },
    MalformedCase { "baseRecordNotTwoBytes", { data (0x3000, marker (31)), record (0x04, 0, { 0, 0, 0, 0 }), endRecord() }, true, error3 },
    MalformedCase { "countAboveData", { data (0x3000, marker (31)), ":08301000010203040F", endRecord() }, true, error4 },
    MalformedCase { "countNotWords", { data (0x3000, marker (31)), data (0x3010, { 1, 2 }), endRecord() }, true, error5 },
    MalformedCase { "noEndRecord", { data (0x3000, marker (31)) }, false, error10 },
    MalformedCase { "invalidUtf8", { data (0x3000, marker (31)), rawText ("\xFA\xCE:0"), endRecord() }, true, error2 },
    MalformedCase { "empty", {}, false, error10 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// Records that give one byte two values make no image, on either road. A file is refused by its
// pre-scan, before the reader switches to the other core of the product.
TEST_F (HexFileParserTest, RecordsThatDisagreeAreRefusedBeforeAnythingElse)
{
    connect (productJorvek, 1);
    const auto text = join ({ data (0x2800, marker (39)), data (0x2900, { 1, 2, 3, 4 }), base (0),
                              data (0x28FC, { 9, 9, 9, 9, 1, 2, 3, 5 }), endRecord() });
    const juce::String refusal ("Error 11: Line 4 overlaps an earlier line with different data");

    device->firmwareImageSize = 0x999;
    EXPECT_EQ (load (text), refusal);
    EXPECT_EQ (device->firmwareImageSize, 0u);
    EXPECT_EQ (device->productCode, (int) productJorvek) << "no switch to the device core";
    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_FALSE (pendingBox);

    // With the device core connected directly no switch is involved, and parseText still refuses
    // the same records.
    connect (productJorvekDevice, 1);
    EXPECT_EQ (parser.parseText (text), refusal);
    EXPECT_EQ (device->firmwareImageSize, 0u);
}

//==============================================================================
struct LineBreakCase
{
    const char* name;
    const char* lineBreak;
    bool finalBreak;
};

class HexFileParserLineBreaks : public HexFileParserTest,
                                public ::testing::WithParamInterface<LineBreakCase> {};

TEST_P (HexFileParserLineBreaks, FileLoadsWithoutBaseRecord)
{
    const auto& c = GetParam();
    const auto text = join ({ data (0x3000, marker (31)), data (0x3010, { 1, 2, 3, 4 }), endRecord() }, c.lineBreak, c.finalBreak);

    // Every break style, and no break after the end record, loads the same 0x14-byte image. The
    // marker id is at offset 4 and the last data byte at 0x13.
    EXPECT_EQ (load (text), ok);
    EXPECT_EQ (device->firmwareImageSize, 0x14u);
    EXPECT_EQ (device->firmwareImage[4], 31);
    EXPECT_EQ (device->firmwareImage[0x13], 4);
    EXPECT_FALSE (pendingBox);
    EXPECT_TRUE (statuses.isEmpty());
}

INSTANTIATE_TEST_SUITE_P (HexFileParser, HexFileParserLineBreaks, ::testing::Values (
    LineBreakCase { "lf", "\n", true },
    LineBreakCase { "crlf", "\r\n", true },
    LineBreakCase { "cr", "\r", true },
    LineBreakCase { "noFinalBreak", "\n", false }),
    [] (const auto& info) { return std::string (info.param.name); });

// An input refused before it is read says why, and leaves the image loaded before as it was: no
// file, a folder, a device, a file past the size limit (whose end record lies beyond it), and a file
// whose name on the disk is no UTF-8, which the file chooser hands over with U+FFFD in its place.
TEST_F (HexFileParserTest, RefusedInputsSayWhyAndKeepThePreviousImage)
{
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
    const auto image = join ({ data (0x3000, marker (31)), endRecord() });

    // 20 MB: the image's records repeated, which alone would load.
    const auto large = home.getNonexistentChildFile ("large", ".hex");
    files.add (large);
    // A valid data line is repeated until the file passes maxInputSize, with the end record added
    // only after all the repeats. The ASSERT_GT confirms the file truly exceeds the limit, so the
    // size check is what refuses it.
    ASSERT_TRUE (large.replaceWithText (juce::String::repeatedString (data (0x3000, marker (31)) + "\n", 20 * 1024 * 1024 / 34)
                                          + image, false, false, nullptr));
    ASSERT_GT (large.getSize(), (juce::int64) HexFileParser::maxInputSize);

    // The name is written through the C library, so the name on disk keeps bytes that the expected
    // message calls not valid UTF-8.
    const std::string rawName = "image\xC0\x80" + std::string (200, 'y') + ".hex";
    const auto rawPath = home.getFullPathName().toStdString() + "/" + rawName;
    {
        // The unique_ptr closes the stream at the end of this block, before any reader opens the
        // file.
        std::unique_ptr<FILE, int (*) (FILE*)> raw (std::fopen (rawPath.c_str(), "w"), &std::fclose);
        ASSERT_NE (raw, nullptr);
        std::fputs (image.toRawUTF8(), raw.get());
    }
    // Converting the name to juce::String turns the invalid bytes into U+FFFD. This File therefore
    // names a path different from the one on disk, which is the case the file chooser produces.
    const auto undecodable = home.getChildFile (juce::String (juce::CharPointer_UTF8 (rawName.c_str())));

    struct Case { const char* name; juce::File file; juce::String expected; };
    const Case cases[] = {
        { "no file",           home.getNonexistentChildFile ("missing", ".hex"), cannotOpen },
        { "a folder",          home,                                              cannotOpen },
        { "a device",          juce::File ("/dev/zero"),                          cannotOpen },
        { "larger than 16 MiB", large,                                            "Error: Firmware file is larger than 16 MiB" },
        { "an undecodable name", undecodable,                                     "Error: The file name is not valid UTF-8, rename the file and choose it again" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Each refusal must leave a previously set size of 0x40 untouched.
        device->firmwareImageSize = 0x40;
        EXPECT_EQ (parser.loadFile (juce::URL (c.file).toString (false)), c.expected);
        EXPECT_EQ (device->firmwareImageSize, 0x40u);
    }

    // The same file under a name the framework can give back loads.
    EXPECT_EQ (load (image), ok);
    // This file was never added to files, and its decoded name would not find it, so it is removed
    // here by its raw path.
    std::remove (rawPath.c_str());
}

//==============================================================================
TEST_F (HexFileParserTest, ProductsWithoutProgrammableRangeRefuseEveryRecord)
{
    for (int code : { 3, 5, 9, 11, 255 })
    {
        SCOPED_TRACE (code);
        connect (code, 1);
        // The marker carries the connected product's own id, so only the missing programmable
        // range can refuse it. Both roads give error6 and no image.
        const auto text = join ({ data (0x3000, marker ((juce::uint8) device->getProductIdByte())), endRecord() });

        EXPECT_EQ (parser.parseText (text), error6);
        EXPECT_EQ (load (text), error6);
        EXPECT_EQ (device->firmwareImageSize, 0u);
    }
}

//==============================================================================
// Extended addresses beyond the image, in both passes. The Norrim host core
// has the largest range (0x3000 to 0x80000), which ends with the image.
TEST_F (HexFileParserTest, HighExtendedAddressesNeverWriteOutsideImage)
{
    connect (productNorrim, 1);
    // Base 8 puts the first 0xAA record at 0x80000, the flash end. Base 0x10 with offset 0xFFF0
    // puts the second at 0x10FFF0, far beyond the image.
    const auto text = join ({ data (0x3000, marker (42)),
                              base (0x0008), data (0x0000, Bytes (16, 0xAA)),
                              base (0x0010), data (0xFFF0, Bytes (16, 0xAA)),
                              endRecord() });

    // Snapshots of the reply ring index and upgrade step, used to show that a refused load touches
    // neither.
    const auto guardRing = device->replyRingWriteIndex;
    const auto guardStep = device->upgradeStep;

    juce::MemoryInputStream input (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    // scanProductId reads the stream and returns the marker's id. It stores at absolute addresses,
    // so the id appears at 0x3000 + 4, while neither 0xAA record lands anywhere.
    EXPECT_EQ (parser.scanProductId (input), 42);
    EXPECT_EQ (countBytes (*device, 0xAA), 0u);
    EXPECT_EQ (device->firmwareImage[0x3004], 42) << "the pre-scan stores at absolute addresses";

    EXPECT_EQ (parser.parseText (text), error6);
    EXPECT_EQ (load (text), error6);

    EXPECT_EQ (countBytes (*device, 0xAA), 0u);
    EXPECT_EQ (device->firmwareImageSize, 0u);
    EXPECT_EQ (device->replyRingWriteIndex, guardRing);
    EXPECT_EQ (device->upgradeStep, guardStep);
    EXPECT_EQ (device->productCode, (int) productNorrim);
    EXPECT_EQ (device->flashEnd, 0x80000u);
}

TEST_F (HexFileParserTest, PreScanSkipsBytesPastImageEnd)
{
    connect (productNorrim, 1);
    // Base 7 puts 16 bytes at 0x7FFF8, so the record crosses 0x80000 halfway through.
    const auto text = join ({ data (0x3000, marker (42)), base (0x0007), data (0xFFF8, Bytes (16, 0xAA)), endRecord() });

    juce::MemoryInputStream input (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    EXPECT_EQ (parser.scanProductId (input), 42);
    // The pre-scan stores at absolute addresses and the image ends at 0x80000, so only the 8 bytes
    // below that end are kept.
    EXPECT_EQ (countBytes (*device, 0xAA), 8u);

    // In the image proper the record starts below the flash end and fits.
    EXPECT_EQ (load (text), ok);
    // The load places the record at 0x7FFF8 - 0x3000 = 0x7CFF8, so the size is 0x7CFF8 + 16 =
    // 0x7D008. The count is 16 rather than 24, which shows none of the pre-scan's 8 bytes remain.
    EXPECT_EQ (device->firmwareImageSize, 0x7D008u);
    EXPECT_EQ (countBytes (*device, 0xAA), 16u);
}

TEST_F (HexFileParserTest, MarkerCrossingImageEndIsNotFound)
{
    connect (productNorrim, 1);
    const auto text = join ({ base (0x0007), data (0xFFF8, marker (42)), endRecord() });

    juce::MemoryInputStream input (text.toRawUTF8(), text.getNumBytesAsUTF8(), false);
    // At 0x7FFF8 only 8 of the marker's 12 bytes fit inside the image, so no whole marker is
    // found. 255 is the not-found result, the same id that markerId255 shows gives error8.
    EXPECT_EQ (parser.scanProductId (input), 255);
}

//==============================================================================
// The switch between the host core and the device core of one product (the
// Jorvek: host id 38, device id 39).
struct SwitchCase
{
    const char* name;
    int connectedCode;
    int deviceMode;
    bool hostImage;
    juce::String expected;
    juce::String expectedStatus;
    int expectedCode;
    juce::uint32 expectedFlashStart, expectedFlashEnd;
};

class HexFileParserSwitch : public HexFileParserTest,
                            public ::testing::WithParamInterface<SwitchCase> {};

TEST_P (HexFileParserSwitch, SwitchesOrRefuses)
{
    const auto& c = GetParam();
    connect (c.connectedCode, c.deviceMode);
    device->firmwareImageSize = 0x999;

    // The host image sits at host flash start 0x3000 with id 38, and the device image at 0x2800
    // with id 39. Each case loads the image for the core other than the connected one.
    const auto text = c.hostImage ? join ({ data (0x3000, marker (38)), endRecord() })
                                  : join ({ data (0x2800, marker (39)), endRecord() });

    EXPECT_EQ (load (text), c.expected);
    EXPECT_EQ (statuses.joinIntoString ("|"), c.expectedStatus);
    EXPECT_EQ (device->productCode, c.expectedCode);
    EXPECT_EQ (device->flashStart, c.expectedFlashStart);
    EXPECT_EQ (device->flashEnd, c.expectedFlashEnd);
    // An empty result means success, and then the 12-byte marker is the loaded image. Any refusal
    // leaves size 0 despite the planted 0x999.
    EXPECT_EQ (device->firmwareImageSize, c.expected.isEmpty() ? 12u : 0u);
    EXPECT_FALSE (pendingBox);

    if (c.expected.isEmpty())
        EXPECT_EQ (device->firmwareImage[4], c.hostImage ? 38 : 39);
}

// In mode 1 the code and flash range switch to the image's core and a status is posted. In mode 0
// the load is refused with the bootloader message, no status is posted, and the connected core's
// range stays.
INSTANTIATE_TEST_SUITE_P (HexFileParser, HexFileParserSwitch, ::testing::Values (
    SwitchCase { "toHostCore", productJorvekDevice, 1, true, ok, "Switched product to Pv host", productJorvek, 0x3000, 0x78000 },
    SwitchCase { "deviceCoreInBootloader", productJorvekDevice, 0, true, deviceCoreRefusal, "", productJorvekDevice, 0x2800, 0x20000 },
    SwitchCase { "toDeviceCore", productJorvek, 1, false, ok, "Switched product to Sv device", productJorvekDevice, 0x2800, 0x20000 },
    SwitchCase { "hostCoreInBootloader", productJorvek, 0, false, hostCoreRefusal, "", productJorvek, 0x3000, 0x78000 }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
// An image for another product (the Calder, id 34) while the Dorvin is connected.
struct MismatchCase
{
    const char* name;
    int answer;
    bool ownerIsFirmwareTab;
    bool expectLoaded;
};

class HexFileParserMismatch : public HexFileParserTest,
                              public ::testing::WithParamInterface<MismatchCase> {};

TEST_P (HexFileParserMismatch, BoxDecidesAfterReaderIsGone)
{
    const auto& c = GetParam();
    // A real Upgrader stands for the firmware tab. A "yes" answer enables it only when it is the
    // reader's owner.
    Upgrader firmwareTab (nullptr);
    juce::Component otherOwner;
    const auto url = writeFile (join ({ data (0x3000, marker (34)), endRecord() }));

    {
        // The reader lives only in this block, so the box is answered after it is destroyed. The
        // callback must therefore work without it.
        HexFileParser reader;
        installHooks (reader);
        reader.owner = c.ownerIsFirmwareTab ? static_cast<juce::Component*> (&firmwareTab) : &otherOwner;

        EXPECT_EQ (reader.loadFile (url), error9);
    }

    ASSERT_TRUE (pendingBox);
    // loadFile returned error9, yet the mismatched image stays in place until the answer comes.
    EXPECT_EQ (device->firmwareImageSize, 12u) << "the image stays loaded while the box is open";
    EXPECT_TRUE (statuses.isEmpty());

    // Answer 1 keeps the image, posts the warning status and, when the tab is the owner, enables
    // it. Answer 0 clears the size to 0 and posts nothing.
    pendingBox (c.answer);

    EXPECT_EQ (device->firmwareImageSize, c.expectLoaded ? 12u : 0u);
    EXPECT_EQ (statuses.joinIntoString ("|"), c.answer == 1 ? "Firmware file loaded with warning" : "");
    EXPECT_EQ (enabledTabs, (c.answer == 1 && c.ownerIsFirmwareTab ? std::vector<juce::Component*> { &firmwareTab }
                                                                 : std::vector<juce::Component*> {}));
}

INSTANTIATE_TEST_SUITE_P (HexFileParser, HexFileParserMismatch, ::testing::Values (
    MismatchCase { "upgradeAnyway", 1, true, true },
    MismatchCase { "cancel", 0, true, false },
    MismatchCase { "upgradeAnywayWithoutFirmwareTab", 1, false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

// The box's keys give "Cancel" only, and the box goes once its question no longer applies; an
// answer given to a question that went changes nothing of what came after it.
struct GoneQuestionCase
{
    const char* name;
    std::function<void (MidiController&)> change;
};

class HexFileParserMismatchGone : public HexFileParserTest,
                                  public ::testing::WithParamInterface<GoneQuestionCase> {};

TEST_P (HexFileParserMismatchGone, TheAnswerChangesNothingOnceTheQuestionWent)
{
    const auto url = writeFile (join ({ data (0x3000, marker (34)), endRecord() }));

    {
        HexFileParser reader;
        installHooks (reader);
        EXPECT_EQ (reader.loadFile (url), error9);
    }

    ASSERT_TRUE (pendingBox);
    // In makeMismatchBoxOptions, button 1 is "Cancel", which is the safe button the guard reports.
    EXPECT_EQ (pendingGuard.safeButton, 1) << "\"Cancel\"";
    ASSERT_TRUE (pendingGuard.stillApplies);
    EXPECT_TRUE (pendingGuard.stillApplies());

    // Each change makes the question stale: the device is gone, the serial differs, another image
    // is loaded, or an upgrade is running.
    GetParam().change (*device);
    EXPECT_FALSE (pendingGuard.stillApplies());

    const auto size = device->firmwareImageSize;
    const auto id = device->firmwareImageProductId;

    // Every answer, including withdrawnResult, must leave the size, the image product id, and the
    // missing acceptance for id 34 and the serial as they stood after the change.
    for (int answer : { 1, 0, BoxPresenter::withdrawnResult })
    {
        pendingBox (answer);
        EXPECT_EQ (device->firmwareImageSize, size) << answer;
        EXPECT_EQ (device->firmwareImageProductId, id) << answer;
        EXPECT_FALSE (device->firmwareImageAcceptance.isGivenFor (34, device->serialText)) << answer;
    }

    EXPECT_TRUE (statuses.isEmpty());
    EXPECT_TRUE (enabledTabs.empty());
}

INSTANTIATE_TEST_SUITE_P (HexFileParser, HexFileParserMismatchGone, ::testing::Values (
    GoneQuestionCase { "productLost",     [] (MidiController& d) { d.setProductCode (productNone); d.serialText = {}; } },
    GoneQuestionCase { "otherProduct",    [] (MidiController& d) { d.serialText = "000000090000000900000009"; } },
    GoneQuestionCase { "otherImage",      [] (MidiController& d) { d.firmwareImageProductId = (juce::uint8) d.getProductIdByte(); d.firmwareImageSize = 64; } },
    GoneQuestionCase { "upgradeUnderWay", [] (MidiController& d) { d.upgradeInProgress = 1; } }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (HexFileParserBox, MismatchBoxOptions)
{
    // The button order fixes index 1 as "Cancel", which matches the safeButton the guard carries
    // in the mismatch tests.
    const auto options = HexFileParser::makeMismatchBoxOptions();

    EXPECT_EQ (options.getIconType(), juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (options.getTitle(), "Warning");
    EXPECT_EQ (options.getMessage(), "Product ID in firmware does not match connected product ID, upgrading may result "
                                     "in a bricked product, would you like to upgrade anyway?");
    ASSERT_EQ (options.getNumButtons(), 2);
    EXPECT_EQ (options.getButtonText (0), "Yes: Upgrade anyway");
    EXPECT_EQ (options.getButtonText (1), "Cancel");
}

