#include "device/MidiController.h"

#include "device/SysexFormat.h"

using namespace SysexFormat;

int MidiController::findPendingItem (int type, int kind)
{
    const bool write = (type == SYSX_TYPE_WRITE);
    const int limit = getTableItemLimit (kind);

    for (int item = 0; item < PendingRequests::numItems; ++item)
    {
        if (! pendingRequests.isPending (kind, item) || pendingRequests.isWrite (kind, item) != write)
            continue;

        // An item beyond the table: nothing to read it into or write it from.
        if (item >= limit)
        {
            pendingRequests.clear (kind, item);
            continue;
        }

        if (isSendable (kind, item))
            return item;
    }

    return 0xFF;
}

int MidiController::buildCommand (int type, juce::uint8 kind, const juce::uint32* values, juce::uint8 count)
{
    if (type < 0 || type > SYSX_TYPE_ICSP)
        return SYSX_UNKNOWN_KIND;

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

            if (! alwaysItemZero (kind))
            {
                if (upgradeStep >= 1 || deviceMode == 0)
                    return SYSX_NOTHING_TO_SEND;

                // The re-ask after a pause reads its item, whatever is marked.
                if (type == SYSX_TYPE_READ && juce::isPositiveAndBelow (itemToRead, getTableItemLimit (kind)))
                    item = itemToRead;
                else
                    item = findPendingItem (type, kind);

                if (item == 0xFF)
                    return SYSX_NOTHING_TO_SEND;
            }
            else
            {
                item = 0;

                // A waiting edit for another preset than the product's can't go out now.
                if (type == SYSX_TYPE_WRITE && pendingRequests.isWrite (kind, 0) && ! isSendable (kind, 0))
                    return SYSX_NOTHING_TO_SEND;
            }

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
        lostAnswers.releaseStatusNotice();

        if (kind == kindVelocityCurve && juce::isPositiveAndBelow (item, (int) numCurves))
        {
            std::copy (std::begin (userCurves[item]), std::end (userCurves[item]), std::begin (curveOut));
            curveOutItem = item;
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

int MidiController::buildReadOf (int kind, int item)
{
    const juce::ScopedValueSetter<int> chosen (itemToRead, item);
    return buildCommand (SYSX_TYPE_READ, (juce::uint8) kind);
}

juce::uint32 MidiController::decode32 (int position, juce::uint8& sum, int slot) const
{
    if (! juce::isPositiveAndBelow (slot, replyRingSlots) || position < 0 || position + 5 > replyRingSlotSize)
        return 0;

    return unpackValue32 (replyRing[slot] + position, sum);
}

juce::uint16 MidiController::decode16 (int position, juce::uint8& sum, int slot) const
{
    if (! juce::isPositiveAndBelow (slot, replyRingSlots) || position < 0 || position + 3 > replyRingSlotSize)
        return 0;

    return unpackValue16 (replyRing[slot] + position, sum);
}

