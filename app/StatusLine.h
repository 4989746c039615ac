#pragma once

#include <juce_core/juce_core.h>

/** The window's one-line status label and its information line, as the parts of the main
    component write them. */
class StatusLine
{
public:
    virtual ~StatusLine() = default;

    virtual void setStatusText (const juce::String& text) = 0;
    virtual void setInfoText (const juce::String& text) = 0;
};
