// Built against the device library and the simulated product alone: no GUI module is linked.

#include <gtest/gtest.h>

#include "device/MidiController.h"
#include "sim/SimulatedMidiPortSystem.h"
#include "support/headless/MessagePump.h"

TEST (DeviceLibrary, ReadsASimulatedProductWithoutAnyWindow)
{
    auto ports = std::make_shared<SimulatedMidiPortSystem>();
    MidiPortSystem::install (ports);

    SimulatedProduct::Config config;
    config.productCode = productCalder;
    auto product = ports->addProduct (config);
    product->getProduct().setFaults ({});

    auto& device = *MidiController::getInstance();
    device.inputIdentifier = product->getInputInfo().identifier;
    device.outputIdentifier = product->getOutputInfo().identifier;
    ASSERT_EQ (device.openInput (device.inputIdentifier), 1);
    ASSERT_EQ (device.openOutput (device.outputIdentifier), 1);

    // From the identity request on, the chain runs by itself up to the end of reading.
    device.setProductCode (productCalder);
    ASSERT_TRUE (device.requestIdentity());
    ASSERT_TRUE (MessagePump::runUntil ([&device] { return device.getConnectionProgress().readCompleteSent != 0 && device.waitingForReply == 0; }, 5000));

    const auto store = product->getProduct().getSettings();
    EXPECT_EQ (device.productName, "Calder Pro");
    EXPECT_EQ (device.routerMasks[device.currentPreset][0], store.routerMasks[product->getProduct().getCurrentPreset()][0]);
    EXPECT_TRUE (device.firmwareImage.empty()) << "no room is taken for a firmware image while none was loaded";

    device.closeInput();
    device.closeOutput();
    MidiPortSystem::install (nullptr);
}
