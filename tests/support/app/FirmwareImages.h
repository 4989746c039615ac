#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Firmware images for the products' host cores, made up for tests, with their Intel HEX text. */
namespace FirmwareImages
{
    /** Where the host cores' programmable flash starts. */
    constexpr juce::uint32 hostFlashStart = 0x3000;

    /** A firmware image for the host cores (flash from 0x3000) and its Intel HEX text. */
    struct FirmwareImage
    {
        std::vector<juce::uint8> bytes;
        juce::String hexText;
    };

    inline juce::String hexRecord (int type, juce::uint32 address, const juce::uint8* data, int size)
    {
        auto line = juce::String::formatted (":%02X%04X%02X", size, (int) (address & 0xFFFF), type);
        int sum = size + (int) ((address >> 8) & 0xFF) + (int) (address & 0xFF) + type;

        for (int i = 0; i < size; ++i)
        {
            line << juce::String::formatted ("%02X", data[i]);
            sum += data[i];
        }

        return line + juce::String::formatted ("%02X\n", (-sum) & 0xFF);
    }

    /** The product id marker, then filler bytes (varied by the seed); size must be a multiple of 4.
        Each 64 KiB of addresses starts with a record of its upper half. */
    inline FirmwareImage makeFirmware (juce::uint8 productId, int size, int seed = 0)
    {
        FirmwareImage image;
        image.bytes = { 0xC0, 0xDE, 0xFA, 0xCE, productId, 0x01, 0x02, 0x03, 0xC0, 0xDE, 0xFA, 0xCE };

        for (int i = (int) image.bytes.size(); i < size; ++i)
            image.bytes.push_back ((juce::uint8) (i * 37 + 11 + seed));

        // A stream, which grows by half its size: a text appended to line by line would be copied
        // whole at each line, and a large image take minutes to write.
        juce::MemoryOutputStream text;
        juce::uint32 upper = 0xFFFFFFFF;

        for (int offset = 0; offset < size; offset += 32)
        {
            const auto address = hostFlashStart + (juce::uint32) offset;

            if ((address >> 16) != upper)
            {
                upper = address >> 16;
                const juce::uint8 upperAddress[] = { (juce::uint8) (upper >> 8), (juce::uint8) upper };
                text << hexRecord (0x04, 0, upperAddress, 2);
            }

            text << hexRecord (0x00, address, image.bytes.data() + offset, juce::jmin (32, size - offset));
        }

        text << ":00000001FF\n";
        image.hexText = text.toString();
        return image;
    }

    /** Writes the image into the test process's home and returns the file's URL text. */
    inline juce::String writeFirmwareFile (const FirmwareImage& image)
    {
        auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("firmware.hex");
        file.replaceWithText (image.hexText, false, false, nullptr);
        return juce::URL (file).toString (false);
    }
}
