/*
 * Hosts the full-settings window's content: a viewport that owns the list of port rows, plus the
 * entry points through which editors push model changes into that list. refresh matches the list
 * to the connected product and refills its rows. The two name refreshers update one row's input or
 * output name unless matching rebuilt the list. Each entry point first reads the product's port
 * count from the controller singleton, and when that count is zero it does nothing or hides the
 * window.
 */
#include "settings/FullMap.h"
#include "ui/PanelStyle.h"
#include "settings/FullMapWindow.h"
#include "ui/EditorHost.h"

namespace
{
    // Host-slot ports plus local ports, or 0 when no controller instance exists. Callers treat 0
    // as no product connected.
    int getNumProductPorts()
    {
        auto* device = MidiController::getInstance();
        return device != nullptr ? device->getNumUsbHostPorts() + device->getNumLocalPorts() : 0;
    }
}

FullMap::FullMap (EditorHost* owner) : host (owner)
{
    setName ("FullMap");

    addAndMakeVisible (viewport);
    viewport.setScrollBarsShown (true, false, false, false);
    viewport.setScrollBarThickness (4);

    auto ownedList = std::make_unique<FullMapList> (this);
    // The raw pointer is kept before ownership passes to the viewport, whose true flag makes it
    // delete the list.
    list = ownedList.get();
    viewport.setViewedComponent (ownedList.release(), true);

    viewport.setBounds (0, 0, 1120, 600);
    setSize (1120, 600);
}

FullMap::~FullMap()
{
    // Detaching the viewed component lets the viewport delete the list it owns. The pointer is
    // cleared so it no longer refers to the deleted list.
    viewport.setViewedComponent (nullptr);
    list = nullptr;
}

void FullMap::userTriedToCloseWindow()
{
    setVisible (false);
}

void FullMap::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void FullMap::resized()
{
    viewport.setSize (getWidth(), getHeight());
    list->setSize (getWidth(), getHeight());
}

void FullMap::refresh()
{
    // Counted before any early return, so calls made without a host or product are counted too.
    ++refreshCount;

    if (host == nullptr)
        return;

    auto* window = findParentComponentOfClass<FullMapWindow>();

    if (window != nullptr)
        window->updateTitle();

    if (getNumProductPorts() == 0)
    {
        // The host's toggle hides a visible window.
        if (window != nullptr && window->isVisible())
            host->showFullSettings();

        return;
    }

    list->matchConnectedProduct();
    list->refreshRows();
}

void FullMap::refreshPortName (int portIndex)
{
    const int numPorts = getNumProductPorts();

    if (numPorts == 0 || portIndex < 0)
        return;

    // A rebuilt list has just named every row.
    if (! list->matchConnectedProduct())
    {
        // With 4 ports, index 2 refreshes row 2's input name and index 6 refreshes row 2's output
        // name.
        if (portIndex < numPorts)
        {
            if (auto* row = getRow (portIndex))
                row->refreshInputName();
        }
        else if (auto* row = getRow (portIndex - numPorts))
        {
            row->refreshOutputName();
        }
    }

    // Repaints even when the list was rebuilt or no row matched.
    repaint();
}

void FullMap::refreshHostPortName (int recordIndex)
{
    auto* device = MidiController::getInstance();

    if (getNumProductPorts() == 0 || device == nullptr)
        return;

    const int hostPorts = device->getNumUsbHostPorts();

    // Records outside 0..2A-1 are ignored. With A = 2 host ports, record 3 refreshes the output
    // name of row 1.
    if (! list->matchConnectedProduct() && juce::isPositiveAndBelow (recordIndex, 2 * hostPorts))
    {
        if (recordIndex < hostPorts)
        {
            if (auto* row = getRow (recordIndex))
                row->refreshInputName();
        }
        else if (auto* row = getRow (recordIndex - hostPorts))
        {
            row->refreshOutputName();
        }
    }

    repaint();
}

FullMapObject* FullMap::getRow (int index)
{
    return list->getRow (index);
}
