/*
 * Puts a SimulatedProduct behind a pair of simulated MIDI ports and lets it answer on its own
 * thread. The tool's requests enter through receiveFromTool, which loses or marks them according
 * to deafness and armed faults, then queues them as jobs; unsolicited messages join the same
 * queue. The thread in run takes each job, has the product answer it, spoils or delays the
 * answers, and hands them to every started input connection. Plugging in and re-enumerating give
 * the ports new identifiers, so connections and queued answers of an older enumeration are
 * dropped. State is guarded by stateLock and connections by connectionLock; when both are held,
 * connectionLock is taken first.
 */
#include "sim/SimulatedProductRunner.h"
#include "sim/VirtualDeviceClock.h"
#include "device/DeviceClock.h"

namespace
{
    // Each runner takes the next number as its id, which goes into its port identifiers so those
    // of two runners never match.
    std::atomic<int> runnerCount { 0 };

    /** Every runner alive, so that the test pump can see whether any of them works. */
    std::mutex runnersLock;
    // Filled by the constructor and emptied by the destructor under runnersLock; areAllWaiting
    // walks it.
    std::vector<const SimulatedProductRunner*> runners;

    // Copies the message's raw bytes into a block, so the job keeps its own copy of the request.
    juce::MemoryBlock bytesOf (const juce::MidiMessage& message)
    {
        return { message.getRawData(), (size_t) message.getRawDataSize() };
    }
}

//==============================================================================
SimulatedProductRunner::SimulatedProductRunner (const SimulatedProduct::Config& config)
    : product (config),
      runnerId (++runnerCount)
{
    {
        const std::lock_guard<std::mutex> sl (runnersLock);
        runners.push_back (this);
    }

    // Started last, once the product and the id exist, since the thread uses both.
    thread = std::thread ([this] { run(); });
}

SimulatedProductRunner::~SimulatedProductRunner()
{
    {
        const std::lock_guard<std::mutex> sl (runnersLock);
        // Unregistered first, so areAllWaiting stops asking this runner before its thread ends.
        runners.erase (std::find (runners.begin(), runners.end(), this));
    }

    {
        const std::lock_guard<std::mutex> sl (stateLock);
        // Set under the lock so the thread sees it when woken, whether it waits in run,
        // waitForVirtualClock or pauseUnlessExiting; each of those then returns and the join below
        // completes.
        exiting = true;
    }

    stateChanged.notify_all();
    thread.join();
}

//==============================================================================
void SimulatedProductRunner::plugIn (bool holdInBootloader)
{
    {
        const std::lock_guard<std::mutex> sl (stateLock);
        // A pending re-enumeration is cancelled, so the thread does not plug in a second time.
        reenumerationDue = false;

        // Plugging in a runner that is already plugged leaves its ports as they are.
        if (! plugged)
        {
            // Back on power after an unplug, the product starts afresh.
            if (std::exchange (powerLost, false))
                product.powerUp (holdInBootloader);

            plugged = true;
            // A new enumeration gives new identifiers: for runner 2 the third plug-in gives
            // simulated-2-3-in and simulated-2-3-out, so connections and answers tied to
            // simulated-2-2 no longer match.
            ++enumeration;

            const auto prefix = "simulated-" + juce::String (runnerId) + "-" + juce::String (enumeration);
            inputInfo = { product.getInputPortName(), prefix + "-in" };
            outputInfo = { product.getOutputPortName(), prefix + "-out" };
        }
    }

    stateChanged.notify_all();
}

void SimulatedProductRunner::unplug()
{
    {
        const std::lock_guard<std::mutex> sl (stateLock);
        // Marked so the next plugIn powers the product up again; reenumerate calls removePorts
        // alone and leaves this flag as it is.
        powerLost = true;
    }

    removePorts();
}

void SimulatedProductRunner::removePorts()
{
    {
        const std::lock_guard<std::mutex> sl (stateLock);
        plugged = false;
        reenumerationDue = false;
        // Queued requests and unsolicited messages are thrown away unanswered.
        jobs.clear();
        inputInfo = {};
        outputInfo = {};
    }

    stateChanged.notify_all();

    // Taken only after stateLock is released, keeping connectionLock ahead of stateLock.
    const juce::ScopedLock sl (connectionLock);
    connections.clear();
}

void SimulatedProductRunner::replug()
{
    unplug();
    // plugIn finds powerLost set and so restarts the product through powerUp.
    plugIn();
}

bool SimulatedProductRunner::isPluggedIn() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return plugged;
}

juce::MidiDeviceInfo SimulatedProductRunner::getInputInfo() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return inputInfo;
}

juce::MidiDeviceInfo SimulatedProductRunner::getOutputInfo() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return outputInfo;
}

//==============================================================================
int SimulatedProductRunner::connectInput (const juce::String& identifier, Receiver receiver)
{
    const juce::ScopedLock sl (connectionLock);

    {
        const std::lock_guard<std::mutex> state (stateLock);

        // An identifier of an earlier enumeration is refused, as is any while unplugged; -1 is the
        // failure value.
        if (! plugged || identifier != inputInfo.identifier)
            return -1;
    }

    Connection connection;
    connection.id = nextConnectionId++;
    connection.receiver = std::move (receiver);
    connections.push_back (std::move (connection));
    return connections.back().id;
}

void SimulatedProductRunner::setInputStarted (int connection, bool started)
{
    const juce::ScopedLock sl (connectionLock);

    for (auto& c : connections)
        if (c.id == connection)
            c.started = started;
}

void SimulatedProductRunner::disconnectInput (int connection)
{
    const juce::ScopedLock sl (connectionLock);

    // An unknown id leaves the list unchanged.
    connections.erase (std::remove_if (connections.begin(), connections.end(),
                                       [connection] (const Connection& c) { return c.id == connection; }),
                       connections.end());
}

bool SimulatedProductRunner::receiveFromTool (const juce::String& outputIdentifier, const juce::MidiMessage& message)
{
    {
        const std::lock_guard<std::mutex> sl (stateLock);

        // False tells the tool the output port does not exist now.
        if (! plugged || outputIdentifier != outputInfo.identifier)
            return false;

        Job job;
        job.enumeration = enumeration;
        job.isRequest = true;
        job.request = bytesOf (message);

        // A request lost on its way never reaches the product: it is neither received nor counted.
        if (isDeafNow())
        {
            // The send still returns true, as the tool sees it succeed. Deafness is checked before
            // takeDueFault, so requests lost to it do not advance the fault count.
            lostLog.add (job.request);
            return true;
        }

        // Taken under the lock, so the fault indexes follow the order in which requests arrive.
        job.fault = takeDueFault (job.request);

        if (job.fault.due && job.fault.fault.fault == FaultOnTheWay::loseRequest)
        {
            lostLog.add (job.request);
            return true;
        }

        // onRequestReceived below runs with stateLock held, so it must not call members of this
        // runner that take that lock.
        receivedLog.add (job.request);

        // Told before the product can answer it.
        if (onRequestReceived != nullptr)
            onRequestReceived (job.request);

        jobs.push_back (std::move (job));
    }

    stateChanged.notify_all();
    return true;
}

//==============================================================================
int SimulatedProductRunner::attachUsbDevice (const SimulatedProduct::UsbDeviceSpec& spec)
{
    // Stays -1 if the product gives no handle.
    int handle = -1;
    sendUnsolicited (product.attachUsbDevice (spec, &handle));
    return handle;
}

void SimulatedProductRunner::detachUsbDevice (int deviceHandle)
{
    sendUnsolicited (product.detachUsbDevice (deviceHandle));
}

void SimulatedProductRunner::sendDeviceResetNotice()
{
    sendUnsolicited ({ product.makeDeviceResetNotice() });
}

void SimulatedProductRunner::sendUsbError (int code)
{
    sendUnsolicited ({ product.makeUsbError (code) });
}

void SimulatedProductRunner::sendUnsolicited (const juce::Array<juce::MemoryBlock>& messages)
{
    {
        const std::lock_guard<std::mutex> sl (stateLock);

        // Messages made while unplugged are lost, and an attach or detach that changed no slot
        // sends nothing.
        if (! plugged || messages.isEmpty())
            return;

        Job job;
        job.enumeration = enumeration;
        job.messages = messages;
        jobs.push_back (std::move (job));
    }

    stateChanged.notify_all();
}

void SimulatedProductRunner::changePresetOnProduct (int preset)
{
    product.changePresetOnProduct (preset);
}

void SimulatedProductRunner::replugAsApplication (SimulatedProduct::FirmwareVersion newVersion)
{
    product.leaveBootloader (newVersion);
    // The product leaves its bootloader first, so the new ports carry the application's names.
    reenumerate();
}

void SimulatedProductRunner::setReplyDelay (int milliseconds)
{
    const std::lock_guard<std::mutex> sl (stateLock);
    replyDelayMs = juce::jmax (0, milliseconds);
    // Without real time, the delay runs on the virtual device clock when one is installed.
    replyDelayInRealTime = false;
}

void SimulatedProductRunner::setReplyDelayInRealTime (int milliseconds)
{
    const std::lock_guard<std::mutex> sl (stateLock);
    replyDelayMs = juce::jmax (0, milliseconds);
    replyDelayInRealTime = true;
}

//==============================================================================
juce::Array<juce::MemoryBlock> SimulatedProductRunner::getReceivedMessages() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return receivedLog;
}

juce::Array<juce::MemoryBlock> SimulatedProductRunner::getSentMessages() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return sentLog;
}

void SimulatedProductRunner::clearLogs()
{
    const std::lock_guard<std::mutex> sl (stateLock);
    receivedLog.clear();
    sentLog.clear();
    lostLog.clear();
}

bool SimulatedProductRunner::waitUntilIdle (int timeoutMs)
{
    std::unique_lock<std::mutex> sl (stateLock);
    // False on timeout; a pending re-enumeration counts as work, so this returns true only once
    // the new ports exist.
    return stateChanged.wait_for (sl, std::chrono::milliseconds (timeoutMs),
                                  [this] { return jobs.empty() && ! busy && ! reenumerationDue; });
}

bool SimulatedProductRunner::isWorking() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    // A runner parked on the virtual clock does not count as working, so the test pump may move
    // the clock; a pending re-enumeration runs on the real clock and counts as working.
    return (! waitingForClock && (busy || ! jobs.empty())) || reenumerationDue;
}

bool SimulatedProductRunner::areAllWaiting()
{
    const std::lock_guard<std::mutex> sl (runnersLock);
    // Each runner's stateLock is taken while runnersLock is held.
    return std::none_of (runners.begin(), runners.end(), [] (auto* runner) { return runner->isWorking(); });
}

//==============================================================================
void SimulatedProductRunner::injectFaultOnce (FaultOnTheWay fault, int requestIndex, int delayMs)
{
    {
        const std::lock_guard<std::mutex> sl (stateLock);
        // Earlier faults are cleared, so the one armed below is the only one.
        armedFaults.clear();
        anyFaultInjected = false;
    }

    injectFaultAlso (fault, requestIndex, delayMs);
}

void SimulatedProductRunner::injectFaultAlso (FaultOnTheWay fault, int requestIndex, int delayMs)
{
    const std::lock_guard<std::mutex> sl (stateLock);

    if (armedFaults.empty())
    {
        // The count restarts when the first fault of a set is armed: requestIndex 0 is the first
        // counted request after that, and later faults of the set share the same count.
        requestsCounted = 0;
        anyFaultInjected = false;
    }

    armedFaults.push_back ({ fault, requestIndex, juce::jmax (0, delayMs) });
}

bool SimulatedProductRunner::faultWasInjected() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    // True only once at least one fault fired and none is still armed.
    return anyFaultInjected && armedFaults.empty();
}

SimulatedProductRunner::DueFault SimulatedProductRunner::takeDueFault (const juce::MemoryBlock& request)
{
    const auto* bytes = static_cast<const juce::uint8*> (request.getData());

    // Only system-exclusive requests of at least 10 bytes count, and info requests never do; with
    // nothing armed no count is kept.
    if (request.getSize() < 10 || bytes[0] != 0xF0 || (bytes[6] & 0x0F) == SYSX_TYPE_INFO || armedFaults.empty())
        return {};

    // Example: with faults armed at indexes 0 and 2, the first and third counted requests each
    // take one. Of two faults with one index, only the first found fires; the other stays armed,
    // since the count only grows.
    const int index = requestsCounted++;

    for (auto it = armedFaults.begin(); it != armedFaults.end(); ++it)
    {
        if (it->requestIndex == index)
        {
            DueFault due { true, *it };
            armedFaults.erase (it);
            anyFaultInjected = true;
            return due;
        }
    }

    return {};
}

bool SimulatedProductRunner::isDeafNow() const
{
    // The caller holds stateLock; a deafUntil of 0 means no timed deafness.
    return deafForGood || (deafUntil > 0.0 && DeviceClock::get().getMilliseconds() < deafUntil);
}

void SimulatedProductRunner::goDeaf (int milliseconds)
{
    const std::lock_guard<std::mutex> sl (stateLock);
    // A negative time deafens for good; zero leaves the runner hearing, since the end equals now.
    deafForGood = milliseconds < 0;
    deafUntil = milliseconds < 0 ? 0.0 : DeviceClock::get().getMilliseconds() + milliseconds;
}

void SimulatedProductRunner::hearAgain()
{
    const std::lock_guard<std::mutex> sl (stateLock);
    deafForGood = false;
    deafUntil = 0.0;
}

bool SimulatedProductRunner::isDeaf() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return isDeafNow();
}

juce::Array<juce::MemoryBlock> SimulatedProductRunner::getLostRequests() const
{
    const std::lock_guard<std::mutex> sl (stateLock);
    return lostLog;
}

void SimulatedProductRunner::refuseAnswer (juce::MemoryBlock& answer)
{
    const int size = (int) answer.getSize();

    // Shorter answers are left unchanged.
    if (size < 11)
        return;

    // Byte 8 is a read's or a write's count, or a programming step's status: one more is refused.
    auto* bytes = static_cast<juce::uint8*> (answer.getData());
    // Kept within seven bits: a count of 0x7F becomes 0x00. The checksum before F7 is then remade,
    // so the answer stays well formed while refusing.
    bytes[8] = (juce::uint8) ((bytes[8] + 1) & 0x7F);
    bytes[size - 2] = sysexChecksum (bytes, 6, size - 2);
}

void SimulatedProductRunner::spoilAnswer (juce::MemoryBlock& answer, FaultOnTheWay fault, int requestIndex)
{
    const int size = (int) answer.getSize();

    if (size < 3)
        return;

    auto* bytes = static_cast<juce::uint8*> (answer.getData());
    // Always between byte 1 and the byte before the last, so F0 and the end byte stay. Example:
    // size 12 and requestIndex 13 give 1 + 13 % 10 = 4.
    const int position = 1 + requestIndex % (size - 2);

    if (fault == FaultOnTheWay::corruptAnswerByte)
    {
        bytes[position] ^= 0x01;
    }
    else
    {
        // The answer now ends with F7 at that position and loses what followed.
        bytes[position] = 0xF7;
        answer.setSize ((size_t) position + 1);
    }
}

//==============================================================================
void SimulatedProductRunner::run()
{
    std::unique_lock<std::mutex> sl (stateLock);

    while (! exiting)
    {
        // Re-enumeration comes before queued jobs and is timed on the steady clock, not the
        // virtual one.
        if (reenumerationDue && std::chrono::steady_clock::now() >= reenumerationTime)
        {
            // busy keeps waitUntilIdle and isWorking from seeing an idle runner while plugIn runs
            // without the lock, which plugIn takes itself.
            busy = true;
            sl.unlock();
            plugIn();
            sl.lock();
            busy = false;
            stateChanged.notify_all();
            continue;
        }

        if (jobs.empty())
        {
            if (reenumerationDue)
                stateChanged.wait_until (sl, reenumerationTime);
            else
                stateChanged.wait (sl);

            continue;
        }

        // Jobs run one at a time in arrival order, with the lock released so the product and the
        // receivers may call back into the runner.
        auto job = std::move (jobs.front());
        jobs.pop_front();
        busy = true;

        sl.unlock();
        process (job);
        sl.lock();

        busy = false;
        stateChanged.notify_all();
    }
}

void SimulatedProductRunner::process (const Job& job)
{
    const bool faultDue = job.fault.due;
    const auto& due = job.fault.fault;

    // The product is unplugged instead of answering; the request was logged as received but is
    // never handled.
    if (faultDue && due.fault == FaultOnTheWay::unplugWhileOut)
    {
        unplug();
        return;
    }

    // Unsolicited jobs carry no fault, so only answers are spoiled below, and only the first
    // message, the answer itself; dropHostRecords keeps it and removes everything after.
    auto messages = job.isRequest ? product.handleRequest (job.request) : job.messages;

    if (faultDue && ! messages.isEmpty())
    {
        if (due.fault == FaultOnTheWay::dropAnswer)
            messages.remove (0);
        else if (due.fault == FaultOnTheWay::corruptAnswerByte || due.fault == FaultOnTheWay::truncateAnswer)
            spoilAnswer (messages.getReference (0), due.fault, due.requestIndex);
        else if (due.fault == FaultOnTheWay::refuseWithError)
            refuseAnswer (messages.getReference (0));
        else if (due.fault == FaultOnTheWay::dropHostRecords)
            messages.removeRange (1, messages.size() - 1);
    }

    for (int i = 0; i < messages.size(); ++i)
    {
        int delay;
        bool realTime;

        {
            const std::lock_guard<std::mutex> sl (stateLock);
            delay = replyDelayMs;
            realTime = replyDelayInRealTime;
        }

        // Each message waits the reply delay: on the virtual clock unless real time is asked, with
        // a real pause when none is installed. A false result means the runner is exiting, so
        // nothing more is sent.
        if (delay > 0 && (realTime || ! waitForVirtualClock (delay)) && ! pauseUnlessExiting (delay))
            return;

        // An injected delay comes once, before the first message, on top of the reply delay.
        if (faultDue && due.fault == FaultOnTheWay::delayAnswer && i == 0
             && ! waitForVirtualClock (due.delayMs) && ! pauseUnlessExiting (due.delayMs))
        {
            return;
        }

        // Messages of an enumeration that has since ended are dropped by deliver.
        deliver (messages.getReference (i), job.enumeration);
    }

    // Checked after the answers went out, so the answer to the restart command still reaches the
    // old port.
    if (job.isRequest && product.takeReenumerationRequest())
    {
        // A product slow to leave the bus: its old ports stay while it restarts, and what reaches
        // them meanwhile is never answered (it goes with the ports).
        const int stayMs = product.getConfig().portsStayAfterRestartMs;

        if (stayMs > 0 && ! waitForVirtualClock (stayMs) && ! pauseUnlessExiting (stayMs))
            return;

        {
            // Unplugged meanwhile: no new ports come.
            const std::lock_guard<std::mutex> sl (stateLock);

            // Unplugged or re-enumerated meanwhile: no new ports come.
            if (! plugged || enumeration != job.enumeration)
                return;
        }

        reenumerate();
    }
}

void SimulatedProductRunner::deliver (const juce::MemoryBlock& message, int messageEnumeration)
{
    // Held through the calls to the receivers; CriticalSection is reentrant, so a receiver may
    // call disconnectInput on this thread.
    const juce::ScopedLock sl (connectionLock);
    juce::String source;

    {
        const std::lock_guard<std::mutex> state (stateLock);

        if (! plugged || enumeration != messageEnumeration)
            return;

        // Logged only when delivered, so messages dropped for an old enumeration are not in the
        // sent log.
        sentLog.add (message);
        source = inputInfo.identifier;
    }

    if (onMessageSent != nullptr)
        onMessageSent (message);

    const juce::MidiMessage midiMessage (message.getData(), (int) message.getSize());

    // A copy, so that a receiver may close its own input.
    const auto receivers = connections;

    // Connections not started receive nothing.
    for (auto& connection : receivers)
        if (connection.started)
            connection.receiver (source, midiMessage);
}

void SimulatedProductRunner::reenumerate()
{
    // The product restarts on its own power: only its ports go away for a while.
    removePorts();

    {
        // The thread plugs in again after reenumerationDelayMs on the steady clock; removePorts
        // leaves powerLost as it is, so a restart alone does not make plugIn call powerUp.
        const std::lock_guard<std::mutex> sl (stateLock);
        reenumerationDue = true;
        reenumerationTime = std::chrono::steady_clock::now()
                          + std::chrono::milliseconds (product.getConfig().reenumerationDelayMs);
    }

    stateChanged.notify_all();
}

bool SimulatedProductRunner::waitForVirtualClock (int milliseconds)
{
    auto clock = VirtualDeviceClock::getInstalled();

    // No virtual clock: false, so the caller pauses in real time.
    if (clock == nullptr)
        return false;

    std::unique_lock<std::mutex> sl (stateLock);
    waitingForClock = true;

    // The clock's call clears the flag under the lock as the clock moves, so from that moment on
    // the runner counts as working until it has delivered: the pump never moves the clock past an
    // answer on its way.
    clock->callAfter (milliseconds, [this, runnerAlive = std::weak_ptr<bool> (alive)]
    {
        // alive is owned by the runner, so once the runner is destroyed this call does nothing.
        if (runnerAlive.expired())
            return;

        {
            const std::lock_guard<std::mutex> lock (stateLock);
            waitingForClock = false;
        }

        stateChanged.notify_all();
    });

    // Woken by the clock's call or by the destructor.
    stateChanged.wait (sl, [this] { return ! waitingForClock || exiting; });
    waitingForClock = false;
    // False when the runner is exiting, so the caller stops delivering.
    return ! exiting;
}

bool SimulatedProductRunner::pauseUnlessExiting (int milliseconds)
{
    std::unique_lock<std::mutex> sl (stateLock);
    // True after the whole pause; false as soon as exiting is set.
    return ! stateChanged.wait_for (sl, std::chrono::milliseconds (milliseconds), [this] { return exiting; });
}
