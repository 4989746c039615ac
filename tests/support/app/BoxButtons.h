#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/** The buttons of a message box as its image shows them, and which of them shows the keyboard
    focus: what a user sees of a box before pressing a key. */
namespace BoxButtons
{
    /** The buttons of a box image, left to right: each is found by its left and right edges, the
        only dark upright lines of a box that are as tall as a button (text strokes are shorter, the
        window's frame is taller and lies on its border). */
    std::vector<juce::Rectangle<int>> find (const juce::Image& box);

    /** The mean colour of a button's left and right edges, a few pixels wide: the part of a button
        that its text never reaches. */
    juce::Colour edgeColour (const juce::Image& box, juce::Rectangle<int> button);

    /** The one button whose edges carry the focus colour, and whose edges look unlike those of
        every other button (while the other buttons' edges look alike); -1 when no button or more
        than one does. why (may be null) says what was seen. */
    int findFocused (const juce::Image& box, const std::vector<juce::Rectangle<int>>& buttons,
                     juce::Colour focusColour, juce::String* why = nullptr);
}
