/*
 * Resets the MIDI routing grid to the product's default presets and clears its USB port
 * reservations, sending both to the device only when asked.
 */
#include "routing/RouterListMidi.h"
#include "routing/DefaultRouting.h"
#include "routing/UsbPortsReservation.h"

RouterListMidi::RouterListMidi (juce::Component* ownerTab) : RouterListCommon (ownerTab)
{
    setName ("RouterListMidi");
}

void RouterListMidi::resetRouter (bool writeToDevice, bool allPresets)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    clearInputSelection();

    if (isReservationViewOpen())
        togglePortReservationView();

    DefaultRouting::resetPresets (*device, allPresets);
    scheduleRebuild();
    refreshFullMap();

    // The reservations are reset after the presets, and writeToDevice also decides whether their
    // changed entries are queued and marked.
    if (auto* view = getUsbPortsReservation())
        view->resetAllReservations (writeToDevice);

    if (writeToDevice)
        writeRouterSettings();
}
