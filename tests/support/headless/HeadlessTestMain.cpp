#include <gtest/gtest.h>
#include <juce_events/juce_events.h>
#include "device/MidiController.h"
#include "support/headless/TestFolders.h"
#include <csignal>
#include <cstdio>

/* The headless test program: the tests of the device library, the simulated product and the
   GUI-free helpers, with the framework's message loop and no window system at all. */
int main (int argc, char** argv)
{
    // A write to a closed pipe fails quietly instead of ending the run (see the application tests' main).
    std::signal (SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest (&argc, argv);
    const auto home = TestFolders::makeProcessHome();
    int result = 0;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        result = RUN_ALL_TESTS();

        // The device object lives for the whole run, as it does in the application.
        MidiController::deleteInstance();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    }

    if (result == 0)
        home.deleteRecursively();
    else
        std::fprintf (stderr, "pellion tests: the files of this run are kept in %s\n", home.getFullPathName().toRawUTF8());

    return result;
}
