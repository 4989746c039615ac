#pragma once

#include <juce_core/juce_core.h>

/** The window's one-line status label, as the parts of the main component write it. */
class StatusLine
{
public:
    virtual ~StatusLine() = default;

    virtual void setStatusText (const juce::String& text) = 0;
};
