#pragma once

#include "device/DeviceTypes.h"
#include "device/DeviceTimer.h"
#include "device/LostAnswers.h"
#include "device/ConnectionProgress.h"
#include "device/TableSizes.h"

/** One connection to a product: everything the tool keeps of it, from the search that finds the
    product to the connection's end, and the road it takes.

    The road, one Stage at a time:
    - searching: the tool looks for a product. In automatic mode the connection monitor scans the
      computer's ports every second; in manual mode the user chooses a product and its ports. A
      connection is made searching when the tool starts, when the search starts again ("Auto detect"
      turned on, another product chosen in the list, the end of an upgrade's restart) and whenever
      a connection ends.
    - The monitor finds a product, or "Connect" is pressed: the searching connection ends and a new
      one opens the product's ports and asks the core its ports name who it is. The core that
      answers decides the next stage:
      - deviceCore: the product's device core answered; the firmware check runs, then the tool
        turns to the host core;
      - switching: the half second after the turn, until the identity request goes to the host core;
      - hostCore: the host core is asked who it is (a Dorvin is also asked for its module);
      - bootloader: only the product's bootloader answers; an upgrade goes on in it;
      - reading: the read of all settings runs, and ends with the end-of-reading command;
      - connected: everything was read; the user's edits go out as they are made.
    - closing: the product was told that the tool goes away (the close-connection request). Nothing
      more goes out to it, and no timer of the connection fires any more.
    - closed: the connection has ended, once: closed by the tool (at quit, or as the search starts
      again), the product lost (its ports went), replaced by another connection ("Connect", the
      monitor finding a product), or given up in manual mode (a request went unanswered with the
      product's ports gone, and no monitor looks). What the product sends to it is dropped, what it
      posted to the window is not shown, and none of its timers fires.

    Everything that belongs to the connection is declared here, and ends with it: the requests that
    went unanswered or refused, with the pause and the retries (LostAnswers), the turn to the host
    core and its delayed identity request, whether the preset the product is on is in doubt, what
    the product reported of its host ports, the device report due a while after its first attached
    device, the two looks a host record and a descriptor dump schedule, and how far its reads, its
    curve write, its dump and its device report have come (ConnectionProgress). The device object owns
    the one connection of the moment and makes a new one when it ends; the parts that decide (the
    request chain, the information replies) read and change the connection's state and start its
    timers, and the device object serves the timers when they expire.
*/
class DeviceConnection
{
public:
    enum class Stage { searching, deviceCore, switching, hostCore, bootloader, reading, connected, closing, closed };

    /** How a connection ends. */
    enum class End { closedByTool, productLost, replaced, givenUp };

    /** The connection's timers (the pause after an unanswered request is the lost answers' own). */
    enum class Timer
    {
        retry,          ///< a request in the pause of its own may be asked again
        identity,       ///< the identity request that follows a turn to the host core
        deviceReport,   ///< the report of the devices on the host ports
        hubLook,        ///< the look at the hub after a host port was emptied
        dumpEnd,        ///< the end of a descriptor dump
        pauseEnd        ///< the pause after an unanswered or refused request is over
    };

    /** Serves the connection's timers, on the message thread, while the connection is neither
        closing nor closed. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void connectionTimerExpired (Timer timer) = 0;
    };

    static constexpr int identityRequestDelayMs = 500;
    static constexpr int hubLookDelayMs = 1000;
    static constexpr int deviceReportDelayMs = 5000;
    static constexpr int dumpEndDelayMs = 3000;

    /** A new connection, searching. The count of failed requests goes on from the one before. */
    DeviceConnection (int id, Owner& owner, int failuresSoFar);

    /** Tells this connection from every other: what it posted and what its product sent carry it. */
    int getId() const noexcept                 { return id; }
    Stage getStage() const noexcept            { return stage; }
    /** Goes on to a stage of its road; a connection closing or closed stays so. */
    void moveTo (Stage next) noexcept;
    /** True once the product was told that the tool goes away, and once the connection ended. */
    bool isClosed() const noexcept             { return stage == Stage::closing || stage == Stage::closed; }
    bool hasEnded() const noexcept             { return stage == Stage::closed; }

    /** The product was told that the tool goes away: every timer stops, and nothing is asked again. */
    void close();
    /** The connection ends: every timer stops, and it is closed for good. */
    void end();

    /** Starts a timer, in place of an earlier start of it; nothing once the connection is closing. */
    void start (Timer timer, int milliseconds);
    /** Starts a timer unless it runs already: one look covers whatever comes meanwhile. */
    void startOnce (Timer timer, int milliseconds);
    void stop (Timer timer);
    bool isRunning (Timer timer) const;

    /** The requests that went unanswered or were refused: the pause, the retries, the episode. */
    LostAnswers lostAnswers;
    /** A request of the preset setting failed: until it is read back or written, the tool can't
        tell which preset the product is on. */
    bool presetInDoubt = false;
    /** A read of all settings was started: from then on, what a lost or refused request left
        unknown is read again. */
    bool settingsReadStarted = false;
    /** What the product reported of its host ports (records 0..A-1 the inputs, A..2A-1 the
        outputs); empty when the connection begins. */
    UsbHostDevice hostDevices[TableSizes::numUsbHostRecords];
    /** How far its reads, its curve write, its dump and its device report have come. */
    ConnectionProgress progress;

private:
    void expired (Timer timer);

    const int id;
    Owner& owner;
    Stage stage = Stage::searching;
    /** One for each Timer before pauseEnd, in their order. */
    DeviceTimer timers[(int) Timer::pauseEnd] { DeviceTimer ([this] { expired (Timer::retry); }),
                                                DeviceTimer ([this] { expired (Timer::identity); }),
                                                DeviceTimer ([this] { expired (Timer::deviceReport); }),
                                                DeviceTimer ([this] { expired (Timer::hubLook); }),
                                                DeviceTimer ([this] { expired (Timer::dumpEnd); }) };

    JUCE_DECLARE_NON_COPYABLE (DeviceConnection)
};
