/*
 * Holds the user's router edits and turns them into writes to the product. toggleRoute flips one
 * route bit in the current preset and remembers its row in changedRows; writePendingChanges turns
 * those marks into pending router writes, drops kinds the firmware cannot take, and sends the
 * first kind waiting, in the order cable masks, reservations, router. send reports what went out
 * as an Outcome and posts a status text for each kind of write.
 */
#include "routing/RouterEdits.h"
#include "routing/DefaultRouting.h"

const juce::String RouterEdits::writingRouter ("Writing router settings...");
const juce::String RouterEdits::writingUsbPorts ("Writing USB ports settings...");
const juce::String RouterEdits::writingReservation ("Writing USB ports reservation...");

namespace
{
    bool hasWrites (const MidiController& device, int kind)
    {
        // firstItem answers 0xFF when no request of this kind is waiting.
        return device.pendingRequests.firstItem (kind, true) != 0xFF;
    }

    int routableRows (const MidiController& device)
    {
        return juce::jmin (device.getNumUsbHostPorts() + device.getNumLocalPorts(), (int) MidiController::numRouterRows);
    }
}

bool RouterEdits::toggleRoute (MidiController& device, int input, int output)
{
    // A pair DefaultRouting does not allow leaves the masks unchanged and returns false.
    if (! DefaultRouting::isRoutable (input, output))
        return false;

    const int preset = device.currentPreset & 0x0F;
    // XOR flips a single route: output 3 toggles bit 0x8 of the input's row.
    device.routerMasks[preset][input] ^= 1u << output;
    changedRows[preset].set ((size_t) input);
    return true;
}

bool RouterEdits::hasChangedRows() const noexcept
{
    for (auto& rows : changedRows)
        if (rows.any())
            return true;

    return false;
}

void RouterEdits::forgetChangedRows() noexcept
{
    for (auto& rows : changedRows)
        rows.reset();
}

void RouterEdits::markChangedRows (MidiController& device)
{
    const int rows = routableRows (device);

    // Rows at or above the routable count are never marked, and forgetChangedRows then drops their
    // marks as well.
    for (int preset = 0; preset < MidiController::numPresetRows; ++preset)
        for (int row = 0; row < rows; ++row)
            if (changedRows[preset].test ((size_t) row))
                device.pendingRequests.markForWrite (kindRouter, row, preset);

    forgetChangedRows();
}

RouterEdits::Outcome RouterEdits::send (MidiController& device, int firstKind)
{
    if (device.sendPending (firstKind))
    {
        const auto& out = device.getRequestOut();

        // A request that is not a write is reported as otherSent, whatever its kind.
        if (out.type != SYSX_TYPE_WRITE)
            return Outcome::otherSent;

        switch (out.kind)
        {
            case kindUsbDevicePorts:
                device.postAsyncMessage (statusText, writingUsbPorts);
                return Outcome::usbPortsSent;
            case kindPortReservation:
                device.postAsyncMessage (statusText, writingReservation);
                return Outcome::reservationSent;
            case kindRouter:
                device.postAsyncMessage (statusText, writingRouter);
                return Outcome::routerRowSent;
            default:
                return Outcome::otherSent;
        }
    }

    // Nothing went out while a reply is awaited: the writes stay queued. Any other failure is
    // reported to the user and refused.
    if (device.isAwaitingReply())
        return Outcome::queued;

    if (device.userInterface != nullptr)
        device.userInterface->reportSettingsError (device.getLastSendResult());

    return Outcome::refused;
}

RouterEdits::Outcome RouterEdits::writePendingChanges (MidiController& device)
{
    markChangedRows (device);

    // Cable-mask writes need firmware above cableMaskFirmware; reservations need firmware above
    // reservationFirmware and at least one host port.
    if (! (device.hostFirmwareVersion > cableMaskFirmware))
        device.pendingRequests.clearKind (kindUsbDevicePorts);

    if (! (device.hostFirmwareVersion > reservationFirmware && device.getNumUsbHostPorts() > 0))
        device.pendingRequests.clearKind (kindPortReservation);

    for (int kind : { (int) kindUsbDevicePorts, (int) kindPortReservation, (int) kindRouter })
        if (hasWrites (device, kind))
            return send (device, kind);

    return Outcome::nothingWaiting;
}

RouterEdits::Outcome RouterEdits::writeRouterSettings (MidiController& device)
{
    const int preset = device.currentPreset & 0x0F;
    const int rows = routableRows (device);

    // Every row takes a whole new value: the product's rows are not needed to build it.
    for (int row = 0; row < rows; ++row)
        device.markWholeValueForWrite (kindRouter, row);

    // Only the current preset's changed rows are forgotten; marks on other presets stay.
    changedRows[preset].reset();

    if (rows == 0)
        return Outcome::nothingWaiting;

    return send (device, kindRouter);
}

void RouterEdits::clearCurrentPreset (MidiController& device)
{
    auto* rows = device.routerMasks[device.currentPreset & 0x0F];
    // Zeroes every row of the current preset, including those beyond the routable count, and marks
    // no row as changed.
    std::fill (rows, rows + MidiController::numRouterRows, 0u);
}
