/*
 * Runs the firmware upgrade inside the device object: the restart into the bootloader, the check
 * that the loaded image suits the connected core, and the programming, one request per step, each
 * built with buildCommand and sent with sendCommand. continueFirmwareUpgrade sends the request of
 * upgradeStep. Each of the first two requests waits for a ProgrammingPause, which sends only if
 * the same step is still current. endFirmwareProgramming clears the flag, the step and the pause.
 * isProgrammingFirmware and isHeldByUpgrade read this state, and editor writes are not flushed
 * while it holds.
 */
#include "device/MidiController.h"

namespace
{
    constexpr int wordsPerBlock = 64;
    constexpr int pauseBeforeStartMs = 500;
    constexpr int pauseBeforeEraseMs = 100;
}

bool MidiController::isProgrammingFirmware() const
{
    // The start request is out before the first acknowledgement moves the step on.
    const bool programmingRequestOut = waitingForReply != 0 && preparedRequest.getRawDataSize() > 6
                                        && (preparedRequest.getRawData()[6] & 0x0F) == SYSX_TYPE_ICSP;
    return programmingRuns || upgradeStep >= 1 || programmingRequestOut;
}

bool MidiController::isHeldByUpgrade() const
{
    return isProgrammingFirmware() || upgradeInProgress != 0;
}

void MidiController::clearPendingRequests()
{
    pendingRequests.clearAll();
}

void MidiController::stopAwaitingReply()
{
    waitingForReply = 0;
    stopTimer();
}

// Runs before sendBootloaderRestart. Raising upgradeInProgress holds the device object through
// isHeldByUpgrade while the product restarts.
void MidiController::prepareBootloaderRestart()
{
    stopAwaitingReply();
    presetChanged = 0;
    // The product restarts: nothing of before is asked again.
    lostAnswers.forgetAll();
    upgradeInProgress = 1;
}

bool MidiController::sendBootloaderRestart()
{
    if (buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER) == SYSX_OK && sendCommand (0.0f))
        return true;

    // A restart that could not be built or sent lowers the flag again, so no upgrade that never
    // began holds the device object.
    upgradeInProgress = 0;
    return false;
}

bool MidiController::imageFitsConnectedCore() const
{
    const int coreId = getProductIdByte();
    // An image made for another core passes only with the user's acceptance, given for this core
    // id and this serial.
    return firmwareImageProductId == coreId || firmwareImageAcceptance.isGivenFor (coreId, serialText);
}

void MidiController::endFirmwareProgramming()
{
    // Clearing the step as well as the flag makes a pause that still fires find a different step
    // and send nothing.
    programmingRuns = false;
    upgradeStep = 0;
    programmingPause.cancel();
}

void MidiController::sendProgrammingRequestAfter (int delayMs, juce::uint8 kind, float timeoutSeconds)
{
    // The message thread goes on meanwhile, so the status text posted before the pause is shown.
    programmingPause.start (delayMs, upgradeStep, kind, timeoutSeconds);
}

void MidiController::ProgrammingPause::start (int pauseMs, int programmingStep, juce::uint8 requestKind,
                                              float requestTimeoutSeconds)
{
    step = programmingStep;
    kind = requestKind;
    timeoutSeconds = requestTimeoutSeconds;
    timer.start (pauseMs);
}

void MidiController::ProgrammingPause::pauseEnded()
{
    // A pause started at step 0 or 1 sends nothing once the programming ended or the step moved
    // on.
    if (! device.programmingRuns || device.upgradeStep != step)
        return;

    device.sendProgrammingRequest (kind, timeoutSeconds);
}

void MidiController::sendProgrammingRequest (juce::uint8 kind, float timeoutSeconds, const juce::uint32* values, juce::uint8 count)
{
    if (buildCommand (SYSX_TYPE_ICSP, kind, values, count) == SYSX_OK && sendCommand (timeoutSeconds))
        return;

    // A failed build or send is reported as nothing sent and no reply is waited for; the step
    // stays where it was.
    if (userInterface != nullptr)
        userInterface->reportUpgradeResult (SYSX_NOTHING_TO_SEND);
}

bool MidiController::hasProgrammableImage() const
{
    return flashEnd > flashStart && firmwareImageSize > 0 && firmwareImageSize <= flashSpan;
}

void MidiController::allocateFirmwareImage()
{
    // Half a megabyte that most sessions never need: it is made with the first image loaded.
    if (firmwareImage.empty())
        firmwareImage.assign ((size_t) firmwareImageCapacity, (juce::uint8) 0xFF);
}

void MidiController::continueFirmwareUpgrade()
{
    switch (upgradeStep)
    {
        case 0:
            // A core without a programmable range, or an image that doesn't fit it, is never erased.
            if (! hasProgrammableImage())
            {
                if (userInterface != nullptr)
                    userInterface->reportUpgradeResult (SYSX_FIRMWARE_ERROR);
                return;
            }

            programmingRuns = true;
            postAsyncMessage (statusText, "Starting Fw upgrade (SYSX_CMD_ICSP_START)");
            sendProgrammingRequestAfter (pauseBeforeStartMs, SYSX_CMD_ICSP_START, 4.0f);
            break;

        case 1:
            postAsyncMessage (statusText, "Erasing device... Please wait");
            sendProgrammingRequestAfter (pauseBeforeEraseMs, SYSX_CMD_ICSP_ERASE, 12.0f);
            break;

        case 2:
        {
            const juce::uint32 address[] = { programAddress };
            sendProgrammingRequest (SYSX_CMD_ICSP_SET_ADDRESS, 4.0f, address, 1);
            break;
        }

        case 3:
        {
            juce::uint32 words[wordsPerBlock];

            if (fillFirmwareBlock (programAddress, words) == wordsPerBlock)
            {
                // Progress counts from the range start: at 0x2000 bytes into a 0x4000-byte image
                // it shows 50 %. An offset of up to 0x80000 times 100 still fits in 32 bits.
                const juce::uint32 percent = (programAddress - flashStart) * 100u / firmwareImageSize;
                postAsyncMessage (statusText, juce::String::formatted ("Programming Flash at address %x (%d %%)",
                                                                       (unsigned) programAddress, (int) percent));

                sendProgrammingRequest (SYSX_CMD_ICSP_WRITE, 4.0f, words, wordsPerBlock);
            }
            else
            {
                // fillFirmwareBlock gives 0 once programAddress has passed the image's end, so the
                // step after the last block sends the finish request.
                postAsyncMessage (statusText, "Finishing upgrade (SYSX_CMD_ICSP_FINISH_SUCCESS)");

                sendProgrammingRequest (SYSX_CMD_ICSP_FINISH_SUCCESS, 4.0f);
            }
            break;
        }

        default:
            break;
    }
}

int MidiController::fillFirmwareBlock (juce::uint32 address, juce::uint32* words)
{
    if (address < flashStart || address >= flashEnd || programAddress - flashStart >= firmwareImageSize)
        return 0;

    const juce::uint32 offset = address - flashStart;

    for (juce::uint32 k = 0; k < (juce::uint32) wordsPerBlock; ++k)
    {
        const juce::uint32 o = offset + 4 * k;

        // Words past the span or the image buffer read as 0xFFFFFFFF; the others are built lowest
        // byte first, so bytes 11 22 33 44 give 0x44332211.
        if (o < flashSpan && (size_t) o + 3 < firmwareImage.size())
            words[k] = (juce::uint32) firmwareImage[o]
                     | ((juce::uint32) firmwareImage[o + 1] << 8)
                     | ((juce::uint32) firmwareImage[o + 2] << 16)
                     | ((juce::uint32) firmwareImage[o + 3] << 24);
        else
            words[k] = 0xFFFFFFFFu;
    }

    return wordsPerBlock;
}
