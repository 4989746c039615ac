#include "device/EditorFlush.h"
#include "device/MidiController.h"

bool flushEditorWrites (ClockTimer& editorTimer)
{
    editorTimer.stopTimer();

    if (auto* device = MidiController::getInstance())
        return flushEditorWrites (editorTimer, *device);

    return false;
}

bool flushEditorWrites (ClockTimer& editorTimer, MidiController& device)
{
    editorTimer.stopTimer();

    if (device.isHeldByUpgrade() || device.deviceMode == 0)
        return false;

    const int firstWriteKind = device.pendingRequests.lowestWriteKind();

    if (firstWriteKind == 0xFF)
        return false;

    return device.sendPending (firstWriteKind);
}
