#include "device/MidiController.h"
#include "device/ProductTables.h"

int MidiController::openInput (const juce::String& identifier)
{
    closeInput();
    setAcceptedInput (identifier);
    return productPorts.openInput (identifier, replyIntake) ? 1 : -1;
}

int MidiController::openOutput (const juce::String& identifier)
{
    return productPorts.openOutput (identifier) ? 1 : -1;
}

int MidiController::closeConnection()
{
    if (! isProductKnown() || hostFirmwareVersion <= 0.55f)
        return SYSX_NOTHING_TO_SEND;

    // A bootloader knows no such command, and one between two programming steps would land in
    // the flash write; a product restarting into its bootloader is not listening either. A product
    // already told is not told again.
    if (deviceMode == 0 || isProgrammingFirmware() || upgradeInProgress != 0 || isConnectionClosed())
        return SYSX_NOTHING_TO_SEND;

    if (buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_CLOSE_CONNECTION) != SYSX_OK || ! mayGoOutNow())
        return SYSX_NOTHING_TO_SEND;

    postAsyncMessage (statusText, "Closing connection to the device...");
    readCompleteSent = 0;

    if (! sendCommand (0.0f))
        return SYSX_NOTHING_TO_SEND;

    // The product was told that the tool goes away: nothing else goes to it.
    requestChain.setConnectionClosed (true);
    return SYSX_OK;
}

bool MidiController::requestIdentity()
{
    // A connection begins: whatever was closed before, the tool talks to the product again.
    requestChain.setConnectionClosed (false);
    const auto status = "USB Midi device found, reading information...";

    if (buildCommand (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY) != SYSX_OK)
    {
        postAsyncMessage (statusText, status);
        return false;
    }

    // The status line says that the product is asked only when it is.
    if (! mayGoOutNow())
        return false;

    postAsyncMessage (statusText, status);
    return sendCommand (4.0f);
}

void MidiController::startNewConnection()
{
    requestChain.forgetEarlierRequests();
    replyWait.end();
    replyWait.forget();

    // What the product of before left to read goes with it; an edit it did not take is not
    // written to whatever answers now (the device core first): it is named as not written.
    letHeldEditsGo();
    pendingRequests.clearAll();
    fullReadRunning = false;
    settingsReadStarted = false;
    readCompleteSent = 0;
}

bool MidiController::connectToProduct (int code)
{
    startNewConnection();

    if (code >= 0)
        setProductCode (code);

    if (openInput (inputIdentifier) == 1 && openOutput (outputIdentifier) == 1 && requestIdentity())
        return true;

    // Half-opened ports are closed again, so that the next try takes the whole road anew.
    closeInput();
    closeOutput();
    return false;
}

void MidiController::handleIdentityAnswer (int slot)
{
    if (events != nullptr)
        events->identityArriving();

    deviceMode = handleIdentityReply (slot);

    auto fetchCatalogue = [this]
    {
        if (userInterface != nullptr)
            userInterface->startFileDownload (productCode, userInterface->getCatalogueAddress(), 0);
    };

    // Only the bootloader answers: the window decides whether an upgrade goes on in it.
    if (deviceMode != 1)
    {
        postAsyncMessage (statusText, "Bootloader connected");

        if (userInterface != nullptr)
            userInterface->bootloaderAnswered();

        return;
    }

    fetchCatalogue();

    if (hostFirmwareVersion < 0.55f)
    {
        postAsyncMessage (statusText, "Firmware must be updated");
        showAlert ("This software version is not compatible with the connected product firmware\n\nFirmware must be updated", false);
        return;
    }

    if (ProductTables::hostHas (productCode, ProductTables::Feature::wirelessModule))
        return requestChain.askOrHoldConnectionRequest (SYSX_CMD_MODULE_INFO);

    resetEditorsToDefaults();

    if (isDeviceCore())
        postAsyncMessage (statusText, "Waiting for firmware check...");
    else
        readAllSettings();
}
