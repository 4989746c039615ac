/*
 * Drives the request chain between the tool and the product, one request at a time. Settings to
 * read or write are marked in pendingRequests, and sendPending sends the next one, choosing its
 * kind by findSendableKind and isSendable. sendCommand records the awaited reply and arms the
 * timeout. On a reply, completePendingRequest clears its mark and names the next kind; when
 * nothing is sendable, finishChain drops unreachable preset writes and may send the end-of-reading
 * command, while a timeout clears every mark.
 */
#include "device/MidiController.h"
#include "device/ProductTables.h"

// Sends the preset setting first when firmware 1.05 or later reads it from a known product,
// otherwise the router; the other marked kinds follow by findSendableKind.
void MidiController::readAllSettings()
{
    markAllSettingsForRead();

    const bool startWithPresetSetting = hostFirmwareVersion >= 1.05f && isProductKnown();
    sendPending (startWithPresetSetting ? kindPresetSetting : kindRouter);
}

void MidiController::markAllSettingsForRead()
{
    const float version = hostFirmwareVersion;
    const bool known = isProductKnown();
    const bool hostProduct = ProductTables::isHostCode (productCode);
    const bool deviceProduct = ProductTables::isDeviceCode (productCode);

    // Marks items 0 to count-1, capped at the table's item limit: with 20 ports and a limit of 16,
    // items 0 to 15.
    auto markRange = [this] (int kind, int count)
    {
        count = juce::jmin (count, getTableItemLimit (kind));

        for (int i = 0; i < count; ++i)
            markForRead (kind, i);
    };

    // Set before any request goes out, so that finishChain knows this chain is a full read and
    // ends it with the end-of-reading command.
    fullReadRunning = true;

    if (version >= 1.05f && known)
        markForRead (kindPresetSetting, 0);

    if (known && (productCode == productJorvek || productCode == productNorrim))
        markForRead (kindTrsType, 0);

    if (productCode == productNorrim)
        markForRead (kindSync24, 0);

    if (version > 3.75f && known && (productCode == productJorvek || productCode == productNorrim))
        markForRead (kindPowerDown, 0);

    const int ports = getNumUsbHostPorts() + getNumLocalPorts();
    markRange (kindRouter, ports);

    // Below firmware 0.55 a known product has filters for its inputs only; otherwise inputs and
    // outputs each have one, so 8 ports give 8 or 16 items.
    const bool inputsOnly = version < 0.55f && known;
    markRange (kindChannelFilter, inputsOnly ? ports : 2 * ports);
    markRange (kindMessageFilter, inputsOnly ? ports : 2 * ports);

    if (version >= 0.55f)
    {
        // A device core gets no mappers or preset names: instead of marking, the mark of item 0 is
        // cleared.
        if (hostProduct)
            markRange (kindMapper, getNumMappers());
        else if (deviceProduct)
            pendingRequests.clear (kindMapper, 0);
    }

    if (version >= 2.75f)
    {
        if (hostProduct)
            markRange (kindPresetName, getNumPresets());
        else if (deviceProduct)
            pendingRequests.clear (kindPresetName, 0);
    }

    if (version >= 2.85f && known)
        markRange (kindUsbDevicePorts, 16);

    if (version >= 3.05f && known)
        markRange (kindPortReservation, 2 * getNumUsbHostPorts());

    if (deviceFirmwareVersion > 6.95f && known)
        markForRead (kindUsbProductName, 0);
}

//==============================================================================
bool MidiController::isAwaitingReply() const
{
    return waitingForReply != 0 && ! awaitedReply.answered;
}

// A read goes out whenever it is pending, a write of a per-preset kind only for the current
// preset. A preset-setting write that selects another preset waits while the current preset has
// writes pending: with preset 3 chosen and currentPreset 1, it goes out only once preset 1's
// writes are done.
bool MidiController::isSendable (int kind, int item) const
{
    if (! pendingRequests.isPending (kind, item))
        return false;

    if (! pendingRequests.isWrite (kind, item))
        return true;

    if (isPerPresetKind (kind))
        return pendingRequests.getPreset (kind, item) == currentPreset;

    // Selecting another preset waits until the current preset's edits have reached the product.
    if (kind == kindPresetSetting && (int) (presetSetting & 0x1F) != currentPreset)
        return ! pendingRequests.hasWritesForPreset (currentPreset);

    return true;
}

// Returns 0xFF, nothing to send, during an upgrade step or while deviceMode is 0. Otherwise
// firstKind is preferred when it has something sendable, then the lowest kind number that has.
int MidiController::findSendableKind (int firstKind) const
{
    if (upgradeStep >= 1 || deviceMode == 0)
        return 0xFF;

    auto hasSendable = [this] (int kind)
    {
        if (! pendingRequests.hasAny (kind))
            return false;

        // A read may always go out.
        if (pendingRequests.hasReads (kind))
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

bool MidiController::sendPending (int firstKind)
{
    lastSendResult = SYSX_NOTHING_TO_SEND;

    // One request at a time: the chain goes on from the reply.
    if (isAwaitingReply())
        return false;

    // Tells a call that found nothing at all from one whose kinds all failed to build: only the
    // latter finishes the chain here.
    bool anythingTried = false;

    for (;;)
    {
        const int kind = findSendableKind (firstKind);
        firstKind = -1;

        if (kind == 0xFF)
        {
            if (anythingTried)
                finishChain();

            return false;
        }

        anythingTried = true;
        // The type follows the first sendable item of the kind, a read when the loop finds none.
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
            sendCommand (4.0f);
            return true;
        }

        lastSendResult = result;

        // Nothing of this kind can be sent: drop its marks, so that the chain never stalls on them.
        pendingRequests.clearKind (kind);
    }
}

// The preset is the low five bits of presetSetting and the other bits are kept: 0x01000002
// switched to preset 5 gives 0x01000005. Only presets below numPresetRows are taken.
void MidiController::switchPreset (int preset)
{
    // Compared with the preset last chosen, which may still wait to be selected on the product.
    if (! juce::isPositiveAndBelow (preset, numPresetRows) || preset == (int) (presetSetting & 0x1F))
        return;

    presetChanged = 1;
    presetSetting = (presetSetting & ~0x1Fu) | (juce::uint32) preset;
    writePresetSetting();
}

// A write reply clears the mark only when it answers the awaited write and the item's generation
// is still the one sent: sent at generation 4 and edited again to 5, the mark stays. A write reply
// that answers anything else clears the mark.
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

// Returns the kind to send next: the answered kind again while it has something sendable, else the
// first sendable kind, else 0xFF after finishing the chain. A kind out of range returns 0xFF
// without finishing it.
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
    const auto dropped = pendingRequests.dropWritesOfOtherPresets (keepPreset);

    for (int preset = 0; preset < numPresetRows; ++preset)
        if ((dropped & (1u << preset)) != 0)
            postAsyncMessage (statusText, juce::String::formatted ("Preset changed on the device: edits of preset %d were not written",
                                                                   preset + 1));
}

void MidiController::finishChain()
{
    // Writes that can no longer reach their preset would hold the chain for ever.
    if (upgradeStep < 1 && deviceMode != 0)
        dropWritesOfOtherPresets (currentPreset);

    postAsyncMessage (statusText, "-");

    // A read of all settings ends with the end-of-reading command (unless an upgrade restarted the product).
    const bool fullReadEnded = fullReadRunning && upgradeInProgress == 0;

    if (fullReadEnded)
        fullReadRunning = false;

    if (events != nullptr)
        events->chainEnded (fullReadEnded);

    // readCompleteSent stops a second end-of-reading command while it is set; the command waits
    // four seconds for its answer like any request.
    if (fullReadEnded && readCompleteSent == 0 && isProductKnown() && hasSettingsFirmware())
    {
        if (buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ) == SYSX_OK)
        {
            readCompleteSent = 1;
            sendCommand (4.0f);
        }
    }
}

void MidiController::sendCommand (float timeoutSeconds)
{
    waitingForReply = 0;
    awaitedReply = {};

    // A reply timer still running only has its deadline moved by startTimer below.
    if (timeoutSeconds <= 0.0f)
    {
        stopTimer();
    }
    else
    {
        const auto* request = preparedRequest.getRawData();
        const int size = preparedRequest.getRawDataSize();

        // The awaited reply is read back from the request itself: the type from the low four bits
        // of byte 6, the kind from byte 7 and, for reads and writes of at least 10 bytes, the item
        // from byte 9; a write also keeps the item's generation for clearAnsweredMark.
        if (size >= 8)
        {
            awaitedReply.type = request[6] & 0x0F;
            awaitedReply.kind = request[7];

            if ((awaitedReply.type == SYSX_TYPE_READ || awaitedReply.type == SYSX_TYPE_WRITE) && size >= 10)
            {
                awaitedReply.item = request[9];

                if (awaitedReply.type == SYSX_TYPE_WRITE)
                    awaitedReply.generation = pendingRequests.getGeneration (awaitedReply.kind, awaitedReply.item);
            }
        }

        awaitedReply.answered = false;
        waitingForReply = 1;
        // Whole milliseconds, at least 1: 4.0 seconds gives 4000, 0.0004 gives 1.
        startTimer (juce::jmax (1, juce::roundToInt (timeoutSeconds * 1000.0f)));
    }

    // With no output open nothing goes out, but the timeout still reports the missing answer.
    if (midiOutput != nullptr)
        midiOutput->sendMessageNow (preparedRequest);
}

void MidiController::timerCallback()
{
    if (waitingForReply == 1)
    {
        handleReplyTimeout();
        return;
    }

    waitingForReply = 0;
    stopTimer();
}

// Clears every pending mark at the end, so that no chain goes on after the timeout; the factory
// reset is offered only in deviceMode 1 once a serial is known.
void MidiController::handleReplyTimeout()
{
    // Taken before the wait ends: an unanswered start request ends the upgrade like any later step.
    const bool programming = isProgrammingFirmware();
    waitingForReply = 0;
    stopTimer();
    awaitedReply = {};
    fullReadRunning = false;

    postAsyncMessage (infoAlert, "Sysex Timeout\nNo answer received from the connected device");

    if (userInterface != nullptr)
    {
        if (! programming)
        {
            userInterface->setStatusText (juce::String::formatted ("Error while reading/writing settings errorCode: %Xh", SYSX_REPLY_TIMEOUT));

            if (deviceMode == 1 && serialText.isNotEmpty())
                userInterface->setFactoryResetEnabled (true);
        }
        else
        {
            userInterface->reportUpgradeResult (SYSX_REPLY_TIMEOUT);
        }
    }

    pendingRequests.clearAll();
}

// Each writer marks its item for writing and tries to send it at once; while a reply is awaited,
// sendPending returns false and the mark waits for the chain to reach it.
void MidiController::writePresetSetting()
{
    if (hostFirmwareVersion >= 1.05f && isProductKnown())
    {
        markForWrite (kindPresetSetting, 0);
        sendPending (kindPresetSetting);
    }
}

void MidiController::writeTrsTypes()
{
    if (productCode == productJorvek || productCode == productNorrim)
    {
        markForWrite (kindTrsType, 0);
        sendPending (kindTrsType);
    }
}

void MidiController::writeSync24()
{
    if (productCode == productNorrim)
    {
        markForWrite (kindSync24, 0);
        sendPending (kindSync24);
    }
}

void MidiController::writePowerDown()
{
    if (productCode == productJorvek || productCode == productNorrim)
    {
        markForWrite (kindPowerDown, 0);
        sendPending (kindPowerDown);
    }
}
