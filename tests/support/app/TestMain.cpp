#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include "device/MidiController.h"
#include "support/app/WindowFrames.h"
#include "support/headless/MessagePump.h"
#include "support/headless/TestFolders.h"
#include <X11/Xlib.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace
{
    /** A bare X server without a window manager lacks some of the atoms the framework uses, and
        the framework installs its own forgiving X error handlers only in a standalone application. */
    int ignoreXError (::Display*, XErrorEvent*) { return 0; }

    /** Creates the atoms of the window manager's protocols, as a window manager would have done
        before the framework starts: the framework only looks them up, so that on a bare X server
        it would not know a close request from the window manager. The connection stays open for
        the whole run, since a bare X server forgets its atoms when its last client goes. */
    ::Display* internWindowManagerAtoms()
    {
        auto* display = XOpenDisplay (nullptr);

        if (display != nullptr)
        {
            for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                                "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN" })
                XInternAtom (display, name, False);

            XSync (display, False);
        }

        return display;
    }
}

int main (int argc, char** argv)
{
    // The framework's message queue closes its reading end before its writing end when it goes, so
    // a thread that posts a message just then would end the process with SIGPIPE after every test
    // had passed, its buffered output lost. A write to a closed pipe fails quietly instead.
    std::signal (SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest (&argc, argv);
    const auto home = TestFolders::makeProcessHome();
    XSetErrorHandler (ignoreXError);
    auto* atomsDisplay = internWindowManagerAtoms();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        MessagePump::setFramePainter (WindowFrames::bringPending);
        result = RUN_ALL_TESTS();

        // The device object lives for the whole run, as it does in the application.
        MidiController::deleteInstance();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    if (atomsDisplay != nullptr)
        XCloseDisplay (atomsDisplay);

    // A failing run leaves its files (a screen test's screenshots, say) where it said they are.
    if (result == 0)
        home.deleteRecursively();
    else
        std::fprintf (stderr, "pellion tests: the files of this run are kept in %s\n", home.getFullPathName().toRawUTF8());

    return result;
}
