/*
 * Reads the text of a screenshot area by OCR: the area's mean brightness decides whether it is
 * negated, then convert crops, greys, enlarges fourfold, binarises and borders it into a sibling
 * "prepared.png", and the reader takes it as one line. The overload given a wanted text retries
 * with a lower threshold.
 */
#include "support/app/ScreenText.h"
#include "support/app/ScreenTools.h"
#include "support/app/OcrReader.h"

namespace ScreenText
{
    using ScreenTools::findTool;
    using ScreenTools::runTool;

    juce::String read (const juce::Image& image, const juce::File& imageFile, juce::Rectangle<int> area, int threshold)
    {
        // Mean brightness from every second pixel in each direction: a 10 x 4 area gives 5 x 2 =
        // 10 samples.
        float brightness = 0.0f;
        int samples = 0;

        for (int y = area.getY(); y < area.getBottom(); y += 2)
            for (int x = area.getX(); x < area.getRight(); x += 2, ++samples)
                brightness += image.getPixelAt (x, y).getBrightness();

        auto prepared = imageFile.getSiblingFile ("prepared.png");
        juce::StringArray convert { findTool ("convert"), imageFile.getFullPathName(), "-crop",
                                    juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                                        + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY()),
                                    "+repage", "-colorspace", "Gray" };

        // jmax keeps an empty area from dividing by zero; such an area sums to 0 and counts as
        // dark.
        const bool darkBackground = brightness / (float) juce::jmax (1, samples) < 0.5f;

        if (darkBackground)
            convert.add ("-negate");

        // Negated light text gets a higher cut, so threshold 50 becomes 65%; the white border
        // keeps text off the image's edge.
        convert.addArray ({ "-resize", "400%", "-threshold", juce::String (darkBackground ? threshold + 15 : threshold) + "%",
                            "-bordercolor", "white", "-border", "12", prepared.getFullPathName() });
        if (! runTool (convert))
            return {};

        return OcrReader::read (prepared, true);
    }

    juce::String read (const juce::Image& image, const juce::File& imageFile, juce::Rectangle<int> area,
                           const juce::String& wanted)
    {
        juce::String text;

        // Tries 50, then 45; when neither reading equals the wanted text, the text of the last try
        // is returned.
        for (int threshold : { 50, 45 })
            if ((text = read (image, imageFile, area, threshold)) == wanted)
                break;

        return text;
    }

    bool isAvailable()
    {
        return findTool ("tesseract").isNotEmpty() && findTool ("convert").isNotEmpty();
    }

    bool savePng (const juce::Image& image, const juce::File& file)
    {
        return ScreenTools::writePng (image, file);
    }
}
