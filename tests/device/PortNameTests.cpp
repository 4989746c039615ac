/*
 * Checks how the device names its MIDI ports and fills their tooltips, all through getPortName on
 * the fixture's device. Each test sets the product code, wireless module or host firmware version,
 * or fills USB host slot records with putDevice. It then compares the returned name and, when a
 * tooltip pointer is passed, the text written through it. The name depends on port index,
 * direction, product, whether absent modules are shown, short names, and whether a stored custom
 * name may replace the default.
 */
#include "support/headless/DeviceTestSupport.h"

namespace
{
    // Goes through the same conversion the device uses, so that version (3, 4) and version (3, 3)
    // compare as the device's own firmware numbers do.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Fills one host slot as a connected USB MIDI device would be reported. For an input port the
    // tooltip shows the device's output cables and output buffer (cable 1 of 3 gives "Device
    // Output: 2/3" and "32b"), and for an output port the input side ("1/2", "64b").
    void putDevice (UsbHostDevice& record, const char* name, int handle, juce::int32 vidPid, int cable, int instance)
    {
        // Cleared first so that no field of a device placed earlier in the same slot survives.
        record.clear();
        record.deviceHandle = handle;
        strncpy (record.name, name, 16);
        // A vidPid of -1 leaves the Vendor Id and Product Id lines out of the tooltip, as the slot
        // 16 case shows.
        record.vidPid = vidPid;
        record.cableIndex = (juce::uint8) cable;
        record.deviceInstance = (juce::uint8) instance;
        // 0xFF is shown as "USB Hub: No hub"; tests that need a hub set hubId after this call.
        record.hubId = 0xFF;
        record.inputCables = 2;
        record.outputCables = 3;
        record.inputBufferSize = 64;
        record.outputBufferSize = 32;
    }
}

using PortNames = DeviceFixture;

TEST_F (PortNames, NamesByPortIndex)
{
    // Product code, wireless module flag, port index and direction, whether absent modules are
    // named, and whether short names are used; the last four arguments of getPortName stay true in
    // every case.
    struct Case { int code; int wireless; int index; const char* direction; bool includeAbsent; bool shortNames; const char* expected; };
    const Case cases[] = {
        { 1, 0, 12, "In",  true,  false, "BrisaCore BLE In (Not installed)" },
        { 1, 0, 12, "In",  true,  true,  "BC BLE In (NA)" },
        { 1, 0, 13, "In",  true,  false, "MIDI In 1" },
        { 1, 0, 12, "In",  false, false, "MIDI In 1" },
        { 1, 1, 12, "Out", false, false, "BrisaCore BLE Out" },
        { 2, 0,  8, "In",  true,  false, "USB-C Virtual In 1" },
        { 2, 0,  9, "Out", true,  true,  "USB-C Dev Out 2" },
        { 2, 0, 10, "In",  true,  false, "MIDI In 1" },
        { 2, 0,  0, "In",  true,  false, "USB-A Host In 1" },
        { 4, 0,  2, "Out", true,  false, "USB-C Host Out 3" },
        { 4, 0, 26, "Out", true,  false, "MIDI Out 3" },
        { 6, 0, 40, "In",  true,  false, "MIDI In 9" },   // named as A = 24, D = 8
    };

    for (const auto& c : cases)
    {
        // Several cases share code and index, so the direction is part of the trace that names a
        // failing case.
        SCOPED_TRACE (juce::String (c.code) + " " + juce::String (c.index) + " " + c.direction);
        // Both settings are set on each pass, so no case inherits the previous case's product or
        // module.
        device().setProductCode (c.code);
        device().wirelessModule = c.wireless;
        // Without includeAbsent, index 12 on product 1 is named "MIDI In 1", the same as index 13;
        // with it, the uninstalled module gets its own "(Not installed)" name.
        EXPECT_EQ (device().getPortName (c.index, c.direction, nullptr, c.includeAbsent, c.shortNames, true, true, true, true),
                   c.expected);
    }
}

TEST_F (PortNames, Tooltips)
{
    // Product and firmware for all tooltip checks up to the switch to product code productDorvin
    // further down.
    connectProduct (productJorvek, version (4, 5));
    juce::String tooltip;

    device().getPortName (2, "Out", &tooltip, true, false, true, true, true, true);
    EXPECT_EQ (tooltip, "No USB MIDI device connected to Pellion USB-C Host Out 3");

    device().getPortName (17, "In", &tooltip, true, false, true, true, true, true);
    EXPECT_EQ (tooltip, "USB-C Virtual MIDI In 2 (From computer USB Out)");

    device().getPortName (16, "Out", &tooltip, true, false, true, true, true, true);
    EXPECT_EQ (tooltip, "USB-C Virtual MIDI Out 1 (To computer USB In)");

    device().getPortName (24, "In", &tooltip, true, false, true, true, true, true);
    EXPECT_EQ (tooltip, "MIDI In 1");

    // Slot 1 backs host input port 1. The name's "-2" is cable index 1 counted from one, and
    // vidPid 0x0944A0B1 prints as Vendor Id 944 and Product Id A0B1.
    putDevice (device().usbHostDevices()[1], "KeyStation", 4, 0x0944A0B1, 1, 0);
    device().usbHostDevices()[1].hubId = 2;
    device().usbHostDevices()[1].hubPort = 3;
    device().usbHostDevices()[1].hubPortCount = 4;
    EXPECT_EQ (device().getPortName (1, "In", &tooltip, true, false, true, true, true, true), "KeyStation-2");
    EXPECT_EQ (tooltip, "Connected MIDI device to Jorvek USB-C Host In Port 2/16\n\nDevice: KeyStation"
                        "\nVendor Id: 944\nProduct Id: A0B1\nDevice Output: 2/3\nBuffer size: 32b"
                        "\n\nUSB Hub Id: 2\nHub Port: 3/4");

    // Slot 16 backs host output port 0, so cable 0 gives "KeyStation-1".
    putDevice (device().usbHostDevices()[16], "KeyStation", 4, -1, 0, 0);
    EXPECT_EQ (device().getPortName (0, "Out", &tooltip, true, false, true, true, true, true), "KeyStation-1");
    EXPECT_EQ (tooltip, "Connected MIDI device to Jorvek USB-C Host Out Port 1/16\n\nDevice: KeyStation"
                        "\nDevice Input: 1/2\nBuffer size: 64b\n\nUSB Hub: No hub");

    // The module flag is cleared along with the product change, so index 12 reads as an
    // uninstalled module.
    device().setProductCode (productDorvin);
    device().wirelessModule = 0;
    device().getPortName (12, "In", &tooltip, true, false, true, true, true, true);
    EXPECT_EQ (tooltip, "Optionnal Brisa Core Bluetooth In\n\nBrisa Core Not installed");
    device().getPortName (0, "In", &tooltip, true, false, true, true, true, true);
    EXPECT_EQ (tooltip, "No USB MIDI device connected to Pellion USB-A Host In 1");
}

// Covers the instance suffix and the fallback to the generic name when a slot's device name is
// empty.
TEST_F (PortNames, HostSlotNamesWithInstancesAndCables)
{
    connectProduct (productJorvek, version (3, 4));
    putDevice (device().usbHostDevices()[0], "Pad", 1, 0x11112222, 0, 0);
    // Same name and vidPid as slot 0, with instance 1: the second device is told apart as
    // "Pad(2)".
    putDevice (device().usbHostDevices()[1], "Pad", 2, 0x11112222, 0, 1);
    putDevice (device().usbHostDevices()[2], "", 3, 0x33334444, 0, 0);

    EXPECT_EQ (device().getPortName (0, "In", nullptr, true, false, true, true, true, true), "Pad-1");
    EXPECT_EQ (device().getPortName (1, "In", nullptr, true, false, true, true, true, true), "Pad(2)-1");
    // With the two flags before the last turned off, neither the instance nor the cable suffix is
    // added.
    EXPECT_EQ (device().getPortName (1, "In", nullptr, true, false, true, false, false, true), "Pad");
    EXPECT_EQ (device().getPortName (2, "In", nullptr, true, false, true, true, true, true), "USB-C Host In 3");

    device().hostFirmwareVersion = version (3, 3);   // instances are not reported before 3.4
    EXPECT_EQ (device().getPortName (1, "In", nullptr, true, false, true, true, true, true), "Pad-1");
}

TEST_F (PortNames, CustomNameReplacesTheNameButNotTheTooltip)
{
    connectProduct (productJorvek, version (4, 5));
    // The custom name is keyed by the serial text, "::", and the port's default name.
    ui.properties[device().serialText + "::MIDI In 1"] = "Synth rack";

    juce::String tooltip;
    EXPECT_EQ (device().getPortName (24, "In", &tooltip, true, false, true, true, true, true), "Synth rack");
    EXPECT_EQ (tooltip, "MIDI In 1");
    // A direction with a leading newline still finds the same custom name.
    EXPECT_EQ (device().getPortName (24, "\nIn", nullptr, true, false, true, true, true, true), "Synth rack");
    // With the last argument false, stored custom names are ignored.
    EXPECT_EQ (device().getPortName (24, "In", nullptr, true, false, true, true, true, false), "MIDI In 1");

    // The custom name is tied to the serial: with the serial cleared, the default name returns.
    device().serialText.clear();
    EXPECT_EQ (device().getPortName (24, "In", nullptr, true, false, true, true, true, true), "MIDI In 1");
}
