/*
 * Measures how busy the tool's timers stay while nothing happens: a CountingClock wraps the real
 * device clock and is installed for the whole run, so every deadline set and delayed call made by
 * the tool passes through it and is tallied by the wait it asked for. run() opens the main window
 * on a simulated Norrim and drives the message loop through two phases, quiet and then silent.
 * Each phase first waits for its starting condition, lets the loop settle, then has countPhase
 * take the counts before and after a timed span and print rates and wait histograms.
 */
#include "IdleTimersProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/MainComponent.h"
#include "device/MidiController.h"
#include "device/RealDeviceClock.h"
#include "sim/SimulatedMidiPortSystem.h"
#include "support/headless/MessagePump.h"

#include <cstdio>
#include <map>
#include <mutex>

namespace
{
    const char* const probeOption = "--idle-timers-probe";

    // Returns the rest of the first argument that starts with the option, e.g. "--seconds=5" gives
    // "5"; an empty string when no argument matches.
    juce::String optionValue (int argc, char** argv, const char* option)
    {
        for (int i = 1; i < argc; ++i)
            if (juce::String (argv[i]).startsWith (option))
                return juce::String (argv[i]).fromFirstOccurrenceOf (option, false, false);

        return {};
    }

    /** The real clock, counting the deadlines set on it and the delayed calls made on it, each with
        the wait it asked for (rounded to the millisecond). */
    class CountingClock : public DeviceClock
    {
    public:
        double getMilliseconds() const override  { return real.getMilliseconds(); }

        std::unique_ptr<Alarm> createAlarm (std::function<void()> onDeadline) override
        {
            return std::make_unique<CountingAlarm> (*this, real.createAlarm (std::move (onDeadline)));
        }

        void callAfter (int milliseconds, std::function<void()> function) override
        {
            note (delayedCalls, milliseconds);
            real.callAfter (milliseconds, std::move (function));
        }

        struct Counts
        {
            // Each map goes from a wait in milliseconds to how many times it was asked for.
            std::map<int, int> deadlines, delayedCalls;

            static int total (const std::map<int, int>& waits)
            {
                int sum = 0;

                for (auto& [wait, count] : waits)
                    sum += count;

                return sum;
            }
        };

        // Hands back everything counted so far and leaves the counts empty, under the same lock
        // note() takes.
        Counts take()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return std::exchange (counts, {});
        }

    private:
        class CountingAlarm : public Alarm
        {
        public:
            CountingAlarm (CountingClock& c, std::unique_ptr<Alarm> a) : clock (c), inner (std::move (a)) {}

            void setDeadline (double deadline) override
            {
                // Counts the deadline by how far ahead of now it lies, e.g. a deadline of 5000.4
                // set at 4000 ms counts as a 1000 ms wait.
                clock.note (&Counts::deadlines, juce::roundToInt (deadline - clock.getMilliseconds()));
                inner->setDeadline (deadline);
            }

            void cancel() override  { inner->cancel(); }

        private:
            CountingClock& clock;
            std::unique_ptr<Alarm> inner;
        };

        // Lets callAfter name its map the same way setDeadline names &Counts::deadlines.
        static constexpr std::map<int, int> Counts::* delayedCalls = &Counts::delayedCalls;

        void note (std::map<int, int> Counts::* which, int waitMs)
        {
            const std::lock_guard<std::mutex> sl (lock);
            ++(counts.*which)[waitMs];
        }

        RealDeviceClock real;
        std::mutex lock;
        Counts counts;
    };

    // Formats as wait:count pairs in rising wait order, e.g. {10: 3, 1000: 2} gives "10:3,1000:2";
    // no waits gives "-".
    juce::String describeWaits (const std::map<int, int>& waits)
    {
        juce::StringArray parts;

        for (auto& [wait, count] : waits)
            parts.add (juce::String (wait) + ":" + juce::String (count));

        return parts.isEmpty() ? juce::String ("-") : parts.joinIntoString (",");
    }

    /** Lets the window run for the span and prints what the clock was asked meanwhile. */
    void countPhase (const char* phase, CountingClock& clock, int seconds)
    {
        // Drops whatever was counted before the span, so only the span itself is reported.
        clock.take();
        const auto start = juce::Time::getMillisecondCounterHiRes();
        MessagePump::runFor (seconds * 1000);
        // Rates divide by the measured span rather than the requested one, since the pump may run
        // longer than asked.
        const auto elapsedS = (juce::Time::getMillisecondCounterHiRes() - start) * 1.0e-3;
        const auto counts = clock.take();

        std::printf ("idle-timers-probe phase=%s seconds=%.1f deadlines_per_s=%.1f delayed_calls_per_s=%.1f deadline_waits_ms=%s delayed_call_waits_ms=%s\n",
                     phase, elapsedS, CountingClock::Counts::total (counts.deadlines) / elapsedS,
                     CountingClock::Counts::total (counts.delayedCalls) / elapsedS,
                     describeWaits (counts.deadlines).toRawUTF8(), describeWaits (counts.delayedCalls).toRawUTF8());
        std::fflush (stdout);
    }

    SimulatedProduct::Config norrim()
    {
        SimulatedProduct::Config config;
        config.productCode = productNorrim;
        config.hostFirmware = { 4, 6 };
        config.deviceFirmware = { 7, 1 };
        return config;
    }
}

// Only an exact match counts, unlike the prefix match optionValue does for valued options.
bool IdleTimersProbe::isRequested (int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (juce::String (argv[i]) == probeOption)
            return true;

    return false;
}

int IdleTimersProbe::run (int argc, char** argv)
{
    const auto secondsText = optionValue (argc, argv, "--seconds=");
    // No option gives 10 s; a zero, negative or unreadable value ("abc" reads as 0) is raised to 1
    // s.
    const int seconds = secondsText.isNotEmpty() ? juce::jmax (1, secondsText.getIntValue()) : 10;

    auto clock = std::make_shared<CountingClock>();
    DeviceClock::install (clock);

    auto ports = std::make_shared<SimulatedMidiPortSystem>();
    MidiPortSystem::install (ports);

    int result = 0;

    {
        juce::DocumentWindow window ("Pellion Tools", juce::Colours::black, 0);
        auto main = std::make_unique<MainComponent>();
        window.setContentNonOwned (main.get(), true);
        window.setVisible (true);

        auto& device = *MidiController::getInstance();
        auto product = ports->addProduct (norrim());

        // Quiet: the product is read once, then nothing happens.
        if (MessagePump::runUntil ([&device]
                                   {
                                       // Ready once the controller holds the Norrim, has sent its
                                       // read-complete, runs no full read, awaits no reply and
                                       // reports 0xFF as its first pending kind.
                                       return device.productCode == productNorrim && device.getConnectionProgress().readCompleteSent != 0 && ! device.getConnectionProgress().fullReadRunning
                                                 && device.waitingForReply == 0 && device.getFirstPendingKind() == 0xFF;
                                   }, 60000))
        {
            // Lets work trailing the read finish before counting starts.
            MessagePump::runFor (1500);
            countPhase ("quiet", *clock, seconds);
        }
        else
        {
            std::fprintf (stderr, "idle-timers-probe: the product was not read\n");
            result = 1;
        }

        // Silent: another product that answers nothing takes its place; its identity request goes
        // unanswered and the device's alert stays on screen.
        ports->removeProduct (product);
        // The wait's outcome is not checked; the next product is added either way.
        MessagePump::runUntil ([&device] { return device.productCode == productNone; }, 10000);

        product = ports->addProduct (norrim(), false);
        auto faults = product->getProduct().getFaults();
        faults.silent = true;
        product->getProduct().setFaults (faults);
        // Faults are set before plugIn(), so the product answers nothing from its first contact.
        product->plugIn();

        // When the quiet phase already failed, the short-circuit skips this wait and adds no
        // second message.
        if (result == 0 && MessagePump::runUntil ([&main] { return main->getBoxPresenter().isShowing(); }, 60000))
        {
            MessagePump::runFor (1500);
            countPhase ("silent", *clock, seconds);
        }
        else if (result == 0)
        {
            std::fprintf (stderr, "idle-timers-probe: the silent product's alert never came\n");
            result = 1;
        }

        // The window holds main without owning it, so its content is cleared before main is
        // destroyed.
        window.clearContentComponent();
        main = nullptr;
    }

    // Uninstalled only after the window and main are gone.
    MidiPortSystem::install (nullptr);
    DeviceClock::install (nullptr);
    return result;
}
