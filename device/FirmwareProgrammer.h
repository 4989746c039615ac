#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

#include "device/DeviceTimer.h"

/** The programming of a loaded firmware image into the connected core, one request at a time.

    Step 0 starts the programming (after a pause of half a second), step 1 erases the core's range
    (after a pause of its own), then steps 2 and 3 alternate: the address of the next block, and
    the block of 64 words; the last block is followed by the finish request. Each acknowledgement
    moves the step on and sends the next request; a request that cannot go out ends the programming,
    reported as nothing sent. There is one pause at a time: a new one replaces the one waiting, and
    the end of programming drops it, so no pause outlives its programming.

    The image, its size, the flash range, the step and the address are the device model's fields;
    this unit keeps whether programming runs and the pause before a request, and decides the steps.
*/
class FirmwareProgrammer
{
public:
    static constexpr int imageCapacity = 0x80000;
    static constexpr int wordsPerBlock = 64;

    /** The device model's fields the programming reads and moves on. */
    struct Model
    {
        std::vector<juce::uint8>& image;
        juce::uint32& imageSize;
        juce::uint32& flashSpan;
        juce::uint32& flashStart;
        juce::uint32& flashEnd;
        juce::int32& step;
        juce::uint32& address;
    };

    /** How the programming reaches the product and the user. */
    struct Link
    {
        /** Builds and sends a programming request; false when it did not go out. */
        std::function<bool (juce::uint8 kind, float timeoutSeconds, const juce::uint32* values, juce::uint8 count)> send;
        std::function<void (const juce::String& text)> showStatus;
        std::function<void (int result)> reportResult;
    };

    FirmwareProgrammer (Model model, Link link);

    /** Sends the request of the step the programming is at. */
    void continueUpgrade();
    /** The product acknowledged the programming request of this kind without error: the step moves
        on and the next request goes out. The result to report (SYSX_OK, or the error it means). */
    int acknowledged (int kind);
    /** Programming has ended (its result was reported, or the product was lost): a step still
        waiting to be sent is dropped. */
    void end();

    /** True from the start of programming until it ends. */
    bool isRunning() const noexcept  { return runs; }
    /** A loaded image that fits the connected core's programmable range. */
    bool hasProgrammableImage() const;
    /** Gives the image its bytes (all 0xFF) if it has none yet: an image is being loaded. */
    void allocateImage();
    /** The block of words at the address (0xFFFFFFFF past the image); wordsPerBlock, or 0 when the
        address is outside the range or the programming has passed the image's end. */
    int fillBlock (juce::uint32 address, juce::uint32* words) const;

private:
    /** Sends a request; one that cannot go out is reported as nothing sent, and never waited for. */
    void sendRequest (juce::uint8 kind, float timeoutSeconds, const juce::uint32* values = nullptr, juce::uint8 count = 0);
    /** Sends a request after a pause, without blocking the message thread. */
    void sendRequestAfter (int delayMs, juce::uint8 kind, float timeoutSeconds);
    void pauseEnded();

    Model model;
    Link link;
    bool runs = false;
    DeviceTimer pause { [this] { pauseEnded(); } };
    int pauseStep = 0;
    juce::uint8 pauseKind = 0;
    float pauseTimeoutSeconds = 0.0f;
};
