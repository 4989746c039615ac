#include "device/MidiController.h"

#include "device/SysexFormat.h"

using namespace SysexFormat;

int MidiController::parseDeviceReply (const juce::uint8* reply, int length, juce::uint8& nextType, juce::uint8& nextKind)
{
    nextType = 0xFF;
    nextKind = 0xFF;

    if (reply == nullptr || length < 10)
        return SYSX_END_MISSING;

    switch (reply[6] & 0x0F)
    {
        case SYSX_TYPE_COMMAND: return parseCommandAck (reply, length);
        case SYSX_TYPE_INFO:    return parseInfoReply (reply, length);
        case SYSX_TYPE_READ:    return parseReadReply (reply, length, nextType, nextKind);
        case SYSX_TYPE_WRITE:   return parseWriteAck (reply, length, nextType, nextKind);
        case SYSX_TYPE_ICSP:    return parseProgrammingAck (reply, length);
        default:                return SYSX_OK;
    }
}

int MidiController::parseCommandAck (const juce::uint8* reply, int length)
{
    if (! endsAt (reply, length, 11))
        return SYSX_END_MISSING;

    if (! checksumMatches (reply, 11))
        return SYSX_CHECKSUM_ERROR;

    return SYSX_OK;
}

int MidiController::parseInfoReply (const juce::uint8* reply, int length)
{
    DeviceInfoReplies::Answer answer;
    const int result = infoReplies.parse (reply, length, answer);

    if (result != SYSX_OK)
        return result;

    // The connection road goes on from what the product said.
    switch (answer)
    {
        case DeviceInfoReplies::Answer::identity:
            handleIdentityAnswer (reply);
            break;

        case DeviceInfoReplies::Answer::module:
            resetEditorsToDefaults();
            readAllSettings();
            break;

        case DeviceInfoReplies::Answer::productReset:
            resetEditorsToDefaults();
            break;

        case DeviceInfoReplies::Answer::notice:
            break;
    }

    return SYSX_OK;
}

int MidiController::parseReadReply (const juce::uint8* reply, int length, juce::uint8& nextType, juce::uint8& nextKind)
{
    const int kind = reply[7];
    const int count = reply[8];
    const int item = reply[9];

    if (auto result = settingCodec.checkItem (kind, count, item))
        return result;

    const int expectedLength = settingCodec.replyLength (kind);

    if (! endsAt (reply, length, expectedLength))
        return SYSX_END_MISSING;

    if (! checksumMatches (reply, expectedLength))
        return SYSX_CHECKSUM_ERROR;

    if (kind == kindPresetSetting)
        return parsePresetSettingReply (reply, nextType, nextKind);

    // A read answered while the user's edit of the same item waits to be written must not undo the
    // edit. An edit of a value that was never read is no edit of the product's value: the read wins.
    if (pendingRequests.isWrite (kind, item) && ! isKnown (kind, item))
    {
        pendingRequests.clear (kind, item);
        pendingRequests.markForRead (kind, item);
        unwrittenEdits.noteLost ({ { kind, presetRowOf (kind), item } });
        requestChain.showStatusNotice (unreadEditsNotice);
    }

    if (! pendingRequests.isWrite (kind, item))
        storeReadValue (kind, item, reply);

    if (events != nullptr)
        events->itemAnswered (SYSX_TYPE_READ, kind, item);

    requestChain.continueChain (SYSX_TYPE_READ, kind, alwaysItemZero (kind) ? 0 : item, nextType, nextKind);
    return SYSX_OK;
}

void MidiController::storeReadValue (int kind, int item, const juce::uint8* reply)
{
    const int preset = currentPreset & 0x0F;

    if (settingCodec.decode (kind, preset, item, reply))
        knowledge.setKnown (kind, preset, item, true);
}

int MidiController::parsePresetSettingReply (const juce::uint8* reply, juce::uint8& nextType, juce::uint8& nextKind)
{
    juce::uint8 sum = 0;
    const auto value = unpackValue32 (reply + 10, sum);

    // There are 16 preset rows: a preset beyond them can't be shown or addressed.
    if ((value & 0x1F) >= (juce::uint32) numPresetRows)
        return SYSX_OUT_OF_RANGE;

    const int reportedPreset = (int) (value & 0x1F);
    bool changedOnProduct = false;

    // As for every item: an edit of a setting that was never read is no edit of the product's.
    if (pendingRequests.isWrite (kindPresetSetting, 0) && ! isKnown (kindPresetSetting, 0))
    {
        pendingRequests.clear (kindPresetSetting, 0);
        connection->progress.presetChanged = 0;
        unwrittenEdits.noteLost ({ { kindPresetSetting, 0, 0 } });
        requestChain.showStatusNotice (unreadEditsNotice);
    }

    // The product says which preset it is on: there is no doubt about it any more.
    requestChain.clearPresetDoubt();

    bool readChosenPreset = false;

    if (pendingRequests.isWrite (kindPresetSetting, 0) && value == (presetSetting & 0x7FFFFFFFu))
    {
        // The product holds the very setting the tool is to write: a write whose answer was lost
        // went through. It is written, and the preset it chose is read in full.
        pendingRequests.clear (kindPresetSetting, 0);

        if (connection->lostAnswers.requestAnswered ({ SYSX_TYPE_WRITE, kindPresetSetting, 0 }))
            requestChain.lostAnswerEpisodeEnded();

        if (reportedPreset != currentPreset)
        {
            currentPreset = (juce::uint8) reportedPreset;
            knowledge.forgetPreset (reportedPreset);
            changedOnProduct = true;
        }

        readChosenPreset = std::exchange (connection->progress.presetChanged, (juce::uint8) 0) != 0;
    }
    else if (pendingRequests.isWrite (kindPresetSetting, 0))
    {
        // The setting the user chose still waits to be written and is newer than what the
        // product reports; the product's preset counts all the same.
        if (reportedPreset != currentPreset)
        {
            currentPreset = (juce::uint8) reportedPreset;
            knowledge.forgetPreset (reportedPreset);
            requestChain.dropWritesOfOtherPresets (reportedPreset);
        }
    }
    else
    {
        presetSetting = value & 0x7FFFFFFFu;

        if (reportedPreset != currentPreset || (value & 0x80000000u) != 0)
        {
            currentPreset = (juce::uint8) reportedPreset;
            knowledge.forgetPreset (reportedPreset);
            changedOnProduct = true;
        }
    }

    knowledge.setKnown (kindPresetSetting, 0, 0, true);

    if (events != nullptr)
        events->itemAnswered (SYSX_TYPE_READ, kindPresetSetting, 0);

    if (changedOnProduct)
    {
        // Edits waiting for the old preset can't reach it any more; the new preset is read in full.
        connection->progress.presetChanged = 0;
        requestChain.dropWritesOfOtherPresets (reportedPreset);
        readPresetAfterChange();
    }
    else if (readChosenPreset)
    {
        readPresetAfterChange();
    }

    requestChain.continueChain (SYSX_TYPE_READ, kindPresetSetting, 0, nextType, nextKind);
    return SYSX_OK;
}

int MidiController::parseWriteAck (const juce::uint8* reply, int length, juce::uint8& nextType, juce::uint8& nextKind)
{
    if (! endsAt (reply, length, 12))
        return SYSX_END_MISSING;

    if (! checksumMatches (reply, 12))
        return SYSX_CHECKSUM_ERROR;

    const int kind = reply[7];
    const int count = reply[8];
    const int item = reply[9];

    if (auto result = settingCodec.checkItem (kind, count, item))
        return result;

    // The product holds the curve that went out.
    if (kind == kindVelocityCurve && item == connection->progress.curveOutItem)
        std::copy (std::begin (connection->progress.curveOut), std::end (connection->progress.curveOut), std::begin (productCurves[item]));

    if (events != nullptr)
        events->itemAnswered (SYSX_TYPE_WRITE, kind, item);

    // The product holds the preset setting the tool wrote: it is on the preset the tool meant.
    if (kind == kindPresetSetting)
        requestChain.clearPresetDoubt();

    if (kind == kindPresetSetting && connection->progress.presetChanged != 0)
    {
        // The product is on the preset the tool chose: read it in full.
        connection->progress.presetChanged = 0;
        requestChain.clearAnsweredMark (SYSX_TYPE_WRITE, kindPresetSetting, 0);
        readPresetAfterChange();
        nextType = SYSX_TYPE_READ;
        nextKind = kindPresetSetting;
        return SYSX_OK;
    }

    requestChain.continueChain (SYSX_TYPE_WRITE, kind, alwaysItemZero (kind) ? 0 : item, nextType, nextKind);
    return SYSX_OK;
}

int MidiController::parseProgrammingAck (const juce::uint8* reply, int length)
{
    const int kind = reply[7];

    if (kind >= 8)
        return kind;

    if (! endsAt (reply, length, 11))
        return SYSX_END_MISSING;

    if (! checksumMatches (reply, 11))
        return SYSX_CHECKSUM_ERROR;

    if (reply[8] != 0)
        return reply[8];

    return firmwareProgrammer.acknowledged (kind);
}
