/*
 * Test doubles that record what the tool does against simulated products. ObservedPortSystem wraps
 * each opened output so every message is logged with its virtual-clock time, and notes when ports
 * are listed. RecordingMainComponent keeps status and info lines, report starts, device alerts and
 * message boxes instead of showing them, holding boxes with choices until a test answers them.
 * SimulatedAppFixture puts the timers on virtual time, installs the observed ports, sends every
 * box to readBox, and offers helpers that plug in products and pump until their read ends.
 */
#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "app/WebEndpoints.h"

class ObservedPortSystem::LoggedOutput : public MidiPortSystem::Output
{
public:
    LoggedOutput (ObservedPortSystem& ownerSystem, std::unique_ptr<Output> port, const juce::String& portIdentifier)
        : owner (ownerSystem), inner (std::move (port)), identifier (portIdentifier) {}

    // Logged before it is passed on, so the log's time never comes after the product could have
    // seen the message.
    void sendMessageNow (const juce::MidiMessage& message) override
    {
        owner.logSent (message, identifier);
        inner->sendMessageNow (message);
    }

    void discardPendingMessages() override { inner->discardPendingMessages(); }

private:
    ObservedPortSystem& owner;
    std::unique_ptr<Output> inner;
    juce::String identifier;
};

// Listing inputs counts as a scan and as a listing; listing outputs counts only as a listing.
juce::Array<juce::MidiDeviceInfo> ObservedPortSystem::getAvailableInputs()
{
    {
        const std::lock_guard<std::mutex> sl (observedLock);
        scanTimes.add (deviceClockNow());
        listingTimes.add (deviceClockNow());
    }

    return SimulatedMidiPortSystem::getAvailableInputs();
}

juce::Array<juce::MidiDeviceInfo> ObservedPortSystem::getAvailableOutputs()
{
    {
        const std::lock_guard<std::mutex> sl (observedLock);
        listingTimes.add (deviceClockNow());
    }

    return SimulatedMidiPortSystem::getAvailableOutputs();
}

std::unique_ptr<MidiPortSystem::Output> ObservedPortSystem::openOutput (const juce::String& identifier)
{
    auto port = SimulatedMidiPortSystem::openOutput (identifier);

    if (port == nullptr)
        return nullptr;

    // A port the simulated system could not open stays null, so nothing is logged for it.
    return std::make_unique<LoggedOutput> (*this, std::move (port), identifier);
}

void ObservedPortSystem::logSent (const juce::MidiMessage& message, const juce::String& port)
{
    const std::lock_guard<std::mutex> sl (observedLock);
    sent.push_back ({ deviceClockNow(), message, port });
}

juce::Array<juce::uint32> ObservedPortSystem::getScanTimes() const
{
    const std::lock_guard<std::mutex> sl (observedLock);
    return scanTimes;
}

juce::Array<juce::uint32> ObservedPortSystem::getListingTimes() const
{
    const std::lock_guard<std::mutex> sl (observedLock);
    return listingTimes;
}

std::vector<ObservedPortSystem::Sent> ObservedPortSystem::getSent() const
{
    const std::lock_guard<std::mutex> sl (observedLock);
    return sent;
}

// Matches SysEx of at least ten bytes by bytes 5, 6 and 7; an idByte below zero matches any id.
// Works on a copy taken under the lock.
std::vector<ObservedPortSystem::Sent> ObservedPortSystem::getSentRequests (int idByte, int type, int kind) const
{
    std::vector<Sent> result;

    for (auto& s : getSent())
    {
        const auto* d = s.message.getRawData();

        if (s.message.isSysEx() && s.message.getRawDataSize() >= 10
             && (idByte < 0 || d[5] == idByte) && d[6] == type && d[7] == kind)
            result.push_back (s);
    }

    return result;
}

//==============================================================================
void RecordingMainComponent::setStatusText (const juce::String& text)
{
    statusLines.push_back ({ deviceClockNow(), text });
    MainComponent::setStatusText (text);
}

void RecordingMainComponent::setInfoText (const juce::String& text)
{
    infoLines.push_back ({ deviceClockNow(), text });
    MainComponent::setInfoText (text);
}

void RecordingMainComponent::startDeviceReport()
{
    deviceReportStarts.push_back (deviceClockNow());
    MainComponent::startDeviceReport();
}

// Nothing is shown and the callback is dropped; the alert's question is kept to decide later
// whether it still stands.
void RecordingMainComponent::presentDeviceAlert (bool, const juce::String& text, std::function<void()>,
                                                 std::function<bool()> stillApplies)
{
    deviceAlerts.add (text);
    deviceAlertQuestions.push_back (std::move (stillApplies));
}

juce::StringArray RecordingMainComponent::standingDeviceAlerts() const
{
    juce::StringArray standing;

    // An alert with no question always stands; the others stand only while their question returns
    // true.
    for (int i = 0; i < deviceAlerts.size(); ++i)
        if (deviceAlertQuestions[(size_t) i] == nullptr || deviceAlertQuestions[(size_t) i]())
            standing.add (deviceAlerts[i]);

    return standing;
}

void RecordingMainComponent::readBox (const juce::String& text, const juce::MessageBoxOptions& options,
                                      std::function<void (int)> answer)
{
    boxes.add (text);
    boxOptions.push_back (options);

    // A box with at most one button is answered at once with 0; one with choices waits in
    // openBoxes for answerBox.
    if (options.getNumButtons() <= 1)
    {
        if (answer)
            answer (0);
    }
    else
    {
        openBoxes.push_back ({ options, std::move (answer) });
    }
}

// Answers the first open box that has a button with this text; false when none has.
bool RecordingMainComponent::answerBox (const juce::String& buttonText)
{
    for (auto it = openBoxes.begin(); it != openBoxes.end(); ++it)
    {
        for (int i = 0; i < it->options.getNumButtons(); ++i)
        {
            if (it->options.getButtonText (i) == buttonText)
            {
                // The result the framework's box gives for that button.
                auto answer = std::move (it->answer);
                const int result = BoxPresenter::resultOfButton (i, it->options.getNumButtons());
                openBoxes.erase (it);

                if (answer)
                    answer (result);

                return true;
            }
        }
    }

    return false;
}

bool RecordingMainComponent::statusWasShown (const juce::String& text) const
{
    return std::any_of (statusLines.begin(), statusLines.end(), [&text] (const Line& l) { return l.text == text; });
}

//==============================================================================
void SimulatedAppFixture::SetUp()
{
    DeviceFixture::SetUp();

    // Every timer of the tool (the monitor, the debounces, the reply timeouts) runs on the virtual
    // clock: a test waits no real time for them and no case depends on the machine's load.
    useVirtualTime();
    ports = std::make_shared<ObservedPortSystem>();
    MidiPortSystem::install (ports);

    main = std::make_unique<RecordingMainComponent>();
    // Every box the tool asks for is recorded and answered by readBox, never shown.
    main->boxPresenter.showBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
    {
        main->readBox (options.getMessage(), options, std::move (answer));
    };
}

void SimulatedAppFixture::TearDown()
{
    // The component goes before the port system is uninstalled, since deleting it closes ports
    // opened through that system.
    main = nullptr;     // deletes the device object, which closes its ports
    MidiPortSystem::install (nullptr);
    ports = nullptr;
    DeviceFixture::TearDown();
}

std::shared_ptr<SimulatedProductRunner> SimulatedAppFixture::addProduct (const SimulatedProduct::Config& config, bool plugIn)
{
    return ports->addProduct (config, plugIn);
}

// Done once at least readsEnded end-of-read commands went out, no reply is awaited, and the status
// shows "-".
bool SimulatedAppFixture::pumpUntilReadEnds (int timeoutMs, size_t readsEnded)
{
    return pumpUntil ([this, readsEnded]
    {
        return ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ).size() >= readsEnded
                 && device().waitingForReply == 0 && main->statusLabel->getText() == "-";
    }, timeoutMs);
}

std::shared_ptr<SimulatedProductRunner> SimulatedAppFixture::plugInPatterned (const SimulatedProduct::Config& config)
{
    auto product = addProduct (config, false);
    // Pattern 0 gives the store its values before the product is plugged in, so the first read
    // already sees them.
    product->getProduct().setSettings (ChainTest::patternedStore (0));
    product->plugIn();
    EXPECT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
    // Also waits until the device object has no work left, beyond the read's end.
    EXPECT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 5000));
    return product;
}

// The tool's properties file under a given home folder, so a test can write one into a temporary
// home.
juce::File toolPropertiesFileIn (const juce::File& home)
{
    return home.getChildFile ("Kelmora Pro").getChildFile ("Pellion Tools.pvProperties");
}

juce::File toolPropertiesFile()
{
    return toolPropertiesFileIn (juce::File::getSpecialLocation (juce::File::userHomeDirectory));
}

// Writes the three server origins under their endpoint keys with the tool's own properties
// options, then returns the file written.
juce::File writeServerOrigins (const juce::File& home, const juce::String& update, const juce::String& catalogue,
                               const juce::String& report)
{
    juce::PropertiesFile file (toolPropertiesFileIn (home), MainComponent::getPropertiesOptions());
    file.setValue (WebEndpoints::updateServerKey, update);
    file.setValue (WebEndpoints::catalogueServerKey, catalogue);
    file.setValue (WebEndpoints::reportServerKey, report);
    file.save();
    return file.getFile();
}
