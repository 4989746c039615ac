#pragma once

#include <juce_core/juce_core.h>

#include "device/TableSizes.h"

/** How far one connection has come with its product: its reads, its curve write, its descriptor
    dump and its device report. It begins empty with the connection and ends with it, so that
    nothing of it reaches the next connection.
*/
struct ConnectionProgress
{
    /** Set by a full read, cleared when its chain ends: that end sends the end-of-reading command. */
    bool fullReadRunning = false;
    /** The end-of-reading command went out: the product knows that the settings were read. */
    juce::uint8 readCompleteSent = 0;
    /** The tool switched the product to another preset: the answer to the switch reads it whole. */
    juce::uint8 presetChanged = 0;
    /** The curve the last curve write carried (-1: none), and its words. */
    int curveOutItem = -1;
    juce::uint32 curveOut[TableSizes::numCurveWords] = {};
    /** A descriptor dump the user asked for is coming in. */
    juce::uint8 descriptorDumpActive = 0;
    /** The devices the server accepted, for the rest of the connection. */
    juce::Array<juce::int32> reportedDevices;
};
