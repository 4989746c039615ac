/*
 * Hosts a FullMap as the window's owned content and keeps a raw pointer to it. It builds the
 * window title from the connected MidiController's current preset and the host's file name for it.
 * Closing only hides the window and tells the host, while destruction also tells the host, nulls
 * the pointer and then deletes the content.
 */
#include "settings/FullMapWindow.h"
#include "settings/FullMap.h"
#include "settings/FullMapRowTexts.h"
#include "ui/EditorHost.h"

FullMapWindow::FullMapWindow (const juce::String& title, juce::Colour background, EditorHost* owner)
    : DocumentWindow (title, background, DocumentWindow::allButtons, true),
      host (owner)
{
    setUsingNativeTitleBar (true);
    setResizable (true, true);
    centreWithSize (getWidth(), getHeight());
    setResizeLimits (980, 525, 1680, 900);
    updateTitle();

    auto content = std::make_unique<FullMap> (owner);
    fullMap = content.get();
    setContentOwned (content.release(), true);
}

FullMapWindow::~FullMapWindow()
{
    if (host != nullptr)
        host->fullSettingsClosed();

    // Nobody reaches the content any more while the window deletes it.
    fullMap = nullptr;
    clearContentComponent();
}

void FullMapWindow::closeButtonPressed()
{
    if (host != nullptr)
        host->fullSettingsClosed();

    setVisible (false);
}

void FullMapWindow::updateTitle()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
    {
        setName ("Full settings");
        return;
    }

    juce::String fileName;

    if (host != nullptr)
        fileName = host->getPresetFileName (device->currentPreset % MidiController::numPresetRows);

    setName (FullMapRowTexts::windowTitle (*device, fileName));
}
