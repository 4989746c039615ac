#pragma once

#include <atomic>
#include "device/MidiPortSystem.h"
#include "sim/SimulatedProductRunner.h"

/** A MIDI port system that presents simulated products instead of the computer's
    ports. Install it with MidiPortSystem::install for tests and the demo build.

    Only plugged-in products are listed; opening a port of a product that is not
    plugged in fails. An opened input of a product that is unplugged receives
    nothing more, and an opened output drops what it is given. Opening chosen
    ports can be made to fail, and so can opening the MIDI system itself.
*/
class SimulatedMidiPortSystem : public MidiPortSystem
{
public:
    using Receiver = SimulatedProductRunner::Receiver;

    SimulatedMidiPortSystem() = default;
    ~SimulatedMidiPortSystem() override = default;

    /** Adds a product, plugged in unless told otherwise. */
    std::shared_ptr<SimulatedProductRunner> addProduct (const SimulatedProduct::Config& config, bool plugIn = true);
    /** Unplugs a product and forgets it. */
    void removeProduct (const std::shared_ptr<SimulatedProductRunner>& product);
    std::vector<std::shared_ptr<SimulatedProductRunner>> getProducts() const;

    /** Makes opening the input or output with this identifier or name fail (or succeed again). */
    void setInputOpenFails (const juce::String& identifierOrName, bool shouldFail);
    void setOutputOpenFails (const juce::String& identifierOrName, bool shouldFail);
    /** As a computer whose MIDI system can't be opened (false): no port is listed or opened,
        whatever is plugged in. */
    void setSystemOpens (bool shouldOpen)  { systemOpens = shouldOpen; }

    //==============================================================================
    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    /** Opens an input whose messages go to receiver.receiveMidi. */
    std::unique_ptr<Input> openInput (const juce::String& identifier, MidiReceiver& receiver) override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;
    bool canOpenSystem() override  { return systemOpens; }

    /** Opens an input whose messages go to any receiver. */
    std::unique_ptr<Input> openInputWithReceiver (const juce::String& identifier, Receiver receiver);

private:
    /** The products whose ports can be listed and opened: none while the system does not open. */
    std::vector<std::shared_ptr<SimulatedProductRunner>> getReachableProducts() const;
    std::shared_ptr<SimulatedProductRunner> findProductWithInput (const juce::String& identifier) const;
    std::shared_ptr<SimulatedProductRunner> findProductWithOutput (const juce::String& identifier) const;

    mutable std::mutex lock;
    std::vector<std::shared_ptr<SimulatedProductRunner>> products;
    juce::StringArray failingInputs, failingOutputs;
    std::atomic<bool> systemOpens { true };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SimulatedMidiPortSystem)
};
