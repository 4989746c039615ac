#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "device/ClockTimer.h"

class WindowViews;
class StatusLine;

/** Finds the product among the MIDI ports and watches it: one tick a second.

    While nothing is served, each tick scans the ports and connects to the product it finds. While a
    product is served and nothing waits, each tick scans again; a changed result or changed ports
    count as a lost product, whose reset the main component runs shortly after. A request that goes
    unanswered with the product's ports gone lets the product go the same way, also in manual mode,
    where no tick runs. On two models the tick also sends the Active Sensing keep-alive.
*/
class ConnectionMonitor : private ClockTimer
{
public:
    static constexpr int intervalMs = 1000;
    /** The status line once a product connected by hand is gone: no search follows to say more. */
    static constexpr const char* productGoneStatus = "The device was disconnected";

    ConnectionMonitor (WindowViews& views, StatusLine& statusLine);
    ~ConnectionMonitor() override;

    /** Ends the connection of the moment (closed by the tool) and starts the search again. */
    void restartDeviceSearch();
    /** A request went unanswered with the product's ports gone: the product is let go as a lost
        one is, also when no tick looks (manual mode). */
    void productGone();
    /** One tick of the monitor. */
    void tick();
    /** Watches the product that answers as its bootloader, after an upgrade connected by hand. */
    void watchBootloader();
    /** After the reset of a lost product: nothing is served. */
    void forgetProduct();

    void start()                      { startTimer (intervalMs); }
    void stop()                       { stopTimer(); }
    bool isRunning() const noexcept   { return isTimerRunning(); }

    /** 0 nothing served, 13 a product in firmware-upgrade mode, else the product code served. */
    int connectionState = 0;
    /** The chosen ports' positions in the Settings page's lists (255 none), written by the port scan. */
    int selectedInputIndex = 255;
    int selectedOutputIndex = 255;
    /** The scan result when the product was taken (-1 after a disconnect). */
    int lastScanCode = -1;

private:
    void timerCallback() override     { tick(); }
    /** Connects the product found (code negative: one in firmware-upgrade mode, which keeps no
        code); false, and says so, when its ports can't be opened or it can't be asked. */
    bool connect (int code);
    void scheduleDisconnect();
    void sendKeepAlive();

    WindowViews& window;
    StatusLine& status;
    /** A lost product's disconnect is on its way: no tick looks again until it has run. */
    bool disconnectScheduled = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (ConnectionMonitor)
    JUCE_DECLARE_NON_COPYABLE (ConnectionMonitor)
};
