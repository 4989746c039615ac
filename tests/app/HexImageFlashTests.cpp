// Intel HEX images as a toolchain may write them, read and programmed into a simulated product's
// flash: whatever the order of the records, the flash ends up holding exactly the image; records
// that disagree are refused with their line, and then nothing is erased.

#include "support/headless/ChainTestSupport.h"
#include "app/HexFileParser.h"

#include <algorithm>
#include <random>

namespace
{
    using Bytes = std::vector<juce::uint8>;

    /** One record line with a correct checksum. */
    juce::String record (int type, juce::uint32 address, const Bytes& data)
    {
        auto line = juce::String::formatted (":%02X%04X%02X", (int) data.size(), (int) (address & 0xFFFF), type);
        int sum = (int) data.size() + (int) ((address >> 8) & 0xFF) + (int) (address & 0xFF) + type;

        for (auto b : data)
        {
            line << juce::String::formatted ("%02X", b);
            sum += b;
        }

        return line + juce::String::formatted ("%02X", (-sum) & 0xFF);
    }

    /** A data record of the image's bytes [offset, offset + size), placed from flashStart on. */
    struct Piece
    {
        juce::uint32 offset, size;
    };

    constexpr juce::uint32 jorvekHostFlashStart = 0x3000;
    constexpr juce::uint32 imageSize = 0x1100;   // more than four blocks of 256 bytes, and a bit

    /** The Jorvek host core's image: its product id marker, then bytes that differ from their neighbours. */
    Bytes makeImage()
    {
        Bytes image { 0xC0, 0xDE, 0xFA, 0xCE, 38, 0x01, 0x02, 0x03, 0xC0, 0xDE, 0xFA, 0xCE };

        for (auto i = (juce::uint32) image.size(); i < imageSize; ++i)
            image.push_back ((juce::uint8) (i * 37 + (i >> 8) + 11));

        return image;
    }

    /** The image cut into records of 32 bytes, in address order. */
    std::vector<Piece> inOrder()
    {
        std::vector<Piece> pieces;

        for (juce::uint32 offset = 0; offset < imageSize; offset += 32)
            pieces.push_back ({ offset, 32 });

        return pieces;
    }

    struct FlashCase
    {
        const char* name;
        std::function<std::vector<Piece>()> pieces;
        /** Applied to the lines of the data records (at index i for piece i) before they are joined. */
        std::function<void (std::vector<juce::String>&)> spoil;
        /** The bytes the flash must hold past the image's start: the image with these ranges left erased. */
        std::vector<Piece> notWritten;
        /** Empty: the image is programmed; else the reader's error, and nothing may be erased. */
        juce::String error;
    };

    void PrintTo (const FlashCase& c, std::ostream* os)  { *os << c.name; }

    std::vector<Piece> reversed()
    {
        auto pieces = inOrder();
        std::reverse (pieces.begin(), pieces.end());
        return pieces;
    }

    std::vector<Piece> topBlockFirst()
    {
        // The configuration and vector sections first, as some toolchains write them.
        auto pieces = inOrder();
        std::rotate (pieces.begin(), pieces.end() - 8, pieces.end());
        return pieces;
    }

    std::vector<Piece> shuffled()
    {
        auto pieces = inOrder();
        std::mt19937 random (41);
        std::shuffle (pieces.begin(), pieces.end(), random);
        return pieces;
    }

    std::vector<Piece> withGap()
    {
        // Nothing for 0x400 to 0x800: the flash keeps its erased bytes there.
        auto pieces = inOrder();
        pieces.erase (std::remove_if (pieces.begin(), pieces.end(), [] (const Piece& p) { return p.offset >= 0x400 && p.offset < 0x800; }),
                      pieces.end());
        return pieces;
    }

    std::vector<Piece> overlapping()
    {
        // Records of 32 bytes every 16 bytes, backwards: every byte is given twice, the same both times.
        std::vector<Piece> pieces;

        for (juce::uint32 offset = 0; offset + 32 <= imageSize; offset += 16)
            pieces.insert (pieces.begin(), Piece { offset, 32 });

        return pieces;
    }

    /** The last of the overlapping records (the image's first 32 bytes) gives byte 16, which the
        record before it gave too, another value. */
    void spoilLastRecord (std::vector<juce::String>& lines)
    {
        auto& line = lines.back();
        const auto address = (juce::uint32) line.substring (3, 7).getHexValue32();
        Bytes data;

        for (int i = 0; i < line.substring (1, 3).getHexValue32(); ++i)
            data.push_back ((juce::uint8) line.substring (9 + 2 * i, 11 + 2 * i).getHexValue32());

        data[16] ^= 0x01;
        line = record (0x00, address, data);
    }
}

//==============================================================================
class HexImageFlash : public SimulatedDeviceFixture,
                      public ::testing::WithParamInterface<FlashCase>
{
protected:
    void SetUp() override
    {
        SimulatedDeviceFixture::SetUp();
        clock = useVirtualTime();
    }

    std::shared_ptr<VirtualDeviceClock> clock;
};

TEST_P (HexImageFlash, FlashHoldsExactlyTheImageOrNothingIsErased)
{
    const auto& c = GetParam();
    const auto image = makeImage();

    auto config = jorvekConfig();
    config.startInBootloader = true;
    auto product = addProduct (config);
    device().setProductCode (productJorvek);
    device().deviceMode = 0;
    ASSERT_TRUE (openPorts (*product));
    ASSERT_EQ (device().flashStart, jorvekHostFlashStart);

    // The text: a base record, the data records in the case's order, the end record.
    std::vector<juce::String> dataLines;

    for (const auto& piece : c.pieces())
        dataLines.push_back (record (0x00, jorvekHostFlashStart + piece.offset,
                                     Bytes (image.begin() + piece.offset, image.begin() + piece.offset + piece.size)));

    if (c.spoil != nullptr)
        c.spoil (dataLines);

    juce::String text = record (0x04, 0, { 0, 0 }) + "\n";

    for (const auto& line : dataLines)
        text << line << "\n";

    text << ":00000001FF\n";

    HexFileParser reader;
    const auto result = reader.parseText (text);
    EXPECT_EQ (result, c.error);

    // The user starts the upgrade.
    device().upgradeStep = 0;
    device().continueFirmwareUpgrade();
    ASSERT_TRUE (pumpUntil ([this] { return ! ui.upgradeResults.isEmpty(); }, 5000));

    const auto flashEnd = product->getProduct().getFlashEnd();
    const auto flash = product->getProduct().readFlash (jorvekHostFlashStart, (int) (flashEnd - jorvekHostFlashStart));
    const auto* bytes = static_cast<const juce::uint8*> (flash.getData());

    if (c.error.isNotEmpty())
    {
        EXPECT_EQ (device().firmwareImageSize, 0u);
        EXPECT_NE (ui.upgradeResults[0], SYSX_OK);
        EXPECT_EQ (ChainTest::requestsReceived (*product), "") << "not even the start request";
        EXPECT_TRUE (std::all_of (bytes, bytes + flash.getSize(), [] (juce::uint8 b) { return b == 0; })) << "nothing erased";
        return;
    }

    ASSERT_EQ (ui.upgradeResults[0], SYSX_OK);

    // Erased (0xFF) where the image has no data, the image's bytes where it has.
    Bytes expected (flash.getSize(), 0xFF);
    std::copy (image.begin(), image.end(), expected.begin());

    for (const auto& gap : c.notWritten)
        std::fill (expected.begin() + gap.offset, expected.begin() + gap.offset + gap.size, (juce::uint8) 0xFF);

    const auto firstDifference = std::mismatch (expected.begin(), expected.end(), bytes).first - expected.begin();
    EXPECT_EQ (firstDifference, (long) expected.size()) << "the flash differs from the image at offset 0x"
                                                          << juce::String::toHexString ((int) firstDifference);
    EXPECT_TRUE (product->getProduct().flashHoldsImage());
}

INSTANTIATE_TEST_SUITE_P (HexImage, HexImageFlash, ::testing::Values (
    FlashCase { "inAddressOrder", inOrder, nullptr, {}, "" },
    FlashCase { "reversed", reversed, nullptr, {}, "" },
    FlashCase { "topBlockFirst", topBlockFirst, nullptr, {}, "" },
    FlashCase { "shuffled", shuffled, nullptr, {}, "" },
    FlashCase { "withGap", withGap, nullptr, { { 0x400, 0x400 } }, "" },
    FlashCase { "overlappingEqual", overlapping, nullptr, {}, "" },
    // The base record is line 1; the spoilt record is the last data line, at the start of the image.
    FlashCase { "overlappingDifferent", overlapping, spoilLastRecord, {},
                "Error 11: Line " + juce::String ((int) overlapping().size() + 1) + " overlaps an earlier line with different data" }),
    [] (const auto& info) { return std::string (info.param.name); });
