#pragma once

#include <juce_graphics/juce_graphics.h>

/** Room in the software renderer's glyph cache for every glyph a page draws.

    The framework keeps the glyphs it drew last in a cache of 120 to begin with, and lets it grow
    only while a third or more of its look-ups miss. A page that draws somewhat more distinct glyphs
    than the cache holds (the Settings page with its lists, labels, buttons and tabs, in several
    sizes) misses about one look-up in five: not enough to grow, but on every frame it drops glyphs
    and builds their outlines again, a good part of what drawing its texts costs.

    The cache grows by itself whenever every glyph it holds is in use: so holding on to as many
    placeholder glyphs as the room wanted, and letting them go, leaves the cache that big. The
    placeholders are blank (a space) and were never drawn, so they are the first the cache reuses. */
namespace GlyphCacheReserve
{
    /** The glyphs the application's windows keep between frames. */
    constexpr int applicationGlyphs = 256;

    /** Grows the cache to hold at least the given number of glyphs (it never shrinks). */
    void reserve (int glyphs);

    /** Grows the cache to applicationGlyphs, once in the process; later calls do nothing. */
    void reserveForApplication();
}
