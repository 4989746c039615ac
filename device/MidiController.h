#pragma once

#include <juce_events/juce_events.h>
#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "device/DeviceTypes.h"
#include "device/TableSizes.h"
#include "device/SettingKinds.h"
#include "device/DeviceUserInterface.h"
#include "device/DeviceEvents.h"
#include "device/MidiPortSystem.h"
#include "device/DeviceTimer.h"
#include "device/ItemKnowledge.h"
#include "device/LostAnswers.h"
#include "device/UnwrittenEdits.h"
#include "device/ReplyRing.h"
#include "device/ReplyWait.h"
#include "device/FirmwareProgrammer.h"
#include "device/FirmwareImageAcceptance.h"
#include "device/DeviceInfoReplies.h"
#include "device/ProductPorts.h"
#include "device/SettingCodec.h"
#include "device/DeviceRequestChain.h"
#include "device/DeviceConnection.h"
#include "device/AsyncMessage.h"

/** The one device object of the process.

    It holds the connection to the product, everything known about it and its
    whole settings image for all presets, which every editor reads and changes
    in place. It builds every request, takes every reply and runs the request
    chain, and programs firmware images.

    Everything that belongs to one connection to a product is the connection's
    (DeviceConnection, which tells its road from the first scan to its end): the
    device object holds the connection of the moment and ends it in one place,
    endConnection, which makes the next one.

    Its parts each keep their own state and say what they decide in their own
    header: the reply ring that the MIDI thread fills (ReplyRing), the wait for
    the answer to the request out (ReplyWait), the firmware programming
    (FirmwareProgrammer), the names of the product's ports (PortNames), the
    request chain with its recovery from unanswered and refused requests
    (DeviceRequestChain), the identity and information replies
    (DeviceInfoReplies), the edits not written (UnwrittenEdits) and what the
    model knows (ItemKnowledge). The model's fields stay here, in the device
    model's order; the parts are given the fields they work on. Their
    callbacks reach outward only, and what the window hears of a connection
    comes by a posted message carrying its id.
*/
class MidiController : public juce::MessageListener,
                       public juce::MidiInputCallback,
                       private DeviceConnection::Owner
{
public:
    static constexpr int numPresetRows = TableSizes::numPresetRows;
    static constexpr int numRouterRows = TableSizes::numRouterRows;
    static constexpr int numFilterEntries = TableSizes::numFilterEntries;
    static constexpr int numMapperSlots = TableSizes::numMapperSlots;
    static constexpr int numUsbHostRecords = TableSizes::numUsbHostRecords;
    static constexpr int numUsedHostRecords = TableSizes::numUsedHostRecords;
    static constexpr int numPortReservations = TableSizes::numPortReservations;
    static constexpr int numUsbDevicePortMasks = TableSizes::numUsbDevicePortMasks;
    static constexpr int numCurves = TableSizes::numCurves;
    static constexpr int numCurveWords = TableSizes::numCurveWords;
    static constexpr int replyRingMaxSlots = ReplyRing::maxSlots;
    static constexpr int firmwareImageCapacity = FirmwareProgrammer::imageCapacity;

    /** The request that is out and the reply that answers it (see ReplyWait). */
    using AwaitedReply = ReplyWait::Request;

    //==============================================================================
    /** The process-wide instance; created by the first call. Null once it was
        deleted, and during its own construction. */
    static MidiController* getInstance();
    /** Deletes the instance under the singleton lock (the main component, at shut-down). */
    static void deleteInstance();

    ~MidiController() override;

    // juce::MessageListener: replies, status texts and alerts on the message thread
    void handleMessage (const juce::Message& message) override;

    // The reply timer, on the device clock (DeviceClock): the reply timeout
    void timerCallback();
    void stopTimer()                            { replyWait.stopTimer(); }
    bool isTimerRunning() const noexcept        { return replyWait.isTimerRunning(); }

    // juce::MidiInputCallback: forwards to receiveMidi
    void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override;

    /** Reply intake, on any thread: takes an accepted reply into the ring and announces it. */
    void receiveMidi (const juce::String& sourceIdentifier, const juce::MidiMessage& message)  { replyIntake.receiveMidi (sourceIdentifier, message); }
    /** The input whose replies are accepted, for the connection of the moment (a copy of
        inputIdentifier taken under the ring's lock). */
    void setAcceptedInput (const juce::String& identifier)  { replyIntake.setAcceptedInput (identifier, connection->getId()); }

    //==============================================================================
    // The connection
    /** The connection of the moment: its road and what it holds. */
    const DeviceConnection& getConnection() const noexcept  { return *connection; }
    /** How far the connection of the moment has come: its reads, its curve write, its dump, its report. */
    ConnectionProgress& getConnectionProgress() noexcept              { return connection->progress; }
    const ConnectionProgress& getConnectionProgress() const noexcept  { return connection->progress; }
    /** The host records of the connection of the moment (numUsbHostRecords of them): what its
        product reported, empty when it begins. */
    UsbHostDevice* usbHostDevices() noexcept                          { return connection->hostDevices; }
    const UsbHostDevice* usbHostDevices() const noexcept              { return connection->hostDevices; }
    /** Ends the connection of the moment, whichever way it ends, and makes the next one, searching.
        Nothing of it stays: no reply is awaited, its timers stop, what its product sends and what
        it posted to the window are dropped, its ports are closed, and the edits it held are let go
        and named (returned; the window is told of them unless the product was lost, which the
        window tells of itself). A product lost or given up is forgotten too: the model goes back
        to no product (resetDeviceState). */
    juce::StringArray endConnection (DeviceConnection::End how);
    /** The product is lost: its connection ends and the model forgets it (no product, empty
        identity texts, empty pending requests and host records, default preset names). */
    void resetDeviceState()  { [[maybe_unused]] const auto names = endConnection (DeviceConnection::End::productLost); }

    //==============================================================================
    // Resets
    void resetPresetNames();
    void resetEditorsToDefaults();
    void closeOutput()  { productPorts.closeOutput(); }
    void closeInput()   { productPorts.closeInput(); }
    bool setUsbDevicePortMask (juce::int32 vidPid, juce::uint32 mask, bool allowNew);
    int countDeviceInstances (juce::int32 vidPid) const;

    //==============================================================================
    // Products and product tables
    int getNumUsbHostPorts() const;
    int getNumUsbVirtualPorts() const;
    int getNumLocalPorts() const;
    int getNumPresets() const;
    int getNumMappers() const;
    int getNumVelocityCurves() const;
    int getNumLfos() const;
    int getProductIdByte() const;
    int getDeviceCoreId() const;
    void setProductCode (int code);
    bool isDeviceCore() const;
    void switchToHostCore();
    int getWirelessModulePortOffset (int code, bool includeAbsent) const;
    int statusToMessageIndex (int status) const;
    int messageIndexToStatus (int index) const;
    static int getNumDataBytes (juce::uint8 status);
    static juce::String getStatusName (juce::uint8 status);
    static juce::String getStatusShortName (juce::uint8 status);
    /** Host firmware above 0.55: the product keeps settings the tool reads and writes. */
    bool hasSettingsFirmware() const;
    /** Product code neither 255 nor 13. */
    bool isProductKnown() const;

    /** The version number of "%1d.%1d": the text read as a number plus 0.005. */
    static float firmwareVersionFromDigits (int major, int minor)       { return DeviceInfoReplies::firmwareVersionFromDigits (major, minor); }
    static juce::String firmwareTextFromDigits (int major, int minor)  { return DeviceInfoReplies::firmwareTextFromDigits (major, minor); }

    //==============================================================================
    // Requests
    int buildCommand (int type, juce::uint8 kind, const juce::uint32* values = nullptr, juce::uint8 count = 0);

    /** How many items of a kind the per-preset and product-wide tables hold. */
    static int getTableItemLimit (int kind)  { return SettingCodec::getTableItemLimit (kind); }
    /** How many items of a kind the connected product has (may exceed the table on the largest products). */
    int getProductItemCount (int kind) const  { return settingCodec.getProductItemCount (kind); }

    /** Marks an item to be read; a waiting write of the same item stays a write. */
    void markForRead (int kind, int item)   { pendingRequests.markForRead (kind, item); }
    /** Marks an item to be written with the value it holds now; per-preset kinds write the
        current preset's value, and only while the product is on that preset. The write goes out
        only once the item is known: an edit of a value never read is read instead. */
    void markForWrite (int kind, int item)  { pendingRequests.markForWrite (kind, item, currentPreset); }
    /** Marks an item for writing whose whole value the tool has just set (a reset to its default):
        it no longer depends on what the product held, so it goes out whether that was read or not. */
    void markWholeValueForWrite (int kind, int item)
    {
        knowledge.setKnown (kind, presetRowOf (kind), item, true);
        markForWrite (kind, item);
    }

    //==============================================================================
    // Known values
    /** Shown when an edit of a value the product never gave was not written. */
    static constexpr const char* unreadEditsNotice = DeviceRequestChain::unreadEditsNotice;
    /** Starts the notice that names the edits that did not reach the product. */
    static constexpr const char* editsNotWrittenNotice = "Edits were not written to the device: ";
    /** Shown while the tool waits to ask again a product that left requests unanswered. */
    static constexpr const char* waitingForDeviceStatus = DeviceRequestChain::waitingForDeviceStatus;

    /** The preset row an item of this kind lives in: the current preset for per-preset kinds. */
    int presetRowOf (int kind) const noexcept  { return isPerPresetKind (kind) ? (currentPreset & 0x0F) : 0; }
    /** The model holds the product's value of this item (of the current preset, for per-preset kinds). */
    bool isKnown (int kind, int item) const    { return knowledge.isKnown (kind, presetRowOf (kind), item); }
    /** Every item from first to first + count - 1 is known. */
    bool areKnown (int kind, int first, int count) const  { return knowledge.areKnown (kind, presetRowOf (kind), first, count); }
    /** How many items of a kind the product has and the tables hold, for this firmware: what a full
        read fetches (0 for a kind it doesn't fetch). */
    int getReadItemCount (int kind) const;
    /** Every item of the kind that a full read fetches is known (for the current preset). */
    bool isKindKnown (int kind) const  { return areKnown (kind, 0, getReadItemCount (kind)); }
    /** Everything a full read fetches is known for the current preset. */
    bool isEverythingKnown() const;
    /** What a preset file holds of this preset is known: its tables and words as a full read fetches
        them, its name and the preset setting. */
    bool isPresetRead (int preset) const;
    /** The chain holds work of this kind on its way: the request that is out, or a mark that goes
        out as soon as the chain gets to it (not one that waits for a product leaving requests
        unanswered). */
    bool hasWork (int kind) const  { return requestChain.hasWork (kind); }
    /** The chain holds any work at all. */
    bool hasAnyWork() const        { return requestChain.hasAnyWork(); }
    /** After a request went unanswered: reads again what a full read fetches and the model does not
        know (the preset setting first), and the curves when the curve editor asked for them. Nothing
        is sent while a request is out, while programming, or while the tool pauses after an
        unanswered request (the pause reads them itself when it ends). True when a request went out. */
    [[nodiscard]] bool readUnknownSettings()  { return requestChain.readUnknownSettings(); }

    //==============================================================================
    // Lost answers and unwritten edits
    /** An edit the product has not confirmed: the item of a kind, in its preset for per-preset kinds. */
    using EditRef = UnwrittenEdits::Edit;

    /** True while the tool pauses after a request went unanswered: nothing is sent until the pause
        ends, and then the re-ask goes out first. */
    bool isRecoveryPaused() const noexcept  { return connection->lostAnswers.isPaused(); }
    /** True from a request gone unanswered until every request that went unanswered was answered:
        one box tells of it, however many requests go unanswered meanwhile. */
    bool isInLostAnswerEpisode() const noexcept  { return connection->lostAnswers.isInEpisode(); }
    /** True when nothing may go out now, whoever would send it: while the tool pauses after an
        unanswered request, once the product was told that the tool goes away, and while it
        restarts into its bootloader (the restart request itself excepted). */
    bool isSendingHeld() const noexcept  { return connection->lostAnswers.isPaused() || connection->isClosed() || upgradeInProgress != 0; }
    /** The prepared request would go out now: an output is open and nothing holds it back. The
        restart into the bootloader and the close-connection request carry no user data and are
        the product's last word: they go out whatever holds the others back. */
    bool mayGoOutNow() const;
    /** The edits lost since the product was identified (see UnwrittenEdits), oldest first. */
    const std::vector<EditRef>& getEditsNotWritten() const noexcept  { return unwrittenEdits.getLost(); }
    /** The edits held now: marked, out, or waiting for a product that does not answer or refused them. */
    std::vector<EditRef> getHeldEdits() const  { return UnwrittenEdits::heldIn (pendingRequests); }
    /** True while any edit is held, or a write is out. */
    bool hasHeldEdits() const;
    /** The names by which the user knows these edits, each once. */
    juce::StringArray describeEdits (const std::vector<EditRef>& edits);
    /** The names of the edits held now, and of those lost from this count of the account on (its
        getLostCount at an earlier time): what a road that ends now would leave unwritten. */
    juce::StringArray describeUnwrittenEdits (size_t lostFrom);
    /** The user lets every held edit go (quitting or upgrading anyway): its mark is dropped, and it
        is named as not written. */
    void letHeldEditsGo();
    /** True once the close-connection command went out: nothing else is sent to this product. */
    bool isConnectionClosed() const noexcept  { return connection->isClosed(); }
    /** The status line keeps a notice (an edit not written, a request unanswered) until the user's
        next edit goes out. */
    bool keepsStatusNotice() const noexcept  { return connection->lostAnswers.isStatusNoticeHeld(); }

    /** The connection's lost-answer state: counts, the pause, the episode and the notices. */
    LostAnswers& getLostAnswers() noexcept              { return connection->lostAnswers; }
    const LostAnswers& getLostAnswers() const noexcept  { return connection->lostAnswers; }
    /** The account of the edits that will not be written. */
    UnwrittenEdits unwrittenEdits;

    ItemKnowledge knowledge;
    /** The user curves as the product holds them: read from it, or written to it and acknowledged.
        A curve is written only when the model's differs from this. */
    juce::uint32 productCurves[numCurves][numCurveWords] = {};
    /** True while the write of this curve is out (the connection's progress holds what it carries). */
    bool isCurveWriteOut (int curve) const;

    //==============================================================================
    // Reply intake and dispatch
    void postAsyncMessage (int type, const juce::String& text);
    /** Where postAsyncMessage sends its messages when set, instead of the message queue. The
        application never sets it; a run without a message loop (the reply fuzz target) keeps the
        messages itself and hands each to handleMessage. */
    std::function<void (std::unique_ptr<AsyncMessage>)> asyncMessageSink;
    /** Calls a function on the message thread once at least the delay has passed on the device clock. */
    void callAfterDelay (int milliseconds, std::function<void()> function);
    void showAlert (const juce::String& text, bool warningOnce);

    //==============================================================================
    // Request chain
    void readAllSettings();
    /** Marks everything the product and firmware have for reading, as the first read does, and
        notes that a full read runs (its end sends the end-of-reading command). Sends nothing. */
    void markAllSettingsForRead();
    /** The product is on another preset (chosen by the tool or on the product): marks the full read
        of it and says so on the status line. */
    void readPresetAfterChange();
    /** The status line while a preset is read after a change ("%d": the preset from 1). */
    static constexpr const char* presetReadStatus = "Preset %d: reading its settings from the device...";
    static juce::String describePresetRead (int preset);
    /** Builds a read of this very item, whatever is marked (the re-ask after a pause). */
    int buildReadOf (int kind, int item)  { return buildRequest (SYSX_TYPE_READ, kind, item); }
    /** The one way to send marked work: unless a reply is awaited, builds the first sendable mark
        (of firstKind when it has one, else of the lowest kind) in its own direction and sends it.
        True when a request went out. The chain then goes on from each accepted reply. */
    [[nodiscard]] bool sendPending (int firstKind = -1)  { return requestChain.sendPending (firstKind); }
    /** For whoever has marked work and lets the chain carry it: sends the first mark now when the
        line is free. Otherwise the marks wait, and are the note of what is to go out: the chain
        sends them from the reply that is awaited, or once a pause is over, after its re-ask. */
    void sendWhenFree (int firstKind = -1)  { requestChain.sendWhenFree (firstKind); }
    /** What the last sendPending came to: SYSX_OK when it sent, the refusing build's result when a
        build failed, SYSX_NOTHING_TO_SEND when nothing could go out. */
    int getLastSendResult() const noexcept  { return requestChain.getLastSendResult(); }
    /** True while a request is out whose reply has not arrived yet. */
    bool isAwaitingReply() const                        { return replyWait.isOut(); }
    /** True while a request of this type and kind is out, its reply not arrived yet. */
    bool isRequestOut (int type, int kind) const        { return replyWait.isOut (type, kind); }
    /** The request that went out last (type -1: none since the wait was forgotten). */
    const AwaitedReply& getRequestOut() const noexcept  { return replyWait.getOut(); }
    /** True for the kinds kept per preset while the preset the product is on waits to be read:
        a read of them now might land in another preset's rows. */
    bool isPresetInDoubt (int kind) const  { return requestChain.isPresetInDoubt (kind); }
    /** True when the mark of this item may go out now: a read always, a write of a per-preset
        kind only while the preset it was made for is current, and a preset-setting write that
        selects another preset only once the current preset's writes are out. */
    bool isSendable (int kind, int item) const  { return requestChain.isSendable (kind, item); }
    /** The tool chooses another preset. The product is switched to it once the waiting writes of
        the current preset went out; the preset becomes current when that switch goes out, and
        everything is read again after it. */
    void switchPreset (int preset);
    juce::uint8 completePendingRequest (juce::uint8 type, juce::uint8 kind, juce::uint8 item)  { return requestChain.completePendingRequest (type, kind, item); }
    /** The first kind with a mark that may go out now (255 none, and always while programming or
        while only a bootloader answers). */
    juce::uint8 getFirstPendingKind() const  { return (juce::uint8) requestChain.findSendableKind (-1); }
    /** Sends the prepared request. False when it did not go out: held back (see mayGoOutNow), or
        no output is open. Only a request that went out arms the reply timeout. */
    [[nodiscard]] bool sendCommand (float timeoutSeconds);
    void handleReplyTimeout()  { requestChain.replyTimedOut(); }
    void writePresetSetting();
    void writeTrsTypes();
    void writeSync24();
    void writePowerDown();

    //==============================================================================
    // Port names
    juce::String getPortName (int index, const juce::String& direction, juce::String* tooltip,
                              bool includeAbsentWireless, bool shortNames, bool markNotInstalled,
                              bool appendCable, bool appendInstance, bool useCustomName);

    //==============================================================================
    // Firmware programming
    void continueFirmwareUpgrade()                              { firmwareProgrammer.continueUpgrade(); }
    /** True while a firmware image is being programmed (a programming step is out or under way). */
    bool isProgrammingFirmware() const;
    /** True while an upgrade holds the product: an image is being programmed, or the product was told
        to restart into its bootloader and has not been connected again since. Nothing but the
        upgrade may reach it then. */
    bool isHeldByUpgrade() const;
    /** No reply is awaited any more: its timeout is stopped. */
    void stopAwaitingReply()  { replyWait.end(); }
    /** Every pending entry 0xFF: nothing marked before is sent. */
    void clearPendingRequests();
    /** The product is told next to restart into its bootloader: the reply awaited is awaited no
        longer, nothing of before is asked again, and nothing is sent until a product is connected
        again. The pending entries are cleared apart (clearPendingRequests). */
    void prepareBootloaderRestart();
    /** Sends the restart into the bootloader, after prepareBootloaderRestart. True when it went
        out; when it did not, the product runs on and the tool talks to it again. */
    [[nodiscard]] bool sendBootloaderRestart();
    /** A loaded image that fits the connected core's programmable range. */
    bool hasProgrammableImage() const  { return firmwareProgrammer.hasProgrammableImage(); }
    /** Gives firmwareImage its bytes (all 0xFF) if it has none yet: an image is being loaded. */
    void allocateFirmwareImage()       { firmwareProgrammer.allocateImage(); }

    using ImageAcceptance = FirmwareImageAcceptance;

    /** The loaded image may go into the connected core: it carries that core's id, or the user
        accepted it anyway for this very core of this very product. */
    bool imageFitsConnectedCore() const;
    /** Programming has ended (its result was reported, or the product was lost): a step still
        waiting to be sent is dropped. */
    void endFirmwareProgramming()  { firmwareProgrammer.end(); }

    ImageAcceptance firmwareImageAcceptance;

    //==============================================================================
    // Connection
    int openInput (const juce::String& identifier);
    int openOutput (const juce::String& identifier);
    /** True when a port the tool has open is no longer among the computer's ports: the product was
        unplugged, or unplugged and plugged in again under new port identifiers (the port the tool
        holds is dead either way). False while nothing is open (and then nothing is listed). */
    bool openPortsAreGone() const  { return productPorts.areGone(); }
    /** The same against a listing already taken. */
    bool openPortsAreGone (const MidiPortSystem::Listing& ports) const  { return productPorts.areGone (ports); }
    /** Sends the close-connection request: SYSX_OK when it went out, SYSX_NOTHING_TO_SEND when
        nothing did (and then no status text says it did). */
    [[nodiscard]] int closeConnection();
    /** Sends the identity request; true when it went out (only then the status line says so). */
    [[nodiscard]] bool requestIdentity();
    /** Sends the identity request again after the delay, so that the newly addressed core answers.
        The connection's end takes it with it; held back by a pause, it is asked first when the
        pause ends. */
    void requestIdentityLater()  { requestChain.requestIdentityLater(); }
    /** Connects a new product: the connection of the moment ends (replaced), and the new one sets
        the product code (unless it is negative: a product in firmware-upgrade mode keeps none),
        opens the input with inputIdentifier, then the output with outputIdentifier, and asks the
        identity. True when the identity request went out; otherwise the ports it opened are
        closed again. */
    [[nodiscard]] bool connectToProduct (int code);

    //==============================================================================
    // Reply parser
    int parseDeviceReply (const juce::uint8* reply, int length, juce::uint8& nextType, juce::uint8& nextKind);
    /** Stores the identity a checked identity reply gives, with the product code it names: 1 when
        the application answered, 0 when the bootloader did. */
    int handleIdentityReply (const juce::uint8* reply);
    /** The connection road after an accepted identity reply. */
    void handleIdentityAnswer (const juce::uint8* reply);
    void postDeviceInfo()               { infoReplies.postDeviceInfo(); }
    void clearHostDevice (int index)           { infoReplies.clearHostDevice (index); }
    bool hasUnusedVirtualCables() const        { return infoReplies.hasUnusedVirtualCables(); }
    bool mayReorderOnBoot() const              { return infoReplies.mayReorderOnBoot(); }
    /** A device report is due for the connection's attached devices. */
    bool isReportScheduled() const             { return infoReplies.isReportScheduled(); }

    /** The received length of the reply in a ring slot (0 when the slot number is out of range). */
    int getReplyLength (int slot) const              { return replyIntake.getLength (slot); }
    /** The bytes of a ring slot (null when the slot number is out of range). */
    const juce::uint8* getReplySlot (int slot) const { return replyIntake.getSlot (slot); }

    //==============================================================================
    // Fields, in the order of the device model.
    juce::int32 waitingForReply = 0;

    AwaitedReply awaitedReply;

    /** The device code talks outward only through these two. */
    DeviceUserInterface* userInterface = nullptr;
    DeviceEvents* events = nullptr;
    float baseContentHeight = 600.0f;
    float baseContentWidth = 800.0f;
    juce::uint32 serialWords[3] = {};
    juce::String serialText;
    /** The firmware image to program: no bytes until an image is loaded (allocateFirmwareImage),
        then firmwareImageCapacity bytes, 0xFF where the image has no data. Whoever reads it keeps
        within firmwareImageSize and the bytes there are. */
    std::vector<juce::uint8> firmwareImage;
    juce::uint32 firmwareImageSize = 0;
    /** The product id the loaded image carries (255: none). */
    juce::uint8 firmwareImageProductId = 255;
    /** The slot of the reply ring where the next reply is looked for first. */
    juce::int32 replyRingWriteIndex = 0;
    juce::int32 upgradeStep = 0;
    juce::int32 productCode = productNone;
    juce::int32 deviceMode = 255;
    juce::int32 wirelessModule = 0;
    juce::uint8 deviceFirmwareBeta = 0;
    juce::uint8 upgradeInProgress = 0;
    juce::uint8 manualConnect = 0;
    juce::uint8 presetModified[numPresetRows] = {};
    juce::uint8 userCurvesRead = 0;
    juce::uint32 presetSetting = 0x4300;
    juce::uint32 userCurves[numCurves][numCurveWords] = {};
    juce::int32 powerDown[numPresetRows] = {};
    juce::int32 trsType[numPresetRows] = {};
    juce::int32 sync24[numPresetRows] = {};
    juce::uint32 routerMasks[numPresetRows][numRouterRows] = {};
    juce::uint16 filterChannels[numPresetRows][numFilterEntries] = {};
    juce::uint32 filterStatus[numPresetRows][numFilterEntries] = {};
    MapperRecord mapperRecords[numPresetRows][numMapperSlots];
    juce::uint32 presetNames[numPresetRows][4] = {};
    UsbDevicePortMask usbDevicePortMasks[numUsbDevicePortMasks];
    PortReservation portReservations[numPortReservations];
    juce::uint32 usbProductName[6] = {};
    float hostFirmwareVersion = 0.0f;
    juce::String hostFirmwareText;
    juce::String inputIdentifier, outputIdentifier;
    juce::String productName;
    juce::uint8 hostFirmwareBeta = 0;
    juce::String deviceFirmwareText;
    float deviceFirmwareVersion = 0.0f;
    PendingRequests pendingRequests;
    juce::uint32 flashSpan = 0, flashStart = 0, flashEnd = 0;
    std::unique_ptr<MidiPortSystem::Output> midiOutput;
    /** The preset the product is on: reads are stored in its rows and per-preset writes go out
        only for it. A preset the user chooses becomes current when the request selecting it goes out. */
    juce::uint8 currentPreset = 0;
    const juce::uint8 messageStatusTable[7] = { 0x90, 0x80, 0xB0, 0xC0, 0xE0, 0xD0, 0xA0 };
    std::unique_ptr<MidiPortSystem::Input> midiInput;
    juce::MidiMessage preparedRequest;
    juce::uint8 warningShown = 0, infoShown = 0;
    juce::uint32 programAddress = 0;

private:
    MidiController();

    /** The connection of the moment; never null. The one before stays, ended, until the next end:
        a call of it may still be on its way out when it ends. */
    std::unique_ptr<DeviceConnection> connection, endedConnection;
    int lastConnectionId = 0;
    /** The id of the connection of the moment, for whoever posts from another thread. */
    std::atomic<int> currentConnectionId { 0 };
    /** Makes the connection of the moment, searching. */
    void makeConnection (int failuresSoFar);
    void connectionTimerExpired (DeviceConnection::Timer timer) override;
    /** The model forgets the product: no product, no identity, the tool's own defaults. */
    void forgetProduct();

    /** The wait for the answer to the request out, with its reply timeout. */
    ReplyWait replyWait { waitingForReply, awaitedReply, [this] { timerCallback(); } };
    /** The request chain: what goes out next, the chain's end, and the recovery from requests
        unanswered or refused (whose pause, retries and delayed identity request are the connection's). */
    DeviceRequestChain requestChain { { pendingRequests, knowledge, replyWait, connection, unwrittenEdits, deviceMode, upgradeStep,
                                  upgradeInProgress, currentPreset, presetSetting, events, userInterface },
                                { [this] (int kind) { return getReadItemCount (kind); },
                                  [this] (int type, int kind, int item) { return buildRequest (type, kind, item); },
                                  [this] (float timeoutSeconds) { return sendCommand (timeoutSeconds); },
                                  [this] { return requestIdentity(); },
                                  [this] { return markUnknownSettings(); },
                                  [this] { return isProgrammingFirmware(); },
                                  [this] { return openPortsAreGone(); },
                                  [this] { return isProductKnown() && hasSettingsFirmware(); },
                                  [this] (int type, const juce::String& text) { postAsyncMessage (type, text); } } };
    /** Builds a read or write of this very item, or a request of a kind without items (item -1):
        the request builder itself, which asks nothing of the chain. */
    int buildRequest (int type, int kind, int item, const juce::uint32* values = nullptr, juce::uint8 count = 0);
    /** Marks for reading what the connected host core has and the model does not know; sends nothing. */
    bool markUnknownSettings();
    /** The edits named will not be written: they go to the account, and the status line names them. */
    void noteEditsNotWritten (const std::vector<EditRef>& edits);
    /** The programming of a loaded image, step by step. */
    FirmwareProgrammer firmwareProgrammer { { firmwareImage, firmwareImageSize, flashSpan, flashStart, flashEnd, upgradeStep, programAddress },
                                            { [this] (juce::uint8 kind, float timeoutSeconds, const juce::uint32* values, juce::uint8 count)
                                              { return buildCommand (SYSX_TYPE_ICSP, kind, values, count) == SYSX_OK && sendCommand (timeoutSeconds); },
                                              [this] (const juce::String& text) { postAsyncMessage (statusText, text); },
                                              [this] (int result) { if (userInterface != nullptr) userInterface->reportUpgradeResult (result); } } };
    /** The settings' values as requests and replies carry them. */
    SettingCodec settingCodec { { productCode, hostFirmwareVersion, deviceFirmwareVersion, presetSetting, userCurves, productCurves,
                                  powerDown, trsType, sync24, routerMasks, filterChannels, filterStatus, mapperRecords,
                                  presetNames, usbDevicePortMasks, portReservations, usbProductName } };
    /** The ports open to the product, and the identifiers they were opened with. */
    ProductPorts productPorts { midiInput, midiOutput };
    /** The identity and information replies, which start the connection's looks (at the hub, at
        the end of a dump, the device report). */
    DeviceInfoReplies infoReplies { { productCode, deviceMode, hostFirmwareVersion, hostFirmwareText, hostFirmwareBeta,
                                deviceFirmwareVersion, deviceFirmwareText, deviceFirmwareBeta, productName, serialWords,
                                serialText, wirelessModule, connection, usbDevicePortMasks, portReservations,
                                events, userInterface },
                              [this] (int type, const juce::String& text) { postAsyncMessage (type, text); } };
    /** The MIDI thread's side: takes the accepted replies into its slots and posts their numbers. */
    ReplyRing replyIntake { replyRingWriteIndex, [this] (int slot) { postReplySlot (slot); } };
    void postReplySlot (int slot);

    void handleReplyMessage (const ReplyRing::Reply& reply);
    /** True when the reply answers the request that is out: of its type, kind and item, from the
        core it went to (or from the bootloader, the product's own core, for an identity or a
        programming request). */
    bool answersAwaitedRequest (const juce::uint8* reply, int length) const;
    /** The ring dropped replies while every slot waited: the request out is asked again at once,
        its answer may be among them. */
    void askAgainWhatWasDropped();

    void showAlertMessage (int type, const juce::String& text);
    /** The longest request body: a programming write's count byte and 127 words of 5 bytes. */
    static constexpr size_t maxRequestBodySize = 1 + 127 * 5;
    /** The kind's firmware gate: its requests go out, and their replies are taken, only when it passes. */
    bool isRequestGatePassed (int kind) const                 { return settingCodec.isRequestGatePassed (kind); }
    /** The items a count rule of the setting kinds' rows gives for the connected product. */
    int countItems (SettingKinds::ItemCount count) const      { return settingCodec.countItems (count); }

    int parseCommandAck (const juce::uint8* reply, int length);
    int parseInfoReply (const juce::uint8* reply, int length);
    int parsePresetSettingReply (const juce::uint8* reply, juce::uint8& nextType, juce::uint8& nextKind);
    int parseReadReply (const juce::uint8* reply, int length, juce::uint8& nextType, juce::uint8& nextKind);
    int parseWriteAck (const juce::uint8* reply, int length, juce::uint8& nextType, juce::uint8& nextKind);
    int parseProgrammingAck (const juce::uint8* reply, int length);

    void storeReadValue (int kind, int item, const juce::uint8* reply);

    static juce::CriticalSection& getSingletonLock();
    static std::atomic<MidiController*> instance;
    static bool instanceWasDeleted;
    static bool creatingInstance;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MidiController)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiController)
};
