#include "ui/GlyphCacheReserve.h"

void GlyphCacheReserve::reserve (int glyphs)
{
    auto& cache = juce::RenderingHelpers::SoftwareRendererSavedState::GlyphCacheType::getInstance();
    std::vector<decltype (cache.findOrCreateGlyph (juce::Font(), 0))> held;
    held.reserve ((size_t) juce::jmax (0, glyphs));

    // Each placeholder needs a key of its own (a font and a glyph) for the cache to make room for it:
    // a space in fonts of tiny, distinct heights that no page uses. A space has no outline, so
    // building it costs next to nothing.
    for (int i = 0; i < glyphs; ++i)
        held.push_back (cache.findOrCreateGlyph (juce::Font (0.5f + 0.001f * (float) i), ' '));
}

void GlyphCacheReserve::reserveForApplication()
{
    static bool reserved = false;

    if (! std::exchange (reserved, true))
        reserve (applicationGlyphs);
}
