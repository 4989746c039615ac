#pragma once

#include "support/headless/SimulatedDeviceFixture.h"
#include "app/MainComponent.h"
#include "support/headless/MessagePump.h"

/** A simulated port system that also notes every port scan and every message the tool
    sends to any output (even to a port whose product is gone). */
class ObservedPortSystem : public SimulatedMidiPortSystem
{
public:
    struct Sent
    {
        juce::uint32 time;
        juce::MidiMessage message;
        /** The identifier of the output it was sent to. */
        juce::String port;
    };

    juce::Array<juce::MidiDeviceInfo> getAvailableInputs() override;
    juce::Array<juce::MidiDeviceInfo> getAvailableOutputs() override;
    std::unique_ptr<Output> openOutput (const juce::String& identifier) override;

    /** The times (on the device clock) of the scans so far: each lists the inputs once. */
    juce::Array<juce::uint32> getScanTimes() const;
    /** The times of every listing of the computer's ports so far, of the inputs and of the outputs. */
    juce::Array<juce::uint32> getListingTimes() const;
    std::vector<Sent> getSent() const;
    /** The system-exclusive requests sent with this id byte (-1: any), type and kind. */
    std::vector<Sent> getSentRequests (int idByte, int type, int kind) const;

private:
    class LoggedOutput;
    void logSent (const juce::MidiMessage& message, const juce::String& port);

    mutable std::mutex observedLock;
    juce::Array<juce::uint32> scanTimes, listingTimes;
    std::vector<Sent> sent;
};

/** A main component that keeps the history of its status and information lines and keeps
    device alerts instead of showing them. */
class RecordingMainComponent : public MainComponent
{
public:
    struct Line
    {
        juce::uint32 time;
        juce::String text;
    };

    void setStatusText (const juce::String& text) override;
    void setInfoText (const juce::String& text) override;
    /** Notes the time, then starts the report as the tool does. */
    void startDeviceReport() override;

    bool statusWasShown (const juce::String& text) const;
    /** The device alerts kept that stand now: those whose question no longer applies would have gone
        from the screen (BoxPresenter looks a few times a second). */
    juce::StringArray standingDeviceAlerts() const;

    std::vector<Line> statusLines, infoLines;
    /** The times the device report was started, on the device clock. */
    std::vector<juce::uint32> deviceReportStarts;
    juce::StringArray deviceAlerts, boxes;
    /** Every box read, as it was asked for (title, icon, buttons), in the order of boxes. */
    std::vector<juce::MessageBoxOptions> boxOptions;
    /** For each device alert kept, what says whether it still stands (empty: it always does). */
    std::vector<std::function<bool()>> deviceAlertQuestions;
    /** The boxes with two buttons that are still open, oldest first (one-button boxes are closed
        as soon as they are read). */
    struct OpenBox
    {
        juce::MessageBoxOptions options;
        std::function<void (int)> answer;
    };
    std::vector<OpenBox> openBoxes;

    /** Reads a box: notes its text, closes it at once when it has one button, else keeps it open. */
    void readBox (const juce::String& text, const juce::MessageBoxOptions& options, std::function<void (int)> answer);
    /** Presses a button of the oldest open box that has it, as a user would; false when none has it. */
    bool answerBox (const juce::String& buttonText);

protected:
    void presentDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed,
                             std::function<bool()> stillApplies) override;
};

/** The application without its window: a recording main component over observed simulated ports.
    The main component deletes the device object for good, so a test using this fixture must be
    the only one in its process (ctest runs every test in a process of its own). */
class SimulatedAppFixture : public DeviceFixture
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<SimulatedProductRunner> addProduct (const SimulatedProduct::Config& config, bool plugIn = true);

    /** Pumps until a full read has ended: the end-of-reading command went out (this many times
        in all), nothing waits for a reply and the status line shows "-". */
    bool pumpUntilReadEnds (int timeoutMs, size_t readsEnded = 1);

    /** Plugs in the product with a store whose every value differs from its default, and pumps until
        the tool has read it and has nothing left to do. */
    std::shared_ptr<SimulatedProductRunner> plugInPatterned (const SimulatedProduct::Config& config = jorvekConfig());

    std::shared_ptr<ObservedPortSystem> ports;
    std::unique_ptr<RecordingMainComponent> main;
};

/** The tool's properties file under a home folder, where the framework places it:
    "Kelmora Pro"/"Pellion Tools.pvProperties". */
juce::File toolPropertiesFileIn (const juce::File& home);
/** The same under this test process's home. */
juce::File toolPropertiesFile();
/** Writes the three server origins into the tool's properties file under a home folder, before
    a main component reads them; returns the file. */
juce::File writeServerOrigins (const juce::File& home, const juce::String& update, const juce::String& catalogue,
                               const juce::String& report);

/** Pumps until a worker thread of the tool (held by the tool in this pointer) is gone or has ended;
    false on time-out. What it posted back is then in the queue, and what it would have done, it
    has done: a check that a worker did nothing waits for this first. */
template <typename Worker>
bool pumpUntilWorkerEnds (const std::unique_ptr<Worker>& worker, int timeoutMs = 20000)
{
    return MessagePump::runUntil ([&worker] { return worker == nullptr || ! worker->isThreadRunning(); }, timeoutMs);
}
