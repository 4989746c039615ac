/*
 * Finds an application's top-level windows on an X display and acts on them as a window manager or
 * a screenshot would. Windows are found either by the process id they set on themselves or by
 * title down through window-manager frames, and the list found is handed to the close or expose
 * calls. Every function works on a display the caller opened and keeps, and frees what Xlib
 * allocated for it before returning.
 */
#include "support/app/XWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

void XWindows::internWindowManagerAtoms (::Display* display)
{
    // Interning with False creates each atom if the server lacks it; the XSync waits until the
    // server has them all.
    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                        "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
        XInternAtom (display, name, False);

    XSync (display, False);
}

std::vector<::Window> XWindows::findWindowsOf (::Display* display, pid_t pid)
{
    std::vector<::Window> result;
    const auto pidAtom = XInternAtom (display, "_NET_WM_PID", False);
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;

    // Only direct children of the root are searched here, unlike findWindowsNamed, which also
    // looks inside frames.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return result;

    for (unsigned int i = 0; i < count; ++i)
    {
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, remaining = 0;
        unsigned char* data = nullptr;

        // Asks for one 32-bit cardinal of _NET_WM_PID; Xlib hands a format-32 item back in a long,
        // hence the unsigned long read below.
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format,
                                &items, &remaining, &data) == Success && data != nullptr)
        {
            XWindowAttributes attributes {};

            // A window counts only with exactly one pid item, that pid equal to the one sought,
            // and a viewable map state.
            if (items == 1 && (pid_t) *reinterpret_cast<unsigned long*> (data) == pid
                 && XGetWindowAttributes (display, children[i], &attributes) != 0
                 && attributes.map_state == IsViewable)
                result.push_back (children[i]);

            XFree (data);
        }
    }

    // XQueryTree can leave children null when the window has none.
    if (children != nullptr)
        XFree (children);

    return result;
}

void XWindows::pressCloseButtons (::Display* display, const std::vector<::Window>& windows)
{
    for (auto window : windows)
    {
        XEvent event {};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        // A WM_PROTOCOLS message naming WM_DELETE_WINDOW is what a window manager's close button
        // sends; the application still decides whether to close.
        event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent (display, window, False, NoEventMask, &event);
    }

    // Waits until the server has handled the events, so they are delivered before the caller goes
    // on.
    XSync (display, False);
}

void XWindows::exposeWindows (::Display* display, const std::vector<::Window>& windows)
{
    // Clearing one pixel with exposures on makes the server send the window an Expose event.
    for (auto window : windows)
        XClearArea (display, window, 0, 0, 1, 1, True);

    XFlush (display);
}

namespace
{
    /** The mapped windows with this title among the children of a window, and, down to the depth
        given, among theirs: a window manager puts each top-level window into a frame of its own. */
    void collectWindowsNamed (::Display* display, ::Window window, const juce::String& title, int depth, std::vector<::Window>& result)
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;

        for (unsigned int i = 0; i < count; ++i)
        {
            XTextProperty name {};
            XWindowAttributes attributes {};
            bool named = false;

            if (XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                // The name is compared as UTF-8 over its nitems bytes.
                named = juce::String::fromUTF8 (reinterpret_cast<const char*> (name.value), (int) name.nitems) == title;
                XFree (name.value);
            }

            // A matching viewable window is taken without searching inside it; any other child is
            // searched while depth remains.
            if (named && XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
                result.push_back (children[i]);
            else if (depth > 1)
                collectWindowsNamed (display, children[i], title, depth - 1, result);
        }

        if (children != nullptr)
            XFree (children);
    }
}

std::vector<::Window> XWindows::findWindowsNamed (::Display* display, const juce::String& title)
{
    std::vector<::Window> result;
    // Depth 3 reaches the root's children, the windows inside their frames, and one level below
    // those.
    collectWindowsNamed (display, DefaultRootWindow (display), title, 3, result);
    return result;
}

juce::Image XWindows::grabScreen (::Display* display, juce::Rectangle<int> area)
{
    const auto screen = juce::Rectangle<int> (DisplayWidth (display, DefaultScreen (display)),
                                              DisplayHeight (display, DefaultScreen (display)));
    // XGetImage fails for an area outside the root window, so such an area, or an empty one, gives
    // an invalid image at once.
    if (area.isEmpty() || ! screen.contains (area))
        return {};

    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(), (unsigned int) area.getWidth(),
                             (unsigned int) area.getHeight(), AllPlanes, ZPixmap);

    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);
    // Xvfb's root is 24-bit TrueColor, each pixel in 32 bits of the machine's order; another layout
    // is taken pixel by pixel.
    const bool wordPerPixel = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->green_mask == 0xff00
                               && image->blue_mask == 0xff && image->byte_order == LSBFirst;

    for (int y = 0; y < area.getHeight(); ++y)
    {
        // Each row begins bytes_per_line into the data, which can exceed four times the width
        // because of padding.
        const auto* row = reinterpret_cast<const juce::uint32*> (image->data + (size_t) y * (size_t) image->bytes_per_line);

        for (int x = 0; x < area.getWidth(); ++x)
        {
            // Either way the value is split as 0xRRGGBB: pixel 0x336699 gives red 0x33, green
            // 0x66, blue 0x99.
            const auto pixel = wordPerPixel ? (unsigned long) row[x] : XGetPixel (image, x, y);
            pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((pixel >> 16) & 0xff), (juce::uint8) ((pixel >> 8) & 0xff),
                                                       (juce::uint8) (pixel & 0xff)));
        }
    }

    // The pixels have been copied into the result, so the X image and its data are freed here.
    XDestroyImage (image);
    return result;
}
