#pragma once

#include <juce_core/juce_core.h>

/** The user's "upgrade anyway" answer for an image that carries another core's id. It is given for
    one core (its request id byte) of one product (its serial) and honoured only for those; losing
    the product clears it.
*/
struct FirmwareImageAcceptance
{
    int coreId = -1;
    juce::String serial;

    bool isGivenFor (int id, const juce::String& serialText) const noexcept
    {
        return coreId >= 0 && coreId == id && serial == serialText;
    }
};
