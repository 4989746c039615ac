#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

#include "device/DeviceTypes.h"
#include "device/ItemKnowledge.h"
#include "device/DeviceConnection.h"
#include "device/ReplyWait.h"
#include "device/UnwrittenEdits.h"

#include <memory>

class DeviceEvents;
class DeviceUserInterface;

/** The request chain: which marked item goes out next, what ends the chain, and what the tool
    does when a request goes unanswered or is refused.

    One request is out at a time; the chain goes on from each accepted reply with the next mark that
    may go out. A request that goes unanswered or is refused leaves its item unknown (a write keeps
    its value and stays held), starts the pause of the connection's LostAnswers, and once the pause
    is over the re-ask goes out first, then whatever the connection road lost, then the marks. An
    item whose own request went unanswered goes out again only after its own pause, once nothing
    else waits: the connection's retry timer fires then. Writes that can no longer reach the product
    are dropped and named as not written, and the chain's end sends the end-of-reading command a
    full read owes. A request that goes unanswered because the product's ports are gone tells the
    window that the product is gone.

    It keeps nothing of a connection: the pause, the retries, the delayed identity request, whether
    the product was told that the tool goes and whether the preset it is on is in doubt are the
    connection's (DeviceConnection), and end with it. The marks, the reply wait, the account of
    edits and the model's fields it decides on are the device object's; building and sending a
    request is the device object's too, and asks nothing of the chain.
*/
class DeviceRequestChain
{
public:
    using Request = ReplyWait::Request;
    using Edit = UnwrittenEdits::Edit;

    /** The half second before the identity request that follows a switch between the cores. */
    static constexpr int identityRequestDelayMs = DeviceConnection::identityRequestDelayMs;
    /** Shown when an edit of a value the product never gave was not written. */
    static constexpr const char* unreadEditsNotice = "Edits were not written: their settings were not read from the device";
    /** Shown while the tool waits to ask again a product that left requests unanswered. */
    static constexpr const char* waitingForDeviceStatus = "Waiting for the device to answer...";

    /** The device object's state the chain reads and changes. */
    struct Model
    {
        PendingRequests& pendingRequests;
        ItemKnowledge& knowledge;
        ReplyWait& replyWait;
        /** The connection of the moment, which the device object replaces when it ends. */
        const std::unique_ptr<DeviceConnection>& connection;
        UnwrittenEdits& unwrittenEdits;
        const juce::int32& deviceMode;
        const juce::int32& upgradeStep;
        const juce::uint8& upgradeInProgress;
        const juce::uint8& currentPreset;
        const juce::uint32& presetSetting;
        DeviceEvents* const& events;
        DeviceUserInterface* const& userInterface;
    };

    /** What the chain asks of the device object. */
    struct Link
    {
        /** How many items of a kind a full read fetches from the connected product. */
        std::function<int (int kind)> readItemCount;
        /** Builds the request of a type and kind (for this item, where the kind has items) into the
            prepared request: SYSX_OK, or why not. */
        std::function<int (int type, int kind, int item)> build;
        /** Sends the prepared request, its answer awaited for this long; true when it went out. */
        std::function<bool (float timeoutSeconds)> send;
        /** Sends the identity request; true when it went out. */
        std::function<bool()> requestIdentity;
        /** Marks for reading what a full read fetches from the connected host core and the model
            does not know (and the curves, once the curve editor asked for them); sends nothing.
            True when anything was marked. */
        std::function<bool()> markUnknownSettings;
        std::function<bool()> isProgrammingFirmware;
        /** A port the tool has open is no longer among the computer's ports. */
        std::function<bool()> openPortsAreGone;
        /** The product is known and keeps settings: a full read ends with the end-of-reading command. */
        std::function<bool()> takesEndOfReading;
        /** Posts a status text, information text or alert (the message types of DeviceTypes). */
        std::function<void (int type, const juce::String& text)> post;
    };

    DeviceRequestChain (Model model, Link link);

    //==============================================================================
    // Sending
    /** Unless a reply is awaited, builds the first mark that may go out (of firstKind when it has
        one, else of the lowest kind) in its own direction and sends it. True when a request went out. */
    [[nodiscard]] bool sendPending (int firstKind = -1);
    /** Sends the first mark now when the line is free; otherwise the marks wait for the chain. */
    void sendWhenFree (int firstKind = -1);
    /** What the last sendPending came to: SYSX_OK, a refusing build's result, or SYSX_NOTHING_TO_SEND. */
    int getLastSendResult() const noexcept  { return lastSendResult; }
    /** The first kind with a mark that may go out now, firstKind when it has one (255: none). */
    int findSendableKind (int firstKind) const;
    /** The item a request of this type and kind asks for: the first mark of that direction that may
        go out, item 0 for the kinds of one item (0xFF: none may). Marks beyond the tables are dropped. */
    int chooseItem (int type, int kind);
    /** The mark of this item may go out now. */
    bool isSendable (int kind, int item) const;
    /** True for the kinds kept per preset while the preset the product is on waits to be read. */
    bool isPresetInDoubt (int kind) const;
    /** The product said, or took, which preset it is on. */
    void clearPresetDoubt() noexcept  { conn().presetInDoubt = false; }

    /** The chain holds work of this kind on its way: the request that is out, or a mark that goes
        out as soon as the chain gets to it (not one that waits for a product leaving requests
        unanswered). */
    bool hasWork (int kind) const;
    /** The chain holds any work at all: a request out or any mark. */
    bool hasAnyWork() const;
    /** After a request went unanswered: reads again what a full read fetches and the model does
        not know, and the curves when the curve editor asked for them. Nothing is sent while a
        request is out, while programming, once the product was told the tool goes, or while the
        tool pauses after an unanswered request. True when a request went out. */
    [[nodiscard]] bool readUnknownSettings();

    //==============================================================================
    // Replies
    /** Clears the mark an accepted reply answered (a write only in the generation that went out). */
    void clearAnsweredMark (int type, int kind, int item);
    /** Completes an answered item: the kind of the next mark to send (255: none, and the chain ended). */
    juce::uint8 completePendingRequest (juce::uint8 type, juce::uint8 kind, juce::uint8 item);
    /** Completes an answered item; true with the next request to send when one waits. */
    bool continueChain (int type, int kind, int item, juce::uint8& nextType, juce::uint8& nextKind);
    /** The awaited reply arrived and was taken: the product answers that request again. */
    void noteRequestAnswered (const Request& answered);
    /** Every request that went unanswered was answered, or is no longer wanted. */
    void lostAnswerEpisodeEnded();
    /** True for an answer to the connection road's request that went unanswered and waits to be
        asked again: it came late, but the tool still wants it. */
    bool answersLostConnectionRequest (const juce::uint8* reply, int length) const;

    //==============================================================================
    // Lost and refused answers
    /** The reply timeout ran out with the request still unanswered. */
    void replyTimedOut();
    /** The product refused the request that was out, or its answer came spoilt: it is asked again
        after a pause of its own, and the chain goes on meanwhile. */
    void recoverFromRefusal (const Request& refused, int result);
    /** The pause after an unanswered request ended: the connection road's lost request is asked
        again, or the re-ask goes out; the marks follow once it is answered. */
    void resumeAfterLostAnswer();

    //==============================================================================
    // Edits that can't go out
    /** Drops the waiting writes that can't reach their preset any more; says so on the status line. */
    void dropWritesOfOtherPresets (int keepPreset);
    /** A status text that stays until the user's next edit goes out: the chain's end doesn't replace it. */
    void showStatusNotice (const juce::String& text);

    //==============================================================================
    // The connection road
    /** Asks a request of the connection road (identity or module query) now; held back by a pause,
        it is noted to go out first when the pause ends. */
    void askOrHoldConnectionRequest (int kind);
    /** The tool turned to the other core: the identity is asked again after identityRequestDelayMs. */
    void requestIdentityLater();
    /** True once the close-connection command went out: nothing else is sent to this product. */
    bool isConnectionClosed() const noexcept  { return conn().isClosed(); }

private:
    DeviceConnection& conn() const noexcept  { return *m.connection; }
    LostAnswers& lostAnswers() const noexcept  { return m.connection->lostAnswers; }
    int directionOf (int kind, int item) const  { return m.pendingRequests.isWrite (kind, item) ? SYSX_TYPE_WRITE : SYSX_TYPE_READ; }
    bool isKnown (int kind, int item) const;
    void finishChain();
    /** Drops the waiting writes that can't go out: another preset's are dropped, those of an item the
        product never gave become reads. True when reads were marked. */
    bool dropStrandedWrites();
    /** The item of the request that is out is no longer known: it went unanswered or was refused. */
    void forgetItemOut();
    /** Which preset the product is on is no longer known; the edits held keep their values. */
    void forgetWhichPresetIsCurrent();
    /** A request went unanswered while no programming runs: the tool pauses. */
    void recoverFromLostAnswer (const Request& lost);
    /** The request that goes out first after a pause: a read that carries no user data. */
    LostAnswers::Request chooseReAsk (const Request& lost) const;

    /** The product's ports are gone: the window is told, by a posted message, to let it go. */
    void productGone();

    Model m;
    Link link;

    int lastSendResult = SYSX_NOTHING_TO_SEND;
    /** Set while sendPending looks for an item whose request went unanswered, once nothing else waits. */
    bool askingAgain = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceRequestChain)
};
