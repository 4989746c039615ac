#pragma once

#include "device/MidiController.h"

/** When the routing grid brings itself up to date with the device model.

    A refresh only notes that the grid is out of date. The grid is rebuilt when it is shown (a
    grid behind another tab is never rebuilt), and, while it is shown, once the read that brings
    its data has ended: the identification of a product with the read of everything that follows
    it, a full read, or the reads of routing rows, preset setting, cable masks or reservations. So
    one read costs one rebuild, however many of its replies touch the routing.

    Nothing here touches a widget: the grid asks, and tests ask on the device model alone.
*/
class RouterGridRefresh
{
public:
    /** How long a rebuild waits for a read whose chain has nothing out: past that the chain is
        taken as stopped and the grid shows what it has. */
    static constexpr juce::uint32 stalledReadMs = 1000;

    /** True while a read that brings the grid's data has not ended yet. */
    static bool readGoesOn (const MidiController& device);

    /** True when a waiting rebuild is due now: no read of the grid's data goes on, or that read
        has had nothing out for stalledReadMs since the last refresh. */
    static bool rebuildIsDue (const MidiController& device, juce::uint32 msSinceLastRefresh);
};
