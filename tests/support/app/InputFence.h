#pragma once

#include "support/app/DemoSession.h"

/** A fence for the inputs sent to the demo: the mouse is moved onto the preset selector's arrow,
    which the look draws in its hover colour, and away again, which draws it plain. The tool takes
    its inputs in the order they were sent, so once both are drawn every key and click sent before
    the fence was taken, and what they changed on the screen is drawn too. Unlike a tab opened,
    it leaves the tab in front and the keyboard focus where they are; the preset bar is shown
    beside every tab. A modal window (a box, a file dialog) keeps the mouse from the main window:
    the fence then does not pass.
*/
namespace InputFence
{
    /** The arrow of the preset selector, and a place of the window where the mouse rests without
        a tooltip coming up. */
    inline const juce::Point<int> selectorArrow { 770, 471 }, restingPlace { 440, 520 };
    inline const juce::Rectangle<int> selectorArrowArea { 762, 466, 16, 10 };

    /** The arrow's hover colour over the selector's light ground. */
    inline const juce::Colour arrowHoverColour (0xffde8266);

    inline int arrowHoverPixels (DemoSession& demo)
    {
        return demo.countLivePixels (selectorArrowArea, arrowHoverColour, 24);
    }

    /** Passes the fence; false when the tool did not draw it within the time. */
    inline bool pass (DemoSession& demo, int timeoutMs = 10000)
    {
        demo.moveMouse (selectorArrow);

        if (! DemoSession::waitUntil ([&demo] { return arrowHoverPixels (demo) >= 8; }, timeoutMs))
            return false;

        demo.moveMouse (restingPlace);
        return DemoSession::waitUntil ([&demo] { return arrowHoverPixels (demo) == 0; }, timeoutMs);
    }
}
