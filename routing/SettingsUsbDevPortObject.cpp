/*
 * Builds and runs the panel that switches one USB device's input and output cables on and off.
 * setDevice must be called first, because it creates the UsbPortMaskEdit that every click goes
 * through; clicks made before that do nothing. Each toggle asks the edit to change its own copy of
 * the mask. A refused click puts the toggles back to the copy and shows the reason in red for
 * three seconds, while a stored click updates the Reset button. closePanel runs only once, and the
 * destructor also calls it: it hands the copy to the device model, redraws the reservations it
 * emptied and, if a write was marked, refreshes the routing grid and starts its timer.
 */
#include "routing/SettingsUsbDevPortObject.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "routing/RouterListCommon.h"
#include "routing/UsbPortsReservation.h"
#include "device/DeviceClock.h"

namespace
{
    const juce::Colour descriptionColour (0xffeb663e);
    const juce::Colour refusalColour (0xfffe0000);
    const juce::Colour neutralColour (0xfff2f2f2);

    // How long refuse leaves its message up before the description comes back.
    constexpr int refusalShownMs = 3000;

    // Every label here is a styled label placed at fixed pixel bounds, because resized does
    // nothing.
    std::unique_ptr<juce::Label> makeLabel (const juce::String& text, float fontHeight, juce::Rectangle<int> bounds)
    {
        auto label = PanelStyle::makeLabel ("new label", text, fontHeight);
        label->setBounds (bounds);
        return label;
    }
}

// The description goes through TRANS each time it is shown. The two refusal messages are shown as
// they stand.
const juce::String SettingsUsbDevPortObject::description (
    "Above ports are device ports\n- Input device port is output port on Pv\n- Output device port is input port on Pv");
const juce::String SettingsUsbDevPortObject::lastCableMessage (
    juce::String ("You must enable at least one input or output\nDisabling all ") + "ports" + " is not allowed");
const juce::String SettingsUsbDevPortObject::tableFullMessage (
    "The ports of 16 devices are set already\nThis device's ports can't be changed");

// All controls are created at fixed positions inside the fixed 480 by 140 size set at the end.
SettingsUsbDevPortObject::SettingsUsbDevPortObject (RouterListCommon* gridThatOpened, int record, int kind)
    : grid (gridThatOpened), recordIndex (record), routerKind (kind)
{
    setName ("SettingsUsbDevPortObject");

    nameLabel = makeLabel ("-", 15.0f, { 13, 4, 272, 24 });
    addAndMakeVisible (*nameLabel);

    resetButton = std::make_unique<juce::TextButton> ("new button");
    resetButton->setButtonText (TRANS ("Reset"));
    resetButton->setTooltip (TRANS ("Click to reset all ports to enabled"));
    resetButton->setBounds (16, 64, 48, 22);
    resetButton->addListener (this);
    RiskyControls::guard (*resetButton);
    addAndMakeVisible (*resetButton);

    pidValueLabel = makeLabel ("-", 15.0f, { 416, 4, 54, 24 });
    vidLabel = makeLabel (TRANS ("VID:"), 15.0f, { 288, 4, 40, 24 });
    vidValueLabel = makeLabel ("-", 15.0f, { 323, 4, 53, 24 });
    pidLabel = makeLabel (TRANS ("PID:"), 15.0f, { 380, 4, 40, 24 });
    inputsLabel = makeLabel (TRANS ("Inputs"), 15.0f, { 416, 52, 54, 24 });
    outputsLabel = makeLabel (TRANS ("Outputs"), 15.0f, { 415, 73, 54, 24 });
    descriptionLabel = makeLabel (TRANS (description), 13.0f, { 16, 96, 248, 40 });
    descriptionLabel->setColour (juce::Label::textColourId, PanelStyle::accent);

    for (auto* label : { pidValueLabel.get(), vidLabel.get(), vidValueLabel.get(), pidLabel.get(), inputsLabel.get(),
                         outputsLabel.get(), descriptionLabel.get() })
        addAndMakeVisible (*label);

    autoDisableToggle = std::make_unique<juce::ToggleButton> ("new toggle button");
    autoDisableToggle->setButtonText (TRANS ("Auto-disable port reservation"));
    autoDisableToggle->setTooltip (TRANS ("If this checkbox is enabled, when a USB port is disabled from this screen, if a "
                                          "corresponding port reservation is found, it will be automatically removed"));
    // Freeing reservations is on by default. closePanel reads this toggle only when the panel
    // closes.
    autoDisableToggle->setToggleState (true, juce::dontSendNotification);
    autoDisableToggle->setBounds (289, 112, 179, 17);
    autoDisableToggle->addListener (this);
    addAndMakeVisible (*autoDisableToggle);

    for (int i = 0; i < numCables; ++i)
    {
        // Two-digit numbers start further to the left. For i = 9 the label goes at (int) (73 +
        // 190.8) = 263, whereas the first formula would give 78 + 189 = 267. The toggle below it
        // stays at 80 + 189 = 269.
        const int labelX = i < 9 ? 78 + 21 * i : (int) (73 + 21.2 * i);
        cableLabels[i] = makeLabel (juce::String::formatted ("%d", i + 1), 12.0f, { labelX, 37, 26, 18 });
        addAndMakeVisible (*cableLabels[i]);

        inputToggles[i] = std::make_unique<juce::ToggleButton> ("new toggle in port");
        inputToggles[i]->setBounds (80 + 21 * i, 57, 18, 18);
        outputToggles[i] = std::make_unique<juce::ToggleButton> ("new toggle out port");
        outputToggles[i]->setBounds (80 + 21 * i, 77, 18, 18);

        for (auto* toggle : { inputToggles[i].get(), outputToggles[i].get() })
        {
            toggle->addListener (this);
            addAndMakeVisible (*toggle);
        }
    }

    // The box that opens the panel hands the focus to the panel itself, not to the first cable's
    // toggle: Return or Space switches no cable off unasked. Tab moves the focus onto the toggles.
    RiskyControls::takeFocusOnOpen (*this);

    setSize (480, 140);
    resetButton->setColour (juce::TextButton::buttonColourId, neutralColour);
}

SettingsUsbDevPortObject::~SettingsUsbDevPortObject()
{
    // Destroying the panel applies its edits, as if it had been closed with apply. If the panel
    // was already closed, nothing more happens.
    closePanel (true);
}

//==============================================================================
void SettingsUsbDevPortObject::setDevice (const UsbHostDevice& record)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Each call creates a fresh edit from the model's stored mask. Any copy the previous edit held
    // is dropped without being applied.
    edit = std::make_unique<UsbPortMaskEdit> (*device, record);

    const auto vidPid = (juce::uint32) record.vidPid;
    // The low 16 bits of vidPid are shown as the PID and the high 16 bits as the VID. The format
    // has no width, so 0x0ABC shows as "ABCh".
    pidValueLabel->setText (juce::String::formatted ("%0Xh", vidPid & 0xFFFF), juce::dontSendNotification);
    vidValueLabel->setText (juce::String::formatted ("%0Xh", (vidPid >> 16) & 0xFFFF), juce::dontSendNotification);
    nameLabel->setText (record.getName(), juce::dontSendNotification);
    // Before this point edit is null, so showPortStates would disable every toggle.
    showPortStates (edit->getOpeningMask());
}

void SettingsUsbDevPortObject::showPortStates (juce::uint32 mask)
{
    for (int i = 0; i < numCables; ++i)
    {
        inputToggles[i]->setEnabled (edit != nullptr && edit->hasInputCable (i));
        // Input cable i is mask bit 16 + i and output cable i is bit i; input cable 2, for
        // example, reads bit 18. A toggle for a cable the device lacks is disabled but still shows
        // its bit.
        inputToggles[i]->setToggleState (((mask >> (16 + i)) & 1) != 0, juce::dontSendNotification);
        outputToggles[i]->setEnabled (edit != nullptr && edit->hasOutputCable (i));
        outputToggles[i]->setToggleState (((mask >> i) & 1) != 0, juce::dontSendNotification);
    }
}

//==============================================================================
void SettingsUsbDevPortObject::buttonClicked (juce::Button* button)
{
    auto* device = MidiController::getInstance();

    // Once the panel has closed, its edit is final, so late clicks are ignored.
    if (device == nullptr || edit == nullptr || closed)
        return;

    if (button == resetButton.get())
    {
        // The toggles show all cables on before the edit decides. A tableFull refusal then puts
        // them back to the copy's mask, and an unchanged result leaves them matching it.
        showPortStates (UsbPortMaskEdit::allEnabled);
        const auto result = edit->resetAll (*device);

        if (result == UsbPortMaskEdit::Result::tableFull)
            refuse (tableFullMessage);
        else if (result == UsbPortMaskEdit::Result::stored)
            updateResetButton();

        return;
    }

    for (int i = 0; i < numCables; ++i)
    {
        if (button == inputToggles[i].get())  { toggleInputPort (i); return; }
        if (button == outputToggles[i].get()) { toggleOutputPort (i); return; }
    }

    // The "Auto-disable port reservation" toggle is read when the panel closes.
}

void SettingsUsbDevPortObject::toggleOutputPort (int cable)  { toggleCable (false, cable); }
void SettingsUsbDevPortObject::toggleInputPort (int cable)   { toggleCable (true, cable); }

void SettingsUsbDevPortObject::toggleCable (bool inputCable, int cable)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || edit == nullptr)
        return;

    // By the time buttonClicked runs, the click has already flipped the toggle, so its state is
    // the value being asked for.
    auto& toggle = inputCable ? *inputToggles[cable] : *outputToggles[cable];

    switch (edit->setCable (*device, inputCable, cable, toggle.getToggleState()))
    {
        case UsbPortMaskEdit::Result::lastCableRefused:
            checkSomePortEnabled();
            refuse (lastCableMessage);
            break;

        case UsbPortMaskEdit::Result::tableFull:
            refuse (tableFullMessage);
            break;

        case UsbPortMaskEdit::Result::stored:
            showDescription();
            updateResetButton();
            break;

        case UsbPortMaskEdit::Result::unchanged:
            break;
    }
}

bool SettingsUsbDevPortObject::checkSomePortEnabled()
{
    showDescription();

    // Only enabled toggles count, so bits for cables the device lacks never make a device look as
    // if it still has a cable on. This matches UsbPortMaskEdit::keepsSomeCable.
    for (int i = 0; i < numCables; ++i)
        if ((inputToggles[i]->isEnabled() && inputToggles[i]->getToggleState())
             || (outputToggles[i]->isEnabled() && outputToggles[i]->getToggleState()))
            return true;

    return false;
}

void SettingsUsbDevPortObject::showDescription()
{
    descriptionLabel->setText (TRANS (description), juce::dontSendNotification);
    descriptionLabel->setColour (juce::Label::textColourId, descriptionColour);
}

void SettingsUsbDevPortObject::refuse (const juce::String& message)
{
    // The copy was not changed, so showing it again undoes the click on screen.
    if (edit != nullptr)
        showPortStates (edit->getMask());

    descriptionLabel->setText (message, juce::dontSendNotification);
    descriptionLabel->setColour (juce::Label::textColourId, refusalColour);

    // The panel may be deleted within the three seconds. The SafePointer then comes back null and
    // the callback does nothing.
    juce::Component::SafePointer<SettingsUsbDevPortObject> safeThis (this);
    DeviceClock::get().callAfter (refusalShownMs, [safeThis]
    {
        if (auto* panel = safeThis.getComponent())
            panel->showDescription();
    });
}

void SettingsUsbDevPortObject::updateResetButton()
{
    auto* device = MidiController::getInstance();

    // With no entry for the device and none free, the button is left as it was.
    if (device == nullptr || edit == nullptr || edit->findSlot (*device) < 0)
        return;

    // Any mask other than all enabled, for example one with a single output cable off, turns the
    // button on and gives it the description colour.
    const bool ownMask = edit->getMask() != UsbPortMaskEdit::allEnabled;
    resetButton->setEnabled (ownMask);
    resetButton->setColour (juce::TextButton::buttonColourId, ownMask ? descriptionColour : neutralColour);
}

//==============================================================================
void SettingsUsbDevPortObject::closePanel (bool apply)
{
    if (closed)
        return;

    // The flag is set before any check, so the destructor's call after an explicit close does
    // nothing, and a second explicit close does nothing either.
    closed = true;
    auto* device = MidiController::getInstance();
    auto* view = grid != nullptr ? grid->getUsbPortsReservation() : nullptr;

    // Closing without apply drops the copy: the model, the reservations and the grid stay
    // untouched.
    if (! apply || device == nullptr || edit == nullptr || view == nullptr)
        return;

    // The auto-disable toggle is read only here. Its state decides whether reservations on cables
    // just switched off are emptied.
    const auto emptied = edit->close (*device, view->getTable(), autoDisableToggle->getToggleState());

    // The emptied entries are redrawn row by row, but only while the reservation view is open.
    if (grid->isReservationViewOpen())
        for (auto entry : emptied)
            view->showReservation (entry);

    // Nothing was marked when the copy ended up back at its opening mask, or when no table entry
    // was left for it.
    if (! edit->wasMarked())
        return;

    // The grid's map is refreshed and its reservation view closed before its timer is restarted
    // with its debounce delay.
    grid->hostListRefreshPending = true;
    grid->refreshFullMap();

    if (grid->isReservationViewOpen())
        grid->togglePortReservationView();

    grid->startTimer (RouterListCommon::debounceMs);
}

void SettingsUsbDevPortObject::paint (juce::Graphics& g)
{
    // A 1-pixel accent line, 448 pixels long, separates the name row from the cable rows below it.
    g.fillAll (PanelStyle::panelBackground);
    g.setColour (PanelStyle::accent);
    g.fillRect (16, 32, 448, 1);
}
