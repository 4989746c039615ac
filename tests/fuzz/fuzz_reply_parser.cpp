// Feeds arbitrary byte streams through the reply intake and the reply parser of a connected device
// model, with nothing but the device library: no window, no editors.
//
// The first two bytes pick the situation: the product code (each host and device core, a product in
// its bootloader), its firmware versions, the current preset, whether a firmware image is being
// programmed and at which step, and whether each message comes as the answer to the request that is
// out or unasked. The rest is cut into messages at every F7; each is framed with F0, and a message
// left without its F7 at the end of the input is delivered as it is.

#include "device/MidiController.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace
{
    const juce::String inputId ("fuzz-input");

    /** What the device object posted to the message thread, in the order posted. The messages
        are kept here rather than in the message queue, whose every post and delivery costs
        system calls: with its delayed calls kept as well (InputClock), the device object never
        uses the framework's message queue during the run. The list keeps its storage from
        input to input. */
    std::vector<std::unique_ptr<AsyncMessage>> postedMessages;

    /** What the device object asked to be called after a delay. Each input makes these calls
        at its end, as if their time had come: a framework timer left from one input to the next
        would pile up, and leave every input with more allocated than it found. */
    std::vector<std::function<void()>> delayedCalls;

    /** The device object's clock during the run: its delayed calls are kept for the end of the
        input, and its reply timeout never comes within an input (no input lasts four seconds),
        so that no input starts a framework timer or wakes its thread. */
    class InputClock : public DeviceClock
    {
    public:
        double getMilliseconds() const override  { return 0.0; }

        std::unique_ptr<Alarm> createAlarm (std::function<void()>) override
        {
            return std::make_unique<SilentAlarm>();
        }

        void callAfter (int, std::function<void()> function) override
        {
            delayedCalls.push_back (std::move (function));
        }

    private:
        struct SilentAlarm : public Alarm
        {
            void setDeadline (double) override {}
            void cancel() override {}
        };
    };

    MidiController& deviceObject()
    {
        // The device object is deleted at exit, before the framework shuts down.
        static auto* const device = []
        {
            juce::MessageManager::getInstance();
            DeviceClock::install (std::make_shared<InputClock>());
            auto* instance = MidiController::getInstance();
            instance->asyncMessageSink = [] (std::unique_ptr<AsyncMessage> message)
            {
                postedMessages.push_back (std::move (message));
            };
            std::atexit ([]
            {
                postedMessages.clear();
                delayedCalls.clear();
                MidiController::deleteInstance();
                DeviceClock::install (nullptr);
                juce::MessageManager::deleteInstance();
            });
            return instance;
        }();

        return *device;
    }

    /** Delivers what the device object posted, those posted meanwhile too. */
    void deliverPostedMessages (MidiController& d)
    {
        // A message handled may post more, which land at the end of the list.
        for (size_t i = 0; i < postedMessages.size(); ++i)
        {
            auto message = std::move (postedMessages[i]);
            d.handleMessage (*message);
        }

        postedMessages.clear();
    }

    /** Makes the delayed calls, those they ask for too, each followed by what it posted. */
    void makeDelayedCalls (MidiController& d)
    {
        for (size_t i = 0; i < delayedCalls.size(); ++i)
        {
            auto call = std::move (delayedCalls[i]);
            call();
            deliverPostedMessages (d);
        }

        delayedCalls.clear();
    }

    /** The firmware version numbers of every pair of digits, worked out once: turning digits into a
        version goes through its text, which would cost more than the rest of a run. */
    float versionFromDigits (int major, int minor)
    {
        static const auto table = []
        {
            std::array<float, 100> versions {};

            for (int i = 0; i < 100; ++i)
                versions[(size_t) i] = MidiController::firmwareVersionFromDigits (i / 10, i % 10);

            return versions;
        }();

        return table[(size_t) (major * 10 + minor)];
    }

    /** The device object starts each input as it was made and as each input leaves it: with no product. */
    void connect (MidiController& d, uint8_t situation, uint8_t versions)
    {
        const int code = 1 + situation % 13;
        d.setProductCode (code);
        d.deviceMode = code == productUpgradeMode || (situation & 0x80) != 0 ? 0 : 1;
        d.hostFirmwareVersion = versionFromDigits ((versions >> 4) % 10, versions % 10);
        d.deviceFirmwareVersion = versionFromDigits ((versions & 0x08) != 0 ? 7 : 6, versions % 10);
        static const juce::String serial ("000000010000000200000003");   // shared, not made again per input
        d.serialText = serial;
        d.currentPreset = (juce::uint8) ((situation >> 4) & 0x07);
        d.getConnectionProgress().descriptorDumpActive = (juce::uint8) ((situation >> 3) & 0x01);

        // A firmware image of 1 KiB, being programmed at the step the situation gives (0: not at all).
        const int step = (versions >> 6) & 0x03;
        d.upgradeStep = step;
        d.firmwareImageSize = step != 0 ? 1024u : 0u;
        d.programAddress = d.flashStart;
        d.setAcceptedInput (inputId);
    }

    /** Makes the message the answer the device object waits for, as the request it answers would. */
    void awaitAnswerTo (MidiController& d, const juce::uint8* bytes, int size)
    {
        if (size < 10)
            return;

        auto& awaited = d.awaitedReply;
        awaited.core = bytes[5];
        awaited.type = bytes[6] & 0x0F;
        awaited.kind = bytes[7];
        awaited.item = (awaited.type == SYSX_TYPE_READ || awaited.type == SYSX_TYPE_WRITE) ? bytes[9] : -1;
        awaited.generation = d.pendingRequests.getGeneration (awaited.kind, awaited.item);
        awaited.answered = false;
        d.waitingForReply = 1;
    }
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;

    auto& d = deviceObject();
    connect (d, data[0], data[1]);
    const bool asAnswers = (data[1] & 0x80) == 0;

    // Kept from input to input: it grows to the longest input and is never made again.
    static std::vector<juce::uint8> message;
    message.resize (juce::jmax (message.size(), size + 2));
    size_t position = 2;

    while (position < size)
    {
        // F0s at the start of a message stand for its own F0. The rest is found and copied with
        // the C library, whose loops carry no coverage callbacks: a loop of our own here would
        // make one for every byte of the input.
        while (position < size && data[position] == 0xF0)
            ++position;

        const auto* end = static_cast<const uint8_t*> (std::memchr (data + position, 0xF7, size - position));
        const size_t taken = end != nullptr ? (size_t) (end - (data + position)) + 1 : size - position;

        message[0] = 0xF0;

        if (taken > 0)
            std::memcpy (message.data() + 1, data + position, taken);

        position += taken;
        const int length = 1 + (int) taken;

        if (asAnswers)
            awaitAnswerTo (d, message.data(), length);

        d.receiveMidi (inputId, juce::MidiMessage (message.data(), length));

        // Only a message of ten bytes or more that ends in F7 can be taken in, and so post anything.
        if (length >= 10 && message[(size_t) length - 1] == 0xF7)
            deliverPostedMessages (d);
    }

    deliverPostedMessages (d);
    makeDelayedCalls (d);

    // Back to no product, so that the input frees what it made the model hold. An input that
    // leaves more allocated than it found sends the fuzzer into a full leak scan of the heap,
    // which would cost more than the input itself.
    d.stopTimer();
    d.setProductCode (productNone);
    d.resetDeviceState();
    return 0;
}
