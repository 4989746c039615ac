#include "routing/RouterCommon.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "ui/EditorModes.h"
#include "ui/LayoutRules.h"
#include "ui/EditorHost.h"
#include "device/ProductTables.h"

namespace
{

    std::unique_ptr<juce::TextButton> makeButton (const char* name, const juce::String& text, const juce::String& tooltip)
    {
        auto button = std::make_unique<juce::TextButton> (name);
        button->setButtonText (text);
        button->setTooltip (tooltip);
        button->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
        return button;
    }
}

RouterCommon::RouterCommon (EditorHost* owner) : host (owner)
{
    // The tab fills its whole area: nothing beneath it needs painting.
    setOpaque (true);

    buttonReset = makeButton ("buttonReset", TRANS ("Reset router"), TRANS ("Reset all routers to their default values and update device"));
    addAndMakeVisible (*buttonReset);
    buttonReset->addListener (this);
    RiskyControls::guard (*buttonReset);

    viewport = std::make_unique<RouterViewport> ("new viewport");
    viewport->setScrollBarsShown (true, false);
    addAndMakeVisible (*viewport);

    buttonClear = makeButton ("buttonClear", TRANS ("Clear router"), TRANS ("Clear all routing "));
    addAndMakeVisible (*buttonClear);
    buttonClear->addListener (this);
    RiskyControls::guard (*buttonClear);

    buttonPortReservation = makeButton ("buttonPortReservation", TRANS (getReservationCaption (nullptr)),
                                        TRANS ("Define USB Host ports reservation"));
    addAndMakeVisible (*buttonPortReservation);
    buttonPortReservation->addListener (this);

    auto list = std::make_unique<RouterListMidi> (this);
    grid = list.get();
    viewport->setViewedComponent (list.release(), true);

    setSize (800, 448);
    grid->rebuildGrid();
    updateEnablement (editorLocked);
}

RouterCommon::~RouterCommon()
{
    // An open cable panel or rename window goes first, applying nothing, while all it reaches exists.
    if (grid != nullptr)
        grid->dismissCallOuts (false);

    buttonReset = nullptr;
    viewport = nullptr;
    grid = nullptr;
    buttonClear = nullptr;
    buttonPortReservation = nullptr;
}

RouterListMidi* RouterCommon::getRouterList() const
{
    return grid;
}

void RouterCommon::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void RouterCommon::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    viewport->setBounds (0, 0, w, scaled (h, 0.8616));

    const int buttonHeight = scaled (h, 0.0536);
    const int top = scaled (h, 0.9286) - buttonHeight / 2;
    const int sideWidth = scaled (w, 0.1425);
    buttonReset->setBounds (scaled (w, 0.375) - sideWidth, top, sideWidth, buttonHeight);
    buttonClear->setBounds (scaled (w, 0.625), top, sideWidth, buttonHeight);
    const int middleWidth = scaled (w, 0.2225);
    buttonPortReservation->setBounds (w / 2 - middleWidth / 2, top, middleWidth, buttonHeight);

    // The grid takes the width left beside the scroll bar, whether or not it is tall enough to show
    // the bar yet: without a product it is short, and its rows must not move once it grows.
    if (grid != nullptr)
        grid->setSize (viewport->getWidth() - viewport->getScrollBarThickness(), grid->getHeight());

    refreshRouter();

    for (auto* button : { buttonReset.get(), buttonClear.get(), buttonPortReservation.get() })
        LayoutRules::clampControlHeight (*button);
}

void RouterCommon::visibilityChanged()
{
    // The tab is brought to the front: a grid that went out of date behind another tab is
    // rebuilt now, once.
    if (grid != nullptr && isShowing())
        grid->rebuildIfScheduled();
}

//==============================================================================
void RouterCommon::buttonClicked (juce::Button* button)
{
    if (grid == nullptr)
        return;

    if (button == buttonReset.get())
        grid->resetRouter (true, false);
    else if (button == buttonClear.get())
        grid->clearRouter();
    else if (button == buttonPortReservation.get())
        grid->togglePortReservationView();
}

void RouterCommon::resetRouter (bool, bool)
{
}

void RouterCommon::refreshRouter()
{
    auto* device = MidiController::getInstance();
    const bool reservationsKept = device != nullptr && device->hostFirmwareVersion >= 3.05f;

    buttonPortReservation->setTooltip (reservationsKept ? TRANS ("Define USB devices ports reservation")
                                                        : TRANS ("Define USB devices ports reservation\n\nPlease update the firmware to enable this feature"));

    if (grid != nullptr)
        grid->scheduleRebuild();
}

void RouterCommon::updateEnablement (int mode)
{
    lastMode = mode;
    auto* device = MidiController::getInstance();
    const bool connected = device != nullptr && device->deviceMode == 1;
    // The routing, the cable masks and the reservations are edited only once they are read.
    const bool known = connected && EditorModes::routerKnowledge (device) == 7u;
    const bool idle = known && mode == editorIdle;
    const bool unlocked = connected && mode != editorLocked;

    buttonReset->setEnabled (idle);
    buttonClear->setEnabled (idle);
    // The reservation view sends what it changes: like every control that sends, it waits while
    // the tab is busy.
    buttonPortReservation->setEnabled (idle && device->hostFirmwareVersion >= 3.05f);

    // The caption follows the product found, unless the reservation view shows its own text.
    setPortReservationButtonText (reservationViewText);

    if (grid != nullptr)
        grid->updateEnablement (unlocked, idle);
}

void RouterCommon::disableRouterButtons()
{
    for (auto* button : { buttonReset.get(), buttonClear.get(), buttonPortReservation.get() })
        button->setEnabled (false);
}

void RouterCommon::setPortReservationButtonText (const juce::String& text)
{
    reservationViewText = text;
    buttonPortReservation->setButtonText (text.isNotEmpty() ? text
                                                            : TRANS (getReservationCaption (MidiController::getInstance())));
}

const char* RouterCommon::getReservationCaption (const MidiController* device)
{
    // The connector is the product's, known from its row as soon as the product is found, before
    // anything of it is read (Feature::usbCHostPorts).
    if (device == nullptr || ProductTables::rowOf (device->productCode) == nullptr)
        return "USB Host Ports reservation";

    return ProductTables::has (device->productCode, ProductTables::Feature::usbCHostPorts)
        ? "USB-C Host Ports reservation" : "USB-A Host Ports reservation";
}

void RouterCommon::reservationViewClosed()
{
    setPortReservationButtonText ({});
    updateEnablement (lastMode);
}

void RouterCommon::scrollGridTo (int y)
{
    viewport->scrollTo (y);
}
