#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/ResourceImage.h"

// The program's pictures are decoded when first drawn, not when a page that holds them is built:
// until then they have their size and format, and once drawn their pixels are those of the PNG.

namespace
{
    /** PNG bytes of a small picture with a few transparent and coloured pixels. */
    juce::MemoryBlock makePng (juce::Image::PixelFormat format, int width, int height)
    {
        juce::Image image (format, width, height, true);

        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.setPixelAt (x, y, juce::Colour ((juce::uint8) (x * 40), (juce::uint8) (y * 30), 200, (juce::uint8) ((x + y) % 3 == 0 ? 0 : 255)));

        juce::MemoryOutputStream out;
        juce::PNGImageFormat().writeImageToStream (image, out);
        return out.getMemoryBlock();
    }
}

TEST (ResourceImage, APictureIsDecodedWhenFirstDrawnAndThenShowsThePngsPixels)
{
    const juce::ScopedJuceInitialiser_GUI juce;

    // Both sets of bytes stay in place, as the program's own do.
    const juce::MemoryBlock pngs[] = { makePng (juce::Image::ARGB, 6, 5), makePng (juce::Image::RGB, 6, 5) };

    for (auto& png : pngs)
    {
        const auto picture = ResourceImage::fromPng (png.getData(), (int) png.getSize());
        const auto expected = juce::ImageFileFormat::loadFrom (png.getData(), png.getSize());

        ASSERT_TRUE (picture.isValid());
        EXPECT_TRUE (ResourceImage::isStillUndecoded (picture)) << "built, not decoded";
        EXPECT_EQ (picture.getWidth(), 6);
        EXPECT_EQ (picture.getHeight(), 5);
        EXPECT_EQ (picture.getFormat(), expected.getFormat());
        EXPECT_TRUE (picture == ResourceImage::fromPng (png.getData(), (int) png.getSize())) << "one picture for the same bytes";

        // Drawn: decoded, with the PNG's pixels.
        juce::Image canvas (juce::Image::ARGB, 6, 5, true), reference (juce::Image::ARGB, 6, 5, true);
        juce::Graphics (canvas).drawImageAt (picture, 0, 0);
        juce::Graphics (reference).drawImageAt (expected, 0, 0);
        EXPECT_FALSE (ResourceImage::isStillUndecoded (picture));

        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 6; ++x)
                ASSERT_EQ (canvas.getPixelAt (x, y), reference.getPixelAt (x, y)) << "at " << x << ", " << y;
    }

    const char notPng[] = "no picture here, only text that is long enough to hold a header";
    EXPECT_FALSE (ResourceImage::fromPng (notPng, (int) sizeof (notPng)).isValid());
    EXPECT_FALSE (ResourceImage::fromPng (nullptr, 0).isValid());
}
