/*
 * Decides whether a mapper slot's page may be edited, from the device's request chain and the
 * tab's mode.
 */
#include "editors/MapperPageLock.h"
#include "device/MidiController.h"

bool MapperPageLock::onlyMapperWritesGoOn (const MidiController& device)
{
    // Queued preset-setting work or a queued mapper read locks the page.
    if (device.hasWork (kindPresetSetting) || device.pendingRequests.hasReads (kindMapper))
        return false;

    const bool mapperOut = device.isAwaitingReply() && device.getRequestOut().kind == kindMapper;

    // A mapper request still awaiting its reply locks unless it is a write.
    if (mapperOut && device.getRequestOut().type != SYSX_TYPE_WRITE)
        return false;

    return mapperOut || device.pendingRequests.hasWrites (kindMapper);
}

bool MapperPageLock::isEditable (const MidiController& device, int tabMode, int slot)
{
    if (device.deviceMode != 1 || ! device.isKnown (kindMapper, slot))
        return false;

    return tabMode == editorIdle || (tabMode == editorBusy && onlyMapperWritesGoOn (device));
}
