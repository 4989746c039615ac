/*
 * Edits the product's user velocity curves through a drawing area and keeps the device model's
 * curves in step with it, leaving the rules for which firmware has curves and which curves are
 * known or marked to UserCurveEdits. refreshChoices fills the curve selector from the connected
 * product. showSelectedCurve then draws the selected curve, or an empty drawing when its value is
 * not known. A drawn or loaded curve is marked through scheduleCurveWrite and written by the timer
 * once the edits stop, while a reset marks curves and queues them with sendWhenFree. Grid size and
 * the last curve folder live in the host's properties file, and file dialogs call back through
 * SafePointers so that a closed editor is never touched.
 */
#include "editors/VelocityCurvesClass.h"
#include "files/LastFolders.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "device/EditorFlush.h"
#include "editors/CurveDrawGeometry.h"
#include "editors/CurveTextFile.h"
#include "editors/UserCurveEdits.h"
#include "device/MidiController.h"
#include "ui/EditorHost.h"
#include "ui/BoxPresenter.h"
#include "ui/FileDialog.h"
#include "editors/Mapper.h"

namespace
{
    // Every button built by setUpButton takes these two colours for its off and on states.
    const juce::Colour buttonColour (0xffff7c07);
    const juce::Colour buttonOnColour (0xffff9d44);
    const juce::Colour hintColour (0xffd8d8d8);

    // The grid combo offers sizes 1 to 32, and each item's id equals its size, so a size can be
    // selected or read back without a lookup.
    constexpr int numGridChoices = 32;

    void styleLabel (juce::Label& label, const juce::String& text, float height, juce::Justification justification)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (PanelStyle::regularFont (height));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }
}

// Controls are built before setSize so that the resized() it triggers lays out existing
// components. resetCurves (false, false) puts the factory curves into the model without writing
// anything, and does nothing when no device instance exists.
VelocityCurvesClass::VelocityCurvesClass (Mapper* owner)
    : ownerMapper (owner)
{
    setName ("velocityCurvesClass");
    setUpControls();
    setSize (796, 400);

    updateEnablement (false);
    resetCurves (false, false);

    // These four are built and laid out but hidden from the start; nothing in this file shows them
    // again.
    clearOnStartToggle.setVisible (false);
    clearCurveButton.setVisible (false);
    zeroLabel.setVisible (false);
    fullScaleLabel.setVisible (false);
}

VelocityCurvesClass::~VelocityCurvesClass()
{
    // Stopped so that a pending debounce cannot fire into an editor that is being destroyed.
    stopTimer();
}

void VelocityCurvesClass::setUpControls()
{
    // Each button gets this editor as its listener, so buttonClicked tells them apart by address.
    auto setUpButton = [this] (juce::TextButton& button, const juce::String& text, const juce::String& tooltip)
    {
        button.setButtonText (TRANS (text));
        button.setTooltip (TRANS (tooltip));
        button.setColour (juce::TextButton::buttonColourId, buttonColour);
        button.setColour (juce::TextButton::buttonOnColourId, buttonOnColour);
        button.addListener (this);
        addAndMakeVisible (button);
    };

    setUpButton (resetAllCurvesButton, "Reset all to default", "Click to reset all curves to their default values");

    curveSelector.setTooltip (TRANS ("Curves:\n\nSelect here which user curve to edit"));
    curveSelector.setTextWhenNothingSelected (TRANS ("Select curve to edit"));
    curveSelector.setTextWhenNoChoicesAvailable (TRANS ("Select a curve"));
    curveSelector.setEditableText (false);
    curveSelector.setJustificationType (juce::Justification::centred);
    curveSelector.addListener (this);
    addAndMakeVisible (curveSelector);

    setUpButton (resetCurveButton, "Reset this to default", "Click to reset the selected curve to default");

    styleLabel (zeroLabel, TRANS ("0"), 15.0f, juce::Justification::centredLeft);
    addAndMakeVisible (zeroLabel);
    styleLabel (fullScaleLabel, TRANS ("127"), 15.0f, juce::Justification::centredLeft);
    addAndMakeVisible (fullScaleLabel);

    setUpButton (clearCurveButton, "Clear this curve", "Clear selected curve");

    // These are the three buttons that throw curve values away.
    for (auto* reset : { &resetAllCurvesButton, &resetCurveButton, &clearCurveButton })
        RiskyControls::guard (*reset);

    clearOnStartToggle.setButtonText (TRANS ("Clear on start"));
    clearOnStartToggle.setTooltip (TRANS ("Check to replace the whole curve when starting edition"));
    clearOnStartToggle.addListener (this);
    addAndMakeVisible (clearOnStartToggle);

    styleLabel (shiftHintLabel, TRANS ("SHIFT + mouse to draw constant values"), 13.0f, juce::Justification::centred);
    shiftHintLabel.setColour (juce::Label::textColourId, hintColour);
    addAndMakeVisible (shiftHintLabel);

    setUpButton (loadButton, "Load curve from file", "Load curve from text file");
    setUpButton (saveButton, "Save curve to file", "Save current curve to text file");

    drawingArea.setName ("CurveDrawComponent");
    drawingArea.setSize (384, 384);
    addAndMakeVisible (drawingArea);

    styleLabel (ctrlHintLabel, TRANS ("CTRL + mouse to draw lines"), 13.0f, juce::Justification::centred);
    ctrlHintLabel.setColour (juce::Label::textColourId, hintColour);
    addAndMakeVisible (ctrlHintLabel);

    // Ids start at 1 because a ComboBox id of 0 means "nothing selected".
    for (int size = 1; size <= numGridChoices; ++size)
        gridCombo.addItem (juce::String (size), size);

    gridCombo.setTooltip (TRANS ("Select the grid size fot the curve drawing"));
    gridCombo.setTextWhenNothingSelected (TRANS ("Grid"));
    gridCombo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
    gridCombo.setEditableText (false);
    gridCombo.setJustificationType (juce::Justification::centredLeft);
    gridCombo.addListener (this);
    addAndMakeVisible (gridCombo);

    styleLabel (gridLabel, TRANS ("Grid size"), 15.0f, juce::Justification::centredLeft);
    addAndMakeVisible (gridLabel);
}

//==============================================================================
void VelocityCurvesClass::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void VelocityCurvesClass::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    auto r = [] (float value) { return juce::roundToInt (value); };

    // Worked case at 796 by 400: bw is 136 and bh is 24. buttonBox (0.1856, 0.3) gives x = 148 -
    // 68 = 80 and y = 120 - 24 = 96, so the button is centred on cx and its bottom edge lies at
    // cy.
    const auto bw = r (0.1713f * w);
    const auto bh = r (0.06f * h);
    auto buttonBox = [&] (float cx, float cy) { return juce::Rectangle<int> (r (cx * w) - bw / 2, r (cy * h) - bh, bw, bh); };

    resetAllCurvesButton.setBounds (buttonBox (0.1856f, 0.3f));
    curveSelector.setBounds (r (0.1856f * w) - bw / 2, r (0.12f * h), bw, bh);
    resetCurveButton.setBounds (buttonBox (0.1856f, 0.4f));
    clearCurveButton.setBounds (buttonBox (0.3169f, 0.34f));
    clearOnStartToggle.setBounds (r (0.12f * w), r (0.82f * h), bw, 18);
    shiftHintLabel.setBounds (r (0.025f * w), r (0.9125f * h), r (0.3287f * w), 19);
    loadButton.setBounds (buttonBox (0.1856f, 0.6725f));
    saveButton.setBounds (buttonBox (0.1856f, 0.7725f));

    // At 796 by 400, dw and dh are both 392 and the centre is at 528, so the drawing is a 392
    // square at (332, 4).
    const auto dw = r (0.4925f * w);
    const auto dh = r (0.98f * h);
    drawingArea.setBounds (r (0.6637f * w) - dw / 2, r (0.5f * h) - dh / 2, dw, dh);

    ctrlHintLabel.setBounds (r (0.025f * w), r (0.95f * h), r (0.3287f * w), 19);

    const auto gh = r (0.06f * h);
    gridCombo.setBounds (r (0.1913f * w), r (0.51f * h) - gh / 2, r (0.07f * w), gh);
    gridLabel.setBounds (r (0.0988f * w), r (0.51f * h) - 12, r (0.0813f * w), 24);

    // The axis labels (hidden) sit beside the bottom left and the top right of the drawing.
    zeroLabel.setBounds (drawingArea.getX() - 40, drawingArea.getBottom() - 24, 40, 24);
    fullScaleLabel.setBounds (drawingArea.getRight(), drawingArea.getY(), 40, 24);
}

//==============================================================================
void VelocityCurvesClass::refreshChoices()
{
    // A gridSize above 32 selects id 0, which leaves the combo showing "Grid" while the drawing
    // still uses that size.
    gridSize = CurveDrawGeometry::gridSizeFromSetting (readGridSetting());
    gridCombo.setSelectedId (gridSize <= numGridChoices ? gridSize : 0, juce::dontSendNotification);

    // Cleared without notification so comboBoxChanged is not called for the emptied selector.
    curveSelector.clear (juce::dontSendNotification);

    // Without a device the selector stays empty, getSelectedCurve gives -1 and showSelectedCurve
    // clears the drawing.
    if (auto* device = MidiController::getInstance())
    {
        // Items are added in curve order with id curve + 1, so a selected item index is the
        // model's curve index.
        for (int curve = 0; curve < device->getNumVelocityCurves(); ++curve)
            curveSelector.addItem (juce::String::formatted ("User curve %d", curve + 1), curve + 1);

        // An initialSelection of -1 leaves nothing selected, which is the case for a firmware
        // without curves.
        curveSelector.setSelectedItemIndex (UserCurveEdits::initialSelection (*device), juce::dontSendNotification);
    }

    // The drawing follows the new selection.
    showSelectedCurve();
}

void VelocityCurvesClass::updateEnablement (bool allowed)
{
    auto* device = MidiController::getInstance();
    // A missing device does not block enabling: then only allowed decides, e.g. allowed with host
    // firmware 3.8 gives false, while allowed with no device gives true.
    const auto enabled = allowed && (device == nullptr || UserCurveEdits::isEditingAvailable (device->hostFirmwareVersion));

    setEnabled (enabled);

    // Each control is disabled on its own as well as through the parent.
    for (juce::Component* control : { (juce::Component*) &resetAllCurvesButton, (juce::Component*) &resetCurveButton,
                                      (juce::Component*) &curveSelector, (juce::Component*) &loadButton,
                                      (juce::Component*) &saveButton, (juce::Component*) &clearCurveButton,
                                      (juce::Component*) &clearOnStartToggle, (juce::Component*) &drawingArea })
        control->setEnabled (enabled);

    // The selected curve was read, or its value is no longer known (a write of it went unanswered
    // or was refused): the drawing follows. Not during a stroke, which stores itself when it ends.
    const bool known = device != nullptr && UserCurveEdits::isKnownCurve (*device, getSelectedCurve());

    // The drawing is redrawn only when the known state changes, so a routine enablement call does
    // not overwrite a curve the user is looking at.
    if (known != shownCurveKnown && ! drawingArea.isMouseDown())
        showSelectedCurve();
}

int VelocityCurvesClass::getSelectedCurve() const
{
    return curveSelector.getSelectedItemIndex();
}

void VelocityCurvesClass::showSelectedCurve()
{
    auto* device = MidiController::getInstance();
    const auto curve = getSelectedCurve();

    // A curve not read from the product holds the tool's factory values: the drawing stays empty.
    shownCurveKnown = device != nullptr && UserCurveEdits::isKnownCurve (*device, curve);

    if (shownCurveKnown)
        drawingArea.showCurve (device->userCurves[curve]);
    else
        drawingArea.clearPoints();
}

bool VelocityCurvesClass::takesCurveEdits() const
{
    auto* device = MidiController::getInstance();
    // loadCurveFile uses this same test, so a file is loaded only where a stroke would be taken.
    return isEnabled() && device != nullptr && UserCurveEdits::isKnownCurve (*device, getSelectedCurve());
}

//==============================================================================
void VelocityCurvesClass::resetCurves (bool write, bool selectedOnly)
{
    auto* device = MidiController::getInstance();

    // Without a device, neither the model nor the drawing is touched.
    if (device == nullptr)
        return;

    // The model is reset even when nothing will be written, e.g. from the constructor or on
    // firmware that cannot write curves.
    UserCurveEdits::resetCurves (*device, getSelectedCurve(), selectedOnly);
    const bool writes = write && UserCurveEdits::canWriteCurves (device->hostFirmwareVersion);

    // A reset that is written makes its curves whole values the product is to hold: shown after that.
    if (writes)
    {
        device->postAsyncMessage (statusText, "Writing curves settings...");

        // With selectedOnly, only the selected curve goes out as a whole value and the other
        // curves wait until they are read; with -1 every curve goes out whole. sendWhenFree is
        // called only when something was marked.
        if (UserCurveEdits::markAllCurves (*device, selectedOnly ? getSelectedCurve() : -1))
            device->sendWhenFree (kindVelocityCurve);
    }

    // The marks can make the selected curve known, so the drawing is refreshed only after them.
    showSelectedCurve();

    refreshFullSettings();
}

void VelocityCurvesClass::scheduleCurveWrite()
{
    // Stopping first restarts the debounce on each edit: edits at 0 ms and 1500 ms give a single
    // write at 3500 ms.
    stopTimer();
    auto* device = MidiController::getInstance();

    if (device != nullptr && UserCurveEdits::markEditedCurve (*device, getSelectedCurve()))
    {
        startTimer (writeDelayMs);
        refreshFullSettings();
        return;
    }

    // The edit was not marked (no curve, no firmware support, or the curve matches the product),
    // but another curve may still be waiting, so its timer is started again.
    resumeWaitingCurveWrite();
}

void VelocityCurvesClass::resumeWaitingCurveWrite()
{
    auto* device = MidiController::getInstance();

    // A debounce that is already running is left alone, so this never pushes a waiting write
    // further back.
    if (! isTimerRunning() && device != nullptr && UserCurveEdits::hasWaitingCurveWrite (*device))
        startTimer (writeDelayMs);
}

void VelocityCurvesClass::timerCallback()
{
    writePendingEdits();
}

void VelocityCurvesClass::writePendingEdits()
{
    flushEditorWrites (*this);
}

//==============================================================================
void VelocityCurvesClass::comboBoxChanged (juce::ComboBox* comboBox)
{
    // Changing the selection only redraws; nothing is marked or written.
    if (comboBox == &curveSelector)
    {
        showSelectedCurve();
    }
    else if (comboBox == &gridCombo && gridCombo.getSelectedItemIndex() >= 0)
    {
        // Index 2 is id 3 and size 3. The drawing repaints its grid, and the size is stored as
        // text for the next refreshChoices.
        gridSize = gridCombo.getSelectedItemIndex() + 1;
        drawingArea.repaint();
        storeGridSetting (juce::String (gridSize));
    }
}

void VelocityCurvesClass::buttonClicked (juce::Button* button)
{
    // Both reset buttons write; the clear button only empties the drawing.
    if (button == &resetAllCurvesButton)
        resetCurves (true, false);
    else if (button == &resetCurveButton)
        resetCurves (true, true);
    else if (button == &clearCurveButton)
        drawingArea.clearPoints();
    else if (button == &loadButton)
        showLoadChooser();
    else if (button == &saveButton)
        showSaveChooser();
}

//==============================================================================
EditorHost* VelocityCurvesClass::getHost() const
{
    // Without an owner mapper there is no host, so there are no properties, no boxes and no
    // full-settings refresh.
    return ownerMapper != nullptr ? ownerMapper->getHost() : nullptr;
}

juce::PropertiesFile* VelocityCurvesClass::getProperties() const
{
    auto* host = getHost();
    return host != nullptr ? host->getPropertiesFile() : nullptr;
}

juce::String VelocityCurvesClass::readGridSetting() const
{
    auto* properties = getProperties();

    // A missing or unreadable properties file gives an empty setting, which gridSizeFromSetting
    // turns into a size.
    if (properties == nullptr || ! properties->isValidFile())
        return {};

    return properties->getValue (gridSettingKey);
}

void VelocityCurvesClass::storeGridSetting (const juce::String& text)
{
    auto* properties = getProperties();

    if (properties == nullptr || ! properties->isValidFile())
        return;

    properties->setValue (gridSettingKey, text);
    // Marks the file so that the properties file's own save picks up the change.
    properties->setNeedsToBeSaved (true);
}

void VelocityCurvesClass::refreshFullSettings()
{
    if (auto* host = getHost())
        host->refreshFullSettings();
}

//==============================================================================
void VelocityCurvesClass::requestStorageAccess()
{
    // The permission answer can arrive after the editor is gone; only a refusal reaching a live
    // editor shows the warning.
    juce::Component::SafePointer<VelocityCurvesClass> safeThis (this);

    juce::RuntimePermissions::request (juce::RuntimePermissions::writeExternalStorage, [safeThis] (bool granted)
    {
        if (granted || safeThis == nullptr)
            return;

        if (auto* host = safeThis->getHost())
            host->getBoxPresenter().show (juce::MessageBoxOptions()
                                          .withIconType (juce::MessageBoxIconType::WarningIcon)
                                          .withTitle (TRANS ("Permissions warning"))
                                          .withMessage (TRANS ("External storage access permission not granted, some files may be inaccessible."))
                                          .withButton (TRANS ("OK")));
    });
}

void VelocityCurvesClass::showFileError (const juce::String& text)
{
    if (auto* host = getHost())
        host->getBoxPresenter().show (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::InfoIcon)
                                      .withTitle ("Error")
                                      .withMessage (text)
                                      .withButton (TRANS ("OK")));
}

void VelocityCurvesClass::showSaveChooser()
{
    // A cleared drawing holds no curve: nothing to choose a file for.
    if (auto error = CurveTextFile::checkCurveToSave (drawingArea.getPoints()); error.isNotEmpty())
        return showFileError (error);

    // The request is not awaited: the dialog opens while the permission is still being asked for.
    requestStorageAccess();

    FileDialog::Request dialog;
    dialog.title = TRANS ("Save curve to file...");
    // The default name curve.txt sits in the last curve folder, or in the working directory when
    // that folder is gone.
    dialog.initialFile = LastFolders::folderFor (LastFolders::Kind::curves, getProperties()).getChildFile ("curve.txt");
    dialog.pattern = curveFilePattern;
    dialog.saving = true;

    juce::Component::SafePointer<VelocityCurvesClass> safeThis (this);

    // Assigning a new dialog destroys any dialog still held from the last load or save.
    curveChooser = std::make_unique<FileDialog> (dialog, [safeThis] (const juce::URL& location)
    {
        if (safeThis == nullptr || location.isEmpty())
            return;

        // The folder is remembered before the save, so a failed save still updates it.
        LastFolders::remember (LastFolders::Kind::curves, location, safeThis->getProperties());

        if (auto error = safeThis->saveCurveFile (location); error.isNotEmpty())
            if (auto* host = safeThis->getHost())
                host->getBoxPresenter().show (FileDialog::saveFailureBox (location, error));
    });
}

juce::String VelocityCurvesClass::saveCurveFile (const juce::URL& location)
{
    // An existing file is replaced only once the new one is completely written.
    return CurveTextFile::save (location, drawingArea.getPoints());
}

void VelocityCurvesClass::showLoadChooser()
{
    requestStorageAccess();

    FileDialog::Request dialog;
    dialog.title = TRANS ("Load curve from file...");
    dialog.initialFile = LastFolders::folderFor (LastFolders::Kind::curves, getProperties());
    dialog.pattern = curveFilePattern;
    dialog.nameReadOnly = true;

    juce::Component::SafePointer<VelocityCurvesClass> safeThis (this);

    curveChooser = std::make_unique<FileDialog> (dialog, [safeThis] (const juce::URL& location)
    {
        if (safeThis == nullptr || location.isEmpty())
            return;

        LastFolders::remember (LastFolders::Kind::curves, location, safeThis->getProperties());

        if (auto error = safeThis->loadCurveFile (location); error.isNotEmpty())
            safeThis->showFileError (error);
    });
}

juce::String VelocityCurvesClass::loadCurveFile (const juce::URL& location)
{
    auto* device = MidiController::getInstance();
    const auto curve = getSelectedCurve();

    // The checks run from the cheapest to the file read: a bad index, then an unknown curve, then
    // the file. Any failure returns before the model or drawing changes.
    if (auto error = CurveTextFile::checkSelectedCurve (curve, device != nullptr ? device->getNumVelocityCurves() : 0);
        error.isNotEmpty())
        return error;

    if (! takesCurveEdits())
        return CurveTextFile::curveNotRead;

    const auto result = CurveTextFile::load (location);

    if (! result.values.has_value())
        return result.error;

    // The device is not null here because takesCurveEdits requires it. The model is filled first,
    // so that scheduleCurveWrite compares the loaded values with what the product holds.
    packCurve (*result.values, device->userCurves[curve]);
    drawingArea.showValues (*result.values);
    scheduleCurveWrite();
    return {};
}
