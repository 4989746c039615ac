/*
 * Tells whether a firmware upgrade holds the product, and restarts the product into its
 * bootloader. prepareBootloaderRestart stops waiting for a reply, forgets the lost answers and
 * sets upgradeInProgress, which keeps isHeldByUpgrade true; sendBootloaderRestart then builds and
 * sends the restart command.
 */
#include "device/MidiController.h"

// Byte 6 of a built request holds its type, as buildRequest writes the header; the size check
// keeps a shorter message from being read there.
bool MidiController::isProgrammingFirmware() const
{
    // The start request is out before the first acknowledgement moves the step on.
    const bool programmingRequestOut = waitingForReply != 0 && preparedRequest.getRawDataSize() > 6
                                        && (preparedRequest.getRawData()[6] & 0x0F) == SYSX_TYPE_ICSP;
    return firmwareProgrammer.isRunning() || upgradeStep >= 1 || programmingRequestOut;
}

bool MidiController::isHeldByUpgrade() const
{
    return isProgrammingFirmware() || upgradeInProgress != 0;
}

void MidiController::clearPendingRequests()
{
    pendingRequests.clearAll();
}

void MidiController::prepareBootloaderRestart()
{
    stopAwaitingReply();
    connection->progress.presetChanged = 0;
    // The product restarts: nothing of before is asked again.
    connection->lostAnswers.forgetAll();
    upgradeInProgress = 1;
}

bool MidiController::sendBootloaderRestart()
{
    // If either building or sending fails, upgradeInProgress goes back to 0, so the product is no
    // longer held.
    if (buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER) == SYSX_OK && sendCommand (0.0f))
        return true;

    upgradeInProgress = 0;
    return false;
}

bool MidiController::imageFitsConnectedCore() const
{
    const int coreId = getProductIdByte();
    return firmwareImageProductId == coreId || firmwareImageAcceptance.isGivenFor (coreId, serialText);
}
