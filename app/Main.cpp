#include "app/brisaHostAppApplication.h"

#if PELLION_DEMO
 #include "sim/SimulatedMidiPortSystem.h"
 #include "sim/SimulatedLinkFaults.h"

/** The same application, with its MIDI ports holding a simulated Jorvek Pro that is plugged in
    two seconds after start, so that the whole tool can be tried without the product.

    A firmware upgrade ends by asking the user to disconnect the product, which nobody can do to
    a simulated one: a few seconds after a successful upgrade the demo's product is unplugged and
    plugged in again, as the user would, and comes back running its new firmware. Whoever drives
    the demo may do that by hand instead, when it was started with the file
    pellion-demo-replug-by-hand.txt in its home.

    Whoever drives the demo can trouble the product's link while it runs: the file
    pellion-demo-link.txt of the home, looked at a few times a second, holds the link's faults,
    its cable pulled out among them (see SimulatedLinkFaults). Once the product has taken them,
    pellion-demo-link-taken.txt holds the same text.

    The file pellion-demo-plug-in-after.txt of the home, when there is one, holds how many
    milliseconds after start the product is plugged in, in place of two seconds.

    What passes over the product's link is logged in the home: pellion-demo-product-requests.txt
    holds every request that reaches the product, pellion-demo-product-answers.txt every message it
    sends, one a line, as SimulatedProduct::describeMessage gives them.

    Started with the file pellion-demo-no-product.txt in its home, the demo has no product to
    plug in; with pellion-demo-no-midi.txt, the computer's MIDI system can't be opened either. */
class DemoApplication : public brisaHostAppApplication
{
public:
    /** After a successful upgrade: the unplug, and the plug back in after it. */
    static constexpr int unplugAfterUpgradeMs = 3000, plugInAfterUnplugMs = 3000;
    /** How often the file of the link's faults is looked at. */
    static constexpr int linkFaultsLookMs = 100;
    /** When the product is plugged in after start, unless the home's file says otherwise. */
    static constexpr int plugInAfterStartMs = 2000;

    void initialise (const juce::String& commandLine) override
    {
        auto ports = std::make_shared<SimulatedMidiPortSystem>();
        MidiPortSystem::install (ports);
        const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);
        const bool noMidi = home.getChildFile ("pellion-demo-no-midi.txt").existsAsFile();
        ports->setSystemOpens (! noMidi);

        if (noMidi || home.getChildFile ("pellion-demo-no-product.txt").existsAsFile())
        {
            brisaHostAppApplication::initialise (commandLine);
            return;
        }

        const auto plugInAfter = home.getChildFile ("pellion-demo-plug-in-after.txt");
        const int plugInMs = plugInAfter.existsAsFile() ? juce::jmax (0, plugInAfter.loadFileAsString().trim().getIntValue())
                                                        : plugInAfterStartMs;

        juce::Timer::callAfterDelay (plugInMs, [this, ports, home]
        {
            SimulatedProduct::Config config;
            config.productCode = productJorvek;
            config.hostFirmware = { 4, 5 };
            config.deviceFirmware = { 7, 1 };
            demoProduct = ports->addProduct (config, false);

            // A setup the product holds before the tool reads it, one write a line as the log below has them.
            for (auto& line : juce::StringArray::fromLines (home.getChildFile ("pellion-demo-product-setup.txt").loadFileAsString()))
            {
                SimulatedProduct::AppliedWrite write;

                if (SimulatedProduct::parseWrite (line.trim(), write))
                    demoProduct->getProduct().storeWrite (write);
            }

            // How long the product takes to answer each request, when the demo is to show a slow product.
            const auto replyDelay = home.getChildFile ("pellion-demo-reply-delay.txt");

            if (replyDelay.existsAsFile())
                demoProduct->setReplyDelay (replyDelay.loadFileAsString().trim().getIntValue());

            // Every request that reaches the product and every message it sends, one a line
            // ("read kind 0 item 3"), in the order they go.
            const auto requestLog = home.getChildFile ("pellion-demo-product-requests.txt");
            const auto answerLog = home.getChildFile ("pellion-demo-product-answers.txt");
            requestLog.deleteFile();
            answerLog.deleteFile();
            demoProduct->onRequestReceived = [requestLog] (const juce::MemoryBlock& request)
            {
                requestLog.appendText (SimulatedProduct::describeMessage (request) + "\n");
            };
            demoProduct->onMessageSent = [answerLog] (const juce::MemoryBlock& message)
            {
                answerLog.appendText (SimulatedProduct::describeMessage (message) + "\n");
            };

            demoProduct->plugIn();

            // What reaches the product, for whoever drives the demo to see.
            const auto log = home.getChildFile ("pellion-demo-product-writes.txt");
            log.deleteFile();
            // And the commands it receives (the end of a read, a factory reset...), one kind a line.
            const auto commandLog = home.getChildFile ("pellion-demo-product-commands.txt");
            commandLog.deleteFile();
            demoProduct->getProduct().onCommandReceived = [commandLog] (int kind)
            {
                commandLog.appendText ("command " + juce::String (kind) + "\n");
            };

            demoProduct->getProduct().onWriteApplied = [log] (const SimulatedProduct::AppliedWrite& write)
            {
                log.appendText (SimulatedProduct::describe (write) + "\n");
            };

            if (! home.getChildFile ("pellion-demo-replug-by-hand.txt").existsAsFile())
            {
                std::weak_ptr<SimulatedProductRunner> replugged (demoProduct);
                demoProduct->getProduct().onProgrammingFinished = [replugged]
                {
                    juce::MessageManager::callAsync ([replugged] { replugAfterUpgrade (replugged); });
                };
            }

            SimulatedProduct::UsbDeviceSpec keys;
            keys.vidPid = 0x0A4D1234;
            keys.name = "Studio Keys 61";
            demoProduct->attachUsbDevice (keys);

            SimulatedProduct::UsbDeviceSpec pads;
            pads.vidPid = 0x1C75A0B2;
            pads.name = "Pad Grid";
            pads.inputCables = 2;
            pads.outputCables = 2;
            demoProduct->attachUsbDevice (pads);

            linkFaults.start (demoProduct, home.getChildFile ("pellion-demo-link.txt"));
        });

        brisaHostAppApplication::initialise (commandLine);
    }

    void shutdown() override
    {
        linkFaults.stopTimer();
        brisaHostAppApplication::shutdown();
        demoProduct = nullptr;
        MidiPortSystem::install (nullptr);
    }

private:
    static void replugAfterUpgrade (std::weak_ptr<SimulatedProductRunner> product)
    {
        juce::Timer::callAfterDelay (unplugAfterUpgradeMs, [product]
        {
            if (auto p = product.lock())
                p->unplug();

            juce::Timer::callAfterDelay (plugInAfterUnplugMs, [product]
            {
                if (auto p = product.lock())
                    p->plugIn();
            });
        });
    }

    /** Gives the product's link the faults its file holds, whenever the file changes. */
    struct LinkFaultsFile : private juce::Timer
    {
        void start (std::weak_ptr<SimulatedProductRunner> productToTrouble, const juce::File& fileToWatch)
        {
            product = std::move (productToTrouble);
            file = fileToWatch;
            startTimer (linkFaultsLookMs);
        }

        using juce::Timer::stopTimer;

    private:
        void timerCallback() override
        {
            const auto text = file.loadFileAsString();

            if (text == lastText)
                return;

            lastText = text;

            if (auto p = product.lock())
            {
                SimulatedLinkFaults::parse (text).applyTo (*p);
                file.getSiblingFile ("pellion-demo-link-taken.txt").replaceWithText (text);
            }
        }

        std::weak_ptr<SimulatedProductRunner> product;
        juce::File file;
        juce::String lastText;
    };

    std::shared_ptr<SimulatedProductRunner> demoProduct;
    LinkFaultsFile linkFaults;
};

START_JUCE_APPLICATION (DemoApplication)
#else
START_JUCE_APPLICATION (brisaHostAppApplication)
#endif
