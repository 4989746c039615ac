#include "device/MidiController.h"
#include "device/ProductTables.h"

namespace
{
    using Stage = DeviceConnection::Stage;
    using End = DeviceConnection::End;
}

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
    connection->progress.readCompleteSent = 0;

    if (! sendCommand (0.0f))
        return SYSX_NOTHING_TO_SEND;

    // The product was told that the tool goes away: nothing else goes to it, and nothing of the
    // connection fires any more, until it ends.
    connection->close();
    return SYSX_OK;
}

bool MidiController::requestIdentity()
{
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

void MidiController::makeConnection (int failuresSoFar)
{
    connection = std::make_unique<DeviceConnection> (++lastConnectionId, static_cast<DeviceConnection::Owner&> (*this), failuresSoFar);
    currentConnectionId = connection->getId();

    // Whatever arrives from now on belongs to the new connection; what came before does not.
    replyIntake.setConnection (connection->getId());
}

juce::StringArray MidiController::endConnection (End how)
{
    const bool began = connection->getStage() != Stage::searching;

    // No reply is awaited any more.
    replyWait.end();
    replyWait.forget();

    // The edits the connection held are let go, and named: nothing of them goes to whatever is
    // connected next.
    const auto held = getHeldEdits();
    auto names = describeEdits (held);
    unwrittenEdits.noteLost (held);
    pendingRequests.clearAll();

    // Its ports close: what its product still sends goes nowhere.
    closeInput();
    closeOutput();

    // The connection itself: its timers stop, and the next one begins empty, searching.
    const int failures = connection->lostAnswers.getFailures();
    connection->end();
    endedConnection = std::move (connection);
    makeConnection (failures);

    // A product lost is forgotten; the window tells of the edits it held in its own box. Any other
    // end leaves the product's identity to the next connection's, and the window names the edits.
    if (how == End::productLost || how == End::givenUp)
        forgetProduct();
    else if (began && ! names.isEmpty() && userInterface != nullptr)
        userInterface->editsNotWritten (names);

    if (began && events != nullptr)
        events->connectionEnded();

    return names;
}

void MidiController::connectionTimerExpired (DeviceConnection::Timer timer)
{
    using Timer = DeviceConnection::Timer;

    switch (timer)
    {
        case Timer::retry:         requestChain.sendWhenFree(); break;
        case Timer::pauseEnd:      requestChain.resumeAfterLostAnswer(); break;
        case Timer::deviceReport:  infoReplies.startScheduledDeviceReport(); break;
        case Timer::hubLook:       infoReplies.lookAtTheHub(); break;
        case Timer::dumpEnd:       infoReplies.endDump(); break;

        case Timer::identity:
            connection->moveTo (isDeviceCore() ? Stage::deviceCore : Stage::hostCore);
            requestChain.askOrHoldConnectionRequest (SYSX_CMD_IDENTITY);
            break;
    }
}

bool MidiController::connectToProduct (int code)
{
    [[maybe_unused]] const auto names = endConnection (End::replaced);

    if (code >= 0)
        setProductCode (code);

    if (openInput (inputIdentifier) == 1 && openOutput (outputIdentifier) == 1 && requestIdentity())
    {
        // The core the ports name is asked first; a product in firmware-upgrade mode answers as its bootloader.
        connection->moveTo (code < 0 ? Stage::bootloader : isDeviceCore() ? Stage::deviceCore : Stage::hostCore);
        return true;
    }

    // Half-opened ports are closed again, so that the next try takes the whole road anew.
    closeInput();
    closeOutput();
    return false;
}

int MidiController::handleIdentityReply (const juce::uint8* reply)
{
    int code = productCode;
    const int mode = infoReplies.takeIdentity (reply, code);
    setProductCode (code);
    return mode;
}

void MidiController::handleIdentityAnswer (const juce::uint8* reply)
{
    if (events != nullptr)
        events->identityArriving();

    deviceMode = handleIdentityReply (reply);

    auto fetchCatalogue = [this]
    {
        if (userInterface != nullptr)
            userInterface->startFileDownload (productCode, userInterface->getCatalogueAddress(), 0);
    };

    // Only the bootloader answers: the window decides whether an upgrade goes on in it.
    if (deviceMode != 1)
    {
        connection->moveTo (Stage::bootloader);
        postAsyncMessage (statusText, "Bootloader connected");

        if (userInterface != nullptr)
            userInterface->bootloaderAnswered();

        return;
    }

    connection->moveTo (isDeviceCore() ? Stage::deviceCore : Stage::hostCore);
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
