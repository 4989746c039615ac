/*
 * Puts simulated products behind the MidiPortSystem interface: listing, opening and sending go to
 * SimulatedProductRunner objects instead of real ports. The product list and the failing-port name
 * lists share one mutex. Each lookup copies the product list under that lock and then works on the
 * copy. Opened ports hold only weak references, so they do nothing once no shared pointer holds
 * their product any more.
 */
#include "sim/SimulatedMidiPortSystem.h"

namespace
{
    // Input handle tied to one connection number on one product. Starting, stopping and destroying
    // it are passed on to the product while the product still exists.
    class SimulatedInput : public MidiPortSystem::Input
    {
    public:
        SimulatedInput (std::weak_ptr<SimulatedProductRunner> productToUse, int connectionId)
            : product (std::move (productToUse)), connection (connectionId)
        {
        }

        ~SimulatedInput() override
        {
            // Destroying the handle releases the product's connection, so the product stops
            // delivering to its receiver.
            if (auto p = product.lock())
                p->disconnectInput (connection);
        }

        void start() override
        {
            if (auto p = product.lock())
                p->setInputStarted (connection, true);
        }

        void stop() override
        {
            if (auto p = product.lock())
                p->setInputStarted (connection, false);
        }

    private:
        std::weak_ptr<SimulatedProductRunner> product;
        int connection;
    };

    // Output handle that hands each message to the product under the identifier it was opened
    // with.
    class SimulatedOutput : public MidiPortSystem::Output
    {
    public:
        SimulatedOutput (std::weak_ptr<SimulatedProductRunner> productToUse, juce::String portIdentifier)
            : product (std::move (productToUse)), identifier (std::move (portIdentifier))
        {
        }

        void sendMessageNow (const juce::MidiMessage& message) override
        {
            // When the product no longer exists the message is silently dropped.
            if (auto p = product.lock())
                p->receiveFromTool (identifier, message);
        }

    private:
        std::weak_ptr<SimulatedProductRunner> product;
        juce::String identifier;
    };
}

//==============================================================================
std::shared_ptr<SimulatedProductRunner> SimulatedMidiPortSystem::addProduct (const SimulatedProduct::Config& config, bool plugIn)
{
    // The product is plugged in before it enters the list, so no lister can see it half set up.
    auto product = std::make_shared<SimulatedProductRunner> (config);

    if (plugIn)
        product->plugIn();

    const std::lock_guard<std::mutex> sl (lock);
    products.push_back (product);
    return product;
}

void SimulatedMidiPortSystem::removeProduct (const std::shared_ptr<SimulatedProductRunner>& product)
{
    // A null product is ignored.
    if (product == nullptr)
        return;

    // Unplugging comes before removal from the list, while the caller's pointer still keeps the
    // product alive.
    product->unplug();

    const std::lock_guard<std::mutex> sl (lock);
    products.erase (std::remove (products.begin(), products.end(), product), products.end());
}

std::vector<std::shared_ptr<SimulatedProductRunner>> SimulatedMidiPortSystem::getProducts() const
{
    const std::lock_guard<std::mutex> sl (lock);
    // Returns a copy, so callers iterate without holding the lock while products are added or
    // removed.
    return products;
}

std::vector<std::shared_ptr<SimulatedProductRunner>> SimulatedMidiPortSystem::getReachableProducts() const
{
    // systemOpens is atomic and is read without the mutex.
    if (! systemOpens)
        return {};

    return getProducts();
}

void SimulatedMidiPortSystem::setInputOpenFails (const juce::String& identifierOrName, bool shouldFail)
{
    const std::lock_guard<std::mutex> sl (lock);

    // addIfNotAlreadyThere keeps the list free of duplicates, so a single removeString call clears
    // the entry.
    if (shouldFail)
        failingInputs.addIfNotAlreadyThere (identifierOrName);
    else
        failingInputs.removeString (identifierOrName);
}

void SimulatedMidiPortSystem::setOutputOpenFails (const juce::String& identifierOrName, bool shouldFail)
{
    const std::lock_guard<std::mutex> sl (lock);

    if (shouldFail)
        failingOutputs.addIfNotAlreadyThere (identifierOrName);
    else
        failingOutputs.removeString (identifierOrName);
}

//==============================================================================
juce::Array<juce::MidiDeviceInfo> SimulatedMidiPortSystem::getAvailableInputs()
{
    juce::Array<juce::MidiDeviceInfo> inputs;

    // Unplugged products are skipped, so their ports vanish from the list until they are plugged
    // in again.
    for (auto& product : getReachableProducts())
        if (product->isPluggedIn())
            inputs.add (product->getInputInfo());

    return inputs;
}

juce::Array<juce::MidiDeviceInfo> SimulatedMidiPortSystem::getAvailableOutputs()
{
    juce::Array<juce::MidiDeviceInfo> outputs;

    for (auto& product : getReachableProducts())
        if (product->isPluggedIn())
            outputs.add (product->getOutputInfo());

    return outputs;
}

std::unique_ptr<MidiPortSystem::Input> SimulatedMidiPortSystem::openInput (const juce::String& identifier, MidiReceiver& receiver)
{
    // The receiver is captured by reference, so it must outlive the returned input.
    return openInputWithReceiver (identifier, [&receiver] (const juce::String& source, const juce::MidiMessage& message)
    {
        receiver.receiveMidi (source, message);
    });
}

std::unique_ptr<MidiPortSystem::Input> SimulatedMidiPortSystem::openInputWithReceiver (const juce::String& identifier, Receiver receiver)
{
    // A product that is unknown, unplugged or unreachable gives no input, before any failure
    // setting is checked.
    auto product = findProductWithInput (identifier);

    if (product == nullptr)
        return nullptr;

    {
        const std::lock_guard<std::mutex> sl (lock);

        // A failure registered under either the identifier or the port's current name stops the
        // open.
        if (failingInputs.contains (identifier) || failingInputs.contains (product->getInputInfo().name))
            return nullptr;
    }

    auto connection = product->connectInput (identifier, std::move (receiver));

    // A negative connection number means the product refused the connection.
    if (connection < 0)
        return nullptr;

    return std::make_unique<SimulatedInput> (product, connection);
}

std::unique_ptr<MidiPortSystem::Output> SimulatedMidiPortSystem::openOutput (const juce::String& identifier)
{
    auto product = findProductWithOutput (identifier);

    if (product == nullptr)
        return nullptr;

    {
        const std::lock_guard<std::mutex> sl (lock);

        if (failingOutputs.contains (identifier) || failingOutputs.contains (product->getOutputInfo().name))
            return nullptr;
    }

    // No connection step is needed for an output: the handle only remembers the identifier for
    // sending.
    return std::make_unique<SimulatedOutput> (product, identifier);
}

//==============================================================================
std::shared_ptr<SimulatedProductRunner> SimulatedMidiPortSystem::findProductWithInput (const juce::String& identifier) const
{
    // The first plugged-in product whose input identifier matches wins.
    for (auto& product : getReachableProducts())
        if (product->isPluggedIn() && product->getInputInfo().identifier == identifier)
            return product;

    return nullptr;
}

std::shared_ptr<SimulatedProductRunner> SimulatedMidiPortSystem::findProductWithOutput (const juce::String& identifier) const
{
    for (auto& product : getReachableProducts())
        if (product->isPluggedIn() && product->getOutputInfo().identifier == identifier)
            return product;

    return nullptr;
}
