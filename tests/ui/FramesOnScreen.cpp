#include "FramesOnScreen.h"

// The framework's own record of the frames handed to the X server and not yet shown. Its header
// speaks X11's types, whose macros are taken back after it where they clash with the framework's
// names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#undef Bool
#undef Status
#undef KeyPress
#include <juce_gui_basics/native/x11/juce_linux_XWindowSystem.h>

bool FramesOnScreen::allShown (juce::ComponentPeer& peer)
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    const auto window = (::Window) (juce::pointer_sized_uint) peer.getNativeHandle();

    // The completions that came in are taken as the framework takes them before it draws.
    windowSystem->processPendingPaintsForWindow (window);
    return windowSystem->getNumPaintsPendingForWindow (window) == 0;
}
