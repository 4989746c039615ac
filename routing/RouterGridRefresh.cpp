#include "routing/RouterGridRefresh.h"

namespace
{
    /** The kinds whose values the grid shows: the routing, the current preset, the cable masks
        (the colours of the "Ports" buttons) and the reservations (the padlocks). */
    constexpr int gridKinds[] = { kindRouter, kindPresetSetting, kindUsbDevicePorts, kindPortReservation };

    bool isGridKind (int kind)
    {
        for (auto k : gridKinds)
            if (k == kind)
                return true;

        return false;
    }
}

bool RouterGridRefresh::readGoesOn (const MidiController& device)
{
    if (device.getConnectionProgress().fullReadRunning)
        return true;

    for (auto kind : gridKinds)
        if (device.pendingRequests.hasReads (kind))
            return true;

    if (! device.isAwaitingReply())
        return false;

    // The identity (and the wireless module's) answer names the product and with it the grid's
    // ports; a read of everything follows it at once.
    const auto& out = device.getRequestOut();
    return (out.type == SYSX_TYPE_READ && isGridKind (out.kind))
            || device.isRequestOut (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY) || device.isRequestOut (SYSX_TYPE_INFO, SYSX_CMD_MODULE_INFO);
}

bool RouterGridRefresh::rebuildIsDue (const MidiController& device, juce::uint32 msSinceLastRefresh)
{
    if (! readGoesOn (device))
        return true;

    return ! device.isAwaitingReply() && msSinceLastRefresh >= stalledReadMs;
}
