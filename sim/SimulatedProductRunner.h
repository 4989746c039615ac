#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "sim/SimulatedProduct.h"

/** One simulated product as the computer sees it: plugged into USB or not, with
    one MIDI input and one MIDI output, answering on its own thread.

    Requests the tool sends are queued and answered one at a time, in order, like
    the framework's MIDI input thread delivers the real product's replies. Every
    message received and sent is logged. A restart into the bootloader
    re-enumerates the product: its ports disappear (a product slow to leave the
    bus keeps them a while first, answering nothing), and come back with the
    bootloader's names and new identifiers after the configured delay.

    "Input" and "output" are seen from the tool: the tool opens the input to
    receive replies and the output to send requests.
*/
class SimulatedProductRunner
{
public:
    /** Where an opened input delivers: the input's identifier and the message. */
    using Receiver = std::function<void (const juce::String& sourceIdentifier, const juce::MidiMessage& message)>;

    explicit SimulatedProductRunner (const SimulatedProduct::Config& config);
    ~SimulatedProductRunner();

    SimulatedProduct& getProduct() noexcept  { return product; }

    //==============================================================================
    /** Plugs the product in with new port identifiers (nothing when it already is). After an
        unplug the product starts afresh (SimulatedProduct::powerUp): held in its bootloader when
        holdInBootloader is set. */
    void plugIn (bool holdInBootloader = false);
    /** Unplugs it: queued requests are dropped, opened ports go dead, a due re-enumeration is
        cancelled, and the product loses its power. */
    void unplug();
    bool isPluggedIn() const;
    /** A short dropout: the product is unplugged and plugged in again at once. It starts afresh,
        and its ports come back under the same names with new identifiers. */
    void replug();

    /** The product's ports while plugged in. */
    juce::MidiDeviceInfo getInputInfo() const;
    juce::MidiDeviceInfo getOutputInfo() const;

    //==============================================================================
    /** Connects a receiver to the input with this identifier. Returns the connection's
        id, or -1 when the identifier is not the input of the plugged product. The
        connection receives nothing until it is started. */
    int connectInput (const juce::String& identifier, Receiver receiver);
    void setInputStarted (int connection, bool started);
    /** Ends a connection; once this returns, its receiver is not called any more. */
    void disconnectInput (int connection);

    /** A message the tool sends to the output with this identifier. False (and the
        message dropped) when that port is gone. */
    bool receiveFromTool (const juce::String& outputIdentifier, const juce::MidiMessage& message);

    //==============================================================================
    /** Attaches a USB device to a host port and sends the records of the slots it takes; returns its handle. */
    int attachUsbDevice (const SimulatedProduct::UsbDeviceSpec& spec);
    /** Detaches a device and sends the records of the slots it frees. */
    void detachUsbDevice (int deviceHandle);
    void sendDeviceResetNotice();
    void sendUsbError (int code);
    /** Sends messages as if the product sent them on its own. */
    void sendUnsolicited (const juce::Array<juce::MemoryBlock>& messages);
    /** The preset is changed on the product's own controls. */
    void changePresetOnProduct (int preset);
    /** After programming: leaves the bootloader and re-enumerates as the application, in a new version when one is given. */
    void replugAsApplication (SimulatedProduct::FirmwareVersion newVersion = {});
    /** A pause before each message the product sends: on the virtual device clock when one is
        installed, else in real time. */
    void setReplyDelay (int milliseconds);
    /** A pause before each message the product sends, in real time whatever the clock: a product
        slower than the machine running it. */
    void setReplyDelayInRealTime (int milliseconds);

    //==============================================================================
    /** Every message the product received while plugged in, in order, as raw bytes. */
    juce::Array<juce::MemoryBlock> getReceivedMessages() const;
    /** Every message the product sent while plugged in, in order, as raw bytes. */
    juce::Array<juce::MemoryBlock> getSentMessages() const;
    void clearLogs();

    /** Told of every request that reaches the product (on the thread the tool sends from, before the
        product can answer it) and of every message the product sends (on the product's thread, before
        the tool receives it), for whoever watches a demo. Set before the product is plugged in. */
    std::function<void (const juce::MemoryBlock&)> onRequestReceived, onMessageSent;

    /** Waits until nothing is queued or being answered and no re-enumeration is due. */
    bool waitUntilIdle (int timeoutMs);

    /** True when no simulated product works now: each has nothing queued or being answered and
        no re-enumeration due, or waits for the virtual clock (its late answer). Then only the
        device clock can move anything on. */
    static bool areAllWaiting();

    //==============================================================================
    /** A fault on the way between the product and the tool, injected once. */
    enum class FaultOnTheWay
    {
        dropAnswer,         ///< the request is carried out, its answer is lost
        corruptAnswerByte,  ///< one byte between F0 and F7 of the answer has its lowest bit flipped
        truncateAnswer,     ///< the answer loses its tail: F7 follows one of its earlier bytes
        delayAnswer,        ///< the answer arrives only after the given delay: on the virtual device
                            ///< clock when one is installed, else in real time
        unplugWhileOut,     ///< the product is unplugged as the request arrives; it is not carried out
        refuseWithError,    ///< the product answers with an error: an acknowledgement whose count
                            ///< (or, for programming, whose status) the tool refuses
        dropHostRecords,    ///< the answer arrives, the host-port records the product sends after it are lost
        loseRequest         ///< the request is lost on its way: the product neither carries it out nor answers
    };

    /** Injects a fault at the request of this index (from 0) among the settings, command and
        programming requests the product receives from now on; information requests (the identity
        request and the like) and bytes that are no request are not counted. The byte a corruption
        or a truncation picks follows from the index. Replaces the faults not injected yet. */
    void injectFaultOnce (FaultOnTheWay fault, int requestIndex, int delayMs = 0);
    /** Adds a fault at the request of this index, counted from the same start as the faults
        injected before and not injected yet (or from now on, when there are none). */
    void injectFaultAlso (FaultOnTheWay fault, int requestIndex, int delayMs = 0);
    /** True once every fault asked for was injected. */
    bool faultWasInjected() const;

    /** The link goes deaf, as a stalled USB link does: every request the tool sends is lost on its
        way, neither carried out nor answered, for this many milliseconds of the device clock, or
        (for a negative time) until hearAgain. What the product sends on its own still arrives. */
    void goDeaf (int milliseconds = -1);
    /** The link carries the tool's requests again. */
    void hearAgain();
    /** True while the link loses the tool's requests. */
    bool isDeaf() const;
    /** The requests the link lost on their way (a deaf link, or the fault loseRequest), in order. */
    juce::Array<juce::MemoryBlock> getLostRequests() const;

private:
    struct ArmedFault
    {
        FaultOnTheWay fault = FaultOnTheWay::dropAnswer;
        int requestIndex = 0, delayMs = 0;
    };

    /** The fault a request meets, decided as it is sent: the faults count requests in the order the
        tool sends them. */
    struct DueFault
    {
        bool due = false;
        ArmedFault fault;
    };

    struct Job
    {
        int enumeration = 0;
        bool isRequest = false;
        juce::MemoryBlock request;
        DueFault fault;
        juce::Array<juce::MemoryBlock> messages;
    };

    struct Connection
    {
        int id = 0;
        Receiver receiver;
        bool started = false;
    };


    void run();
    void process (const Job& job);
    /** Counts the request; when an armed fault is due, gives it (and disarms it). Called with
        stateLock held. */
    DueFault takeDueFault (const juce::MemoryBlock& request);
    /** True while the link is deaf. Called with stateLock held. */
    bool isDeafNow() const;
    /** Makes the answer an error the tool refuses. */
    static void refuseAnswer (juce::MemoryBlock& answer);
    static void spoilAnswer (juce::MemoryBlock& answer, FaultOnTheWay fault, int requestIndex);
    /** Takes the ports away: queued requests dropped, opened ports dead, no re-enumeration due. */
    void removePorts();
    void deliver (const juce::MemoryBlock& message, int enumeration);
    void reenumerate();
    bool pauseUnlessExiting (int milliseconds);
    /** Waits until the installed virtual clock has moved on by this much; false when there is no
        virtual clock (nothing waited) or the runner is ending. */
    bool waitForVirtualClock (int milliseconds);
    bool isWorking() const;

    SimulatedProduct product;
    const int runnerId;

    mutable std::mutex stateLock;   // plugging, jobs, logs and scheduling
    std::condition_variable stateChanged;
    bool plugged = false;
    int enumeration = 0;
    juce::MidiDeviceInfo inputInfo, outputInfo;
    std::deque<Job> jobs;
    bool busy = false;
    bool reenumerationDue = false;
    std::chrono::steady_clock::time_point reenumerationTime;
    int replyDelayMs = 0;
    bool replyDelayInRealTime = false;
    bool exiting = false;
    bool powerLost = false;
    bool waitingForClock = false;
    /** Lets the virtual clock's call know whether the runner still lives: both run on the message thread. */
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);
    std::vector<ArmedFault> armedFaults;
    int requestsCounted = 0;
    bool anyFaultInjected = false;
    juce::Array<juce::MemoryBlock> receivedLog, sentLog, lostLog;
    /** Deaf until this time of the device clock; deafForGood until told otherwise. */
    double deafUntil = 0.0;
    bool deafForGood = false;

    juce::CriticalSection connectionLock;   // held while delivering; taken before stateLock, never after
    std::vector<Connection> connections;
    int nextConnectionId = 1;

    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedProductRunner)
};
