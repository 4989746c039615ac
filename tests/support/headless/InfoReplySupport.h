#pragma once

#include "support/headless/DeviceTestSupport.h"

#include <vector>

/** Information replies as the product sends them, for the tests of how the tool takes them. */
namespace InfoReplyTest
{
    inline float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    /** A byte as two 4-bit halves, low half first. */
    inline void pushPair (std::vector<juce::uint8>& bytes, int value)
    {
        bytes.push_back ((juce::uint8) (value & 0x0F));
        bytes.push_back ((juce::uint8) ((value >> 4) & 0x0F));
    }

    /** A reply of a dump kind (descriptors, strings, text) carrying these bytes. */
    inline juce::MidiMessage dumpReply (int kind, const std::vector<int>& values)
    {
        std::vector<juce::uint8> body { (juce::uint8) (values.size() * 2), 0 };
        for (auto v : values)
            pushPair (body, v);
        return makeReplyFromBytes (38, SYSX_TYPE_INFO, kind, body);
    }
}

using namespace InfoReplyTest;

class InfoReplies : public WiredDeviceFixture
{
protected:
    int lastError() const { return ui.settingsErrors.isEmpty() ? 0 : ui.settingsErrors.getLast(); }
};
