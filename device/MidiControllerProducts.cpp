/*
 * Answers counts and identities for the current productCode from the product tables, and maps MIDI
 * status bytes to names, data-byte counts and table indices. Every per-product count falls back to
 * 0 unless productCode is a host code. setProductCode keeps the flash range in step with the code,
 * so the code should only be changed through it.
 */
#include "device/MidiController.h"
#include "device/ProductTables.h"

// The members of MidiController that answer from the product tables.

using namespace ProductTables;

namespace
{
    const ProductRow* hostRow (int code) noexcept { return hostRowOf (code); }
}

// The host row is read only after isHostCode has confirmed the code, so a device, unknown or
// upgrade-mode code answers 0 without a table lookup.
int MidiController::getNumUsbHostPorts() const    { return isHostCode (productCode) ? hostRow (productCode)->hostPorts : 0; }
int MidiController::getNumUsbVirtualPorts() const { return isHostCode (productCode) ? hostRow (productCode)->virtualPorts : 0; }
int MidiController::getNumLocalPorts() const      { return isHostCode (productCode) ? hostRow (productCode)->localPorts : 0; }
int MidiController::getNumPresets() const         { return isHostCode (productCode) ? hostRow (productCode)->presets : 0; }
int MidiController::getNumVelocityCurves() const  { return isHostCode (productCode) ? velocityCurves : 0; }
int MidiController::getNumLfos() const            { return isHostCode (productCode) ? 4 : 0; }

int MidiController::getNumMappers() const
{
    // Unlike the other counts, the number of mappers also depends on the host firmware version.
    return isHostCode (productCode) ? hostRow (productCode)->getNumMappers (hostFirmwareVersion) : 0;
}

//==============================================================================
int MidiController::getProductIdByte() const
{
    return ProductTables::idByteOfCode (productCode);
}

int MidiController::getDeviceCoreId() const
{
    // 255 stands for "no device core" when the product is not a host.
    return isHostCode (productCode) ? ProductTables::deviceIdOf (productCode) : 255;
}

void MidiController::setProductCode (int code)
{
    productCode = code;
    auto range = flashRangeOf (code);
    flashStart = range.start;
    flashEnd = range.end;
    // An empty or reversed range gives a span of 0, not a negative one: start 100 and end 40 gives
    // 0.
    flashSpan = range.end > range.start ? range.end - range.start : 0;
}

bool MidiController::isDeviceCore() const
{
    return isDeviceCode (productCode);
}

bool MidiController::isProductKnown() const
{
    // A product in upgrade mode counts as unknown, just like no product.
    return productCode != productNone && productCode != productUpgradeMode;
}

bool MidiController::hasSettingsFirmware() const
{
    // The comparison is strict, so firmware version 0.55 itself has no settings firmware.
    return hostFirmwareVersion > 0.55f;
}

void MidiController::switchToHostCore()
{
    postAsyncMessage (statusText, "Switching to Pv core...");

    if (isDeviceCode (productCode))
    {
        // Device codes sit numProducts above their host codes, so subtracting gives the host code;
        // the identity is then asked again.
        setProductCode (productCode - ProductTables::numProducts);
        requestIdentityLater();
    }
}

int MidiController::statusToMessageIndex (int status) const
{
    // Only the low 8 bits of status are compared, and only against the first 7 table entries; no
    // match gives -1.
    for (int i = 0; i < 7; ++i)
        if (messageStatusTable[i] == (status & 0xFF))
            return i;

    return -1;
}

int MidiController::messageIndexToStatus (int index) const
{
    if (index >= 0 && index < 7)
        return messageStatusTable[index];

    // Index 7 lies past the table and always maps to Note On; any other index gives 255.
    if (index == 7)
        return 0x90;

    return 255;
}

int MidiController::getNumDataBytes (juce::uint8 status)
{
    // Channel messages are matched by range, so 0xB3 gives 2 and 0xC5 gives 1; system exclusive
    // and real-time bytes give 0.
    if (status >= 0x80 && status <= 0xBF) return 2;
    if (status >= 0xC0 && status <= 0xDF) return 1;
    if (status >= 0xE0 && status <= 0xEF) return 2;
    if (status == 0xF1 || status == 0xF3) return 1;
    if (status == 0xF2) return 2;
    return 0;
}

juce::String MidiController::getStatusName (juce::uint8 status)
{
    switch (status)
    {
        // Only bare status values match: a byte carrying a channel, such as 0x93, falls to
        // "Undefined".
        case 0x80: return "Note Off";
        case 0x90: return "Note On";
        case 0xA0: return "Key Aftertouch";
        case 0xB0: return "Ctrl Change";
        case 0xC0: return "Prog Change";
        case 0xD0: return "Chann Aftertouch";
        case 0xE0: return "Pitch bend";
        default:   return "Undefined";
    }
}

juce::String MidiController::getStatusShortName (juce::uint8 status)
{
    switch (status)
    {
        case 0x80: return "Note Off";
        case 0x90: return "Note On";
        case 0xA0: return "Key AT";
        case 0xB0: return "Ctl Ch.";
        case 0xC0: return "Prg Ch.";
        case 0xD0: return "Chan AT";
        case 0xE0: return "Pitch B";
        default:   return "Undef.";
    }
}
