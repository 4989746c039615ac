#include "app/brisaHostAppApplication.h"
#include "app/MainComponent.h"
#include "device/MidiController.h"

#include <csignal>

brisaHostAppApplication::~brisaHostAppApplication()
{
    mainWindow = nullptr;
}

void brisaHostAppApplication::initialise (const juce::String&)
{
    // A write to a pipe or a socket whose reader has gone (the framework's message queue while it
    // closes, a web server that drops the connection) fails and is reported to its writer, instead
    // of ending the program without a word.
    std::signal (SIGPIPE, SIG_IGN);

    mainWindow = std::make_unique<MainWindow> (getApplicationName());
}

void brisaHostAppApplication::shutdown()
{
    mainWindow = nullptr;
}

void brisaHostAppApplication::systemRequestedQuit()
{
    // Nothing the user did may be lost on this road either: it is the close button's, of the
    // application's own window, or of the main window found on the desktop.
    if (mainWindow != nullptr)
        return mainWindow->closeButtonPressed();

    auto& desktop = juce::Desktop::getInstance();

    for (int i = desktop.getNumComponents(); --i >= 0;)
    {
        auto* topLevel = desktop.getComponent (i);
        auto* window = dynamic_cast<juce::ResizableWindow*> (topLevel);

        if (auto* main = dynamic_cast<MainComponent*> (window != nullptr ? window->getContentComponent() : topLevel))
            return main->quitSequence.begin();
    }

    quit();
}

//==============================================================================
brisaHostAppApplication::MainWindow::MainWindow (const juce::String& name)
    : DocumentWindow (name,
                      juce::Desktop::getInstance().getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                      DocumentWindow::allButtons,
                      false)
{
    // The window is set up off the desktop and put there once, as it will stay: on the desktop,
    // the native title bar and the resizing would each make the window system's window again.
    setUsingNativeTitleBar (true);

    if (auto* device = MidiController::getInstance())
    {
        device->baseContentHeight = 600.0f;
        device->baseContentWidth = 800.0f;
    }

    setContentOwned (new MainComponent(), true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setResizeLimits (654, 490, 1680, 1260);
    getConstrainer()->setFixedAspectRatio (1.3333333333333333);

    if (auto* device = MidiController::getInstance())
    {
        device->baseContentHeight = (float) getHeight();
        device->baseContentWidth = (float) getWidth();
    }

    addToDesktop();
    setVisible (true);
}

void brisaHostAppApplication::MainWindow::closeButtonPressed()
{
    if (auto* main = dynamic_cast<MainComponent*> (getContentComponent()))
        main->quitSequence.begin();
    else
        juce::JUCEApplicationBase::quit();
}
