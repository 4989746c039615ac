/*
 * Encodes, decodes and measures every setting kind's values through one layout, code, which walks
 * an item's values in the order the product sends them and hands each to a coder. Encoder appends
 * them to a write body, Decoder reads them from a reply starting at byte valuesStart and stores
 * them, and Measure only adds up their sizes, so a kind's write, its stored read and its reply
 * length can't disagree. checkItem and the count helpers compare a reply's kind, value count and
 * item with the connected product's rows.
 */
#include "device/SettingCodec.h"

namespace
{
    /** Where a read reply's values start, and what follows them (the checksum and F7). */
    constexpr int valuesStart = 10, replyTail = 2;

    // Writes each value into the request body and never changes the model, so code stores nothing
    // back for it.
    struct Encoder
    {
        static constexpr bool decodes = false;
        juce::MemoryOutputStream& body;

        void word32 (juce::uint32& value)  { SettingCodec::appendWord32 (body, value); }
        void word32 (juce::int32& value)   { SettingCodec::appendWord32 (body, (juce::uint32) value); }

        void word16 (juce::uint16& value)
        {
            juce::uint8 bytes[3];
            packValue16 (value, bytes);
            body.write (bytes, 3);
        }

        // Only the low seven bits go out: a cable of 130 is sent as 2.
        void byte7 (juce::uint16& value)
        {
            auto byte = (juce::uint8) (value & 0x7F);
            body.write (&byte, 1);
        }
    };

    // Reads values in order from a reply already checked whole: position moves past each value
    // with no bound of its own, so the reply must hold replyLength(kind) bytes.
    struct Decoder
    {
        static constexpr bool decodes = true;
        const juce::uint8* reply;
        int position = valuesStart;
        juce::uint8 sum = 0;

        void word32 (juce::uint32& value)  { value = unpackValue32 (reply + position, sum); position += 5; }
        void word32 (juce::int32& value)   { value = (juce::int32) unpackValue32 (reply + position, sum); position += 5; }
        void word16 (juce::uint16& value)  { value = unpackValue16 (reply + position, sum); position += 3; }
        // One raw byte, taken as it stands without masking.
        void byte7 (juce::uint16& value)   { value = reply[position]; position += 1; }
    };

    // Counts bytes instead of coding them, starting from the 12 bytes of header and tail; a
    // mapper's six 32-bit words measure 12 + 6 × 5 = 42.
    struct Measure
    {
        static constexpr bool decodes = false;
        int length = valuesStart + replyTail;

        void word32 (juce::uint32&)  { length += 5; }
        void word32 (juce::int32&)   { length += 5; }
        void word16 (juce::uint16&)  { length += 3; }
        void byte7 (juce::uint16&)   { length += 1; }
    };
}

template <typename Coder>
void SettingCodec::code (Coder& coder, int kind, int preset, int item) const
{
    // code is const, yet Decoder writes: Model holds references, so the fields they name change,
    // not the codec.
    switch (kind)
    {
        case kindRouter:         coder.word32 (m.routerMasks[preset][item]); break;
        case kindChannelFilter:  coder.word16 (m.filterChannels[preset][item]); break;
        case kindMessageFilter:  coder.word32 (m.filterStatus[preset][item]); break;
        case kindMapper:
            for (int w = 0; w < 6; ++w)
            {
                // Each mapper word is copied out first, and only a decoding coder writes the
                // filled word back, so encoding and measuring leave the record as it was.
                auto word = m.mapperRecords[preset][item].getWord (w);
                coder.word32 (word);

                if (Coder::decodes)
                    m.mapperRecords[preset][item].setWord (w, word);
            }
            break;
        case kindPresetSetting:  coder.word32 (m.presetSetting); break;
        case kindTrsType:        coder.word32 (m.trsType[preset]); break;
        case kindSync24:         coder.word32 (m.sync24[preset]); break;
        case kindPresetName:
            for (auto& word : m.presetNames[item])
                coder.word32 (word);
            break;
        case kindUsbDevicePorts:
            coder.word32 (m.usbDevicePortMasks[item].vidPid);
            coder.word32 (m.usbDevicePortMasks[item].mask);
            break;
        case kindPortReservation:
            coder.word32 (m.portReservations[item].vidPid);

            // This is why a reply's length depends on firmware: above host firmware 3.35 a
            // reservation reply is 12 + 5 + 3 = 20 bytes, otherwise 12 + 5 + 1 = 18.
            if (m.hostFirmwareVersion > 3.35f)
                coder.word16 (m.portReservations[item].cable);
            else
                coder.byte7 (m.portReservations[item].cable);
            break;
        case kindPowerDown:      coder.word32 (m.powerDown[preset]); break;
        case kindVelocityCurve:
            for (int w = 0; w < TableSizes::numCurveWords; ++w)
            {
                coder.word32 (m.userCurves[item][w]);

                // A decoded curve is copied into the product's curves too; encoding leaves the
                // product's copy alone.
                if (Coder::decodes)
                    m.productCurves[item][w] = m.userCurves[item][w];
            }
            break;
        case kindUsbProductName:
            for (auto& word : m.usbProductName)
                coder.word32 (word);
            break;
        // The LFO and any number that is no kind code nothing, so Measure gives the bare 12 bytes
        // for them.
        default: break;
    }
}

void SettingCodec::appendWord32 (juce::MemoryOutputStream& body, juce::uint32 value)
{
    juce::uint8 bytes[5];
    packValue32 (value, bytes);
    body.write (bytes, 5);
}

void SettingCodec::encode (juce::MemoryOutputStream& body, int kind, int preset, int item) const
{
    Encoder encoder { body };
    code (encoder, kind, preset, item);
}

bool SettingCodec::decode (int kind, int preset, int item, const juce::uint8* reply)
{
    // The preset setting keeps its layout for writes and reply lengths but is never stored here,
    // and the LFO and unknown numbers have nothing to store.
    if (kind == kindPresetSetting || ! SettingKinds::isRequestable (kind))
        return false;

    Decoder decoder { reply };
    code (decoder, kind, preset, item);
    return true;
}

int SettingCodec::replyLength (int kind) const
{
    Measure measure;
    // Preset 0 and item 0 just give Measure in-range fields to visit; the length depends on kind
    // and firmware alone.
    code (measure, kind, 0, 0);
    return measure.length;
}

int SettingCodec::checkItem (int kind, int count, int item) const
{
    // The checks run from the kind outward, so an unknown kind is reported as such before its
    // count or item is looked at; a preset-name reply passes the count check only with 4 values.
    if (! SettingKinds::isRequestable (kind))
        return SYSX_UNKNOWN_KIND;

    if (count != SettingKinds::rowOf (kind).valuesPerItem)
        return SYSX_OUT_OF_RANGE;

    if (! isRequestGatePassed (kind))
        return SYSX_OUT_OF_RANGE;

    // Items the product has but the tables can't hold are out of range too: nothing is stored for them.
    // A kind of a single item takes item 0 only.
    if (item >= getProductItemCount (kind) || item >= getTableItemLimit (kind))
        return SYSX_OUT_OF_RANGE;

    return SYSX_OK;
}

bool SettingCodec::isRequestGatePassed (int kind) const
{
    // Both versions must reach the gate: the USB product name needs host firmware 0.1 and
    // device-core firmware 6.95.
    return SettingKinds::rowOf (kind).gate.isReachedBy (m.hostFirmwareVersion, m.deviceFirmwareVersion);
}

int SettingCodec::countItems (SettingKinds::ItemCount count) const
{
    // The rule applies to the product code's host row at the host firmware: twicePorts gives 2 ×
    // (4 + 2) = 12 for 4 host and 2 local ports.
    return SettingKinds::countOf (count, ProductTables::hostRowOf (m.productCode), m.hostFirmwareVersion);
}
