#pragma once

#include <juce_core/juce_core.h>

#include <memory>

#include "device/MidiPortSystem.h"

class MidiReceiver;

/** The product's ports the tool has open: the input its replies come in on, the output its requests
    go out on, and the identifiers they were opened with.

    The two ports are the device model's fields (whoever sends writes to the output); this unit
    opens and closes them and keeps the identifiers, since a port scan may name other ports
    meanwhile: only a port opened here under its identifier can be looked for among the computer's.
*/
class ProductPorts
{
public:
    ProductPorts (std::unique_ptr<MidiPortSystem::Input>& input, std::unique_ptr<MidiPortSystem::Output>& output);

    /** Opens the input (closing the one open) and starts it; its messages go to the receiver.
        False when it did not open. */
    bool openInput (const juce::String& identifier, MidiReceiver& receiver);
    /** Opens the output (closing the one open); false when it did not open. */
    bool openOutput (const juce::String& identifier);
    /** Stops and closes the input, if one is open. */
    void closeInput();
    /** Closes the output, if one is open; what it had not sent yet is dropped. */
    void closeOutput();

    /** True when a port open here is no longer among the computer's ports: the product was
        unplugged, or unplugged and plugged in again under new port identifiers. False while
        nothing is open (and then nothing is listed). */
    bool areGone() const;
    /** The same against a listing already taken. */
    bool areGone (const MidiPortSystem::Listing& ports) const;

private:
    std::unique_ptr<MidiPortSystem::Input>& input;
    std::unique_ptr<MidiPortSystem::Output>& output;
    juce::String openedInputIdentifier, openedOutputIdentifier;
};
