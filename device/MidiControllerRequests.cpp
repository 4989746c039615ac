#include "device/MidiController.h"

#include "device/SysexFormat.h"

using namespace SysexFormat;

int MidiController::buildCommand (int type, juce::uint8 kind, const juce::uint32* values, juce::uint8 count)
{
    // A read or a write asks for the item the chain chooses among the marks.
    const int item = (type == SYSX_TYPE_READ || type == SYSX_TYPE_WRITE) && SettingKinds::isRequestable (kind)
                       ? requestChain.chooseItem (type, kind) : -1;
    return buildRequest (type, kind, item, values, count);
}

int MidiController::buildRequest (int type, int kindToBuild, int chosenItem, const juce::uint32* values, juce::uint8 count)
{
    if (type < 0 || type > SYSX_TYPE_ICSP || ! juce::isPositiveAndBelow (kindToBuild, 0x80))
        return SYSX_UNKNOWN_KIND;

    const auto kind = (juce::uint8) kindToBuild;

    // Room for the longest body (a programming write of 127 words), so that nothing grows on the way.
    juce::MemoryOutputStream body (maxRequestBodySize);
    auto appendByte = [&body] (int b) { body.writeByte ((char) b); };

    int idByte = getProductIdByte();
    int item = -1;

    switch (type)
    {
        case SYSX_TYPE_COMMAND:
            if (kind != SYSX_CMD_RESTART_BOOTLOADER && kind != SYSX_CMD_FACTORY_RESET && kind != SYSX_CMD_END_OF_READ
                 && kind != SYSX_CMD_CLOSE_CONNECTION && kind != SYSX_CMD_DESCRIPTOR_DUMP)
                return SYSX_UNKNOWN_KIND;

            // These commands only make sense to a product running its application.
            if ((kind == SYSX_CMD_FACTORY_RESET || kind == SYSX_CMD_END_OF_READ || kind == SYSX_CMD_DESCRIPTOR_DUMP)
                 && (! isProductKnown() || upgradeStep >= 1))
                return SYSX_NOTHING_TO_SEND;
            break;

        case SYSX_TYPE_INFO:
            if (kind != SYSX_CMD_IDENTITY && kind != SYSX_CMD_MODULE_INFO)
                return SYSX_UNKNOWN_KIND;
            break;

        case SYSX_TYPE_READ:
        case SYSX_TYPE_WRITE:
        {
            if (! SettingKinds::isRequestable (kind))
                return SYSX_UNKNOWN_KIND;

            if (! isRequestGatePassed (kind))
                return SYSX_NOTHING_TO_SEND;

            if (! alwaysItemZero (kind) && (upgradeStep >= 1 || deviceMode == 0))
                return SYSX_NOTHING_TO_SEND;

            // The item chosen: a mark that may go out, or the one the re-ask after a pause reads.
            if (! juce::isPositiveAndBelow (chosenItem, getTableItemLimit (kind)))
                return SYSX_NOTHING_TO_SEND;

            item = alwaysItemZero (kind) ? 0 : chosenItem;

            // A write carries the item's whole value: never one the product did not give.
            if (type == SYSX_TYPE_WRITE && ! isKnown (kind, item))
                return SYSX_NOTHING_TO_SEND;

            if (kind == kindUsbProductName)
            {
                idByte = getDeviceCoreId();

                if (idByte == 255)
                    return SYSX_NOTHING_TO_SEND;
            }

            appendByte (valuesPerItem (kind));
            appendByte (item);

            // A per-preset value goes out only while its preset is current on the product.
            if (type == SYSX_TYPE_WRITE)
                settingCodec.encode (body, kind, currentPreset & 0x0F, item);
            break;
        }

        case SYSX_TYPE_ICSP:
            switch (kind)
            {
                case SYSX_CMD_ICSP_START:
                case SYSX_CMD_ICSP_FINISH_SUCCESS:
                case SYSX_CMD_ICSP_FINISH_ERROR:
                    break;

                case SYSX_CMD_ICSP_ERASE:
                    programAddress = flashStart;
                    break;

                case SYSX_CMD_ICSP_SET_ADDRESS:
                    if (values == nullptr)
                        return SYSX_UNKNOWN_KIND;

                    SettingCodec::appendWord32 (body, values[0]);
                    break;

                case SYSX_CMD_ICSP_WRITE:
                    if ((values == nullptr && count > 0) || count > 0x7F)
                        return SYSX_UNKNOWN_KIND;

                    appendByte (count);
                    for (int i = 0; i < count; ++i)
                        SettingCodec::appendWord32 (body, values[i]);
                    break;

                default:
                    return SYSX_UNKNOWN_KIND;
            }
            break;

        default:
            return SYSX_UNKNOWN_KIND;
    }

    if ((type == SYSX_TYPE_READ || type == SYSX_TYPE_WRITE) && events != nullptr)
        events->requestGoingOut (type, kind);

    const juce::uint8 header[] = { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, (juce::uint8) (idByte & 0x7F),
                                   (juce::uint8) (type & 0x0F), (juce::uint8) (kind & 0x7F) };
    juce::MemoryOutputStream message (sizeof (header) + body.getDataSize() + 2);
    message.write (header, sizeof (header));
    message.write (body.getData(), body.getDataSize());

    auto* bytes = static_cast<const juce::uint8*> (message.getData());
    const auto checksum = sysexChecksum (bytes, 6, (int) message.getDataSize());
    message.writeByte ((char) checksum);
    message.writeByte ((char) 0xF7);

    const int builtLength = (int) message.getDataSize();
    // Copy-assigned from a named message: the framework's move assignment would lose the old buffer.
    const juce::MidiMessage built (message.getData(), builtLength, 0.0);
    preparedRequest = built;

    if (preparedRequest.getRawData()[0] != 0xF0 || preparedRequest.getRawDataSize() != builtLength)
        return SYSX_BUILD_ERROR;

    if (type == SYSX_TYPE_WRITE)
    {
        // The user's edit goes out: a notice about earlier edits has had its time.
        connection->lostAnswers.releaseStatusNotice();

        if (kind == kindVelocityCurve && juce::isPositiveAndBelow (item, (int) numCurves))
        {
            std::copy (std::begin (userCurves[item]), std::end (userCurves[item]), std::begin (connection->progress.curveOut));
            connection->progress.curveOutItem = item;
        }

        // From this write on, the product is on the preset it selects: reads and writes go to its rows,
        // which hold nothing known of that preset until they are read.
        if (kind == kindPresetSetting && currentPreset != (juce::uint8) (presetSetting & 0x1F))
        {
            currentPreset = (juce::uint8) (presetSetting & 0x1F);
            knowledge.forgetPreset (currentPreset);
        }
    }

    return SYSX_OK;
}

bool MidiController::isCurveWriteOut (int curve) const
{
    return isAwaitingReply() && awaitedReply.type == SYSX_TYPE_WRITE && awaitedReply.kind == kindVelocityCurve
        && awaitedReply.item == curve && connection->progress.curveOutItem == curve;
}
