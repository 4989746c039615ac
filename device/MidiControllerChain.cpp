#include "device/MidiController.h"
#include "device/ProductTables.h"
#include "device/EditNames.h"

#include <cmath>

void MidiController::readAllSettings()
{
    markAllSettingsForRead();

    const bool startWithPresetSetting = getReadItemCount (kindPresetSetting) > 0;
    sendWhenFree (startWithPresetSetting ? kindPresetSetting : kindRouter);
}

int MidiController::getReadItemCount (int kind) const
{
    using SettingKinds::ReadFrom;
    const auto& row = SettingKinds::rowOf (kind);

    const bool productReads = row.readFrom == ReadFrom::anyProduct
                           || (row.readFrom == ReadFrom::knownProduct && isProductKnown())
                           || (row.readFrom == ReadFrom::hostCore && ProductTables::isHostCode (productCode));

    if (! productReads || ! row.readFirmware.isReachedBy (hostFirmwareVersion, deviceFirmwareVersion)
         || (row.readFeature.has_value() && ! ProductTables::hostHas (productCode, *row.readFeature)))
        return 0;

    return juce::jmax (0, juce::jmin (countItems (row.readCount), row.tableLimit));
}

void MidiController::markAllSettingsForRead()
{
    fullReadRunning = true;
    settingsReadStarted = true;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
    {
        const int count = getReadItemCount (kind);   // worked out once: marking changes none of it

        for (int item = 0; item < count; ++item)
            markForRead (kind, item);
    }

    // The device core keeps no mappers and no preset names.
    if (ProductTables::isDeviceCode (productCode))
        for (int kind : { kindMapper, kindPresetName })
            if (SettingKinds::rowOf (kind).readFirmware.isReachedBy (hostFirmwareVersion, deviceFirmwareVersion))
                pendingRequests.clear (kind, 0);
}

void MidiController::readPresetAfterChange()
{
    markAllSettingsForRead();

    // The read of a whole preset takes a while on a slow product: the status line says what runs,
    // unless it keeps a notice about edits or unanswered requests.
    if (! lostAnswers.isStatusNoticeHeld())
        postAsyncMessage (statusText, describePresetRead (currentPreset));
}

juce::String MidiController::describePresetRead (int preset)
{
    return juce::String::formatted (presetReadStatus, (preset & 0x0F) + 1);
}

bool MidiController::isEverythingKnown() const
{
    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (! isKindKnown (kind))
            return false;

    return true;
}

bool MidiController::isPresetRead (int preset) const
{
    if (! isProductKnown() || ! juce::isPositiveAndBelow (preset, ItemKnowledge::numPresets))
        return false;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
    {
        const int count = getReadItemCount (kind);

        if (isPerPresetKind (kind) ? ! knowledge.areKnown (kind, preset, 0, count)
                                   : (kind == kindPresetSetting && count > 0 && ! knowledge.isKnown (kind, 0, 0))
                                       || (kind == kindPresetName && preset < count && ! knowledge.isKnown (kind, 0, preset)))
            return false;
    }

    return true;
}

bool MidiController::hasWork (int kind) const
{
    // While the tool pauses after a lost answer, and for items that wait out a pause of their own,
    // nothing is on its way: the editor is usable for what it knows.
    if (pendingRequests.hasAny (kind) && ! isRecoveryPaused())
    {
        if (! lostAnswers.hasWaitingItems())
            return true;

        const auto now = DeviceClock::get().getMilliseconds();

        for (int item = 0; item < PendingRequests::numItems; ++item)
            if (pendingRequests.isPending (kind, item) && lostAnswers.mayAskNow ({ directionOf (kind, item), kind, item }, now))
                return true;
    }

    return isAwaitingReply() && awaitedReply.kind == kind
        && (awaitedReply.type == SYSX_TYPE_READ || awaitedReply.type == SYSX_TYPE_WRITE);
}

bool MidiController::hasAnyWork() const
{
    if (isAwaitingReply())
        return true;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (pendingRequests.hasAny (kind))
            return true;

    return false;
}

bool MidiController::readUnknownSettings()
{
    if (isAwaitingReply() || isProgrammingFirmware() || deviceMode != 1 || ! settingsReadStarted || connectionClosed
         || ! ProductTables::isHostCode (productCode) || ! hasSettingsFirmware())
        return false;

    bool marked = false;

    auto markUnknown = [this, &marked] (int kind, int count)
    {
        for (int item = 0; item < count; ++item)
        {
            if (! isKnown (kind, item) && ! pendingRequests.isPending (kind, item))
            {
                markForRead (kind, item);
                marked = true;
            }
        }
    };

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        markUnknown (kind, getReadItemCount (kind));

    // The curves are read once the curve editor asked for them.
    if (userCurvesRead != 0 && isRequestGatePassed (kindVelocityCurve))
        markUnknown (kindVelocityCurve, juce::jmin (getNumVelocityCurves(), (int) numCurves));

    if (! marked)
        return false;

    // A first read that never ended still ends with its end-of-reading command.
    if (readCompleteSent == 0)
        fullReadRunning = true;

    return sendPending (kindPresetSetting);
}

//==============================================================================
bool MidiController::isPresetInDoubt (int kind) const
{
    return isPerPresetKind (kind)
        && (presetInDoubt || (pendingRequests.isPending (kindPresetSetting, 0) && ! isKnown (kindPresetSetting, 0)));
}

bool MidiController::isSendable (int kind, int item) const
{
    if (! pendingRequests.isPending (kind, item))
        return false;

    // An item whose request went unanswered waits out its own pause, and then until nothing else
    // waits to go out.
    if (lostAnswers.hasWaitingItems())
    {
        const LostAnswers::Request request { directionOf (kind, item), kind, item };

        if (lostAnswers.isItemWaiting (request)
             && (! askingAgain || ! lostAnswers.mayAskNow (request, DeviceClock::get().getMilliseconds())))
            return false;
    }

    // While the tool reads again which preset the product is on, nothing of a preset goes either way.
    if (isPresetInDoubt (kind))
        return false;

    if (! pendingRequests.isWrite (kind, item))
        return true;

    // A write carries the item's whole value: never one the product did not give.
    if (! isKnown (kind, item))
        return false;

    if (isPerPresetKind (kind))
        return pendingRequests.getPreset (kind, item) == currentPreset;

    // Selecting another preset waits until the current preset's edits have reached the product.
    if (kind == kindPresetSetting && (int) (presetSetting & 0x1F) != currentPreset)
        return ! pendingRequests.hasWritesForPreset (currentPreset);

    return true;
}

int MidiController::findSendableKind (int firstKind) const
{
    // Nothing goes out while programming, to a bootloader, to a product restarting into its
    // bootloader or told that the tool goes away, nor while the tool pauses after a lost answer.
    if (upgradeStep >= 1 || deviceMode == 0 || isProgrammingFirmware() || upgradeInProgress != 0
         || connectionClosed || isRecoveryPaused())
        return 0xFF;

    auto hasSendable = [this] (int kind)
    {
        if (! pendingRequests.hasAny (kind))
            return false;

        // A read may always go out, unless its item waits out the pause of an unanswered request
        // or its preset is in doubt.
        if (pendingRequests.hasReads (kind) && ! lostAnswers.hasWaitingItems() && ! isPresetInDoubt (kind))
            return true;

        for (int item = 0; item < PendingRequests::numItems; ++item)
            if (isSendable (kind, item))
                return true;

        return false;
    };

    if (juce::isPositiveAndBelow (firstKind, PendingRequests::numKinds) && hasSendable (firstKind))
        return firstKind;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (hasSendable (kind))
            return kind;

    return 0xFF;
}

juce::uint8 MidiController::getFirstPendingKind() const
{
    return (juce::uint8) findSendableKind (-1);
}

void MidiController::sendWhenFree (int firstKind)
{
    // Sent now, or kept marked for the chain to send: either way nothing more is owed here.
    [[maybe_unused]] const bool sentNow = sendPending (firstKind);
}

bool MidiController::sendPending (int firstKind)
{
    lastSendResult = SYSX_NOTHING_TO_SEND;

    // One request at a time: the chain goes on from the reply.
    if (isAwaitingReply())
        return false;

    bool anythingTried = false;

    for (;;)
    {
        int kind = findSendableKind (firstKind);

        // Nothing else waits: an item whose request went unanswered is asked again once its pause is over.
        const juce::ScopedValueSetter<bool> retrying (askingAgain, kind == 0xFF && lostAnswers.hasWaitingItems());

        if (askingAgain)
            kind = findSendableKind (firstKind);

        firstKind = -1;

        if (kind == 0xFF)
        {
            // Edits of values never read are read instead: the chain goes on with them.
            if (dropStrandedWrites())
                continue;

            // What waits out the pause of its unanswered request goes out once the pause is over.
            if (! isRecoveryPaused() && lostAnswers.hasWaitingItems() && hasAnyWork())
            {
                const auto now = DeviceClock::get().getMilliseconds();

                if (const auto next = lostAnswers.getNextRetryTime (now); next > 0.0)
                    retryWait.start (juce::jmax (1, (int) std::ceil (next - now)));
            }

            if (anythingTried)
                finishChain();

            return false;
        }

        anythingTried = true;
        int type = SYSX_TYPE_READ;

        for (int item = 0; item < PendingRequests::numItems; ++item)
        {
            if (isSendable (kind, item))
            {
                type = pendingRequests.isWrite (kind, item) ? SYSX_TYPE_WRITE : SYSX_TYPE_READ;
                break;
            }
        }

        const int result = buildCommand (type, (juce::uint8) kind);

        if (result == SYSX_OK)
        {
            lastSendResult = SYSX_OK;
            return sendCommand (4.0f);
        }

        lastSendResult = result;

        // Nothing of this kind can be sent: drop its marks, so that the chain never stalls on them.
        pendingRequests.clearKind (kind);
    }
}

void MidiController::switchPreset (int preset)
{
    // Compared with the preset last chosen, which may still wait to be selected on the product.
    if (! juce::isPositiveAndBelow (preset, numPresetRows) || preset == (int) (presetSetting & 0x1F))
        return;

    presetChanged = 1;
    presetSetting = (presetSetting & ~0x1Fu) | (juce::uint32) preset;
    writePresetSetting();
}

void MidiController::clearAnsweredMark (int type, int kind, int item)
{
    if (type == SYSX_TYPE_WRITE)
    {
        // Only the edit that went out is done: a newer edit of the same item goes out next.
        const bool answersSentWrite = awaitedReply.type == SYSX_TYPE_WRITE && awaitedReply.kind == kind
                                        && awaitedReply.item == item;

        if (! answersSentWrite || pendingRequests.getGeneration (kind, item) == awaitedReply.generation)
            pendingRequests.clear (kind, item);
    }
    else if (! pendingRequests.isWrite (kind, item))
    {
        // A read answered while the same item waits to be written keeps the write: the local edit is newer.
        pendingRequests.clear (kind, item);
    }
}

juce::uint8 MidiController::completePendingRequest (juce::uint8 type, juce::uint8 kind, juce::uint8 item)
{
    if (kind >= PendingRequests::numKinds)
        return 0xFF;

    clearAnsweredMark (type, kind, item);

    if (upgradeStep < 1 && deviceMode != 0 && findSendableKind (kind) == kind)
        return kind;

    const auto next = getFirstPendingKind();

    if (next != 0xFF)
        return next;

    finishChain();
    return 0xFF;
}

void MidiController::dropWritesOfOtherPresets (int keepPreset)
{
    std::vector<EditRef> edits;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (isPerPresetKind (kind) && pendingRequests.hasWrites (kind))
            for (int item = 0; item < PendingRequests::numItems; ++item)
                if (pendingRequests.isWrite (kind, item) && pendingRequests.getPreset (kind, item) != keepPreset)
                    edits.push_back ({ kind, pendingRequests.getPreset (kind, item), item });

    if (edits.empty())
        return;

    unwrittenEdits.noteLost (edits);
    const auto dropped = pendingRequests.dropWritesOfOtherPresets (keepPreset);

    for (int preset = 0; preset < numPresetRows; ++preset)
        if ((dropped & (1u << preset)) != 0)
            showStatusNotice (juce::String::formatted ("Preset changed on the device: edits of preset %d were not written",
                                                       preset + 1));
}

bool MidiController::dropStrandedWrites()
{
    if (upgradeStep >= 1 || deviceMode == 0)
        return false;

    // Writes that can no longer reach their preset would hold the chain for ever.
    dropWritesOfOtherPresets (currentPreset);

    // So would writes of items whose values the product never gave: those items are read instead.
    bool turnedIntoReads = false;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
    {
        if (! pendingRequests.hasWrites (kind))
            continue;

        for (int item = 0; item < PendingRequests::numItems; ++item)
        {
            if (pendingRequests.isWrite (kind, item) && ! isKnown (kind, item)
                 && (! isPerPresetKind (kind) || pendingRequests.getPreset (kind, item) == currentPreset))
            {
                if (kind == kindPresetSetting)
                    presetChanged = 0;

                pendingRequests.clear (kind, item);
                pendingRequests.markForRead (kind, item);
                unwrittenEdits.noteLost ({ { kind, presetRowOf (kind), item } });
                turnedIntoReads = true;
            }
        }
    }

    if (turnedIntoReads)
        showStatusNotice (unreadEditsNotice);

    return turnedIntoReads;
}

void MidiController::showStatusNotice (const juce::String& text)
{
    lostAnswers.holdStatusNotice();
    postAsyncMessage (statusText, text);
}

void MidiController::finishChain()
{
    // Nothing is left to ask: whatever went unanswered was answered or is no longer wanted.
    if (! hasAnyWork() && lostAnswers.nothingLeftToAsk())
        lostAnswerEpisodeEnded();

    // A read of all settings ends with the end-of-reading command (unless an upgrade restarted the product).
    const bool fullReadEnded = fullReadRunning && upgradeInProgress == 0;

    // A notice that an edit was not written, or that a request went unanswered, stays until the
    // user's next edit goes out. The texts of a connection's road may have come over it: the edits
    // not written are named again as its read ends.
    if (! lostAnswers.isStatusNoticeHeld())
        postAsyncMessage (statusText, "-");
    else if (fullReadEnded && lostAnswers.getNotWrittenNotice().isNotEmpty())
        postAsyncMessage (statusText, lostAnswers.getNotWrittenNotice());

    bool endOfReadingHeld = false;

    // The command goes out before the views hear of the end: whatever they mark meanwhile waits for
    // its answer, and never goes out beside it. Held back by a pause, it is still owed: the chain
    // that ends once the pause is over sends it. To a product told that the tool goes it is not owed.
    if (fullReadEnded && readCompleteSent == 0 && isProductKnown() && hasSettingsFirmware() && ! connectionClosed
         && buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ) == SYSX_OK)
    {
        if (sendCommand (4.0f))
            readCompleteSent = 1;
        else
            endOfReadingHeld = isRecoveryPaused();
    }

    if (fullReadEnded && ! endOfReadingHeld)
        fullReadRunning = false;

    if (events != nullptr)
        events->chainEnded (fullReadEnded);
}

void MidiController::forgetItemOut()
{
    const int type = awaitedReply.type, kind = awaitedReply.kind, item = awaitedReply.item;

    if ((type != SYSX_TYPE_READ && type != SYSX_TYPE_WRITE) || ! juce::isPositiveAndBelow (kind, ItemKnowledge::numKinds))
        return;

    // Without the preset setting, the tool can't tell which preset the product is on.
    if (kind == kindPresetSetting)
        return forgetWhichPresetIsCurrent();

    // A write still marked is held: the model keeps the whole value the product is to get.
    if (type == SYSX_TYPE_WRITE && pendingRequests.isWrite (kind, item))
        return;

    knowledge.setKnown (kind, presetRowOf (kind), item, false);
}

void MidiController::forgetWhichPresetIsCurrent()
{
    // The edits held of values the product gave keep them: they wait until the preset is read back,
    // and then go to it (or are named as not written, should the product be on another preset).
    auto held = getHeldEdits();
    held.erase (std::remove_if (held.begin(), held.end(), [this] (const EditRef& e) { return ! knowledge.isKnown (e.kind, e.preset, e.item); }),
                held.end());

    knowledge.forgetPresets();
    presetInDoubt = true;

    for (auto& edit : held)
        knowledge.setKnown (edit.kind, edit.preset, edit.item, true);
}

bool MidiController::mayGoOutNow() const
{
    if (midiOutput == nullptr)
        return false;

    if (! isSendingHeld())
        return true;

    const auto* request = preparedRequest.getRawData();
    return preparedRequest.getRawDataSize() >= 8 && (request[6] & 0x0F) == SYSX_TYPE_COMMAND
        && (request[7] == SYSX_CMD_RESTART_BOOTLOADER || request[7] == SYSX_CMD_CLOSE_CONNECTION);
}

bool MidiController::sendCommand (float timeoutSeconds)
{
    // Whoever sends it, nothing goes out while the tool pauses after an unanswered request, once
    // the product was told that the tool goes away, or while it restarts, but the product's last
    // word: the restart and the close-connection. With no output nothing goes out. The caller hears
    // of it, and no timeout waits for an answer to a request that never went.
    if (! mayGoOutNow())
        return false;

    replyWait.forget();

    // A reply timer still running only has its deadline moved by the wait's start below.
    if (timeoutSeconds <= 0.0f)
    {
        replyWait.end();
    }
    else
    {
        const auto* request = preparedRequest.getRawData();
        const int size = preparedRequest.getRawDataSize();
        AwaitedReply out;

        if (size >= 8)
        {
            out.type = request[6] & 0x0F;
            out.kind = request[7];

            if ((out.type == SYSX_TYPE_READ || out.type == SYSX_TYPE_WRITE) && size >= 10)
            {
                out.item = request[9];

                if (out.type == SYSX_TYPE_WRITE)
                    out.generation = pendingRequests.getGeneration (out.kind, out.item);
            }
        }

        replyWait.start (out, juce::jmax (1, juce::roundToInt (timeoutSeconds * 1000.0f)));
    }

    // A product that dropped off the bus is not looked for here, before every request: the
    // monitor looks at its ports every tick, also while a reply is awaited, and lets it go.
    midiOutput->sendMessageNow (preparedRequest);
    return true;
}

void MidiController::timerCallback()
{
    if (waitingForReply == 1)
    {
        handleReplyTimeout();
        return;
    }

    replyWait.end();
}

void MidiController::handleReplyTimeout()
{
    // Taken before the wait ends: an unanswered start request ends the upgrade like any later step.
    const bool programming = isProgrammingFirmware();
    const auto lost = awaitedReply;
    replyWait.end();

    // A product that dropped off the bus could not answer: no box tells of its silence and no
    // pause follows. The monitor lets it go at its next tick, and names what it did not take.
    if (! programming && openPortsAreGone())
    {
        forgetItemOut();
        replyWait.forget();
        return;
    }

    if (programming)
    {
        forgetItemOut();
        replyWait.forget();
        fullReadRunning = false;
        postAsyncMessage (infoAlert, "Sysex Timeout\nNo answer received from the connected device");

        if (userInterface != nullptr)
            userInterface->reportUpgradeResult (SYSX_REPLY_TIMEOUT);

        pendingRequests.clearAll();

        if (events != nullptr)
            events->chainEnded (false);

        return;
    }

    recoverFromLostAnswer (lost);
}

LostAnswers::Request MidiController::chooseReAsk (const AwaitedReply& lost) const
{
    // Which preset the product is on, where it keeps one: the answer also settles any doubt about
    // the preset before anything of a preset goes either way.
    if (getReadItemCount (kindPresetSetting) > 0)
        return { SYSX_TYPE_READ, kindPresetSetting, 0 };

    if ((lost.type == SYSX_TYPE_READ || lost.type == SYSX_TYPE_WRITE) && juce::isPositiveAndBelow (lost.item, getTableItemLimit (lost.kind)))
        return { SYSX_TYPE_READ, lost.kind, lost.item };

    return { SYSX_TYPE_READ, kindRouter, 0 };
}

void MidiController::recoverFromLostAnswer (const AwaitedReply& lost)
{
    // A full read goes on once the product answers again, and still ends with its command.
    forgetItemOut();
    replyWait.forget();
    const auto now = DeviceClock::get().getMilliseconds();
    bool episodeBegins;

    // A read that was out is unknown now: it is read again. A write that was out is held: the
    // product may or may not have carried it out, so it goes out again once the product answers.
    // Every other mark stays and goes out then too.
    if (lost.type == SYSX_TYPE_READ || lost.type == SYSX_TYPE_WRITE)
    {
        // Which preset the product is on is read first; the items of the preset follow.
        if (lost.type == SYSX_TYPE_READ
             && (lost.kind == kindPresetSetting || ! isPerPresetKind (lost.kind) || isKnown (kindPresetSetting, 0)))
            markForRead (lost.kind, lost.item);

        episodeBegins = lostAnswers.requestUnanswered ({ lost.type, lost.kind, lost.item }, chooseReAsk (lost), now);
    }
    else if (lost.type == SYSX_TYPE_INFO && (lost.kind == SYSX_CMD_IDENTITY || lost.kind == SYSX_CMD_MODULE_INFO))
    {
        episodeBegins = lostAnswers.connectionRequestUnanswered (lost.kind, now);
    }
    else
    {
        // A command that went unanswered is not sent again.
        episodeBegins = lostAnswers.requestUnanswered ({ lost.type, lost.kind, lost.item }, chooseReAsk (lost), now);
    }

    // One box for the whole while the product leaves requests unanswered; the status line says
    // that the tool waits for it.
    if (episodeBegins)
        postAsyncMessage (infoAlert, "Sysex Timeout\nNo answer received from the connected device");

    if (userInterface != nullptr)
    {
        lostAnswers.holdStatusNotice();
        userInterface->setStatusText (episodeBegins ? juce::String::formatted ("Error while reading/writing settings errorCode: %Xh", SYSX_REPLY_TIMEOUT)
                                                    : juce::String (waitingForDeviceStatus));
    }

    // The chain rests: the editors that waited for it are usable again, but for what is not known.
    if (events != nullptr)
        events->chainEnded (false);
}

void MidiController::recoverFromRefusal (const AwaitedReply& refused, int result)
{
    // The product answered: the request is over. A read is unknown and read again; a write is held
    // and goes out again. The tool pauses as after an unanswered request, then asks again, with
    // no box: the product does answer.
    replyWait.end();
    forgetItemOut();
    replyWait.forget();

    if (refused.type == SYSX_TYPE_READ
         && (refused.kind == kindPresetSetting || ! isPerPresetKind (refused.kind) || isKnown (kindPresetSetting, 0)))
        markForRead (refused.kind, refused.item);

    // An answer that arrived whole but refuses the request, rather than one spoilt on its way.
    const bool refusal = result == SYSX_OUT_OF_RANGE || result == SYSX_UNKNOWN_KIND;
    lostAnswers.requestRefused ({ refused.type, refused.kind, refused.item }, refusal, chooseReAsk (refused),
                                DeviceClock::get().getMilliseconds());

    if (userInterface != nullptr)
        userInterface->reportSettingsError (result);

    // The chain rests until the pause is over.
    if (events != nullptr)
        events->chainEnded (false);
}

void MidiController::resumeAfterLostAnswer()
{
    if (isAwaitingReply() || isProgrammingFirmware() || connectionClosed || upgradeInProgress != 0)
        return;

    // A product that dropped off the bus, even if it came back under new ports at once, is not
    // asked through the dead ones: the monitor lets it go and connects it again.
    if (openPortsAreGone())
        return;

    if (userInterface != nullptr && isInLostAnswerEpisode())
        userInterface->setStatusText (waitingForDeviceStatus);

    // The connection road asks again what it lost before anything was read.
    if (const auto request = lostAnswers.takeLostConnectionRequest(); request >= 0)
        return askOrHoldConnectionRequest (request);

    // The re-ask goes out first, and alone: an edit made meanwhile goes out only once the product
    // has answered it.
    if (const auto reAsk = lostAnswers.takeReAsk(); reAsk.type == SYSX_TYPE_READ && settingsReadStarted
         && buildReadOf (reAsk.kind, reAsk.item) == SYSX_OK && sendCommand (4.0f))
        return;

    if (readUnknownSettings() || sendPending())
        return;

    // Nothing was left to ask: the chain ends here.
    if (! isAwaitingReply() && ! hasAnyWork())
        finishChain();
}

void MidiController::noteRequestAnswered (const AwaitedReply& answered)
{
    // Every request that went unanswered was answered since: the product answers again.
    if (lostAnswers.requestAnswered ({ answered.type, answered.kind, answered.item }))
        lostAnswerEpisodeEnded();
}

void MidiController::lostAnswerEpisodeEnded()
{
    // The waiting is over: the status line names what was not written, or shows "-" at the chain's end.
    const auto notice = lostAnswers.getNotWrittenNotice();

    if (notice.isNotEmpty())
        postAsyncMessage (statusText, notice);
    else
        lostAnswers.releaseStatusNotice();
}

void MidiController::noteEditsNotWritten (const std::vector<EditRef>& edits)
{
    if (edits.empty())
        return;

    unwrittenEdits.noteLost (edits);
    const auto text = editsNotWrittenNotice + EditNames::summarise (describeEdits (edits));
    lostAnswers.noteNotWrittenNotice (text);
    postAsyncMessage (statusText, text);
}

bool MidiController::hasHeldEdits() const
{
    if (isAwaitingReply() && awaitedReply.type == SYSX_TYPE_WRITE)
        return true;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (pendingRequests.hasWrites (kind))
            return true;

    return false;
}

juce::StringArray MidiController::describeEdits (const std::vector<EditRef>& edits)
{
    juce::StringArray names;

    for (auto& edit : edits)
        names.addIfNotAlreadyThere (EditNames::describe (*this, edit.kind, edit.preset, edit.item));

    return names;
}

juce::StringArray MidiController::describeUnwrittenEdits (size_t lostFrom)
{
    auto names = describeEdits (getHeldEdits());
    names.mergeArray (describeEdits (unwrittenEdits.lostSince (lostFrom)));
    return names;
}

void MidiController::letHeldEditsGo()
{
    const auto edits = getHeldEdits();

    if (pendingRequests.isWrite (kindPresetSetting, 0))
        presetChanged = 0;

    for (auto& edit : edits)
        pendingRequests.clear (edit.kind, edit.item);

    noteEditsNotWritten (edits);
}

void MidiController::writePresetSetting()
{
    // The product keeps a preset setting where a full read fetches one.
    if (getReadItemCount (kindPresetSetting) > 0)
    {
        markForWrite (kindPresetSetting, 0);
        sendWhenFree (kindPresetSetting);
    }
}

void MidiController::writeTrsTypes()
{
    if (ProductTables::hostHas (productCode, ProductTables::Feature::trsJacks))
    {
        markForWrite (kindTrsType, 0);
        sendWhenFree (kindTrsType);
    }
}

void MidiController::writeSync24()
{
    if (ProductTables::hostHas (productCode, ProductTables::Feature::sync24))
    {
        markForWrite (kindSync24, 0);
        sendWhenFree (kindSync24);
    }
}

void MidiController::writePowerDown()
{
    if (ProductTables::hostHas (productCode, ProductTables::Feature::powerDown))
    {
        markForWrite (kindPowerDown, 0);
        sendWhenFree (kindPowerDown);
    }
}
