/*
 * Passes the MIDI router tab's reset, edit-flushing and product-loss events on to its routing
 * grid, skipping the grid when there is none. A reset also frees every USB device cable-mask entry
 * in the device model.
 */
#include "routing/RouterMidi.h"
#include "device/MidiController.h"

RouterMidi::RouterMidi (EditorHost* owner) : RouterCommon (owner)
{
    setName ("RouterMidi");
}

void RouterMidi::resetRouter (bool writeToDevice, bool allPresets)
{
    if (auto* list = getRouterList())
        list->resetRouter (writeToDevice, allPresets);

    if (auto* device = MidiController::getInstance())
        for (auto& entry : device->usbDevicePortMasks)
            entry = { -1, 0xFFFFFFFFu };
}

void RouterMidi::productLost()
{
    enablementKey.forget();
    if (auto* list = getRouterList())
        list->productLost();

    resetRouter (false, true);
    disableRouterButtons();

    if (auto* list = getRouterList())
        list->updateEnablement (false, false);
}

void RouterMidi::flushEdits()
{
    if (auto* list = getRouterList())
        list->flushEdits();
}

void RouterMidi::markWaitingEdits()
{
    if (auto* list = getRouterList())
        list->markWaitingEdits();
}
