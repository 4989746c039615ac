#pragma once

#include <juce_graphics/juce_graphics.h>

/** The pictures embedded in the program, decoded only when something first draws or reads them.

    The window builds every page at start-up, and most pages are not shown then: their pictures
    cost only their PNG bytes, which the program holds anyway, until a page that shows them is
    drawn. A picture has its size and format from the start, so pages lay out as before.
*/
namespace ResourceImage
{
    /** The picture of these PNG bytes of the program, which stay where they are while it runs; every
        call with the same bytes gives the same image while it is in use. An invalid image when the
        bytes hold no PNG picture. */
    juce::Image fromPng (const void* data, int size);

    /** True while the picture's pixels are not decoded yet. */
    bool isStillUndecoded (const juce::Image& image);
}
