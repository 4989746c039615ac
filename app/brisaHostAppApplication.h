#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/WindowEventPump.h"

/** The application: one main window whose content is the main component. */
class brisaHostAppApplication : public juce::JUCEApplication
{
public:
    brisaHostAppApplication() = default;
    ~brisaHostAppApplication() override;

    const juce::String getApplicationName() override    { return "Pellion Tools"; }
    const juce::String getApplicationVersion() override { return PELLION_APP_VERSION; }
    bool moreThanOneInstanceAllowed() override          { return true; }

    void initialise (const juce::String& commandLine) override;
    void shutdown() override;
    /** A quit asked for by the operating system takes the close button's road. */
    void systemRequestedQuit() override;
    void anotherInstanceStarted (const juce::String&) override {}

    //==============================================================================
    class MainWindow : public juce::DocumentWindow
    {
    public:
        explicit MainWindow (const juce::String& name);

        /** Writes what the editors still hold, offers to save changed presets, tells the product
            that the tool goes away and quits (see QuitSequence). */
        void closeButtonPressed() override;

    private:
        /** Keeps the window manager's requests from waiting unread. */
        WindowEventPump eventPump { *this };

        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainWindow)
    };

private:
    std::unique_ptr<MainWindow> mainWindow;
};
