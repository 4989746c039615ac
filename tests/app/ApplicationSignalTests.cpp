// The application as the system starts it: a process of its own, with the signal dispositions a
// shell gives it.

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <csignal>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>

namespace
{
    /** The signals a process ignores, from the system's view of it; 0 when it cannot be read. */
    unsigned long long ignoredSignalsOf (pid_t pid)
    {
        std::ifstream status ("/proc/" + std::to_string (pid) + "/status");
        std::string line;

        while (std::getline (status, line))
            if (line.rfind ("SigIgn:", 0) == 0)
                return std::stoull (line.substr (7), nullptr, 16);

        return 0;
    }
}

TEST (ApplicationProcess, IgnoresSigpipeSoABrokenPipeIsAnErrorNotTheEnd)
{
    const auto* display = std::getenv ("DISPLAY");

    if (display == nullptr)
        GTEST_SKIP() << "needs a display";

    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("signals", "");
    ASSERT_TRUE (home.getChildFile ("Desktop").createDirectory());

    // The demo build starts with SIGPIPE as a shell leaves it: not ignored (this process ignores it).
    posix_spawnattr_t attributes;
    posix_spawnattr_init (&attributes);
    sigset_t defaults;
    sigemptyset (&defaults);
    sigaddset (&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault (&attributes, &defaults);
    posix_spawnattr_setflags (&attributes, POSIX_SPAWN_SETSIGDEF);

    const std::string homeVariable = "HOME=" + home.getFullPathName().toStdString();
    const std::string displayVariable = std::string ("DISPLAY=") + display;
    char* const argv[] = { const_cast<char*> (PELLION_DEMO_BINARY), nullptr };
    char* const envp[] = { const_cast<char*> (homeVariable.c_str()), const_cast<char*> (displayVariable.c_str()), nullptr };

    pid_t demo = 0;
    ASSERT_EQ (posix_spawn (&demo, PELLION_DEMO_BINARY, nullptr, &attributes, argv, envp), 0);
    posix_spawnattr_destroy (&attributes);

    const auto sigpipe = 1ull << (SIGPIPE - 1);
    bool ignored = false;

    for (int i = 0; i < 600 && ! ignored; ++i)
    {
        ignored = (ignoredSignalsOf (demo) & sigpipe) != 0;

        if (! ignored)
            juce::Thread::sleep (50);
    }

    kill (demo, SIGKILL);
    int status = 0;
    waitpid (demo, &status, 0);
    home.deleteRecursively();

    EXPECT_TRUE (ignored) << "the application still ends at the first write to a broken pipe";
}
