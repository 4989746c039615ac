/*
 * Programs a firmware image, held in the device model's fields, through a fixed chain of
 * programming requests sent one at a time. continueUpgrade sends the request of the current step.
 * acknowledged moves the step on at each reply and calls continueUpgrade again, until the finish
 * request goes out. The first two requests wait for a timed pause, whose callback sends only if
 * the same step is still current; end clears the running flag, the step and the pause.
 */
#include "device/FirmwareProgrammer.h"
#include "device/DeviceTypes.h"

namespace
{
    constexpr int pauseBeforeStartMs = 500;
    constexpr int pauseBeforeEraseMs = 100;
}

FirmwareProgrammer::FirmwareProgrammer (Model m, Link l)
    : model (m), link (std::move (l))
{
}

void FirmwareProgrammer::end()
{
    // Clearing the flag and the step as well as stopping the timer means a pause that fires anyway
    // finds nothing to send.
    runs = false;
    model.step = 0;
    pause.stop();
}

void FirmwareProgrammer::sendRequestAfter (int delayMs, juce::uint8 kind, float timeoutSeconds)
{
    // The message thread goes on meanwhile, so the status text posted before the pause is shown.
    pauseStep = model.step;
    pauseKind = kind;
    pauseTimeoutSeconds = timeoutSeconds;
    pause.start (delayMs);
}

void FirmwareProgrammer::pauseEnded()
{
    // The pause outlived its step or the programming: the step moved on, or end() ran meanwhile.
    if (! runs || model.step != pauseStep)
        return;

    sendRequest (pauseKind, pauseTimeoutSeconds);
}

void FirmwareProgrammer::sendRequest (juce::uint8 kind, float timeoutSeconds, const juce::uint32* values, juce::uint8 count)
{
    if (link.send (kind, timeoutSeconds, values, count))
        return;

    link.reportResult (SYSX_NOTHING_TO_SEND);
}

bool FirmwareProgrammer::hasProgrammableImage() const
{
    return model.flashEnd > model.flashStart && model.imageSize > 0 && model.imageSize <= model.flashSpan;
}

void FirmwareProgrammer::allocateImage()
{
    // Half a megabyte that most sessions never need: it is made with the first image loaded.
    if (model.image.empty())
        model.image.assign ((size_t) imageCapacity, (juce::uint8) 0xFF);
}

void FirmwareProgrammer::continueUpgrade()
{
    switch (model.step)
    {
        case 0:
            // A core without a programmable range, or an image that doesn't fit it, is never erased.
            if (! hasProgrammableImage())
            {
                link.reportResult (SYSX_FIRMWARE_ERROR);
                return;
            }

            runs = true;
            link.showStatus ("Starting Fw upgrade (SYSX_CMD_ICSP_START)");
            sendRequestAfter (pauseBeforeStartMs, SYSX_CMD_ICSP_START, 4.0f);
            break;

        case 1:
            link.showStatus ("Erasing device... Please wait");
            sendRequestAfter (pauseBeforeEraseMs, SYSX_CMD_ICSP_ERASE, 12.0f);
            break;

        case 2:
        {
            const juce::uint32 address[] = { model.address };
            sendRequest (SYSX_CMD_ICSP_SET_ADDRESS, 4.0f, address, 1);
            break;
        }

        case 3:
        {
            juce::uint32 words[wordsPerBlock];

            if (fillBlock (model.address, words) == wordsPerBlock)
            {
                // Progress counts from the range start: at offset 0x2000 of a 0x4000-byte image it
                // shows 50 %. The product of an offset up to 0x80000 and 100 still fits in 32
                // bits.
                const juce::uint32 percent = (model.address - model.flashStart) * 100u / model.imageSize;
                link.showStatus (juce::String::formatted ("Programming Flash at address %x (%d %%)",
                                                          (unsigned) model.address, (int) percent));

                sendRequest (SYSX_CMD_ICSP_WRITE, 4.0f, words, wordsPerBlock);
            }
            else
            {
                // fillBlock gives 0 once the address has passed the image's end, so the step-3
                // request after the last block is the finish request.
                link.showStatus ("Finishing upgrade (SYSX_CMD_ICSP_FINISH_SUCCESS)");

                sendRequest (SYSX_CMD_ICSP_FINISH_SUCCESS, 4.0f);
            }
            break;
        }

        default:
            break;
    }
}

int FirmwareProgrammer::acknowledged (int kind)
{
    switch (kind)
    {
        case SYSX_CMD_ICSP_START:
            model.step = 1;
            continueUpgrade();
            return SYSX_OK;

        case SYSX_CMD_ICSP_ERASE:
            model.step = 2;
            continueUpgrade();
            return SYSX_OK;

        case SYSX_CMD_ICSP_SET_ADDRESS:
            model.step = 3;
            continueUpgrade();
            return SYSX_OK;

        case SYSX_CMD_ICSP_WRITE:
            // A block is 64 words of 4 bytes, 256 bytes. With a 512-byte image, the first
            // acknowledgement leaves offset 256 and goes back to step 2. The second reaches 512,
            // the step stays 3, and continueUpgrade sends the finish request.
            model.address += 256;

            if (model.address - model.flashStart < model.imageSize)
                model.step = 2;

            continueUpgrade();
            return SYSX_OK;

        case SYSX_CMD_ICSP_FINISH_SUCCESS:
            link.reportResult (SYSX_OK);
            return SYSX_OK;

        case SYSX_CMD_ICSP_FINISH_ERROR:
            link.reportResult (SYSX_FIRMWARE_ERROR);
            return SYSX_FIRMWARE_ERROR;

        default:
            return SYSX_UNKNOWN_KIND;
    }
}

int FirmwareProgrammer::fillBlock (juce::uint32 address, juce::uint32* words) const
{
    if (address < model.flashStart || address >= model.flashEnd || model.address - model.flashStart >= model.imageSize)
        return 0;

    const juce::uint32 offset = address - model.flashStart;

    for (juce::uint32 k = 0; k < (juce::uint32) wordsPerBlock; ++k)
    {
        const juce::uint32 o = offset + 4 * k;

        // Words past the span or the image buffer read as 0xFFFFFFFF; the others are built lowest
        // byte first, so bytes 11 22 33 44 give 0x44332211.
        if (o < model.flashSpan && (size_t) o + 3 < model.image.size())
            words[k] = (juce::uint32) model.image[o]
                     | ((juce::uint32) model.image[o + 1] << 8)
                     | ((juce::uint32) model.image[o + 2] << 16)
                     | ((juce::uint32) model.image[o + 3] << 24);
        else
            words[k] = 0xFFFFFFFFu;
    }

    return wordsPerBlock;
}
