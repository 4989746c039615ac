/*
 * Picks the status text shown while no product is served.
 */
#include "app/NoProductNotice.h"

const char* NoProductNotice::statusText (const MidiPortSystem::Listing& ports) noexcept
{
    // A closed MIDI system can list no port, so searching is pointless.
    return ports.systemOpened ? searching : midiNotOpened;
}
