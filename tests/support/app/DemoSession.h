#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <string>

/** The demo build as a person uses it: its window on a virtual display of its own, clicked and typed
    into with xdotool, and read back by OCR from the display's pixels. The simulated Jorvek inside the demo
    logs every settings write it carries out, every command, every request that reaches it and every
    message it sends into files of the session's home, so that a test can see what reached the
    product and wait for it.

    The main window (800 x 600) sits centred on the 1280 x 1024 screen; positions given to click and
    readText are in window coordinates. Everything the session made is deleted when it goes, unless
    keepFiles is set (a failing test sets it, to leave its screenshots).
*/
class DemoSession
{
public:
    DemoSession();
    ~DemoSession();

    /** The tools a session needs (Xvfb, xdotool, ImageMagick, tesseract); empty when all are installed. */
    static juce::String findMissingTool();

    /** Settings the simulated Jorvek holds before the demo reads it, one write a line in the form
        productWrites gives ("preset 0 kind 1 item 16: 0x00008001"). Called before start. */
    void setProductSetup (const juce::StringArray& writeLines);

    /** How long the simulated product takes to answer each request (0 by default). Called before start. */
    void setReplyDelay (int milliseconds);
    /** Troubles the simulated product's link while the demo runs ("deaf", "reply delay 150",
        "unplugged", see SimulatedLinkFaults); the demo takes it within a fraction of a second. */
    void setLinkFaults (const juce::String& text);
    /** Waits until the running demo's product has taken the link's faults set last. */
    bool waitUntilLinkFaultsTaken (int timeoutMs = 10000);
    /** After a successful upgrade the simulated product stays plugged in until the test pulls it
        out and plugs it in again (setLinkFaults with "unplugged", then without), as the user asked
        to disconnect it would; the demo does not replug it by itself. Called before start. */
    void replugByHand();

    /** The demo starts with no product plugged in, on a computer whose MIDI system opens or (false)
        can't be opened. Called before start. */
    void startWithoutProduct (bool midiSystemOpens);

    /** Starts the demo in this folder, where its file choosers open (by default in the test's own
        working folder). Called before start. */
    void setWorkingFolder (const juce::File& folderToStartIn);
    /** Gives the demo one argument of these bytes at start, which need not be UTF-8 (a file manager
        passes the name of a file opened with the tool so). Called before start. */
    void setRawArgument (const std::string& bytes);

    /** Runs the demo under a window manager (openbox), as on a desktop: it frames and places the
        windows, and hands the keyboard focus to each window it maps. Positions given in window
        coordinates follow the main window wherever it places it. Called before start. */
    void useWindowManager();

    /** Starts the display and the demo; false when either would not start. */
    bool start();
    /** Waits until the demo has read the simulated Jorvek: the information line names it and the
        status line shows "-". */
    bool waitUntilConnected (int timeoutMs = 60000);
    bool isRunning() const;

    /** Waits until the demo has ended by itself; true when it did. */
    bool waitUntilEnded (int timeoutMs);
    /** Asks the main window to close, as the window manager's close button does. */
    bool pressCloseButton();
    /** True while a window with this title is on the screen (a box's title, say): asked of the X
        server, in a few milliseconds. */
    bool isWindowShown (const juce::String& title);
    /** Where the window with this title lies on the screen; empty when no such window is shown. */
    juce::Rectangle<int> windowArea (const juce::String& title);
    /** What the display shows of the window with this title now, read straight from the X server;
        invalid when no such window is shown. */
    juce::Image windowImage (const juce::String& title);
    /** Clicks a button of the box with this title, counted from the left, as its image shows the
        buttons now; false when the box or that button is not shown. */
    bool clickBoxButton (const juce::String& title, int index);
    /** Waits until the box with this title shows this many buttons, exactly one of them with the
        keyboard focus drawn, and that one the button at this index (counted from the left). False
        when it does not within the time; seen then says what the box showed last. */
    bool waitForFocusedButton (const juce::String& title, int numButtons, int index, int timeoutMs, juce::String& seen);

    /** Looks at the whole screen as a screenshot would, without writing it to a file: the colours
        and texts below are read from it. A session that keeps its files writes the last one. */
    const juce::Image& lookAtScreen();
    /** The colour of a pixel of the window in the last screenshot. */
    juce::Colour colourAt (juce::Point<int> windowPosition);
    /** The colour of a pixel of the window as the display shows it now, read straight from the X
        server: a few milliseconds, where a screenshot takes a large part of a second. */
    juce::Colour liveColourAt (juce::Point<int> windowPosition);
    /** Text read from an area of the window in the last screenshot (light text made dark and scaled
        by 2; dark text on a light ground, as in a box, only scaled). */
    juce::String readText (juce::Rectangle<int> windowArea, bool singleLine, bool lightText = true);
    /** Waits until the text read from the area of a new screenshot holds the wanted text. */
    bool waitForText (juce::Rectangle<int> windowArea, const juce::String& wanted, bool singleLine, int timeoutMs,
                      bool lightText = true);
    /** Waits until the text read from the area of a new screenshot no longer holds the text. */
    bool waitForTextGone (juce::Rectangle<int> windowArea, const juce::String& text, bool singleLine, int timeoutMs,
                          bool lightText = true);
    /** Waits until a list opened from a selector (a popup menu) is on the screen. */
    bool waitForMenu (int timeoutMs);
    /** Waits until the condition holds, looking again a few milliseconds after each look. */
    static bool waitUntil (std::function<bool()> condition, int timeoutMs);
    /** The same, giving up at once when stillWorthIt no longer holds (the demo has ended, say). */
    static bool waitUntil (std::function<bool()> condition, int timeoutMs, std::function<bool()> stillWorthIt);
    /** The pause between two looks of a wait. */
    static constexpr int lookAgainMs = 10;

    /** A left click at a position of the window. */
    bool click (juce::Point<int> windowPosition);
    /** Clicks a main tab's button, at a position of the tab bar, and waits until that tab is drawn in
        front (filled dark): a click after it comes after every input sent before it was taken. */
    bool openTab (juce::Point<int> tabButton, int timeoutMs = 10000);
    /** Presses the left button at one position of the window, moves to another and lets go there. */
    bool drag (juce::Point<int> from, juce::Point<int> to);
    /** Moves the mouse to a position of the window. */
    bool moveMouse (juce::Point<int> windowPosition);
    /** Turns the mouse wheel towards the user (scrolls down) this many notches, at a position of the window. */
    bool scrollDown (juce::Point<int> windowPosition, int notches);
    /** Types text, as the keyboard would. */
    bool type (const juce::String& text);
    /** Presses a key by its X name ("Return", "ctrl+a"...). */
    bool key (const juce::String& keyName);

    /** The settings writes the simulated product carried out, one line each: "preset P kind K item I: v1 v2 ..." */
    juce::StringArray productWrites() const;
    /** The commands the simulated product received, one line each: "command K". */
    juce::StringArray productCommands() const;
    /** Waits until the product has carried out a write whose line starts with the prefix. */
    bool waitForProductWrite (const juce::String& linePrefix, int timeoutMs);
    /** The requests that reached the simulated product, in order, one line each: "read kind K item I"
        (the type one of command, info, read, write, programming). */
    juce::StringArray productRequests() const;
    /** The messages the simulated product sent (its answers, and the records it sends on its own), in
        order, in the same form. */
    juce::StringArray productAnswers() const;
    /** Waits until the product has sent this many messages in all whose lines start with the prefix
        (an empty prefix counts every message). */
    bool waitForProductAnswers (const juce::String& linePrefix, int count, int timeoutMs);
    /** Waits until this many requests in all whose lines start with the prefix have reached the product. */
    bool waitForProductRequests (const juce::String& linePrefix, int count, int timeoutMs);
    /** How many lines of a log start with the prefix (all of them for an empty one). */
    static int countLines (const juce::StringArray& lines, const juce::String& linePrefix);

    /** Moves the main window to this position of the screen, as a window manager would, and waits
        until the window lies there; positions in window coordinates follow it. */
    bool moveWindowTo (juce::Point<int> screenPosition);
    /** Pixels of this colour (each channel within the tolerance) in an area of the main window as
        the display shows it now. */
    int countLivePixels (juce::Rectangle<int> windowArea, juce::Colour colour, int tolerance);

    static constexpr int screenWidth = 1280, screenHeight = 1024;
    /** Where the main window lies on the screen: centred, until moveWindowTo. */
    juce::Point<int> windowOrigin { (screenWidth - 800) / 2, (screenHeight - 600) / 2 };

    /** The status line and the information line, in window coordinates. */
    static juce::Rectangle<int> statusLine()   { return { 400 - 228, 600 - 24, 456, 24 }; }
    static juce::Rectangle<int> infoLine()     { return { 14, 460, 250, 116 }; }

    juce::File folder, home;
    juce::String displayName;
    bool keepFiles = false;

private:
    /** When a wait of this many milliseconds gives up: later in the sanitizer build, whose demo
        runs a few times slower. */
    static juce::uint32 deadlineAfter (int timeoutMs);
    /** The whole lines of a log the demo writes into its home: a line it is still writing is left out. */
    juce::StringArray readProductLog (const juce::String& fileName) const;
    /** The demo's main windows on the display (X window ids); empty before it shows one. */
    std::vector<unsigned long> findMainWindows();
    /** The xdotool command that moves the pointer to a position of the screen (waiting until it is
        there) and then does what follows. */
    juce::StringArray moveMouseTo (juce::Point<int> screenPosition, const juce::StringArray& thenDo);
    /** What the display shows in an area of the screen now, read straight from the X server. */
    juce::Image screenImage (juce::Rectangle<int> screenArea);

    juce::ChildProcess display, windowManager, demo;
    bool withWindowManager = false;
    /** Once the main window is shown, takes its place on the screen as the origin of window positions. */
    bool findWindowOrigin (int timeoutMs);
    /** The session's own connection to its display (an X Display*), open from before the demo starts:
        it makes the atoms of the close protocol before the demo looks them up. */
    void* windowSystem = nullptr;
    juce::File screenshot;
    juce::Image screenshotImage;
    juce::File workingFolder, rawArgumentFile;
};
