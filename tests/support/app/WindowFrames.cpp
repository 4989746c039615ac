/*
 * Delivers one frame to every open window at once: each window's frame listeners hear of it, then
 * the window paints what waits to be repainted.
 */
#include "support/app/WindowFrames.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace
{
    /** Reaches the frame listeners a window keeps for its frame timer. */
    struct FrameListeners : juce::ComponentPeer
    {
        // Taking the protected member's pointer through this derived type lets it be read on any
        // peer.
        static void call (juce::ComponentPeer& peer)
        {
            (peer.*(&FrameListeners::vBlankListeners)).call ([] (auto& l) { l.onVBlank(); });
        }
    };
}

void WindowFrames::bringPending()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
    {
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            FrameListeners::call (*peer);
            peer->performAnyPendingRepaintsNow();
        }
    }
}
