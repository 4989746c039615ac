#include "device/MidiController.h"
#include "device/ProductTables.h"
#include "device/EditNames.h"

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
    connection->progress.fullReadRunning = true;
    connection->settingsReadStarted = true;
    connection->moveTo (DeviceConnection::Stage::reading);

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
    if (! connection->lostAnswers.isStatusNoticeHeld())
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

bool MidiController::markUnknownSettings()
{
    if (! ProductTables::isHostCode (productCode) || ! hasSettingsFirmware())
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

    return marked;
}

//==============================================================================
void MidiController::switchPreset (int preset)
{
    // Compared with the preset last chosen, which may still wait to be selected on the product.
    if (! juce::isPositiveAndBelow (preset, numPresetRows) || preset == (int) (presetSetting & 0x1F))
        return;

    connection->progress.presetChanged = 1;
    presetSetting = (presetSetting & ~0x1Fu) | (juce::uint32) preset;
    writePresetSetting();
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
            out.core = request[5];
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

void MidiController::noteEditsNotWritten (const std::vector<EditRef>& edits)
{
    if (edits.empty())
        return;

    unwrittenEdits.noteLost (edits);
    const auto text = editsNotWrittenNotice + EditNames::summarise (describeEdits (edits));
    connection->lostAnswers.noteNotWrittenNotice (text);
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
        connection->progress.presetChanged = 0;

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
