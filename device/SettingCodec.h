#pragma once

#include <juce_core/juce_core.h>

#include "device/DeviceTypes.h"
#include "device/SettingKinds.h"
#include "device/TableSizes.h"

/** The values of the setting kinds as requests and replies carry them: one layout per kind, from
    which a write's values are encoded, a read reply's values decoded, and the length of the reply
    that carries them told. It also checks the kind, value count and item a reply names against the
    connected product and its firmware.

    The values are the device model's fields, handed over as a Model; this unit keeps nothing of its
    own. A per-preset kind's value is that of one preset's row, which the caller names.
*/
class SettingCodec
{
public:
    /** The device model's fields the values are encoded from and decoded into, and what decides
        which kinds and items the product has. */
    struct Model
    {
        const juce::int32& productCode;
        const float& hostFirmwareVersion;
        const float& deviceFirmwareVersion;
        juce::uint32& presetSetting;
        juce::uint32 (&userCurves)[TableSizes::numCurves][TableSizes::numCurveWords];
        /** The curves as the product holds them: a read curve is the product's and the model's. */
        juce::uint32 (&productCurves)[TableSizes::numCurves][TableSizes::numCurveWords];
        juce::int32 (&powerDown)[TableSizes::numPresetRows];
        juce::int32 (&trsType)[TableSizes::numPresetRows];
        juce::int32 (&sync24)[TableSizes::numPresetRows];
        juce::uint32 (&routerMasks)[TableSizes::numPresetRows][TableSizes::numRouterRows];
        juce::uint16 (&filterChannels)[TableSizes::numPresetRows][TableSizes::numFilterEntries];
        juce::uint32 (&filterStatus)[TableSizes::numPresetRows][TableSizes::numFilterEntries];
        MapperRecord (&mapperRecords)[TableSizes::numPresetRows][TableSizes::numMapperSlots];
        juce::uint32 (&presetNames)[TableSizes::numPresetRows][4];
        UsbDevicePortMask (&usbDevicePortMasks)[TableSizes::numUsbDevicePortMasks];
        PortReservation (&portReservations)[TableSizes::numPortReservations];
        juce::uint32 (&usbProductName)[6];
    };

    explicit SettingCodec (Model model) : m (model) {}

    /** Appends the item's values to a write request's body (preset: the row of a per-preset kind). */
    void encode (juce::MemoryOutputStream& body, int kind, int preset, int item) const;
    /** Stores the values a whole, checked read reply carries for the item (preset: the row of a
        per-preset kind). The preset setting is not stored here: its reply decides on its own what
        it changes. False for a kind that stores nothing. */
    bool decode (int kind, int preset, int item, const juce::uint8* reply);
    /** The length of a read reply of the kind, for this firmware. */
    int replyLength (int kind) const;

    /** Whether a read reply or a write acknowledgement may be taken for its kind, value count and
        item: SYSX_UNKNOWN_KIND for no setting kind, SYSX_OUT_OF_RANGE when the count is not the
        kind's, the firmware does not pass its gate, or the item is beyond what the product has or
        the tables hold; SYSX_OK otherwise. */
    int checkItem (int kind, int count, int item) const;

    /** The kind's firmware gate: its requests go out, and their replies are taken, only when it passes. */
    bool isRequestGatePassed (int kind) const;
    /** How many items of a kind the connected product has (may exceed the table on the largest products). */
    int getProductItemCount (int kind) const  { return countItems (SettingKinds::rowOf (kind).productCount); }
    /** The items a count rule of the setting kinds' rows gives for the connected product. */
    int countItems (SettingKinds::ItemCount count) const;
    /** How many items of a kind the per-preset and product-wide tables hold. */
    static int getTableItemLimit (int kind)  { return SettingKinds::rowOf (kind).tableLimit; }

    /** Appends a 32-bit value in five 7-bit bytes. */
    static void appendWord32 (juce::MemoryOutputStream& body, juce::uint32 value);

private:
    /** The one layout of each kind's values: hands each value of the item, in the order the
        product sends them, to the coder (which encodes, decodes or measures it). */
    template <typename Coder>
    void code (Coder& coder, int kind, int preset, int item) const;

    Model m;
};
