/*
 * Builds information replies the way the product encodes them. Values go out as pairs of 4-bit
 * halves, and dump, identity and host-port replies are all assembled on makeReplyFromBytes. The
 * host-port record changes its layout with the host firmware version passed in. The InfoReplies
 * fixture wires the device and puts it on virtual time.
 */
#pragma once

#include "support/headless/DeviceTestSupport.h"

#include <cstring>
#include <vector>

/** Information replies as the product sends them, for the tests of how the tool takes them. */
namespace InfoReplyTest
{
    inline float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    /** A byte as two 4-bit halves, low half first. */
    inline void pushPair (std::vector<juce::uint8>& bytes, int value)
    {
        // Keeps only the low 8 bits: 0xAB gives 0x0B and then 0x0A.
        bytes.push_back ((juce::uint8) (value & 0x0F));
        bytes.push_back ((juce::uint8) ((value >> 4) & 0x0F));
    }

    /** A reply of a dump kind (descriptors, strings, text) carrying these bytes. */
    inline juce::MidiMessage dumpReply (int kind, const std::vector<int>& values)
    {
        // The first body byte counts the nibble bytes that follow (three values give 6), and the
        // second is zero.
        std::vector<juce::uint8> body { (juce::uint8) (values.size() * 2), 0 };
        for (auto v : values)
            pushPair (body, v);
        return makeReplyFromBytes (38, SYSX_TYPE_INFO, kind, body);
    }

    /** An identity reply of the core with this id byte (0: the bootloader). */
    inline juce::MidiMessage identityReply (int idByte, int major, int minor, int processorId,
                                            juce::uint32 s0 = 0x00000001, juce::uint32 s1 = 0x0000ABCD, juce::uint32 s2 = 0xDEADBEEF)
    {
        // Zero, the minor digit, the major digit, then the processor id as low and high nibbles,
        // followed by three serial words of 5 packed bytes each.
        std::vector<juce::uint8> body { 0, (juce::uint8) minor, (juce::uint8) major,
                                        (juce::uint8) (processorId & 0x0F), (juce::uint8) ((processorId >> 4) & 0x0F) };
        for (auto word : { s0, s1, s2 })
            for (auto b : packed32 (word))
                body.push_back (b);
        return makeReplyFromBytes (idByte, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, body);
    }

    struct Record
    {
        int index = 0, handle = 5, hubPort = 2, hubId = 0xFF, hubPortCount = 4;
        int inUsed = 1, outUsed = 2, inCables = 3, outCables = 4, cable = 1, instance = 1;
        int inBuffer = 0x40, outBuffer = 0x20;
        const char* name = "Launch Pad";
        juce::uint32 vidPid = 0x1235ABCD;
    };

    /** A host-port record in the layout the given host firmware sends. */
    inline juce::MidiMessage hostRecordReply (const Record& r, float firmware, bool goodChecksum = true)
    {
        // The handle follows the index. A handle of -1 packs as 0xFFFFFFFF and ends the record
        // there.
        std::vector<juce::uint8> body { 0, (juce::uint8) r.index };
        for (auto b : packed32 ((juce::uint32) r.handle)) body.push_back (b);

        if (r.handle != -1)
        {
            pushPair (body, r.hubPort);
            pushPair (body, r.hubId);
            pushPair (body, r.hubPortCount);

            // Above 3.15 the counts are nibble pairs, and instance and cable share one byte: 1 and
            // 1 give 0x11.
            if (firmware > 3.15f)
            {
                pushPair (body, r.inUsed);
                pushPair (body, r.outUsed);
                pushPair (body, r.inCables);
                pushPair (body, r.outCables);
                pushPair (body, (r.instance << 4) | r.cable);
            }
            else
            {
                // Older firmware sends raw bytes with out before in, and sets the 0x70 bits on the
                // out count.
                body.push_back ((juce::uint8) (0x70 | r.outUsed));   // upper bits are noise
                body.push_back ((juce::uint8) r.inUsed);
                body.push_back ((juce::uint8) r.outCables);
                body.push_back ((juce::uint8) r.inCables);
                pushPair (body, r.cable);
            }

            pushPair (body, r.inBuffer);
            pushPair (body, r.outBuffer);

            // The name is cut or zero-padded to 16 bytes: "Launch Pad" has 10 characters, so 6
            // zeros follow.
            for (int i = 0; i < 16; ++i)
                body.push_back ((juce::uint8) (i < (int) strlen (r.name) ? r.name[i] : 0));

            // The vendor and product word appears only above firmware 2.85.
            if (firmware > 2.85f)
                for (auto b : packed32 (r.vidPid)) body.push_back (b);
        }

        return makeReplyFromBytes (38, SYSX_TYPE_INFO, SYSX_INFO_USB_HOST_DEVICE, body, goodChecksum);
    }
}

using namespace InfoReplyTest;

class InfoReplies : public WiredDeviceFixture
{
protected:
    void SetUp() override
    {
        WiredDeviceFixture::SetUp();
        // Reply timeouts then run on the virtual clock instead of waiting in real time.
        useVirtualTime();
    }

    // Returns 0 when no settings error was reported.
    int lastError() const { return ui.settingsErrors.isEmpty() ? 0 : ui.settingsErrors.getLast(); }
};
