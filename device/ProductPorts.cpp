/*
 * Opens and closes the device model's two port fields through the installed MidiPortSystem, and
 * records the identifier each port was opened under, which areGone later looks up in a port
 * listing. Each open closes the previous port first, and an identifier is kept only after its port
 * has opened.
 */
#include "device/ProductPorts.h"
#include "device/MidiReceiver.h"

ProductPorts::ProductPorts (std::unique_ptr<MidiPortSystem::Input>& inputPort, std::unique_ptr<MidiPortSystem::Output>& outputPort)
    : input (inputPort), output (outputPort)
{
}

bool ProductPorts::openInput (const juce::String& identifier, MidiReceiver& receiver)
{
    closeInput();
    input = MidiPortSystem::get().openInput (identifier, receiver);

    if (input == nullptr)
        return false;

    openedInputIdentifier = identifier;
    // The input is started only once it has opened and its identifier has been stored.
    input->start();
    return true;
}

bool ProductPorts::openOutput (const juce::String& identifier)
{
    closeOutput();
    output = MidiPortSystem::get().openOutput (identifier);

    if (output == nullptr)
        return false;

    openedOutputIdentifier = identifier;
    return true;
}

void ProductPorts::closeOutput()
{
    if (output != nullptr)
    {
        output->discardPendingMessages();
        output.reset();
    }

    openedOutputIdentifier.clear();
}

void ProductPorts::closeInput()
{
    if (input != nullptr)
    {
        input->stop();
        input.reset();
    }

    openedInputIdentifier.clear();
}

namespace
{
    bool isListed (const juce::Array<juce::MidiDeviceInfo>& ports, const juce::String& identifier)
    {
        for (auto& port : ports)
            if (port.identifier == identifier)
                return true;

        return false;
    }
}

bool ProductPorts::areGone (const MidiPortSystem::Listing& ports) const
{
    // Only a port that is both open and named is looked for; if either one is missing from its
    // list, the result is true.
    return (input != nullptr && openedInputIdentifier.isNotEmpty() && ! isListed (ports.inputs, openedInputIdentifier))
        || (output != nullptr && openedOutputIdentifier.isNotEmpty() && ! isListed (ports.outputs, openedOutputIdentifier));
}

bool ProductPorts::areGone() const
{
    // With nothing open, no listing is taken, which spares its system calls.
    if (input == nullptr && output == nullptr)
        return false;

    return areGone (MidiPortSystem::get().listPorts());
}
