#pragma once

/** The frames of the windows on the desktop, brought at once in a test instead of when the
    framework's real-time frame timer comes round to them. */
namespace WindowFrames
{
    /** For every window: tells its frame listeners a frame has come, then paints what it has
        waiting to be repainted, as one frame of the framework's timer would. */
    void bringPending();
}
