/*
 * Runs the demo build on a private Xvfb display and drives it as a user would: start builds an env
 * command line that points HOME at the session's home folder, so the files the setters write there
 * are the demo's only inputs, and the demo writes its product logs back into that same folder.
 * Input goes through xdotool child processes, placed at window positions offset by windowOrigin.
 * Output is read as pixels grabbed over the session's own X connection, and as text that
 * ScreenTools reads from the last screenshot. Every wait goes through waitUntil, which polls until
 * a condition holds, a scaled deadline passes or the demo has ended.
 */
#include "support/app/DemoSession.h"

#include "support/app/BoxButtons.h"
#include "support/app/ScreenText.h"
#include "support/app/ScreenTools.h"
#include "ui/LookAndFeelCustom.h"
#include "support/headless/TestFolders.h"
#include "support/headless/TestPatience.h"
#include "support/app/XWindows.h"
#include <X11/Xutil.h>

using ScreenTools::findTool;
using ScreenTools::runTool;

// The folder is unique to each session, so sessions running side by side never read each other's
// home files; the Desktop folder is created ahead of any demo start.
DemoSession::DemoSession()
{
    folder = TestFolders::makeUnique ("demo-");
    screenshot = folder.getChildFile ("screen.png");
    home = folder.getChildFile ("home");
    home.getChildFile ("Desktop").createDirectory();
    // The product is plugged in as the demo starts, not two seconds later: the tool finds it at
    // its first look at the ports, as it would a product plugged in before it started.
    home.getChildFile ("pellion-demo-plug-in-after.txt").replaceWithText ("0");
}

// The folder is deleted last, after every process that could still write into it has been killed
// and the X connection has been closed.
DemoSession::~DemoSession()
{
    // A session that keeps its files keeps the last look at the screen too.
    if (keepFiles && screenshotImage.isValid())
        ScreenTools::writePng (screenshotImage, screenshot);

    if (demo.isRunning())
        demo.kill();

    if (windowManager.isRunning())
        windowManager.kill();

    if (windowSystem != nullptr)
        XCloseDisplay (static_cast<::Display*> (windowSystem));

    if (display.isRunning())
        display.kill();

    if (! keepFiles)
        folder.deleteRecursively();
}

// Checks the tools in this fixed order and names the first one it cannot find, so a test can skip
// with a precise reason.
juce::String DemoSession::findMissingTool()
{
    for (auto tool : { "Xvfb", "xdotool", "convert", "tesseract" })
        if (findTool (tool).isEmpty())
            return tool;

    return {};
}

bool DemoSession::start()
{
    // A display of its own, so that no other test's window covers the demo's. It ends by itself once
    // its last client (the demo) has gone.
    displayName = ScreenTools::startVirtualDisplay (display, screenWidth, screenHeight);

    // An empty name means Xvfb gave no display, and nothing else can run without one.
    if (displayName.isEmpty())
        return false;

    // A failed connection only leaves windowSystem null: the demo still starts, but every X query
    // below then returns an empty area, no windows or an invalid image.
    if (auto* x = XOpenDisplay (displayName.toRawUTF8()))
    {
        XWindows::internWindowManagerAtoms (x);
        windowSystem = x;
    }

    if (withWindowManager)
    {
        // Waiting for openbox needs the session's X connection, so a missing connection ends start
        // here.
        auto* x = static_cast<::Display*> (windowSystem);

        if (x == nullptr || ! windowManager.start (juce::StringArray { "env", "DISPLAY=" + displayName, findTool ("openbox"), "--sm-disable" }, 0))
            return false;

        // It runs once it names itself on the root window.
        const auto managing = [x]
        {
            Atom type = 0;
            int format = 0;
            unsigned long items = 0, remaining = 0;
            unsigned char* data = nullptr;
            // Reads at most one item of the root window's property; any type is accepted, because
            // only its presence matters.
            const bool found = XGetWindowProperty (x, DefaultRootWindow (x), XInternAtom (x, "_NET_SUPPORTING_WM_CHECK", False), 0, 1,
                                                   False, AnyPropertyType, &type, &format, &items, &remaining, &data) == Success
                                 && data != nullptr && items == 1;

            // The property data is freed whether or not the check passed, on every look of the
            // wait.
            if (data != nullptr)
                XFree (data);

            return found;
        };

        if (! waitUntil (managing, 15000))
            return false;
    }

    // XAUTHORITY is removed from the environment the demo inherits, so that it connects to the
    // Xvfb display by DISPLAY alone.
    juce::StringArray command { "env", "-u", "XAUTHORITY" };

    // A default File means no working folder was set, and the demo then inherits the test's own
    // working folder.
    if (workingFolder != juce::File())
        command.addArray ({ "-C", workingFolder.getFullPathName() });

    command.addArray ({ "HOME=" + home.getFullPathName(), "DISPLAY=" + displayName });

    // The framework's text cannot hold bytes that are no UTF-8: a shell reads them from the file.
    if (rawArgumentFile != juce::File())
        command.addArray ({ "sh", "-c", "exec \"$0\" \"$(cat \"$1\")\"", PELLION_DEMO_BINARY, rawArgumentFile.getFullPathName() });
    else
        command.add (PELLION_DEMO_BINARY);

    return demo.start (command, 0);
}

void DemoSession::useWindowManager()
{
    withWindowManager = true;
}

bool DemoSession::findWindowOrigin (int timeoutMs)
{
    // Polls until the X server reports the main window with a non-empty area; windowOrigin is left
    // unchanged on timeout.
    return waitUntil ([this]
    {
        const auto area = windowArea ("Pellion Tools");

        if (area.isEmpty())
            return false;

        windowOrigin = area.getPosition();
        return true;
    }, timeoutMs);
}

void DemoSession::setWorkingFolder (const juce::File& folderToStartIn)
{
    workingFolder = folderToStartIn;
}

void DemoSession::setRawArgument (const std::string& bytes)
{
    rawArgumentFile = folder.getChildFile ("argument");
    // The bytes are written exactly as given, and start only uses them if this runs before it.
    rawArgumentFile.replaceWithData (bytes.data(), bytes.size());
}

void DemoSession::setReplyDelay (int milliseconds)
{
    home.getChildFile ("pellion-demo-reply-delay.txt").replaceWithText (juce::String (milliseconds));
}

void DemoSession::setLinkFaults (const juce::String& text)
{
    home.getChildFile ("pellion-demo-link.txt").replaceWithText (text);
}

bool DemoSession::waitUntilLinkFaultsTaken (int timeoutMs)
{
    // The wanted text is read back from the file setLinkFaults wrote, so the wait matches the
    // faults set last. The demo signals it has taken them by writing the same text into the taken
    // file.
    const auto wanted = home.getChildFile ("pellion-demo-link.txt").loadFileAsString();
    const auto taken = home.getChildFile ("pellion-demo-link-taken.txt");
    return waitUntil ([&] { return taken.existsAsFile() && taken.loadFileAsString() == wanted; }, timeoutMs);
}

void DemoSession::replugByHand()
{
    home.getChildFile ("pellion-demo-replug-by-hand.txt").replaceWithText ("the test replugs the product\n");
}

void DemoSession::startWithoutProduct (bool midiSystemOpens)
{
    // Only one of the two files is written, which selects one of the two no-product cases.
    home.getChildFile (midiSystemOpens ? "pellion-demo-no-product.txt" : "pellion-demo-no-midi.txt")
        .replaceWithText ("the demo starts with nothing plugged in\n");
}

void DemoSession::setProductSetup (const juce::StringArray& writeLines)
{
    home.getChildFile ("pellion-demo-product-setup.txt").replaceWithText (writeLines.joinIntoString ("\n") + "\n");
}

bool DemoSession::isRunning() const
{
    return demo.isRunning();
}

bool DemoSession::waitUntilConnected (int timeoutMs)
{
    // A window manager puts the window where it likes.
    if (withWindowManager && ! findWindowOrigin (timeoutMs))
        return false;

    // An area read before is read again only once it has changed, so the screen is looked at often.
    return waitUntil ([this]
    {
        // Each look takes a fresh screenshot, because readText reads only the last one.
        lookAtScreen();
        // The status line is read as a single line and must be exactly "-". The information line
        // is read as a block and only needs to contain the product name.
        return readText (statusLine(), true) == "-" && readText (infoLine(), false).contains ("Jorvek Pro");
    }, timeoutMs, [this] { return isRunning(); });
}

bool DemoSession::waitUntilEnded (int timeoutMs)
{
    return demo.waitForProcessToFinish (TestPatience::scaled (timeoutMs));
}

std::vector<unsigned long> DemoSession::findMainWindows()
{
    auto* x = static_cast<::Display*> (windowSystem);
    // Without an X connection no window can be found, which callers see as "not shown yet".
    return x != nullptr ? XWindows::findWindowsNamed (x, "Pellion Tools") : std::vector<unsigned long>();
}

bool DemoSession::pressCloseButton()
{
    auto* x = static_cast<::Display*> (windowSystem);
    const auto windows = findMainWindows();

    // When no window is found this returns before x is used, so a null connection never reaches
    // the X calls.
    if (windows.empty())
        return false;

    // Only the first window matching the title is considered.
    XWindows::pressCloseButtons (x, windows);
    // The request can wait unread in the demo's X queue until more X traffic comes.
    XWindows::exposeWindows (x, windows);
    return true;
}

bool DemoSession::isWindowShown (const juce::String& title)
{
    auto* x = static_cast<::Display*> (windowSystem);
    return x != nullptr && ! XWindows::findWindowsNamed (x, title).empty();
}

juce::Rectangle<int> DemoSession::windowArea (const juce::String& title)
{
    auto* x = static_cast<::Display*> (windowSystem);

    if (x == nullptr)
        return {};

    const auto windows = XWindows::findWindowsNamed (x, title);
    XWindowAttributes attributes {};

    // Only the first window matching the title is measured; its size comes from its attributes.
    if (windows.empty() || XGetWindowAttributes (x, windows.front(), &attributes) == 0)
        return {};

    int left = 0, top = 0;
    ::Window child = 0;
    // Translating the window's own (0, 0) into root coordinates gives its screen position; for the
    // centred 800 x 600 window on the 1280 x 1024 screen this is (240, 212).
    XTranslateCoordinates (x, windows.front(), DefaultRootWindow (x), 0, 0, &left, &top, &child);
    return { left, top, attributes.width, attributes.height };
}

juce::Image DemoSession::windowImage (const juce::String& title)
{
    return screenImage (windowArea (title));
}

juce::Image DemoSession::screenImage (juce::Rectangle<int> area)
{
    auto* x = static_cast<::Display*> (windowSystem);
    return x != nullptr ? XWindows::grabScreen (x, area) : juce::Image();
}

bool DemoSession::clickBoxButton (const juce::String& title, int index)
{
    const auto area = windowArea (title);
    // The button rectangles are in the window image's coordinates, so the window's screen position
    // is added to reach the screen.
    const auto buttons = BoxButtons::find (windowImage (title));

    if (area.isEmpty() || ! juce::isPositiveAndBelow (index, (int) buttons.size()))
        return false;

    const auto centre = area.getPosition() + buttons[(size_t) index].getCentre();
    return runTool (moveMouseTo (centre, { "click", "1" }));
}

juce::StringArray DemoSession::moveMouseTo (juce::Point<int> screenPosition, const juce::StringArray& thenDo)
{
    juce::StringArray command { "env", "DISPLAY=" + displayName, findTool ("xdotool"), "mousemove" };

    // --sync waits for the pointer to arrive: for a motion that never comes when it is there already.
    auto* x = static_cast<::Display*> (windowSystem);
    ::Window root = 0, child = 0;
    int rootX = -1, rootY = -1, windowX = 0, windowY = 0;
    unsigned int buttons = 0;

    // --sync is added when the pointer's position cannot be read or differs from the target. With
    // the pointer already at (640, 512) and that same target, it is left out, since xdotool would
    // wait for a motion event that never arrives.
    if (x == nullptr || ! XQueryPointer (x, DefaultRootWindow (x), &root, &child, &rootX, &rootY, &windowX, &windowY, &buttons)
         || juce::Point<int> (rootX, rootY) != screenPosition)
        command.add ("--sync");

    command.addArray ({ juce::String (screenPosition.x), juce::String (screenPosition.y) });
    command.addArray (thenDo);
    return command;
}

bool DemoSession::waitForFocusedButton (const juce::String& title, int numButtons, int index, int timeoutMs, juce::String& seen)
{
    juce::Image box;

    const bool shown = waitUntil ([&]
    {
        // The image, the button count and the focus are all taken from one grab, so they describe
        // the same moment.
        box = windowImage (title);
        const auto buttons = BoxButtons::find (box);
        juce::String why;
        const auto focused = BoxButtons::findFocused (box, buttons, LookAndFeelCustom::focusColour, &why);

        // seen is rewritten on every look, so on timeout it describes the last look only.
        if (! box.isValid())
            seen = "no window \"" + title + "\"";
        else
            seen = juce::String ((int) buttons.size()) + " buttons, focused " + juce::String (focused) + " (" + why + ")";

        return (int) buttons.size() == numButtons && focused == index;
    }, timeoutMs);

    // What was seen last stays for whoever looks into a failure.
    if (! shown && box.isValid())
        ScreenText::savePng (box, folder.getChildFile ("box.png"));

    return shown;
}

const juce::Image& DemoSession::lookAtScreen()
{
    // The whole screen is grabbed, so the window areas that readText and colourAt offset by
    // windowOrigin fall inside it wherever the window lies.
    screenshotImage = screenImage ({ 0, 0, screenWidth, screenHeight });
    return screenshotImage;
}

juce::Colour DemoSession::colourAt (juce::Point<int> windowPosition)
{
    const auto p = windowPosition + windowOrigin;
    // Before any lookAtScreen there is no valid image, and the result is a default colour.
    return screenshotImage.isValid() ? screenshotImage.getPixelAt (p.x, p.y) : juce::Colour();
}

juce::Colour DemoSession::liveColourAt (juce::Point<int> windowPosition)
{
    // Grabs a single 1 x 1 area, which keeps each call to a few milliseconds.
    const auto pixel = screenImage ({ windowPosition.x + windowOrigin.x, windowPosition.y + windowOrigin.y, 1, 1 });
    return pixel.isValid() ? pixel.getPixelAt (0, 0) : juce::Colour();
}

juce::String DemoSession::readText (juce::Rectangle<int> windowArea, bool singleLine, bool lightText)
{
    // Each read overwrites the same crop file in the folder, so a kept session holds the crop of
    // its last read.
    return ScreenTools::readText (screenshotImage, windowArea + windowOrigin, singleLine, lightText, folder.getChildFile ("crop.png"));
}

bool DemoSession::waitForText (juce::Rectangle<int> windowArea, const juce::String& wanted, bool singleLine, int timeoutMs,
                               bool lightText)
{
    return waitUntil ([&]
    {
        lookAtScreen();
        return readText (windowArea, singleLine, lightText).contains (wanted);
    }, timeoutMs, [this] { return isRunning(); });
}

bool DemoSession::waitForTextGone (juce::Rectangle<int> windowArea, const juce::String& text, bool singleLine, int timeoutMs,
                                   bool lightText)
{
    return waitUntil ([&]
    {
        lookAtScreen();
        return ! readText (windowArea, singleLine, lightText).contains (text);
    }, timeoutMs);
}

bool DemoSession::waitForMenu (int timeoutMs)
{
    // The tool's popup menus are windows of their own, named "menu".
    return waitUntil ([this] { return isWindowShown ("menu"); }, timeoutMs);
}

juce::uint32 DemoSession::deadlineAfter (int timeoutMs)
{
    return TestPatience::deadlineAfter (timeoutMs);
}

bool DemoSession::waitUntil (std::function<bool()> condition, int timeoutMs)
{
    // A stillWorthIt that always holds turns this into a plain poll with a deadline.
    return waitUntil (std::move (condition), timeoutMs, [] { return true; });
}

bool DemoSession::waitUntil (std::function<bool()> condition, int timeoutMs, std::function<bool()> stillWorthIt)
{
    const auto end = deadlineAfter (timeoutMs);

    // A look costs a few milliseconds (a read of pixels from the X server, a file); the pause
    // between looks only keeps a wait from taking a core of its own.
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > end || ! stillWorthIt())
            return false;

        juce::Thread::sleep (lookAgainMs);
    }

    return true;
}

bool DemoSession::click (juce::Point<int> windowPosition)
{
    return runTool (moveMouseTo (windowPosition + windowOrigin, { "click", "1" }));
}

bool DemoSession::openTab (juce::Point<int> tabButton, int timeoutMs)
{
    // The tab in front is filled dark; its text lies in the middle.
    const juce::Colour frontTabColour (0xff505050);

    if (! click (tabButton))
        return false;

    // All 36 pixels of a 6 x 6 square must be within 6 of the front colour on each channel. For a
    // tab button at (300, 12) the square spans x 230 to 235 and y 4 to 9 of the window.
    return waitUntil ([&] { return countLivePixels ({ tabButton.x - 70, 4, 6, 6 }, frontTabColour, 6) == 36; }, timeoutMs);
}

bool DemoSession::drag (juce::Point<int> from, juce::Point<int> to)
{
    // The window takes the events in the order they come: each move is waited for until the pointer
    // is there, nothing more.
    const auto a = from + windowOrigin, b = to + windowOrigin, middle = (a + b) / 2;
    auto command = moveMouseTo (a, { "mousedown", "1" });
    command.addArray ({ "mousemove", "--sync", juce::String (middle.x), juce::String (middle.y),
                        "mousemove", "--sync", juce::String (b.x), juce::String (b.y), "mouseup", "1" });
    return runTool (command);
}

bool DemoSession::moveMouse (juce::Point<int> windowPosition)
{
    // Without --sync, which waits for a motion that never comes when the mouse is already there.
    const auto p = windowPosition + windowOrigin;
    return runTool ({ "env", "DISPLAY=" + displayName, findTool ("xdotool"), "mousemove",
                      juce::String (p.x), juce::String (p.y) });
}

bool DemoSession::scrollDown (juce::Point<int> windowPosition, int notches)
{
    // X reports the wheel turning towards the user as button 5, so each repeated click is one
    // notch down.
    return runTool (moveMouseTo (windowPosition + windowOrigin, { "click", "--repeat", juce::String (notches), "5" }));
}

bool DemoSession::type (const juce::String& text)
{
    // The 30 ms delay between keys gives the demo time to take each one.
    return runTool ({ "env", "DISPLAY=" + displayName, findTool ("xdotool"), "type", "--delay", "30", text });
}

bool DemoSession::key (const juce::String& keyName)
{
    return runTool ({ "env", "DISPLAY=" + displayName, findTool ("xdotool"), "key", keyName });
}

juce::StringArray DemoSession::readProductLog (const juce::String& fileName) const
{
    const auto text = home.getChildFile (fileName).loadFileAsString();
    // Everything after the last newline is dropped, and a log with no newline at all yields no
    // lines: "a\nb" reads as just "a".
    return juce::StringArray::fromLines (text.substring (0, text.lastIndexOfChar ('\n') + 1).trimEnd());
}

juce::StringArray DemoSession::productWrites() const
{
    return readProductLog ("pellion-demo-product-writes.txt");
}

juce::StringArray DemoSession::productCommands() const
{
    return readProductLog ("pellion-demo-product-commands.txt");
}

juce::StringArray DemoSession::productRequests() const
{
    return readProductLog ("pellion-demo-product-requests.txt");
}

juce::StringArray DemoSession::productAnswers() const
{
    return readProductLog ("pellion-demo-product-answers.txt");
}

int DemoSession::countLines (const juce::StringArray& lines, const juce::String& linePrefix)
{
    int count = 0;

    // An empty prefix matches every line, because every string starts with the empty string.
    for (auto& line : lines)
        count += line.startsWith (linePrefix) ? 1 : 0;

    return count;
}

bool DemoSession::waitForProductAnswers (const juce::String& linePrefix, int count, int timeoutMs)
{
    // The count is checked with >=, so more messages than asked for still end the wait; it gives
    // up early once the demo has ended.
    return waitUntil ([&] { return countLines (productAnswers(), linePrefix) >= count; }, timeoutMs, [this] { return isRunning(); });
}

bool DemoSession::waitForProductRequests (const juce::String& linePrefix, int count, int timeoutMs)
{
    return waitUntil ([&] { return countLines (productRequests(), linePrefix) >= count; }, timeoutMs, [this] { return isRunning(); });
}

bool DemoSession::waitForProductWrite (const juce::String& linePrefix, int timeoutMs)
{
    return waitUntil ([&]
    {
        // The write log is read again on every look, so a write that is logged late is still
        // found.
        for (auto& line : productWrites())
            if (line.startsWith (linePrefix))
                return true;

        return false;
    }, timeoutMs);
}

bool DemoSession::moveWindowTo (juce::Point<int> screenPosition)
{
    const auto windows = findMainWindows();

    if (windows.empty())
        return false;

    auto* x = static_cast<::Display*> (windowSystem);
    XMoveWindow (x, windows.front(), screenPosition.x, screenPosition.y);
    // The flush sends the move to the X server at once; without it the request could wait in this
    // connection's buffer.
    XFlush (x);

    if (! waitUntil ([this, screenPosition] { return windowArea ("Pellion Tools").getPosition() == screenPosition; }, 10000))
        return false;

    // windowOrigin only changes once the server reports the window at its new place, so window
    // positions never point at a window still on its way.
    windowOrigin = screenPosition;
    return true;
}

int DemoSession::countLivePixels (juce::Rectangle<int> windowAreaToLookAt, juce::Colour colour, int tolerance)
{
    // The area is clipped to the screen, so pixels beyond the screen's edge are never counted.
    const auto image = screenImage ((windowAreaToLookAt + windowOrigin).getIntersection ({ 0, 0, screenWidth, screenHeight }));
    int count = 0;

    for (int py = 0; py < image.getHeight(); ++py)
    {
        for (int px = 0; px < image.getWidth(); ++px)
        {
            const auto c = image.getPixelAt (px, py);
            // Only red, green and blue are compared; alpha is ignored.
            count += std::abs (c.getRed() - colour.getRed()) <= tolerance && std::abs (c.getGreen() - colour.getGreen()) <= tolerance
                       && std::abs (c.getBlue() - colour.getBlue()) <= tolerance ? 1 : 0;
        }
    }

    return count;
}
