#pragma once

#include <juce_core/juce_core.h>

// How many times longer than asked a wait in real time may last: more in a build that runs slower
// (the sanitizers'), so that only a hang reaches the limit. CMake sets it for the test programs.
#ifndef PELLION_TEST_PATIENCE
 #define PELLION_TEST_PATIENCE 1
#endif

namespace TestPatience
{
    /** A wait of this many milliseconds, as long as this build allows it. */
    inline int scaled (int timeoutMs)
    {
        return juce::jmax (0, timeoutMs * PELLION_TEST_PATIENCE);
    }

    /** The millisecond counter at which a wait of this many milliseconds, starting now, gives up. */
    inline juce::uint32 deadlineAfter (int timeoutMs)
    {
        return juce::Time::getMillisecondCounter() + (juce::uint32) scaled (timeoutMs);
    }
}
