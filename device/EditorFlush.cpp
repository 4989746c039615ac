#include "device/EditorFlush.h"
#include "device/MidiController.h"

void flushEditorWrites (ClockTimer& editorTimer)
{
    editorTimer.stopTimer();

    // Sent now, or kept marked for the chain to send: either way nothing more is owed here.
    if (auto* device = MidiController::getInstance())
    {
        [[maybe_unused]] const bool sentNow = flushEditorWrites (editorTimer, *device);
    }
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
