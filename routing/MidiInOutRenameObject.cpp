/*
 * Builds the small call-out window for renaming one MIDI port: a title with the port's default
 * name, a field with its current name, and Reset, Reset All and Close buttons. The default name,
 * read from the MidiController instance, is also the key of the custom name, stored in the host's
 * device properties under the product's serial. A typed name is stored only when the window closes
 * with apply set, through closePanel, which the closed flag lets run once, whether reached by
 * Return, Close, Escape or the destructor. Storing a name refreshes that port's row in the grid
 * that opened the window and tells the host.
 */
#include "routing/MidiInOutRenameObject.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "routing/RouterListCommon.h"
#include "routing/RouterCommon.h"
#include "ui/EditorHost.h"

namespace
{

    // Gives every button the accent colour and fixed bounds; the caller still adds the listener
    // and makes it visible.
    std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip, juce::Rectangle<int> bounds)
    {
        auto button = std::make_unique<juce::TextButton> ("new button");
        button->setButtonText (text);
        button->setTooltip (tooltip);
        button->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
        button->setBounds (bounds);
        return button;
    }
}

MidiInOutRenameObject::MidiInOutRenameObject (RouterListCommon* gridThatOpened, int portIndex, int kind)
    : grid (gridThatOpened), port (portIndex), routerKind (kind)
{
    titleLabel = std::make_unique<juce::Label> ("new label", TRANS ("MIDI port rename"));
    titleLabel->setBounds (12, 43, 302, 24);
    addAndMakeVisible (*titleLabel);

    resetButton = makeButton (TRANS ("Reset"), TRANS ("Click to restore this port name to default"), { 16, 82, 51, 24 });

    nameEditor = std::make_unique<juce::TextEditor> ("new text editor");
    nameEditor->setMultiLine (false);
    nameEditor->setReadOnly (false);
    nameEditor->setBounds (100, 82, 205, 24);
    nameEditor->setSelectAllWhenFocused (true);
    // Both keys go through closeWindow, so closed is set before the destructor runs and an Escape
    // is not turned into a stored name later.
    nameEditor->onReturnKey = [this] { closeWindow (true); };
    nameEditor->onEscapeKey = [this] { closeWindow (false); };
    addAndMakeVisible (*nameEditor);

    resetAllButton = makeButton (TRANS ("Reset All Ports names"), TRANS ("Click to restore all ports names to default"), { 15, 12, 133, 20 });
    closeButton = makeButton (TRANS ("Close"), TRANS ("Click to close this window"), { 176, 12, 134, 20 });

    for (auto* button : { resetButton.get(), resetAllButton.get(), closeButton.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    // The box gives the focus to the first in this order when it opens: the name, then the
    // buttons, the one that renames every port last.
    nameEditor->setExplicitFocusOrder (1);
    resetButton->setExplicitFocusOrder (2);
    closeButton->setExplicitFocusOrder (3);
    resetAllButton->setExplicitFocusOrder (4);
    RiskyControls::guard (*resetButton);
    RiskyControls::guard (*resetAllButton);

    // shownName keeps the text the field starts with, so closePanel can tell whether the user
    // changed anything.
    loadPortName (port);
    setSize (320, 120);
    titleLabel->setFont (PanelStyle::regularFont (14.5f));
}

MidiInOutRenameObject::~MidiInOutRenameObject()
{
    // Stores a pending edit when no close ran earlier; after closeWindow or Escape, closePanel
    // returns at once.
    closePanel (true);
}

//==============================================================================
EditorHost* MidiInOutRenameObject::getHost() const
{
    // grid is a SafePointer and reads null once the grid is deleted; there is then no host, and no
    // name can be read or stored.
    if (auto* tab = grid != nullptr ? grid->getTab() : nullptr)
        return tab->getHost();

    return nullptr;
}

int MidiInOutRenameObject::getNumPorts() const
{
    auto* device = MidiController::getInstance();
    // P is host ports plus local ports; indices 0 to P-1 are inputs and P to 2P-1 outputs. Without
    // a device the count is 0.
    return device != nullptr ? device->getNumUsbHostPorts() + device->getNumLocalPorts() : 0;
}

juce::String MidiInOutRenameObject::getDefaultPortName (int portIndex) const
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return {};

    const int ports = getNumPorts();
    // With P = 4, index 5 is an output and asks the device for port 1 with "Out"; index 2 asks for
    // input 2 with "In".
    const bool isInput = portIndex < ports;
    return device->getPortName (isInput ? portIndex : portIndex - ports, isInput ? "In" : "Out", nullptr,
                                true, false, false, true, true, false);
}

void MidiInOutRenameObject::loadPortName (int portIndex)
{
    auto* device = MidiController::getInstance();
    const auto defaultName = getDefaultPortName (portIndex);
    titleLabel->setText (defaultName + " Port rename", juce::dontSendNotification);

    juce::String custom;

    // A custom name is looked up only while the serial is known and a host is reachable; an empty
    // answer falls back to the default name.
    if (device != nullptr && device->serialText.isNotEmpty())
        if (auto* host = getHost())
            custom = host->getDeviceProperty (device->serialText, defaultName);

    shownName = custom.isNotEmpty() ? custom : defaultName;
    nameEditor->setText (shownName, juce::dontSendNotification);
}

void MidiInOutRenameObject::storePortName (int portIndex, const juce::String& key, const juce::String& value)
{
    auto* device = MidiController::getInstance();
    auto* host = getHost();

    // An emptied field stores nothing, and nothing is stored without a serial or a host.
    if (value.isEmpty() || device == nullptr || device->serialText.isEmpty() || host == nullptr)
        return;

    host->setDeviceProperty (device->serialText, key, value);

    if (grid != nullptr)
        grid->updatePortName (portIndex);

    host->portRenamed (portIndex);
}

void MidiInOutRenameObject::resetAllPortNames()
{
    const int ports = getNumPorts();

    // Covers all 2P inputs and outputs, storing each default name as the value under its own key;
    // the open port's field shows the default at once.
    for (int i = 0; i < 2 * ports; ++i)
    {
        const auto defaultName = getDefaultPortName (i);
        storePortName (i, defaultName, defaultName);

        if (i == port)
            nameEditor->setText (defaultName, juce::dontSendNotification);
    }

    if (grid != nullptr)
        grid->repaint();
}

//==============================================================================
void MidiInOutRenameObject::buttonClicked (juce::Button* button)
{
    if (button == resetButton.get())
    {
        // Only the field changes here; the default is stored when the window closes with apply.
        nameEditor->setText (getDefaultPortName (port), juce::dontSendNotification);
    }
    else if (button == resetAllButton.get())
    {
        resetAllPortNames();
    }
    else if (button == closeButton.get())
    {
        closeWindow (true);
    }
}

bool MidiInOutRenameObject::keyPressed (const juce::KeyPress& key)
{
    // Escape on one of the buttons: the box would apply the name as it closes.
    if (! key.isKeyCode (juce::KeyPress::escapeKey))
        return false;

    closeWindow (false);
    return true;
}

void MidiInOutRenameObject::closeWindow (bool apply)
{
    // The name is stored first, while the grid and the host are still reachable, and only then is
    // the box taken off the screen.
    closePanel (apply);

    // The box deletes this window later; the key or click that closed it reaches nothing else.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
    {
        box->exitModalState (0);
        box->setVisible (false);
    }
}

void MidiInOutRenameObject::closePanel (bool apply)
{
    if (closed)
        return;

    closed = true;

    // A name equal to the one shown when the window opened is not written again.
    if (apply && nameEditor->getText() != shownName)
        storePortName (port, getDefaultPortName (port), nameEditor->getText());
}

void MidiInOutRenameObject::paint (juce::Graphics& g)
{
    // A one-pixel accent rule is drawn under the title.
    g.fillAll (PanelStyle::panelBackground);
    g.setColour (PanelStyle::accent);
    g.fillRect (16, 65, 285, 1);
}
