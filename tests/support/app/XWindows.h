#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>
#include <X11/Xlib.h>
#include <sys/types.h>
#include <vector>

/** The top-level windows of an application on an X display, and what a window manager does to
    them, for the tests that run the application as the user does. */
namespace XWindows
{
    /** Creates the atoms of the close protocol, as a window manager would have done before the
        application starts; the framework only looks them up. */
    void internWindowManagerAtoms (::Display* display);

    /** The mapped top-level windows of one process on the display. */
    std::vector<::Window> findWindowsOf (::Display* display, pid_t pid);

    /** The mapped top-level windows with this title (inside their frames, under a window manager). */
    std::vector<::Window> findWindowsNamed (::Display* display, const juce::String& title);

    /** Asks every window to close, as the window manager's close button does. */
    void pressCloseButtons (::Display* display, const std::vector<::Window>& windows);

    /** Makes the windows draw a pixel again: the X traffic wakes an application's event loop. */
    void exposeWindows (::Display* display, const std::vector<::Window>& windows);

    /** What the display shows in an area of its screen now, read from its root window: whatever
        covers a window covers its image too, as in a screenshot. Invalid unless the area lies
        wholly on the screen. */
    juce::Image grabScreen (::Display* display, juce::Rectangle<int> area);
}
