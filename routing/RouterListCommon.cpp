/*
 * Implements the routing grid component. The constructor makes every fixed widget hidden: group
 * labels and icons, each slot's Ports and lock buttons, pencils, hub labels and notices. Input
 * buttons and output toggles are made on first need. rebuildGrid computes a RouterGridLayout and
 * applies it to these widgets, then runs applyEnablement and updateRoutes. Selecting an input and
 * clicking an output toggles a route through edits; a debounce timer then writes the pending
 * changes. The reservation view lives in a viewport between the columns. Call-out panels for slot
 * settings and renames are kept in callOuts so they can be dismissed together. Scheduled rebuilds
 * run only while the grid is showing.
 */
#include "routing/RouterListCommon.h"
#include "ui/PanelStyle.h"
#include "routing/RouterCommon.h"
#include "routing/RouterGridEnablement.h"
#include "routing/RouterGridRefresh.h"
#include "routing/RouterImages.h"
#include "routing/UsbPortsReservation.h"
#include "routing/SettingsUsbDevPortObject.h"
#include "routing/MidiInOutRenameObject.h"
#include "ui/EditorHost.h"
#include "device/ProductTables.h"

namespace
{
    const juce::Colour hubHeadingColour (0xffc0c0c0);
    // Tick colour of an output toggle that the selected input routes to; unticked toggles use
    // white.
    const juce::Colour tickSelectedColour (0xffffa500);

    /** The word the notices and tooltips name the ports with. */
    const juce::String portWord ("MIDI");

    // Every label of the grid is made through PanelStyle, differing only in text colour.
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float fontHeight, juce::Colour colour)
    {
        auto label = PanelStyle::makeLabel ("new label", text, fontHeight);
        label->setColour (juce::Label::textColourId, colour);
        return label;
    }

    /** A group's icon; its picture is decoded when a product first shows the group (see layoutGroupLabels). */
    std::unique_ptr<juce::ImageButton> makeIcon (const juce::String& text, juce::Point<int> size)
    {
        auto icon = std::make_unique<juce::ImageButton> ("new button");
        icon->setButtonText (text);
        icon->setSize (size.x, size.y);
        return icon;
    }

    // Every port row has the same height; only its position and width differ.
    void placeRow (juce::Component& c, int x, int y, int width)
    {
        c.setBounds (x, y, width, RouterGridLayout::rowHeight);
    }
}

//==============================================================================
RouterListCommon::RouterListCommon (juce::Component* ownerTab) : owner (ownerTab)
{
    // The grid fills its whole area: nothing beneath it needs painting.
    setOpaque (true);

    // The pictures are loaded once here and handed to setPicture, which skips a button that
    // already shows the same one.
    lockedImage = RouterImages::locked();
    unlockedImage = RouterImages::unlocked();
    usbAImage = RouterImages::usbA();
    usbCImage = RouterImages::usbC();
    bluetoothImage = RouterImages::bluetooth();
    midiImage = RouterImages::midi();
    // Used only by makePencil below, within this constructor, so capturing it by reference is
    // enough.
    const auto pencil = RouterImages::pencil();

    // Each child starts hidden; rebuildGrid and layoutGroupLabels decide what shows.
    auto addHidden = [this] (juce::Component& c) { addChildComponent (c); };

    hostInputsLabel = makeLabel (TRANS ("USB Host Inputs"), 14.0f, PanelStyle::accent);
    hostOutputsLabel = makeLabel (TRANS ("USB Host Outputs\n"), 14.0f, PanelStyle::accent);
    deviceInputsLabel = makeLabel (TRANS ("USB Device Inputs"), 14.0f, PanelStyle::accent);
    deviceOutputsLabel = makeLabel (TRANS ("USB Device Outputs"), 14.0f, PanelStyle::accent);
    bluetoothInputLabel = makeLabel (TRANS ("Bluetooth Input"), 14.0f, PanelStyle::accent);
    bluetoothOutputLabel = makeLabel (TRANS ("Bluetooth Output"), 14.0f, PanelStyle::accent);
    midiInputsLabel = makeLabel (TRANS ("MIDI Inputs"), 14.0f, PanelStyle::accent);
    midiOutputsLabel = makeLabel (TRANS ("MIDI Outputs"), 14.0f, PanelStyle::accent);

    hostInputsIcon = makeIcon ("USB-A Inputs", RouterGridLayout::getIconSize (RouterGridLayout::hostGroup));
    hostOutputsIcon = makeIcon ("USB-A Outputs", RouterGridLayout::getIconSize (RouterGridLayout::hostGroup));
    deviceInputsIcon = makeIcon ("USB-C Inputs", RouterGridLayout::getIconSize (RouterGridLayout::usbDeviceGroup));
    deviceOutputsIcon = makeIcon ("USB-C Outputs", RouterGridLayout::getIconSize (RouterGridLayout::usbDeviceGroup));
    bluetoothInputIcon = makeIcon ("Bluetooth Input", RouterGridLayout::getIconSize (RouterGridLayout::bluetoothGroup));
    bluetoothOutputIcon = makeIcon ("Bluetooth Output", RouterGridLayout::getIconSize (RouterGridLayout::bluetoothGroup));
    midiInputsIcon = makeIcon ("MIDI Inputs", RouterGridLayout::getIconSize (RouterGridLayout::midiGroup));
    midiOutputsIcon = makeIcon ("MIDI Outputs", RouterGridLayout::getIconSize (RouterGridLayout::midiGroup));

    for (auto* c : { (juce::Component*) hostInputsLabel.get(), (juce::Component*) hostOutputsLabel.get(),
                     (juce::Component*) deviceInputsLabel.get(), (juce::Component*) deviceOutputsLabel.get(),
                     (juce::Component*) bluetoothInputLabel.get(), (juce::Component*) bluetoothOutputLabel.get(),
                     (juce::Component*) midiInputsLabel.get(), (juce::Component*) midiOutputsLabel.get(),
                     (juce::Component*) hostInputsIcon.get(), (juce::Component*) hostOutputsIcon.get(),
                     (juce::Component*) deviceInputsIcon.get(), (juce::Component*) deviceOutputsIcon.get(),
                     (juce::Component*) bluetoothInputIcon.get(), (juce::Component*) bluetoothOutputIcon.get(),
                     (juce::Component*) midiInputsIcon.get(), (juce::Component*) midiOutputsIcon.get() })
        addHidden (*c);

    reservationViewport = std::make_unique<juce::Viewport> ("new viewport");
    reservationViewport->setScrollBarsShown (false, false);
    // Starting bounds only: once the view exists, rebuildGrid resets them from the layout.
    reservationViewport->setBounds (192, 24, 350, 318);
    addHidden (*reservationViewport);

    // The per-slot buttons are made for every one of hostSlotCapacity slots here, so rebuildGrid
    // and applyEnablement use them with no null check.
    for (int i = 0; i < hostSlotCapacity; ++i)
    {
        auto makePorts = [this] (const juce::String& direction)
        {
            auto button = std::make_unique<juce::TextButton> ("new button");
            button->setButtonText (TRANS ("Ports"));
            button->setTooltip (TRANS ("Click to enable/disable USB " + portWord + " " + direction + " ports of this device"));
            button->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
            button->addListener (this);
            return button;
        };

        auto makeLock = [this] (const juce::String& tooltip)
        {
            auto button = std::make_unique<juce::ImageButton> ("new button");
            RouterImages::setPicture (*button, unlockedImage);
            button->setTooltip (TRANS (tooltip));
            button->addListener (this);
            return button;
        };

        // An In slot's Ports button acts on the device's output cables, and an Out slot's on its
        // inputs: the same halves of the cable mask that RouterGridEnablement tests.
        hostInPortButtons[i] = makePorts ("outputs");
        hostInLockButtons[i] = makeLock ("Click to lock or unlock USB " + portWord + " input port to a specific device output");
        hostOutPortButtons[i] = makePorts ("inputs");
        hostOutLockButtons[i] = makeLock ("Click to lock or unlock USB " + portWord + " output port to a specific device input");

        for (auto* c : { (juce::Component*) hostInPortButtons[i].get(), (juce::Component*) hostInLockButtons[i].get(),
                         (juce::Component*) hostOutPortButtons[i].get(), (juce::Component*) hostOutLockButtons[i].get() })
            addHidden (*c);
    }

    // A pencil pair exists for every port slot, so rebuildGrid indexes them freely.
    for (int i = 0; i < portSlotCapacity; ++i)
    {
        auto makePencil = [this, &pencil] (const char* name)
        {
            auto button = std::make_unique<juce::ImageButton> (name);
            RouterImages::setPicture (*button, pencil);
            button->setTooltip (TRANS ("Click to edit the name"));
            button->addListener (this);
            return button;
        };

        inputNameButtons[i] = makePencil ("buttonInputName");
        outputNameButtons[i] = makePencil ("buttonOutputName");
        addHidden (*inputNameButtons[i]);
        addHidden (*outputNameButtons[i]);
    }

    // The label texts are placeholders; rebuildGrid sets each heading's text and position.
    for (int i = 0; i < RouterGridLayout::hubHeadingCapacity; ++i)
    {
        hubLabelsIn[i] = makeLabel (TRANS ("Hub port In"), 15.0f, hubHeadingColour);
        hubLabelsOut[i] = makeLabel (TRANS ("Hub port"), 15.0f, hubHeadingColour);
        addHidden (*hubLabelsIn[i]);
        addHidden (*hubLabelsOut[i]);
    }

    noDeviceInLabel = makeLabel (TRANS (RouterGridLayout::noDeviceNotice), 15.0f, PanelStyle::noticeColour);
    noDeviceOutLabel = makeLabel (TRANS (RouterGridLayout::noDeviceNotice), 15.0f, PanelStyle::noticeColour);
    availableInLabel = makeLabel (TRANS ("Available host In " + portWord + " ports"), 15.0f, PanelStyle::noticeColour);
    availableOutLabel = makeLabel (TRANS ("Available host Out " + portWord + " ports"), 15.0f, PanelStyle::noticeColour);

    for (auto* c : { noDeviceInLabel.get(), noDeviceOutLabel.get(), availableInLabel.get(), availableOutLabel.get() })
        addHidden (*c);

    // Whatever product is present now, this leaves all group labels and icons hidden until the
    // first rebuild.
    layoutGroupLabels (false);
    setSize (800, 448);
}

RouterListCommon::~RouterListCommon()
{
    // The timer is stopped first so that no debounced write fires during destruction; the open
    // panels are closed with apply false.
    stopTimer();
    dismissCallOuts (false);
}

//==============================================================================
RouterCommon* RouterListCommon::getTab() const
{
    // Null when the owner is not a RouterCommon; every step that needs the tab is then skipped.
    return dynamic_cast<RouterCommon*> (owner);
}

void RouterListCommon::refreshFullMap()
{
    if (auto* tab = getTab())
        if (auto* host = tab->getHost())
            host->refreshFullSettings();
}

UsbPortsReservation* RouterListCommon::getUsbPortsReservation()
{
    if (reservationViewport == nullptr)
        return nullptr;

    // Made when first needed: a product with host ports, or the user, asks for it.
    if (findUsbPortsReservation() == nullptr)
    {
        // The viewport deletes the view when it is replaced or destroyed. Enabling right away
        // makes a new view follow enableOutputs at once.
        reservationViewport->setViewedComponent (new UsbPortsReservation (this, routerKind), true);
        enableReservationView();
    }

    return findUsbPortsReservation();
}

UsbPortsReservation* RouterListCommon::findUsbPortsReservation() const
{
    return reservationViewport != nullptr ? dynamic_cast<UsbPortsReservation*> (reservationViewport->getViewedComponent()) : nullptr;
}

bool RouterListCommon::isReservationViewOpen() const
{
    // "Open" means the viewport is visible; the view itself may exist while closed.
    return reservationViewport != nullptr && reservationViewport->isVisible();
}

int RouterListCommon::getNumShownPorts() const
{
    // The same cap the layout uses, so indices below it are valid in both.
    return juce::jmin (layout.hostPorts + layout.localPorts, (int) portSlotCapacity);
}

//==============================================================================
void RouterListCommon::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
    paintRouteLines (g);
}

void RouterListCommon::paintRouteLines (juce::Graphics& g)
{
    for (auto& route : routes.lines)
    {
        // Each line carries its own opacity and thickness from RouteLines.
        g.setColour (juce::Colour (RouteLines::routeColour).withAlpha (route.opacity));
        g.drawLine (route.line, route.thickness);
    }
}

void RouterListCommon::updateRoutes()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // The new lines are compared with the old ones first, so only the area that changed is
    // repainted.
    auto updated = RouteLines::compute (*device, layout, getWidth(), getSelectedInput(), isReservationViewOpen());
    const auto changed = RouteLines::changedArea (routes, updated);
    routes = std::move (updated);

    for (int j = 0; j < portSlotCapacity; ++j)
    {
        if (auto* toggle = outputToggles[j].get())
        {
            // dontSendNotification: showing the routing must not reach buttonClicked and toggle a
            // route.
            toggle->setToggleState (routes.ticked[j], juce::dontSendNotification);
            toggle->setColour (juce::ToggleButton::tickColourId, routes.ticked[j] ? tickSelectedColour : juce::Colours::white);
        }
    }

    // Only the lines that changed are drawn again; a toggle or button repaints itself when its
    // own state changes.
    if (! changed.isEmpty())
        repaint (changed);
}

//==============================================================================
int RouterListCommon::getSelectedInput() const
{
    // The input buttons share one radio group, so at most one is on; the first one found is
    // returned.
    for (int i = 0; i < portSlotCapacity; ++i)
        if (inputButtons[i] != nullptr && inputButtons[i]->getToggleState())
            return i;

    return -1;
}

void RouterListCommon::clearInputSelection()
{
    const int selected = getSelectedInput();

    if (selected < 0)
        return;

    // Deselecting without notification, then redrawing the routes with no input selected.
    inputButtons[selected]->setToggleState (false, juce::dontSendNotification);
    updateRoutes();
}

void RouterListCommon::buttonClicked (juce::Button* button)
{
    // An Out slot's Ports button passes its output record index a + i, the numbering
    // openHostPortSettings and the records use.
    const int a = layout.hostPorts;

    for (int i = 0; i < hostSlotCapacity; ++i)
    {
        if (button == hostInPortButtons[i].get())  { openHostPortSettings (button, (juce::uint8) i); return; }
        if (button == hostOutPortButtons[i].get()) { openHostPortSettings (button, (juce::uint8) (a + i)); return; }
    }

    for (int i = 0; i < hostSlotCapacity; ++i)
    {
        // A lock click only opens the reservation view; while the view is open it does nothing
        // here.
        if (button == hostInLockButtons[i].get() || button == hostOutLockButtons[i].get())
        {
            if (! isReservationViewOpen())
                togglePortReservationView();

            return;
        }
    }

    const int ports = getNumShownPorts();

    for (int i = 0; i < ports; ++i)
    {
        if (button == inputNameButtons[i].get())  { openPortRename (button, i); return; }
        // Outputs are numbered after all shown inputs: with 20 ports, output 3 is passed as 23,
        // the numbering updatePortName decodes.
        if (button == outputNameButtons[i].get()) { openPortRename (button, ports + i); return; }
    }

    // Any other button is taken as an input or output click.
    toggleInputSelection (button);
}

void RouterListCommon::toggleInputSelection (const juce::Component* clicked)
{
    for (int i = 0; i < portSlotCapacity; ++i)
    {
        if (clicked != inputButtons[i].get() || clicked == nullptr)
            continue;

        // The rows changed by clicks were noted as they were clicked: a waiting write does not
        // hold the selection, and the next output click edits the input shown selected.
        if (isReservationViewOpen())
        {
            // While the view is open, host-slot inputs cannot be selected. A product port's input
            // first closes the view, applying its reservations, and is then selected.
            if (i < layout.hostPorts)
                return;

            togglePortReservationView();
        }

        auto& input = *inputButtons[i];
        // Clicking the selected input deselects it; selecting another one turns the previous one
        // off through the radio group.
        input.setToggleState (! input.getToggleState(), juce::dontSendNotification);
        updateRoutes();
        return;
    }

    for (int j = 0; j < portSlotCapacity; ++j)
    {
        if (clicked != nullptr && clicked == outputToggles[j].get())
        {
            toggleRoute (j);
            return;
        }
    }
}

void RouterListCommon::toggleRoute (int output)
{
    auto* device = MidiController::getInstance();
    const int selected = getSelectedInput();

    if (device == nullptr || selected < 0)
        return;

    if (isReservationViewOpen())
    {
        // The same rule as for inputs: host-slot outputs are ignored while the view is open.
        if (output < layout.hostPorts)
            return;

        togglePortReservationView();
    }

    // Nothing changes when edits refuses the toggle. Otherwise startTimer restarts the countdown
    // on each click, so a burst of clicks is written once after debounceMs of quiet.
    if (! edits.toggleRoute (*device, selected, output))
        return;

    startTimer (debounceMs);
    refreshFullMap();
    updateRoutes();
}

void RouterListCommon::timerCallback()
{
    // One shot: the timer runs again only when the next edit starts it.
    stopTimer();
    writePendingChanges();
}

void RouterListCommon::writePendingChanges()
{
    if (auto* device = MidiController::getInstance())
        edits.writePendingChanges (*device);
}

void RouterListCommon::writeRouterSettings()
{
    if (auto* device = MidiController::getInstance())
        edits.writeRouterSettings (*device);
}

void RouterListCommon::clearRouter()
{
    // The view is closed with apply true before the preset is cleared.
    if (isReservationViewOpen())
        togglePortReservationView();

    if (auto* device = MidiController::getInstance())
        RouterEdits::clearCurrentPreset (*device);

    // The cleared routing is shown, then the whole router settings are written at once instead of
    // through the debounce.
    rebuildGrid();
    refreshFullMap();
    writeRouterSettings();
}

void RouterListCommon::resetRouter (bool, bool)
{
}

// Only acts while a debounced write waits. It stops that write and hands the changed rows to
// edits.markChangedRows instead.
void RouterListCommon::flushEdits()
{
    if (! isTimerRunning())
        return;

    stopTimer();

    if (auto* device = MidiController::getInstance())
        edits.markChangedRows (*device);
}

void RouterListCommon::markWaitingEdits()
{
    if (auto* device = MidiController::getInstance())
        edits.markChangedRows (*device);
}

void RouterListCommon::productLost()
{
    // The next product's grid is shown from its top.
    if (auto* tab = getTab())
        tab->scrollGridTo (0);

    dismissCallOuts (false);
    stopTimer();
    edits.forgetChangedRows();
    // A host-list refresh asked for by an earlier close of the view no longer applies.
    hostListRefreshPending = false;

    if (auto* view = findUsbPortsReservation())
        view->productLost();

    // Closed with apply false, so nothing is applied to the product that went away.
    if (isReservationViewOpen())
        closeReservationView (false);
}

//==============================================================================
void RouterListCommon::togglePortReservationView()
{
    if (isReservationViewOpen())
        closeReservationView (true);
    else
        openReservationView();
}

void RouterListCommon::closeReservationView (bool apply)
{
    // getUsbPortsReservation makes the view if it does not exist yet.
    auto* view = getUsbPortsReservation();
    auto* device = MidiController::getInstance();

    // Reservations are applied only when both checks pass; otherwise the view closes without
    // applying them.
    if (apply && view != nullptr && device != nullptr
         && view->checkInputReservations() && view->checkOutputReservations())
    {
        view->applyReservations();

        // One pending reservation write among the 2 * a records is enough to flag a host-list
        // refresh and start the debounce timer.
        for (int i = 0; i < 2 * device->getNumUsbHostPorts(); ++i)
        {
            if (device->pendingRequests.isWrite (kindPortReservation, i))
            {
                hostListRefreshPending = true;
                startTimer (debounceMs);
                break;
            }
        }
    }

    if (view != nullptr)
        view->setOpen (false);

    reservationViewport->setVisible (false);

    if (auto* tab = getTab())
        tab->reservationViewClosed();

    // The rebuild re-enables the rows now that the view counts as closed.
    rebuildGrid();
}

void RouterListCommon::openReservationView()
{
    // Host rows cannot be selected while the view is open, so any selection is cleared before it
    // opens.
    clearInputSelection();
    reservationViewport->setVisible (true);
    // The view is made visible first, so the enablement already sees it open and disables the
    // rows.
    applyEnablement();

    if (auto* view = getUsbPortsReservation())
    {
        view->setOpen (true);
        // sendNotification: the view reacts as it would to a click on its own toggle.
        view->showAllToggle->setToggleState (false, juce::sendNotification);
    }

    if (auto* tab = getTab())
        tab->scrollGridTo (reservationViewport->getY());

    updateRoutes();
}

//==============================================================================
void RouterListCommon::openHostPortSettings (juce::Component* clicked, juce::uint8 slot)
{
    auto* device = MidiController::getInstance();

    // Out slots pass a + i, so that index must also lie below numUsedHostRecords.
    if (device == nullptr || clicked == nullptr || slot >= MidiController::numUsedHostRecords)
        return;

    auto panel = std::make_unique<SettingsUsbDevPortObject> (this, slot, routerKind);
    panel->setDevice (device->usbHostDevices()[slot]);
    launchCallOut (std::move (panel), *clicked);
}

void RouterListCommon::openPortRename (juce::Component* clicked, int port)
{
    if (clicked != nullptr)
        launchCallOut (std::make_unique<MidiInOutRenameObject> (this, port, routerKind), *clicked);
}

void RouterListCommon::launchCallOut (std::unique_ptr<juce::Component> content, juce::Component& clicked)
{
    // Boxes the user closed are deleted by JUCE; their SafePointers turn null and are dropped
    // here.
    callOuts.removeIf ([] (const juce::Component::SafePointer<juce::CallOutBox>& box) { return box == nullptr; });

    // The box opens inside the window that holds the grid, moved in where the button lies near its
    // edge: never partly outside the window, nor off the screen with it.
    auto* window = EditorHost::findHostComponent (clicked);

    if (window == nullptr)
        window = clicked.getTopLevelComponent();

    // The clicked button's bounds, converted into the window's coordinates, are what the box
    // points at.
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content), window->getLocalArea (&clicked, clicked.getLocalBounds()),
                                                        window);

    // Inside the window, Tab goes round the box's own controls, and the box gives the focus to the
    // panel as it opens: the panel takes it itself, or hands it to its first control (the rename
    // window's name field).
    box.setFocusContainerType (juce::Component::FocusContainerType::keyboardFocusContainer);
    box.grabKeyboardFocus();

    // The click that closes the box only closes it: it reaches nothing beneath (a route toggle
    // under it would write a route).
    box.setDismissalMouseClicksAreAlwaysConsumed (true);
    callOuts.add (&box);
}

void RouterListCommon::dismissCallOuts (bool apply)
{
    for (auto& box : callOuts)
    {
        if (auto* b = box.getComponent())
        {
            // The panel applies (or drops) its edit now, while everything it reaches still exists;
            // its box deletes it later.
            for (auto* child : b->getChildren())
                if (auto* panel = dynamic_cast<RouterCallOutPanel*> (child))
                    panel->closePanel (apply);

            // Hidden and taken out of its modal state now; deleting it is left to the box.
            b->exitModalState (0);
            b->setVisible (false);
        }
    }

    callOuts.clear();
}

//==============================================================================
juce::TextButton& RouterListCommon::createInputButton (int index)
{
    if (inputButtons[index] == nullptr)
    {
        inputButtons[index] = std::make_unique<juce::TextButton> ("MidiInButton");
        // Radio group 1 keeps the input selection exclusive.
        inputButtons[index]->setRadioGroupId (1);
        inputButtons[index]->setColour (juce::TextButton::buttonOnColourId, PanelStyle::accent);
        inputButtons[index]->addListener (this);
        addChildComponent (*inputButtons[index]);
        // Raised above the children added before it, without taking the keyboard focus.
        inputButtons[index]->toFront (false);
    }

    return *inputButtons[index];
}

juce::ToggleButton& RouterListCommon::createOutputToggle (int index)
{
    if (outputToggles[index] == nullptr)
    {
        outputToggles[index] = std::make_unique<juce::ToggleButton> ("MidiOutToggleButton");
        // The tick shows the routing, never a click of its own.
        outputToggles[index]->setClickingTogglesState (false);
        outputToggles[index]->addListener (this);
        addChildComponent (*outputToggles[index]);
        outputToggles[index]->toFront (false);
    }

    return *outputToggles[index];
}

void RouterListCommon::scheduleRebuild()
{
    rebuildScheduled = true;
    // The time that rebuildWhenDue measures a stalled read from.
    lastRefreshTime = juce::Time::getMillisecondCounter();
}

void RouterListCommon::rebuildIfScheduled()
{
    if (rebuildScheduled)
        rebuildGrid();
}

void RouterListCommon::rebuildWhenDue()
{
    // A hidden grid never rebuilds here; parentHierarchyChanged catches up when it shows.
    if (! rebuildScheduled || ! isShowing())
        return;

    auto* device = MidiController::getInstance();

    // With no device the rebuild runs anyway: rebuildGrid then only clears the flag.
    if (device == nullptr
         || RouterGridRefresh::rebuildIsDue (*device, juce::Time::getMillisecondCounter() - lastRefreshTime))
        rebuildGrid();
}

void RouterListCommon::parentHierarchyChanged()
{
    // Brought to the front (or onto the screen) with a rebuild waiting: shown up to date at once.
    if (isShowing())
        rebuildIfScheduled();
}

void RouterListCommon::rebuildGrid()
{
    // Cleared before the device check, so a missing device does not leave a rebuild pending.
    rebuildScheduled = false;
    ++rebuildCount;
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Rows come and go with the product's data: the view stays where the user scrolled it.
    auto* tab = getTab();
    RouterViewport::Rebuild keepPlace (tab != nullptr ? &tab->getViewport() : nullptr);

    const int w = getWidth();
    // The whole layout is replaced; all the placement below reads from it.
    layout = RouterGridLayout::compute (*device, w);

    const int ports = getNumShownPorts();
    const int outX = RouterGridLayout::outputX (w);

    for (int i = 0; i < portSlotCapacity; ++i)
    {
        // Buttons past the shown ports are hidden but kept for a later product with more ports.
        const bool exists = i < ports;

        if (exists)
        {
            auto& input = createInputButton (i);
            input.setButtonText (layout.inputNames[i]);
            input.setTooltip (layout.inputTooltips[i]);
            input.setVisible (layout.inputs[i].shown);

            if (layout.inputs[i].shown)
                placeRow (input, RouterGridLayout::inputX, layout.inputs[i].y, RouterGridLayout::inputWidth);

            auto& output = createOutputToggle (i);
            output.setButtonText (layout.outputNames[i]);
            output.setTooltip (layout.outputTooltips[i]);
            output.setVisible (layout.outputs[i].shown);

            if (layout.outputs[i].shown)
                placeRow (output, outX, layout.outputs[i].y, RouterGridLayout::outputWidth);
        }
        else
        {
            if (inputButtons[i] != nullptr)  inputButtons[i]->setVisible (false);
            if (outputToggles[i] != nullptr) outputToggles[i]->setVisible (false);
        }

        const bool pencils = exists && layout.nameButtonShown[i];
        inputNameButtons[i]->setVisible (pencils);
        outputNameButtons[i]->setVisible (pencils);

        if (pencils)
        {
            // Each 16 px pencil is centred on its row: 32 px left of the inputs and 16 px right of
            // the outputs.
            inputNameButtons[i]->setBounds (RouterGridLayout::inputX - 32, layout.inputs[i].centreY() - 8, 16, 16);
            outputNameButtons[i]->setBounds (outX + RouterGridLayout::outputWidth + 16, layout.outputs[i].centreY() - 8, 16, 16);
        }
    }

    // A selected input whose row went away is no longer selected.
    const int selected = getSelectedInput();

    // inputButtons[selected] exists, since getSelectedInput found it.
    if (selected >= 0 && ! inputButtons[selected]->isVisible())
        inputButtons[selected]->setToggleState (false, juce::dontSendNotification);

    for (int s = 0; s < hostSlotCapacity; ++s)
    {
        // A slot at or past hostPorts hides its buttons even if an earlier product showed them.
        const bool inShown = s < layout.hostPorts && layout.inputs[s].shown;
        const bool outShown = s < layout.hostPorts && layout.outputs[s].shown;
        hostInPortButtons[s]->setVisible (inShown);
        hostInLockButtons[s]->setVisible (inShown);
        hostOutPortButtons[s]->setVisible (outShown);
        hostOutLockButtons[s]->setVisible (outShown);

        if (inShown)
        {
            const int centre = layout.inputs[s].centreY();
            // The lock sits at x 8 and the Ports button at x 32, both left of the input column at
            // inputX (72).
            hostInLockButtons[s]->setBounds (8, centre - 8, 16, 16);
            hostInPortButtons[s]->setBounds (32, centre - 9, 32, 18);
        }

        if (outShown)
        {
            const int centre = layout.outputs[s].centreY();
            const int right = outX + RouterGridLayout::outputWidth;
            // On the right, the Ports button comes 8 px after the output column and the lock 48 px
            // after it.
            hostOutPortButtons[s]->setBounds (right + 8, centre - 9, 32, 18);
            hostOutLockButtons[s]->setBounds (right + 48, centre - 8, 16, 16);
        }
    }

    for (int k = 0; k < RouterGridLayout::hubHeadingCapacity; ++k)
    {
        auto placeHeading = [] (juce::Label& label, const juce::Array<RouterGridLayout::HubHeading>& headings, int index, int x, int width)
        {
            const bool shown = index < headings.size();
            label.setVisible (shown);

            if (shown)
            {
                label.setText (headings.getReference (index).text, juce::dontSendNotification);
                label.setBounds (x, headings.getReference (index).y, width, RouterGridLayout::rowHeight);
            }
        };

        placeHeading (*hubLabelsIn[k], layout.hubHeadingsIn, k, RouterGridLayout::inputX, RouterGridLayout::inputWidth);
        placeHeading (*hubLabelsOut[k], layout.hubHeadingsOut, k, outX, RouterGridLayout::outputWidth);
    }

    // Text is replaced only when the notice has some, so a notice without text keeps the label's
    // earlier text.
    auto placeNotice = [] (juce::Label& label, const RouterGridLayout::Notice& notice)
    {
        label.setVisible (notice.shown);
        label.setBounds (notice.bounds);

        if (notice.text.isNotEmpty())
            label.setText (TRANS (notice.text), juce::dontSendNotification);
    };

    placeNotice (*noDeviceInLabel, layout.noDeviceIn);
    placeNotice (*noDeviceOutLabel, layout.noDeviceOut);
    placeNotice (*availableInLabel, layout.availableIn);
    placeNotice (*availableOutLabel, layout.availableOut);

    int height = layout.height;
    // The size is set first; the group labels and the reservation view are placed against it.
    setSize (w, height);
    layoutGroupLabels (true);

    // The reservation view spans the space between the two columns, from above the host heading.
    // Without host ports there is none to lay out unless it was made before.
    if (auto* view = layout.hostPorts > 0 ? getUsbPortsReservation() : findUsbPortsReservation())
    {
        // The view starts 46 px above the host inputs label and spans from that label's right edge
        // to the host outputs icon's left edge. layoutRows returns the extra height its rows need
        // beyond the space left, and the grid grows by that much.
        const int top = hostInputsLabel->getY() - 46;
        const int x0 = hostInputsLabel->getRight();
        const int x1 = hostOutputsIcon->getX();
        const int extra = view->layoutRows (height - top);

        if (extra > 0)
            setSize (w, height + extra);

        // The viewport stops 10 px above the grid's bottom, including the extra rows.
        reservationViewport->setBounds (x0, top, x1 - x0, height - 10 - top + extra);
        view->setSize (x1 - x0, height - 10 - top + extra);
        view->updateForProduct();
    }

    // Enablement and routes come last, once every widget has its final place.
    applyEnablement();
    updateRoutes();
}

void RouterListCommon::layoutGroupLabels (bool visible)
{
    juce::Label* inputLabels[] = { deviceInputsLabel.get(), bluetoothInputLabel.get(), midiInputsLabel.get(), hostInputsLabel.get() };
    juce::Label* outputLabels[] = { deviceOutputsLabel.get(), bluetoothOutputLabel.get(), midiOutputsLabel.get(), hostOutputsLabel.get() };
    juce::ImageButton* inputIcons[] = { deviceInputsIcon.get(), bluetoothInputIcon.get(), midiInputsIcon.get(), hostInputsIcon.get() };
    juce::ImageButton* outputIcons[] = { deviceOutputsIcon.get(), bluetoothOutputIcon.get(), midiOutputsIcon.get(), hostOutputsIcon.get() };

    auto* device = MidiController::getInstance();

    // With no device or no host product, every group label and icon is hidden.
    if (device == nullptr || ! ProductTables::isHostCode (device->productCode))
    {
        for (int g = 0; g < RouterGridLayout::numGroups; ++g)
            for (auto* c : { (juce::Component*) inputLabels[g], (juce::Component*) outputLabels[g],
                             (juce::Component*) inputIcons[g], (juce::Component*) outputIcons[g] })
                c->setVisible (false);

        return;
    }

    const bool usbC = layout.usbCHost;
    // The host icons show the USB-C picture for products with Feature::usbCHostPorts, and the
    // USB-A one otherwise.
    const auto& hostPicture = usbC ? usbCImage : usbAImage;

    for (auto* icon : { deviceInputsIcon.get(), deviceOutputsIcon.get() })
        RouterImages::setPicture (*icon, usbCImage);

    for (auto* icon : { bluetoothInputIcon.get(), bluetoothOutputIcon.get() })
        RouterImages::setPicture (*icon, bluetoothImage);

    for (auto* icon : { midiInputsIcon.get(), midiOutputsIcon.get() })
        RouterImages::setPicture (*icon, midiImage);

    hostInputsLabel->setText (TRANS (usbC ? "USB-C Host Ins" : "USB-A Host Ins"), juce::dontSendNotification);
    hostOutputsLabel->setText (TRANS (usbC ? "USB-C Host Outs" : "USB-A Host Outs"), juce::dontSendNotification);
    // The icons carry the same text as their labels.
    hostInputsIcon->setButtonText (hostInputsLabel->getText());
    hostOutputsIcon->setButtonText (hostOutputsLabel->getText());
    RouterImages::setPicture (*hostInputsIcon, hostPicture);
    RouterImages::setPicture (*hostOutputsIcon, hostPicture);

    for (int g = 0; g < RouterGridLayout::numGroups; ++g)
    {
        const auto& in = layout.inputGroups[g];
        const auto& out = layout.outputGroups[g];
        inputLabels[g]->setBounds (in.labelBounds);
        outputLabels[g]->setBounds (out.labelBounds);
        inputIcons[g]->setCentrePosition (in.iconCentre);
        outputIcons[g]->setCentrePosition (out.iconCentre);

        // A group shows only when the caller allows it and the layout marks it shown.
        for (auto* c : { (juce::Component*) inputLabels[g], (juce::Component*) inputIcons[g] })
            c->setVisible (visible && in.shown);

        for (auto* c : { (juce::Component*) outputLabels[g], (juce::Component*) outputIcons[g] })
            c->setVisible (visible && out.shown);
    }

    noDeviceInLabel->setBounds (layout.noDeviceIn.bounds);
    noDeviceOutLabel->setBounds (layout.noDeviceOut.bounds);
    availableInLabel->setBounds (layout.availableIn.bounds);
    availableOutLabel->setBounds (layout.availableOut.bounds);
}

//==============================================================================
void RouterListCommon::updateEnablement (bool shouldEnableInputs, bool shouldEnableOutputs)
{
    // Kept for applyEnablement here and for every later rebuild.
    enableInputs = shouldEnableInputs;
    enableOutputs = shouldEnableOutputs;
    applyEnablement();
}

void RouterListCommon::applyEnablement()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    const auto e = RouterGridEnablement::compute (*device, enableInputs, enableOutputs, isReservationViewOpen());

    for (int i = 0; i < portSlotCapacity; ++i)
    {
        if (inputButtons[i] != nullptr)  inputButtons[i]->setEnabled (e.input[i]);
        if (outputToggles[i] != nullptr) outputToggles[i]->setEnabled (e.output[i]);
    }

    for (int s = 0; s < hostSlotCapacity; ++s)
    {
        const auto& slot = e.hostSlots[s];
        hostInPortButtons[s]->setEnabled (slot.inPorts);
        hostOutPortButtons[s]->setEnabled (slot.outPorts);

        // The colours are cached, so setColour (and the repaint it brings) runs only when a colour
        // changes.
        if (inPortsColours[s] != slot.inPortsColour)
            hostInPortButtons[s]->setColour (juce::TextButton::buttonColourId, juce::Colour (inPortsColours[s] = slot.inPortsColour));

        if (outPortsColours[s] != slot.outPortsColour)
            hostOutPortButtons[s]->setColour (juce::TextButton::buttonColourId, juce::Colour (outPortsColours[s] = slot.outPortsColour));

        hostInLockButtons[s]->setEnabled (slot.inLock);
        hostOutLockButtons[s]->setEnabled (slot.outLock);
    }

    // The reservation view follows enableOutputs as well.
    enableReservationView();
}

void RouterListCommon::enableReservationView()
{
    // What the view changes is sent: like the outputs, it is used only while the tab is idle.
    if (auto* view = findUsbPortsReservation())
        view->setEnabled (enableOutputs);
}

//==============================================================================
void RouterListCommon::updateHostPortName (int index)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Indices below a are input slots and the rest are output slots: with a = 8, index 10 is Out
    // slot 2.
    const int a = device->getNumUsbHostPorts();
    const bool isInput = index < a;
    const int slot = isInput ? index : index - a;

    if (juce::isPositiveAndBelow (slot, hostSlotCapacity))
    {
        juce::String tooltip;
        // The same getPortName flags as the layout's row names, cable appended.
        const auto name = device->getPortName (slot, isInput ? "In" : "Out", &tooltip, true, false, false, true, true, true);

        if (isInput && inputButtons[slot] != nullptr)
        {
            inputButtons[slot]->setButtonText (name);
            inputButtons[slot]->setTooltip (tooltip);
        }
        else if (! isInput && outputToggles[slot] != nullptr)
        {
            outputToggles[slot]->setButtonText (name);
            outputToggles[slot]->setTooltip (tooltip);
        }
    }

    // The names it offers as choices may have changed, so the reservation view refills them.
    if (auto* view = findUsbPortsReservation())
        view->scheduleDeviceChoicesRefill();
}

void RouterListCommon::updatePortName (int index)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // The numbering openPortRename uses: outputs come after all inputs.
    const int ports = device->getNumUsbHostPorts() + device->getNumLocalPorts();
    const bool isInput = index < ports;
    const int port = isInput ? index : index - ports;

    if (juce::isPositiveAndBelow (port, portSlotCapacity))
    {
        juce::String tooltip;
        const auto name = device->getPortName (port, isInput ? "In" : "Out", &tooltip, true, false, false, true, true, true);
        juce::Button* button = isInput ? (juce::Button*) inputButtons[port].get() : (juce::Button*) outputToggles[port].get();

        if (button != nullptr)
        {
            button->setButtonText (name);

            // A port the routing table has no place for keeps its notice.
            const bool unavailable = ProductTables::isHostCode (device->productCode)
                                      && port >= (isInput ? (int) MidiController::numRouterRows : 32);

            if (! unavailable)
                button->setTooltip (tooltip);
        }
    }

    if (auto* view = findUsbPortsReservation())
        view->scheduleDeviceChoicesRefill();
}

void RouterListCommon::setInputLockImage (int slot, bool reserved)
{
    // A slot out of range is ignored, and setPicture skips a button that already shows the same
    // picture.
    if (juce::isPositiveAndBelow (slot, hostSlotCapacity) && hostInLockButtons[slot] != nullptr)
        RouterImages::setPicture (*hostInLockButtons[slot], reserved ? lockedImage : unlockedImage);
}

void RouterListCommon::setOutputLockImage (int slot, bool reserved)
{
    if (juce::isPositiveAndBelow (slot, hostSlotCapacity) && hostOutLockButtons[slot] != nullptr)
        RouterImages::setPicture (*hostOutLockButtons[slot], reserved ? lockedImage : unlockedImage);
}
