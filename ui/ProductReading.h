#pragma once

class MidiController;

/** Whether the tool is still reading the product it found: from the identity request until the
    read of its settings has ended (through the device core's answer, the firmware check and the
    switch to the host core where the product first answers from its device core).

    While it is, the editors say so where they would otherwise say that no device is connected or
    ask for a choice on values not read yet.
*/
struct ProductReading
{
    /** What the editors show meanwhile. */
    static constexpr const char* notice = "Reading information...";

    static bool isUnderWay (const MidiController& device);

    /** A product runs its application and is talked to: what of it is not known yet is to be read
        (and is read again once a product that stopped answering answers), never a default of the
        tool's. */
    static bool isProductFound (const MidiController& device);

    /** A page that shows this setting kind says that it is read, in place of the tool's defaults:
        the product was found, the setting is not known, and its read is on its way (or the host
        core has not told yet what its firmware holds). A setting the product's firmware lacks is
        never read: its panel gives its own hint instead. */
    static bool isSettingAwaited (const MidiController& device, int kind);
};
