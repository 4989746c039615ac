#include "device/MidiController.h"
#include "device/SysexFormat.h"

#include <array>

namespace
{
    /** The text of each slot number, made once: a reply's message then carries a shared text
        instead of a new one. */
    juce::String slotText (int slot)
    {
        static const auto texts = []
        {
            std::array<juce::String, MidiController::replyRingMaxSlots> t;

            for (int i = 0; i < MidiController::replyRingMaxSlots; ++i)
                t[(size_t) i] = juce::String (i);

            return t;
        }();

        return juce::isPositiveAndBelow (slot, MidiController::replyRingMaxSlots) ? texts[(size_t) slot] : juce::String (slot);
    }
}

void MidiController::handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message)
{
    receiveMidi (source != nullptr ? source->getIdentifier() : juce::String(), message);
}

void MidiController::postReplySlot (int slot)
{
    // On the MIDI thread: the slot itself says which connection the reply came to.
    auto message = std::make_unique<AsyncMessage> (replyReceived, slotText (slot));

    if (asyncMessageSink != nullptr)
        asyncMessageSink (std::move (message));
    else
        postMessage (message.release());
}

//==============================================================================
void MidiController::postAsyncMessage (int type, const juce::String& text)
{
    // What a connection posts is shown only while it is the tool's connection.
    auto message = std::make_unique<AsyncMessage> (type, text, currentConnectionId.load());

    if (asyncMessageSink != nullptr)
        asyncMessageSink (std::move (message));
    else
        postMessage (message.release());
}

void MidiController::callAfterDelay (int milliseconds, std::function<void()> function)
{
    DeviceClock::get().callAfter (milliseconds, std::move (function));
}

void MidiController::showAlert (const juce::String& text, bool warningOnceOnly)
{
    postAsyncMessage (warningOnceOnly ? warningOnce : infoAlert, text);
}

void MidiController::handleMessage (const juce::Message& message)
{
    auto* async = dynamic_cast<const AsyncMessage*> (&message);

    if (async == nullptr)
        return;

    // A connection that has ended shows nothing more.
    if (async->connection != 0 && async->connection != connection->getId())
        return;

    switch (async->type)
    {
        case replyReceived:
        {
            auto slotText = async->text.trim();

            if (! slotText.containsOnly ("0123456789") || slotText.isEmpty() || slotText.length() > 5)
                return;

            auto slot = slotText.getIntValue();

            if (juce::isPositiveAndBelow (slot, replyIntake.getCapacity()))
            {
                if (events != nullptr)
                    events->replyArriving();

                // The slot stays the message thread's while its reply is handled.
                handleReplyMessage (replyIntake.take (slot));
                replyIntake.release (slot);
                askAgainWhatWasDropped();

                if (events != nullptr)
                    events->replyHandled();
            }
            break;
        }

        case statusText:
            if (userInterface != nullptr)
                userInterface->setStatusText (async->text);
            break;

        case deviceInfoText:
            // Posted while the product was there: once it is gone, the line says so and an
            // information text still queued from before must not bring the product back.
            if (userInterface != nullptr && productCode != productNone)
                userInterface->setInfoText (async->text);
            break;

        case productGoneNotice:
            if (userInterface != nullptr)
                userInterface->productGone();
            break;

        case infoAlert:
        case warningOnce:
        case infoOnce:
            showAlertMessage (async->type, async->text);
            break;

        default:
            break;
    }
}

void MidiController::showAlertMessage (int type, const juce::String& text)
{
    if (userInterface == nullptr)
        return;

    if (type == infoAlert)
    {
        userInterface->showDeviceAlert (false, text, nullptr);
        return;
    }

    auto& shownFlag = (type == warningOnce) ? warningShown : infoShown;

    if (shownFlag != 0)
        return;

    shownFlag = 1;
    juce::WeakReference<MidiController> safeThis (this);
    const bool isWarning = (type == warningOnce);

    userInterface->showDeviceAlert (isWarning, text, [safeThis, isWarning]
    {
        if (auto* device = safeThis.get())
            (isWarning ? device->warningShown : device->infoShown) = 0;
    });
}

namespace
{
    /** The product's bootloader answers as a core of its own (id byte 0), whatever core was asked:
        its identity and the programming steps. */
    bool isBootloaderAnswer (const juce::uint8* reply)
    {
        const int type = reply[6] & 0x0F;
        return reply[5] == 0 && ((type == SYSX_TYPE_INFO && reply[7] == SYSX_CMD_IDENTITY) || type == SYSX_TYPE_ICSP);
    }
}

bool MidiController::answersAwaitedRequest (const juce::uint8* reply, int length) const
{
    if (! isAwaitingReply() || length < 10)
        return false;

    const int type = reply[6] & 0x0F;
    const int kind = reply[7];

    if (type != awaitedReply.type || kind != awaitedReply.kind)
        return false;

    // Only the core that was asked answers: the other core's late answer is no answer to it.
    if (reply[5] != awaitedReply.core && ! isBootloaderAnswer (reply))
        return false;

    if (type == SYSX_TYPE_READ || type == SYSX_TYPE_WRITE)
        return reply[9] == awaitedReply.item;

    // A programming acknowledgement counts only while programming runs.
    if (type == SYSX_TYPE_ICSP)
        return isProgrammingFirmware();

    return true;
}

namespace
{
    /** What the product sends on its own (host-port records, descriptor pieces, reset and USB
        error notices): handled whenever it comes, and never taken as an answer. */
    bool isNotice (const juce::uint8* reply)
    {
        return (reply[6] & 0x0F) == SYSX_TYPE_INFO && reply[7] != SYSX_CMD_IDENTITY && reply[7] != SYSX_CMD_MODULE_INFO;
    }
}

void MidiController::handleReplyMessage (const ReplyRing::Reply& taken)
{
    const int length = taken.length;
    const auto* reply = taken.bytes;

    // What came to a connection that has ended is not taken.
    if (reply == nullptr || taken.connection != connection->getId() || ! ReplyRing::hasReplyHeader (reply, length))
        return;

    const bool answer = answersAwaitedRequest (reply, length);
    const auto awaited = awaitedReply;

    // The answer to an identity (or module) request that came after its timeout, while the tool
    // waits to ask it again, is taken: the product does answer, and a slow product is identified
    // the same way every time, whether its answer beats the pause's end or not. The pause ends at
    // once, so that the road goes on from the answer.
    const bool lateConnectionAnswer = ! answer && (reply[5] == getProductIdByte() || isBootloaderAnswer (reply))
                                       && requestChain.answersLostConnectionRequest (reply, length);

    // Any other late, repeated or misdirected answer belongs to no request that is out: it changes nothing.
    if (! answer && ! lateConnectionAnswer && ! isNotice (reply))
        return;

    if (answer)
        replyWait.noteAnswered();

    if (lateConnectionAnswer)
        connection->lostAnswers.lateAnswerArrived();

    juce::uint8 nextType = 0xFF, nextKind = 0xFF;
    const int result = parseDeviceReply (reply, length, nextType, nextKind);

    if (result == SYSX_OK || result == SYSX_NOTHING_TO_SEND)
    {
        // Only an answer to the very question counts: a product that answers anything else is
        // still waited for.
        if (answer)
            requestChain.noteRequestAnswered (awaited);
        else if (lateConnectionAnswer)
            requestChain.noteRequestAnswered ({ SYSX_TYPE_INFO, reply[7], -1 });

        if (answer)
        {
            // The awaited reply is here. A request that the parse itself sent keeps its own timeout.
            if (! isAwaitingReply())
            {
                replyWait.end();
            }
        }

        // Every accepted answer that leaves nothing awaited moves the chain on, the acknowledgement of
        // a command too: marks made while it was out go out now, and none is left behind.
        const bool nextNamed = result == SYSX_OK && nextType != 0xFF && nextKind != 0xFF;

        if ((answer || nextNamed) && ! isAwaitingReply())
        {
            const bool sent = sendPending (nextNamed ? nextKind : -1);

            // A command's acknowledgement that leaves nothing to do ends the chain too (a read's or a
            // write's last answer ends it on its own).
            if (! sent && answer && (reply[6] & 0x0F) == SYSX_TYPE_COMMAND && ! hasAnyWork() && events != nullptr)
                events->chainEnded (false);
        }

        return;
    }

    // A late answer that came spoilt counts as one more unanswered: asked again after a pause.
    if (lateConnectionAnswer)
        connection->lostAnswers.connectionRequestUnanswered (reply[7], DeviceClock::get().getMilliseconds());

    // The product refused a read or a write, or its answer came spoilt: that request is over, and
    // it is asked again once its own pause is over.
    if (answer && (awaited.type == SYSX_TYPE_READ || awaited.type == SYSX_TYPE_WRITE))
        return requestChain.recoverFromRefusal (awaited, result);

    // The reply timeout stays armed: unless another request goes out, it reports as well.
    if (userInterface != nullptr)
    {
        // A refused start request ends the upgrade like any later programming step.
        if (! isProgrammingFirmware())
            userInterface->reportSettingsError (result);
        else
            userInterface->reportUpgradeResult (result);
    }
}

void MidiController::askAgainWhatWasDropped()
{
    if (replyIntake.takeDroppedCount() == 0 || ! isAwaitingReply() || isProgrammingFirmware())
        return;

    // The answer to the request out may be among the replies the ring had no room for: the request
    // is asked again now, rather than waited for until its timeout. A read or a write is still
    // marked, and goes out again as the chain sends it.
    const auto out = awaitedReply;
    replyWait.end();
    replyWait.forget();

    if (out.type == SYSX_TYPE_INFO && (out.kind == SYSX_CMD_IDENTITY || out.kind == SYSX_CMD_MODULE_INFO))
        requestChain.askOrHoldConnectionRequest (out.kind);
    else
        sendWhenFree();
}
