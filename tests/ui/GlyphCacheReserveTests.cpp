#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/GlyphCacheReserve.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    constexpr juce::juce_wchar firstGlyph = 0x100;

    /** More distinct glyphs than the framework's glyph cache holds at first (120), fewer than the
        application keeps: about what the Settings page draws. */
    constexpr int pageGlyphs = 200;

    /** A typeface of square glyphs that counts the glyph outlines the renderer builds from it. Each
        has a name of its own, so that no glyph another one left in the cache counts for it. */
    class CountingTypeface : public juce::CustomTypeface
    {
    public:
        CountingTypeface()
        {
            static int faces = 0;
            setCharacteristics ("Glyph counting face " + juce::String (++faces), 0.8f, false, false, ' ');

            for (int i = 0; i < pageGlyphs; ++i)
            {
                juce::Path square;
                square.addRectangle (0.1f, -0.6f, 0.5f, 0.6f);
                addGlyph (firstGlyph + (juce::juce_wchar) i, square, 0.7f);
            }
        }

        juce::EdgeTable* getEdgeTableForGlyph (int glyphNumber, const juce::AffineTransform& transform, float fontHeight) override
        {
            ++outlinesBuilt;
            return CustomTypeface::getEdgeTableForGlyph (glyphNumber, transform, fontHeight);
        }

        int outlinesBuilt = 0;
    };

    /** A page of every glyph of the typeface once, drawn as a frame of a window is. */
    void drawPage (CountingTypeface& typeface)
    {
        juce::Image frame (juce::Image::RGB, 20 * 16, (pageGlyphs / 20 + 1) * 16, true);
        juce::Graphics g (frame);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (juce::Typeface::Ptr (&typeface)).withHeight (14.0f));

        for (int i = 0; i < pageGlyphs; ++i)
            g.drawSingleLineText (juce::String::charToString (firstGlyph + (juce::juce_wchar) i), (i % 20) * 16, 14 + (i / 20) * 16);
    }

    /** The glyph outlines built for the second of two same frames of the page. */
    int outlinesBuiltForSecondFrame()
    {
        juce::Typeface::Ptr typeface (new CountingTypeface());
        auto& counting = static_cast<CountingTypeface&> (*typeface);

        drawPage (counting);
        EXPECT_EQ (counting.outlinesBuilt, pageGlyphs) << "every glyph is new to the first frame";

        counting.outlinesBuilt = 0;
        drawPage (counting);
        return counting.outlinesBuilt;
    }
}

// What the room is for: with the framework's first cache, the glyphs of a page that draws more than
// it holds are dropped and built again on every frame.
TEST (GlyphCacheReserve, APageOfMoreGlyphsThanTheFirstCacheHoldsBuildsThemAgainEveryFrame)
{
    juce::Typeface::clearTypefaceCache();   // the glyph cache as the framework starts it
    EXPECT_EQ (outlinesBuiltForSecondFrame(), pageGlyphs);
}

TEST (GlyphCacheReserve, WithRoomReservedTheSecondFrameOfAPageBuildsNoGlyph)
{
    juce::Typeface::clearTypefaceCache();
    GlyphCacheReserve::reserve (GlyphCacheReserve::applicationGlyphs);
    EXPECT_EQ (outlinesBuiltForSecondFrame(), 0);

    // Reserving a smaller room later leaves the cache as big.
    GlyphCacheReserve::reserve (10);
    EXPECT_EQ (outlinesBuiltForSecondFrame(), 0);
}

// The application's look, which every window of the tool takes, makes the room.
TEST (GlyphCacheReserve, TheApplicationsLookKeepsTheGlyphsOfAPage)
{
    LookAndFeelCustom look;
    EXPECT_EQ (outlinesBuiltForSecondFrame(), 0);
}
