#pragma once

#include <juce_events/juce_events.h>

/** A message posted to the device object and handled on the message thread: a reply arrived (the
    text is its ring slot), a status or information text, or an alert (the message types of
    DeviceTypes). */
class AsyncMessage : public juce::Message
{
public:
    /** connectionId: the connection that posted it, which must still be the tool's when it is
        handled (0: none, it is handled whenever it comes). */
    AsyncMessage (int messageType, const juce::String& messageText, int connectionId = 0)
        : type (messageType), text (messageText), connection (connectionId) {}

    int type;
    juce::String text;
    int connection;
};
