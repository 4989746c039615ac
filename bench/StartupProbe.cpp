#include "StartupProbe.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include "app/brisaHostAppApplication.h"
#include "app/MainComponent.h"
#include "app/WebEndpoints.h"
#include "support/headless/TestFolders.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <unistd.h>
#include <X11/Xlib.h>

namespace
{
    const char* const probeOption = "--startup-probe=";

    int ignoreXError (::Display*, XErrorEvent*) { return 0; }

    juce::int64 realTimeNs()
    {
        timespec t {};
        clock_gettime (CLOCK_REALTIME, &t);
        return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec;
    }

    juce::String optionValue (int argc, char** argv, const char* option)
    {
        for (int i = 1; i < argc; ++i)
            if (juce::String (argv[i]).startsWith (option))
                return juce::String (argv[i]).fromFirstOccurrenceOf (option, false, false);

        return {};
    }

    /** The processor time of every thread of the process so far. */
    juce::int64 processCpuNs()
    {
        timespec t {};
        clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &t);
        return (juce::int64) t.tv_sec * 1000000000 + (juce::int64) t.tv_nsec;
    }

    /** The process's peak resident memory so far, in KiB. */
    juce::int64 peakMemoryKib()
    {
        juce::StringArray lines;
        lines.addLines (juce::File ("/proc/self/status").loadFileAsString());

        for (auto& line : lines)
            if (line.startsWith ("VmHWM:"))
                return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

        return 0;
    }

    /** Lies over the whole content of a window, draws nothing and notes when it was first painted:
        children are painted after their parent, so this is when the content's first frame is done. */
    class FirstPaintProbe : public juce::Component
    {
    public:
        FirstPaintProbe()
        {
            setInterceptsMouseClicks (false, false);
            setOpaque (false);
        }

        void paint (juce::Graphics&) override
        {
            if (paintedAtNs != 0)
                return;

            paintedAtNs = realTimeNs();
            cpuAtPaintNs = processCpuNs();
            peakAtPaintKib = peakMemoryKib();

            if (onFirstPaint != nullptr)
                onFirstPaint();
        }

        juce::int64 paintedAtNs = 0, cpuAtPaintNs = 0, peakAtPaintKib = 0;
        std::function<void()> onFirstPaint;
    };

    /** The bare framework window: a plain DocumentWindow (its title bar drawn by the framework, so it
        pays for the framework's fonts as every window with text does) of the main window's size,
        with an empty content. */
    std::unique_ptr<juce::DocumentWindow> makeBareWindow()
    {
        auto window = std::make_unique<juce::DocumentWindow> ("Bare window",
                                                              juce::Desktop::getInstance().getDefaultLookAndFeel()
                                                                  .findColour (juce::ResizableWindow::backgroundColourId),
                                                              juce::DocumentWindow::allButtons);

        auto content = std::make_unique<juce::Component>();
        content->setSize (800, 600);
        window->setContentOwned (content.release(), true);
        window->setResizable (true, true);
        window->centreWithSize (window->getWidth(), window->getHeight());
        window->setVisible (true);
        return window;
    }

    /** A home folder of the probe's own, whose properties file points the maker's servers at a
        closed local port: the version check then ends at once instead of waiting for a name lookup. */
    juce::File makeHome()
    {
        auto home = TestFolders::makeUnique ("pellion-startup-probe-", juce::File::getSpecialLocation (juce::File::tempDirectory));
        home.getChildFile ("Desktop").createDirectory();
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // Saved at once: the framework's timers may not start before it is initialised.
        auto options = MainComponent::getPropertiesOptions();
        options.millisecondsBeforeSaving = 0;

        const juce::String closedPort ("http://127.0.0.1:9");
        juce::PropertiesFile properties (options);
        properties.setValue (WebEndpoints::updateServerKey, closedPort);
        properties.setValue (WebEndpoints::catalogueServerKey, closedPort);
        properties.setValue (WebEndpoints::reportServerKey, closedPort);
        properties.save();
        return home;
    }
}

namespace
{
    /** The probe's application: like the tool's own, it opens its window from initialise and runs
        the framework's message loop. */
    class ProbeApplication : public juce::JUCEApplication
    {
    public:
        const juce::String getApplicationName() override    { return "Pellion Tools"; }
        const juce::String getApplicationVersion() override { return PELLION_APP_VERSION; }
        bool moreThanOneInstanceAllowed() override          { return true; }

        void initialise (const juce::String&) override
        {
            XSetErrorHandler (ignoreXError);

            if (mode == "app")
                window = std::make_unique<brisaHostAppApplication::MainWindow> (getApplicationName());
            else
                window = makeBareWindow();

            auto* content = window->getContentComponent();
            probe = std::make_unique<FirstPaintProbe>();
            content->addAndMakeVisible (*probe);
            probe->setBounds (content->getLocalBounds());
            probe->onFirstPaint = [] { juce::Timer::callAfterDelay (settleMs, [] { report (true); }); };

            juce::Timer::callAfterDelay (30000, [] { report (false); });
        }

        void shutdown() override {}

        /** Prints the figures and ends the process at once, without shutting the framework down. */
        static void report (bool painted)
        {
            if (painted)
                std::printf ("startup-probe mode=%s first_frame_ms=%.1f first_frame_cpu_ms=%.1f first_frame_peak_kib=%lld peak_kib=%lld\n",
                             mode.toRawUTF8(), (double) (probe->paintedAtNs - launchedNs) * 1.0e-6, (double) probe->cpuAtPaintNs * 1.0e-6,
                             (long long) probe->peakAtPaintKib, (long long) peakMemoryKib());
            else
                std::fprintf (stderr, "startup-probe mode=%s: the window was never painted\n", mode.toRawUTF8());

            std::fflush (stdout);
            home.deleteRecursively();
            std::_Exit (painted ? 0 : 1);
        }

        static inline juce::String mode;
        static inline juce::int64 launchedNs = 0;
        static inline int settleMs = 1500;
        static inline juce::File home;
        static inline std::unique_ptr<FirstPaintProbe> probe;

    private:
        std::unique_ptr<juce::DocumentWindow> window;
    };

    juce::JUCEApplicationBase* createProbeApplication()   { return new ProbeApplication(); }
}

bool StartupProbe::isRequested (int argc, char** argv)
{
    return optionValue (argc, argv, probeOption).isNotEmpty();
}

int StartupProbe::run (int argc, char** argv)
{
    const auto enteredNs = realTimeNs();
    const auto mode = optionValue (argc, argv, probeOption);
    const auto launched = optionValue (argc, argv, "--launched-ns=");
    const auto settle = optionValue (argc, argv, "--settle-ms=");

    if (mode != "app" && mode != "bare")
    {
        std::fprintf (stderr, "--startup-probe takes app or bare\n");
        return 2;
    }

    ProbeApplication::mode = mode;
    ProbeApplication::launchedNs = launched.isNotEmpty() ? launched.getLargeIntValue() : enteredNs;
    ProbeApplication::settleMs = settle.isNotEmpty() ? settle.getIntValue() : 1500;
    ProbeApplication::home = makeHome();

    juce::JUCEApplicationBase::createInstance = &createProbeApplication;
    return juce::JUCEApplicationBase::main (argc, (const char**) argv);
}
