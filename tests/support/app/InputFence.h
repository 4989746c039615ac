#pragma once

#include "support/app/DemoSession.h"

/** A fence for the inputs sent to the demo: the mouse is moved onto the preset selector's arrow,
    which the look draws in its hover colour, and away again, which draws it plain. The tool takes
    its inputs in the order they were sent, so once both are drawn every key and click sent before
    the fence was taken, and what they changed on the screen is drawn too. Unlike a tab opened,
    it leaves the tab in front and the keyboard focus where they are; the preset bar is shown
    beside every tab. The selector draws no hover while it is inactive (while the tool reads its
    product, say): the fence then passes once it is active again. A modal window (a box, a file
    dialog) keeps the mouse from the main window: the fence then does not pass.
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

    /** Passes the fence; false when the tool did not draw it within the time, or as soon as
        giveUp holds (something the test looks for that a late input would change). The mouse is
        first brought to rest, so that a fence left half-way starts again from a plain arrow. */
    inline bool pass (DemoSession& demo, int timeoutMs = 10000, std::function<bool()> giveUp = [] { return false; })
    {
        auto drawn = [&] (bool hovered)
        {
            return DemoSession::waitUntil ([&] { return giveUp() || (arrowHoverPixels (demo) >= 8) == hovered; }, timeoutMs)
                     && ! giveUp();
        };

        demo.moveMouse (restingPlace);

        if (! drawn (false))
            return false;

        demo.moveMouse (selectorArrow);

        if (! drawn (true))
            return false;

        demo.moveMouse (restingPlace);
        return drawn (false);
    }

    /** Clicks at a position of the window until the tool has drawn what the click does: a control
        that is inactive for a while (as the grid's are while a write is under way) takes no click
        and changes nothing, and the fence after each click tells that it was taken. */
    inline bool clickUntil (DemoSession& demo, juce::Point<int> position, std::function<bool()> drawn, int attempts = 50)
    {
        for (int attempt = 0; attempt < attempts; ++attempt)
        {
            demo.click (position);

            if (! pass (demo))
                return false;

            if (drawn())
                return true;
        }

        return false;
    }

    /** Clicks a main tab's button or a control of a page and waits until the tool has taken the
        click: a tab once it is drawn in front, a control once a fence has passed after it. */
    inline bool clickTaken (DemoSession& demo, juce::Point<int> position)
    {
        constexpr int tabBarHeight = 30;

        if (position.y < tabBarHeight)
            return demo.openTab (position);

        return demo.click (position) && pass (demo);
    }
}
