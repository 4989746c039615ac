/*
 * Builds simulated product configs, and a test fixture that swaps the MIDI port system for a
 * simulated one while each test runs. The fixture points the device object at a product's ports
 * and renders the requests that product received as hex text.
 */
#include "support/headless/SimulatedDeviceFixture.h"

SimulatedProduct::Config productConfig (int productCode, SimulatedProduct::FirmwareVersion hostFirmware)
{
    SimulatedProduct::Config config;
    config.productCode = productCode;
    config.hostFirmware = hostFirmware;
    return config;
}

SimulatedPorts::SimulatedPorts() : system (std::make_shared<SimulatedMidiPortSystem>())
{
    // The simulated system replaces the real ports until this object is destroyed.
    MidiPortSystem::install (system);
}

SimulatedPorts::~SimulatedPorts()
{
    MidiPortSystem::install (nullptr);
}

void SimulatedDeviceFixture::SetUp()
{
    DeviceFixture::SetUp();
    ports = std::make_unique<SimulatedPorts>();
}

void SimulatedDeviceFixture::TearDown()
{
    // The device's ports are closed before the simulated system goes away, so the device object
    // never holds ports from an uninstalled system.
    if (auto* d = MidiController::getInstance())
    {
        d->closeInput();
        d->closeOutput();
    }

    ports = nullptr;
    DeviceFixture::TearDown();
}

std::shared_ptr<SimulatedProductRunner> SimulatedDeviceFixture::addProduct (const SimulatedProduct::Config& config)
{
    return ports->addProduct (config);
}

bool SimulatedDeviceFixture::openPorts (SimulatedProductRunner& product)
{
    device().inputIdentifier = product.getInputInfo().identifier;
    device().outputIdentifier = product.getOutputInfo().identifier;
    // The opens count as success only when each returns 1; if the input fails, the output is never
    // tried.
    return device().openInput (device().inputIdentifier) == 1 && device().openOutput (device().outputIdentifier) == 1;
}

juce::StringArray SimulatedDeviceFixture::receivedHex (SimulatedProductRunner& product)
{
    juce::StringArray result;

    for (auto& block : product.getReceivedMessages())
        result.add (hexBytes (static_cast<const juce::uint8*> (block.getData()), (int) block.getSize()));

    return result;
}
