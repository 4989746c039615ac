#pragma once

#include "support/app/DemoSession.h"

/** A list opened from a selector (a popup menu, the window named "menu") as a person uses it. */
namespace PopUpList
{
    /** Clicks an entry of the open list until the list has gone. A list lets go of a release that
        comes within a quarter second of its opening (it takes it for the end of the click that
        opened it), however the machine is loaded: the entry is clicked again while the list stays
        open. False when no list is open or it took no click. */
    inline bool click (DemoSession& demo, juce::Point<int> entry)
    {
        for (int attempt = 0; attempt < 5 && demo.isWindowShown ("menu"); ++attempt)
        {
            demo.click (entry);
            DemoSession::waitUntil ([&demo] { return ! demo.isWindowShown ("menu"); }, 1000);
        }

        return ! demo.isWindowShown ("menu");
    }

    /** The line of the open list at this height of the window is drawn highlighted (its ground is
        white otherwise). */
    inline bool lineHighlighted (DemoSession& demo, int windowY)
    {
        const auto list = demo.windowArea ("menu");
        return ! list.isEmpty() && demo.liveColourAt ({ list.getX() + 6 - demo.windowOrigin.x, windowY }).getBrightness() < 0.9f;
    }

    /** Chooses an entry of the open list with the pointer and Return: the pointer is moved onto it,
        and once the list has drawn it highlighted, Return chooses it, with none of the wait a click
        on a list just opened needs. False when the list did not highlight the entry or stayed. */
    inline bool choose (DemoSession& demo, juce::Point<int> entry, int timeoutMs = 10000)
    {
        demo.moveMouse (entry);

        if (! DemoSession::waitUntil ([&] { return lineHighlighted (demo, entry.y); }, timeoutMs))
            return false;

        demo.key ("Return");
        return DemoSession::waitUntil ([&demo] { return ! demo.isWindowShown ("menu"); }, timeoutMs);
    }
}
