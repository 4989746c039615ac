/* Full reads of a simulated product: how long a read takes, and what the tool spends on the message
   thread for each reply (every reply is parsed there and the next request built; the simulated
   product answers on a thread of its own).

   - FullReadNorrim_DeviceOnly: the device object alone, replies at once.
   - FullReadNorrim_MainWindow: the whole main window (the main component in a window, connected by
     its own monitor), replies at once, the router tab in front.
   - WholeWindow2ms/<product>/<tab>: the whole main window reading a Calder, a Jorvek and a Norrim
     (host firmware 4.6, device firmware 7.1) whose replies come 2 ms apart, as over USB, with the
     router, the Mapper or the Settings tab in front. Per reply: the message thread's CPU time from
     one request out to the next (median and mean), the time from the reply's arrival at the device
     object's input (on the MIDI side) to the next request out (median), and the wall time per
     request. The three products show how the cost grows with mappers and ports.

   Run by hand, under a display of the main window's largest size:
       bash scripts/with-display build/release/pellion_bench --benchmark_filter='FullRead|WholeWindow'

   The same cases counted in instructions (per reply, and the identity's editor reset once per
   connection), by callgrind: scripts/bench-reply-instructions.

   Start-up against a bare framework window (first frame and peak memory): scripts/bench-startup,
   which runs this program with --startup-probe (see StartupProbe.cpp). The timers set while
   nothing happens: scripts/bench-idle-timers, which runs it with --idle-timers-probe
   (IdleTimersProbe.cpp).
*/

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "device/MidiController.h"
#include "app/MainComponent.h"
#include "sim/SimulatedMidiPortSystem.h"
#include "support/headless/MessagePump.h"
#include "support/headless/TestFolders.h"
#include "StartupProbe.h"
#include "IdleTimersProbe.h"
#include "RepaintProbe.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
    /** A bare X server without a window manager lacks atoms the framework asks for. */
    int ignoreXError (::Display*, XErrorEvent*) { return 0; }

    juce::int64 nanosecondsOf (clockid_t clock)
    {
        timespec t {};
        clock_gettime (clock, &t);
        return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec;
    }

    double median (std::vector<double> values)
    {
        if (values.empty())
            return 0.0;

        const auto middle = values.begin() + (std::ptrdiff_t) (values.size() / 2);
        std::nth_element (values.begin(), middle, values.end());
        return *middle;
    }

    SimulatedProduct::Config productConfig (int code)
    {
        SimulatedProduct::Config config;
        config.productCode = code;
        config.hostFirmware = { 4, 6 };
        config.deviceFirmware = { 7, 1 };
        return config;
    }

    bool readHasEnded (MidiController& device)
    {
        return ! device.getConnectionProgress().fullReadRunning && device.waitingForReply == 0 && device.getFirstPendingKind() == 0xFF;
    }

    //==============================================================================
    /** Simulated ports that note when each reply reaches the device object's input (on the MIDI
        side) and, for each request going out, the time and the message thread's CPU time so far. */
    class TimedPortSystem : public SimulatedMidiPortSystem
    {
    public:
        struct Event
        {
            bool isRequest;
            juce::int64 wallNs, messageThreadCpuNs;
        };

        /** Made on the message thread, whose CPU clock it reads. */
        TimedPortSystem()
        {
            pthread_getcpuclockid (pthread_self(), &messageThreadClock);
            events.reserve (1 << 16);
        }

        std::unique_ptr<Input> openInput (const juce::String& identifier, MidiReceiver& receiver) override
        {
            return openInputWithReceiver (identifier, [this, &receiver] (const juce::String& source, const juce::MidiMessage& message)
            {
                if (message.isSysEx())
                    note (false);

                receiver.receiveMidi (source, message);
            });
        }

        std::unique_ptr<Output> openOutput (const juce::String& identifier) override
        {
            auto port = SimulatedMidiPortSystem::openOutput (identifier);
            return port != nullptr ? std::make_unique<TimedOutput> (*this, std::move (port)) : nullptr;
        }

        void startRecording()
        {
            const std::lock_guard<std::mutex> sl (eventLock);
            events.clear();
            recording = true;
        }

        std::vector<Event> stopRecording()
        {
            const std::lock_guard<std::mutex> sl (eventLock);
            recording = false;
            auto noted = events;
            std::sort (noted.begin(), noted.end(), [] (const Event& a, const Event& b) { return a.wallNs < b.wallNs; });
            return noted;
        }

        juce::int64 messageThreadCpuNs() const   { return nanosecondsOf (messageThreadClock); }

    private:
        class TimedOutput : public MidiPortSystem::Output
        {
        public:
            TimedOutput (TimedPortSystem& ownerSystem, std::unique_ptr<Output> port) : owner (ownerSystem), inner (std::move (port)) {}

            void sendMessageNow (const juce::MidiMessage& message) override
            {
                if (message.isSysEx())
                    owner.note (true);

                inner->sendMessageNow (message);
            }

            void discardPendingMessages() override  { inner->discardPendingMessages(); }

        private:
            TimedPortSystem& owner;
            std::unique_ptr<Output> inner;
        };

        void note (bool isRequest)
        {
            const auto wall = nanosecondsOf (CLOCK_MONOTONIC);
            const auto cpu = isRequest ? messageThreadCpuNs() : 0;
            const std::lock_guard<std::mutex> sl (eventLock);

            if (recording)
                events.push_back ({ isRequest, wall, cpu });
        }

        clockid_t messageThreadClock {};
        std::mutex eventLock;
        bool recording = false;
        std::vector<Event> events;
    };

    /** The figures of several reads, gathered reply by reply. */
    struct ReadFigures
    {
        std::vector<double> cpuPerReplyUs, replyToRequestUs;
        double cpuUs = 0.0, wallUs = 0.0;
        juce::int64 requests = 0, replies = 0;

        /** One read's events: a request's CPU figure is what the message thread spent since the
            request before it went out; its latency counts from the last reply that arrived since. */
        void add (const std::vector<TimedPortSystem::Event>& events, double readCpuUs, double readWallUs)
        {
            const TimedPortSystem::Event* lastRequest = nullptr;
            juce::int64 lastArrival = -1;

            for (auto& e : events)
            {
                if (! e.isRequest)
                {
                    lastArrival = e.wallNs;
                    ++replies;
                    continue;
                }

                ++requests;

                if (lastRequest != nullptr)
                    cpuPerReplyUs.push_back ((double) (e.messageThreadCpuNs - lastRequest->messageThreadCpuNs) * 1.0e-3);

                if (lastArrival >= 0)
                    replyToRequestUs.push_back ((double) (e.wallNs - lastArrival) * 1.0e-3);

                lastRequest = &e;
                lastArrival = -1;
            }

            cpuUs += readCpuUs;
            wallUs += readWallUs;
        }

        void report (benchmark::State& state) const
        {
            state.counters["replies"] = benchmark::Counter ((double) replies, benchmark::Counter::kAvgIterations);
            state.counters["cpu_us_per_reply_median"] = median (cpuPerReplyUs);
            state.counters["cpu_us_per_reply_mean"] = replies > 0 ? cpuUs / (double) replies : 0.0;
            state.counters["reply_to_request_us_median"] = median (replyToRequestUs);
            state.counters["wall_us_per_request"] = requests > 0 ? wallUs / (double) requests : 0.0;
        }
    };

    /** Reads everything once per iteration and reports the figures. */
    void runFullReads (benchmark::State& state, MidiController& device, TimedPortSystem& ports)
    {
        ReadFigures figures;

        for (auto _ : state)
        {
            ports.startRecording();
            const auto cpuBefore = ports.messageThreadCpuNs();
            const auto wallBefore = nanosecondsOf (CLOCK_MONOTONIC);
            device.readAllSettings();

            if (! MessagePump::runUntil ([&device] { return readHasEnded (device); }, 30000))
            {
                ports.stopRecording();
                state.SkipWithError ("the full read did not end");
                break;
            }

            const auto wall = (double) (nanosecondsOf (CLOCK_MONOTONIC) - wallBefore) * 1.0e-3;
            const auto cpu = (double) (ports.messageThreadCpuNs() - cpuBefore) * 1.0e-3;
            figures.add (ports.stopRecording(), cpu, wall);
        }

        figures.report (state);
    }

    //==============================================================================
    /** The whole application window, connected to one simulated product at a time by its own
        monitor. There is one for the whole run: its main component deletes the device object for
        good when it goes. */
    class WholeWindow
    {
    public:
        static WholeWindow& get()
        {
            if (instance == nullptr)
                instance.reset (new WholeWindow());

            return *instance;
        }

        static void release()   { instance = nullptr; }

        ~WholeWindow()
        {
            window.clearContentComponent();
            main = nullptr;
            MidiPortSystem::install (nullptr);
        }

        /** Plugs this product in (unplugging another one first) and waits until the monitor found it
            and it was read once; its replies then come this far apart. */
        bool connect (int code, int replyDelayMs)
        {
            if (product == nullptr || product->getProduct().getConfig().productCode != code)
            {
                if (! unplug() || ! plugInAndRead (code, replyDelayMs))
                    return false;

                MessagePump::runFor (500);
            }

            product->setReplyDelay (replyDelayMs);
            return true;
        }

        /** Unplugs the product served now and waits until the window has let it go. */
        bool unplug()
        {
            auto& device = *MidiController::getInstance();

            if (product != nullptr)
            {
                ports->removeProduct (product);
                product = nullptr;
            }

            return MessagePump::runUntil ([&device] { return device.productCode == productNone; }, 10000);
        }

        /** Plugs this product in, its replies this far apart, and waits until the monitor found it
            and its first read ended. */
        bool plugInAndRead (int code, int replyDelayMs)
        {
            auto& device = *MidiController::getInstance();
            product = ports->addProduct (productConfig (code), false);
            product->setReplyDelay (replyDelayMs);
            product->plugIn();

            return MessagePump::runUntil ([&device, code]
                                          { return device.productCode == code && device.getConnectionProgress().readCompleteSent != 0 && readHasEnded (device); },
                                          60000);
        }

        /** Brings a tab of the main window to the front by its name and lets it draw; false when
            the window has no such tab. */
        bool showTab (const char* name)
        {
            const int index = main->tabs->getTabNames().indexOf (name);

            if (index < 0)
                return false;

            main->tabs->setCurrentTabIndex (index);
            MessagePump::runFor (300);
            return main->tabs->getCurrentTabName() == name;
        }

        std::shared_ptr<TimedPortSystem> ports = std::make_shared<TimedPortSystem>();
        std::shared_ptr<SimulatedProductRunner> product;
        juce::DocumentWindow window { "Pellion Tools", juce::Colours::black, 0 };
        std::unique_ptr<MainComponent> main;

    private:
        WholeWindow()
        {
            MidiPortSystem::install (ports);
            main = std::make_unique<MainComponent>();
            window.setContentNonOwned (main.get(), true);
            window.setVisible (true);
        }

        static std::unique_ptr<WholeWindow> instance;
    };

    std::unique_ptr<WholeWindow> WholeWindow::instance;

    // The tabs are found by name: their places change as the window removes some of them while it is built.
    constexpr const char* routerTab = "MIDI Router";
    constexpr const char* mapperTab = "MIDI Mapper";
    constexpr const char* settingsTab = "Settings";

    /** Paints the whole window into an image, as a frame with everything dirty is painted: the
        steady cost of one frame, whatever number of frames the timing of a read drew. */
    [[gnu::noinline]] void paintWholeFrames (juce::Component& window, int frames)
    {
        juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), false);

        for (int i = 0; i < frames; ++i)
        {
            juce::Graphics g (image);
            window.paintEntireComponent (g, true);
        }
    }

    constexpr int wholeFramesPainted = 10;

    void runWholeWindow (benchmark::State& state, int code, const char* tab, int replyDelayMs)
    {
        auto& whole = WholeWindow::get();

        if (! whole.connect (code, replyDelayMs))
        {
            state.SkipWithError ("the main window did not connect to the simulated product");
            return;
        }

        if (! whole.showTab (tab))
        {
            state.SkipWithError ("the main window has no such tab");
            return;
        }

        runFullReads (state, *MidiController::getInstance(), *whole.ports);

        // Outside the measured reads: counted by scripts/bench-reply-instructions alone.
        paintWholeFrames (whole.window, wholeFramesPainted);
    }

    //==============================================================================
    /** The window as the display server holds it now. */
    juce::Image grabFromDisplay (juce::Component& window, ::Display* display)
    {
        XSync (display, False);
        const auto handle = (::Window) (juce::pointer_sized_uint) window.getPeer()->getNativeHandle();
        const int w = window.getWidth(), h = window.getHeight();
        juce::Image image;

        if (auto* grabbed = XGetImage (display, handle, 0, 0, (unsigned) w, (unsigned) h, AllPlanes, ZPixmap))
        {
            image = juce::Image (juce::Image::RGB, w, h, false);
            const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::writeOnly);

            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                {
                    const auto p = XGetPixel (grabbed, x, y);
                    pixels.setPixelColour (x, y, juce::Colour ((juce::uint8) ((p >> 16) & 0xff), (juce::uint8) ((p >> 8) & 0xff),
                                                               (juce::uint8) (p & 0xff)));
                }

            XDestroyImage (grabbed);
        }

        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        if (! a.isValid() || ! b.isValid() || a.getBounds() != b.getBounds())
            return false;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    /** The window as the screen shows it once every repaint went out, read back from the display
        server: what a user sees, drawn bit by bit over the read's frames. The screen is read until
        two looks a tenth of a second apart agree (the server may still be taking the last frame). */
    juce::Image grabWindowFromScreen (juce::Component& window)
    {
        auto* peer = window.getPeer();
        auto* display = peer != nullptr ? XOpenDisplay (nullptr) : nullptr;

        if (display == nullptr)
            return {};

        juce::Image last;

        for (int look = 0; look < 50; ++look)
        {
            peer->performAnyPendingRepaintsNow();
            MessagePump::runFor (100);
            auto now = grabFromDisplay (window, display);

            if (samePixels (now, last))
                break;

            last = now;
        }

        XCloseDisplay (display);
        return last;
    }

    /** With PELLION_BENCH_FRAMES naming a folder, the screen's frame at the end of a read goes
        there as a PNG named after the case, so that the frames of two builds can be compared. */
    void keepFrameOfReadEnd (juce::Component& window, const juce::String& caseName)
    {
        const auto* folder = std::getenv ("PELLION_BENCH_FRAMES");

        if (folder == nullptr || *folder == 0)
            return;

        const auto image = grabWindowFromScreen (window);
        const auto file = juce::File (folder).getChildFile (caseName.replaceCharacter ('/', '-') + ".png");
        file.deleteFile();
        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (! image.isValid() || ! out.openedOk() || ! png.writeImageToStream (image, out))
            std::fprintf (stderr, "no frame kept for %s\n", caseName.toRawUTF8());

        // Beside it, the same window painted whole at once: what the frame on the screen must equal.
        const auto whole = file.getSiblingFile (file.getFileNameWithoutExtension() + "-whole.png");
        whole.deleteFile();
        juce::FileOutputStream wholeOut (whole);

        if (! wholeOut.openedOk() || ! png.writeImageToStream (window.createComponentSnapshot (window.getLocalBounds()), wholeOut))
            std::fprintf (stderr, "no whole frame kept for %s\n", caseName.toRawUTF8());
    }

    /** One read from plug-in: the product is plugged in, found by the monitor, identified (each
        editor is reset for it) and read whole; the frames drawn meanwhile are painted before it
        returns. Counted by scripts/bench-reply-instructions. */
    [[gnu::noinline]] bool readFromPlugIn (WholeWindow& whole, int code, int replyDelayMs)
    {
        const bool read = whole.plugInAndRead (code, replyDelayMs);

        if (auto* peer = whole.window.getPeer())
            peer->performAnyPendingRepaintsNow();

        return read;
    }

    void runPlugInReads (benchmark::State& state, const juce::String& caseName, int code, const char* tab, int replyDelayMs)
    {
        auto& whole = WholeWindow::get();

        if (! whole.connect (code, replyDelayMs) || ! whole.showTab (tab))
        {
            state.SkipWithError ("the main window did not connect to the simulated product, or has no such tab");
            return;
        }

        // With PELLION_BENCH_REPAINTS naming a folder, the areas the reads asked to repaint, by
        // caller, go there as a text file named after the case.
        const auto* repaintsFolder = std::getenv ("PELLION_BENCH_REPAINTS");
        std::unique_ptr<RepaintProbe> repaints;

        for (auto _ : state)
        {
            state.PauseTiming();
            repaints = nullptr;

            // The window shows no product before each read, as at a plug-in.
            if (! whole.unplug())
            {
                state.SkipWithError ("the main window did not let the product go");
                break;
            }

            MessagePump::runFor (300);

            if (repaintsFolder != nullptr && *repaintsFolder != 0)
                repaints = std::make_unique<RepaintProbe> (whole.window);

            state.ResumeTiming();

            if (! readFromPlugIn (whole, code, replyDelayMs))
            {
                state.SkipWithError ("the read from plug-in did not end");
                break;
            }
        }

        if (repaints != nullptr)
        {
            const auto file = juce::File (repaintsFolder).getChildFile (caseName.replaceCharacter ('/', '-') + "-repaints.txt");
            file.deleteFile();
            juce::FileOutputStream out (file);
            repaints->writeReport (out, 25);
            repaints = nullptr;
        }

        keepFrameOfReadEnd (whole.window, caseName);
    }
}

/** The device object alone, with no window. */
static void FullReadNorrim_DeviceOnly (benchmark::State& state)
{
    auto ports = std::make_shared<TimedPortSystem>();
    MidiPortSystem::install (ports);
    auto product = ports->addProduct (productConfig (productNorrim));
    auto& device = *MidiController::getInstance();

    device.setProductCode (productNorrim);
    device.deviceMode = 1;
    device.hostFirmwareVersion = MidiController::firmwareVersionFromDigits (4, 6);
    device.deviceFirmwareVersion = MidiController::firmwareVersionFromDigits (7, 1);
    device.inputIdentifier = product->getInputInfo().identifier;
    device.outputIdentifier = product->getOutputInfo().identifier;
    device.openInput (device.inputIdentifier);
    device.openOutput (device.outputIdentifier);

    runFullReads (state, device, *ports);

    device.closeInput();
    device.closeOutput();
    device.setProductCode (productNone);
    device.resetDeviceState();
    MidiPortSystem::install (nullptr);
}

// Fixed iterations: each benchmark runs once. The whole window's runs, the last of which deletes the
// device object, are registered in main, after every benchmark of the other files.
BENCHMARK (FullReadNorrim_DeviceOnly)->Unit (benchmark::kMillisecond)->Iterations (200);

int main (int argc, char** argv)
{
    if (StartupProbe::isRequested (argc, argv))
        return StartupProbe::run (argc, argv);

    // The main window keeps its properties under the home folder: give it one of its own.
    auto home = TestFolders::makeUnique ("pellion-bench-home-", juce::File::getSpecialLocation (juce::File::tempDirectory));
    home.getChildFile ("Desktop").createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

    XSetErrorHandler (ignoreXError);
    juce::ScopedJuceInitialiser_GUI juce;

    if (IdleTimersProbe::isRequested (argc, argv))
    {
        const int result = IdleTimersProbe::run (argc, argv);
        home.deleteRecursively();
        return result;
    }

    benchmark::RegisterBenchmark ("FullReadNorrim_MainWindow", [] (benchmark::State& state)
                                  { runWholeWindow (state, productNorrim, routerTab, 0); })
        ->Unit (benchmark::kMillisecond)->Iterations (200);

    const std::pair<const char*, int> products[] = { { "Calder", productCalder }, { "Jorvek", productJorvek }, { "Norrim", productNorrim } };
    const std::pair<const char*, const char*> tabs[] = { { "RouterTab", routerTab }, { "MapperTab", mapperTab }, { "SettingsTab", settingsTab } };

    for (auto [productName, code] : products)
        for (auto [tabName, tab] : tabs)
            benchmark::RegisterBenchmark ((juce::String ("WholeWindow2ms/") + productName + "/" + tabName).toRawUTF8(),
                                          [code = code, tab = tab] (benchmark::State& state) { runWholeWindow (state, code, tab, 2); })
                ->Unit (benchmark::kMillisecond)->Iterations (5);

    // Reads from plug-in, whose painting (the identity's editor reset and every reply's frames)
    // scripts/bench-reply-instructions counts. They run after the re-reads, which leave the
    // products connected as they found them.
    for (auto [productName, code] : products)
        for (auto [tabName, tab] : { tabs[0], tabs[2] })
        {
            const auto caseName = juce::String ("PlugInRead2ms/") + productName + "/" + tabName;
            benchmark::RegisterBenchmark (caseName.toRawUTF8(), [caseName, code = code, tab = tab] (benchmark::State& state)
                                          { runPlugInReads (state, caseName, code, tab, 2); })
                ->Unit (benchmark::kMillisecond)->Iterations (5);
        }

    benchmark::Initialize (&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    WholeWindow::release();   // deletes the device object for good
    MidiController::deleteInstance();
    home.deleteRecursively();
    return 0;
}
