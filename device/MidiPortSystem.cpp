/*
 * Puts the operating system's MIDI ports behind MidiPortSystem through JUCE, and keeps the one
 * system in use. getShared creates the JUCE system on first use unless another was installed, and
 * install swaps it under the same lock. Opening an input wraps the receiver in a callback, and the
 * JuceInput owns that callback along with the framework's input, so messages reach the receiver
 * until the input is destroyed.
 */
#include "device/MidiPortSystem.h"

#if JUCE_LINUX && JUCE_ALSA
 #include <alsa/asoundlib.h>
#endif

namespace
{
    // Every read and write of installedSystem happens under this lock.
    std::mutex systemLock;
    std::shared_ptr<MidiPortSystem> installedSystem;

    /** Hands the framework's input messages to a MidiReceiver. */
    class ReceiverCallback : public juce::MidiInputCallback
    {
    public:
        explicit ReceiverCallback (MidiReceiver& r) : receiver (r) {}

        void handleIncomingMidiMessage (juce::MidiInput* source, const juce::MidiMessage& message) override
        {
            // With no source, the receiver gets an empty identifier.
            receiver.receiveMidi (source != nullptr ? source->getIdentifier() : juce::String(), message);
        }

    private:
        MidiReceiver& receiver;
    };

    class JuceInput : public MidiPortSystem::Input
    {
    public:
        JuceInput (std::unique_ptr<juce::MidiInput> in, std::unique_ptr<ReceiverCallback> cb)
            : callback (std::move (cb)), input (std::move (in)) {}
        // Stops delivery before the members are destroyed, so no message reaches the callback
        // while it goes.
        ~JuceInput() override { input->stop(); }
        void start() override { input->start(); }
        void stop() override { input->stop(); }

    private:
        // Declared first: it outlives the input that calls it.
        std::unique_ptr<ReceiverCallback> callback;
        std::unique_ptr<juce::MidiInput> input;
    };

    class JuceOutput : public MidiPortSystem::Output
    {
    public:
        explicit JuceOutput (std::unique_ptr<juce::MidiOutput> out) : output (std::move (out)) {}
        void sendMessageNow (const juce::MidiMessage& message) override { output->sendMessageNow (message); }

        void discardPendingMessages() override
        {
            // The background sender is stopped first, so it cannot take a message off the queue
            // while the queue is being cleared.
            if (output->isBackgroundThreadRunning())
                output->stopBackgroundThread();

            output->clearAllPendingMessages();
        }

    private:
        std::unique_ptr<juce::MidiOutput> output;
    };
}

MidiPortSystem& MidiPortSystem::get()
{
    // The reference stays valid only while this system remains installed; a caller that works
    // across an install keeps the pointer from getShared instead.
    return *getShared();
}

std::shared_ptr<MidiPortSystem> MidiPortSystem::getShared()
{
    std::lock_guard<std::mutex> lock (systemLock);

    // After install (nullptr) this is null again, so the next call builds a fresh JUCE system.
    if (installedSystem == nullptr)
        installedSystem = std::make_shared<JuceMidiPortSystem>();

    return installedSystem;
}

void MidiPortSystem::install (std::shared_ptr<MidiPortSystem> system)
{
    std::lock_guard<std::mutex> lock (systemLock);
    installedSystem = std::move (system);
}

MidiPortSystem::Listing MidiPortSystem::listPorts()
{
    Listing listing { getAvailableInputs(), getAvailableOutputs() };
    // A listed port proves the system opened, so canOpenSystem runs only when both lists are
    // empty.
    listing.systemOpened = ! listing.inputs.isEmpty() || ! listing.outputs.isEmpty() || canOpenSystem();
    return listing;
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortSystem::getAvailableInputs()
{
    return juce::MidiInput::getAvailableDevices();
}

juce::Array<juce::MidiDeviceInfo> JuceMidiPortSystem::getAvailableOutputs()
{
    return juce::MidiOutput::getAvailableDevices();
}

std::unique_ptr<MidiPortSystem::Input> JuceMidiPortSystem::openInput (const juce::String& identifier, MidiReceiver& receiver)
{
    auto callback = std::make_unique<ReceiverCallback> (receiver);

    // The callback must exist before the device opens; if opening fails, it is destroyed when the
    // function returns.
    if (auto input = juce::MidiInput::openDevice (identifier, callback.get()))
        return std::make_unique<JuceInput> (std::move (input), std::move (callback));

    return nullptr;
}

std::unique_ptr<MidiPortSystem::Output> JuceMidiPortSystem::openOutput (const juce::String& identifier)
{
    if (auto output = juce::MidiOutput::openDevice (identifier))
        return std::make_unique<JuceOutput> (std::move (output));

    return nullptr;
}

bool JuceMidiPortSystem::canOpenSystem()
{
   #if JUCE_LINUX && JUCE_ALSA
    snd_seq_t* sequencer = nullptr;

    // The sequencer is opened in duplex, non-blocking mode and closed at once, since only success
    // matters; other platforms always answer true.
    if (snd_seq_open (&sequencer, "default", SND_SEQ_OPEN_DUPLEX, SND_SEQ_NONBLOCK) < 0 || sequencer == nullptr)
        return false;

    snd_seq_close (sequencer);
   #endif

    return true;
}
