#include "device/MidiController.h"

int MidiController::openInput (const juce::String& identifier)
{
    closeInput();
    setAcceptedInput (identifier);
    midiInput = MidiPortSystem::get().openInput (identifier, *this);

    if (midiInput == nullptr)
        return -1;

    openedInputIdentifier = identifier;
    midiInput->start();
    return 1;
}

int MidiController::openOutput (const juce::String& identifier)
{
    closeOutput();
    midiOutput = MidiPortSystem::get().openOutput (identifier);

    if (midiOutput == nullptr)
        return -1;

    openedOutputIdentifier = identifier;
    return 1;
}

namespace
{
    bool isListed (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
    {
        for (auto& port : ports)
            if (port.identifier == identifier)
                return true;

        return false;
    }
}

// Only a port opened here under its identifier can be looked for among the computer's ports.
bool MidiController::openOutputIsGone() const
{
    return midiOutput != nullptr && openedOutputIdentifier.isNotEmpty()
        && ! isListed (MidiPortSystem::get().getAvailableOutputs(), openedOutputIdentifier);
}

bool MidiController::openPortsAreGone() const
{
    return (midiInput != nullptr && openedInputIdentifier.isNotEmpty()
             && ! isListed (MidiPortSystem::get().getAvailableInputs(), openedInputIdentifier))
        || openOutputIsGone();
}

int MidiController::closeConnection()
{
    if (! isProductKnown() || hostFirmwareVersion <= 0.55f)
        return SYSX_NOTHING_TO_SEND;

    // A bootloader knows no such command, and one between two programming steps would land in
    // the flash write; a product restarting into its bootloader is not listening either.
    if (deviceMode == 0 || isProgrammingFirmware() || upgradeInProgress != 0)
        return SYSX_NOTHING_TO_SEND;

    postAsyncMessage (statusText, "Closing connection to the device...");

    if (buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_CLOSE_CONNECTION) != SYSX_OK)
        return SYSX_NOTHING_TO_SEND;

    readCompleteSent = 0;
    sendCommand (0.0f);

    // The product was told that the tool goes away: nothing else goes to it.
    connectionClosed = true;
    return SYSX_OK;
}

void MidiController::requestIdentity()
{
    // A connection begins: whatever was closed before, the tool talks to the product again.
    connectionClosed = false;
    postAsyncMessage (statusText, "USB Midi device found, reading information...");

    if (buildCommand (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY) == SYSX_OK)
        sendCommand (4.0f);
}

void MidiController::requestIdentityLater()
{
    juce::WeakReference<MidiController> safeThis (this);

    callAfterDelay (identityRequestDelayMs, [safeThis]
    {
        if (auto* device = safeThis.get())
            device->requestIdentity();
    });
}
