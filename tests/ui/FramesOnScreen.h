#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** What the window system has done with the frames a window handed it. */
namespace FramesOnScreen
{
    /** True when the window system took every frame the window drew: no frame of it waits to be
        shown, so the window's next drawing reaches the screen at once instead of being held back
        until the one before it was shown. */
    bool allShown (juce::ComponentPeer& peer);
}
