/*
 * A panel that lets the user pick the active preset, rename it through the selector's text, and
 * load or save a single preset file. It keeps the selector items, the file label and the Save
 * button in step with the device model and fileRecords. Loads and saves go through
 * askForStorageAccess, then showFileDialog, then loadPresetFile or savePresetFile; each callback
 * holds a SafePointer, since the panel may be gone by then. At quit, confirmSaveOnQuit prepares
 * the files, then saveQuitFiles runs again after each answer from askWhichPresetAFileHolds and
 * askAboutAFileUsedSince, the list narrowing each time until every file left can be written.
 */
#include "settings/Presets.h"
#include "files/LastFolders.h"
#include "ui/PanelStyle.h"
#include "ui/LayoutRules.h"
#include "ui/EditorHost.h"
#include "ui/BoxPresenter.h"
#include "device/MidiController.h"
#include "settings/PresetFileLoader.h"
#include "settings/PresetFileWriter.h"
#include "settings/PresetName.h"
#include "settings/PresetSelectorRules.h"
#include "device/DeviceClock.h"

#if PELLION_HAS_RESOURCES
 #include "BinaryData.h"
#endif

namespace
{

    // How long a name warning stays on the message line, in milliseconds.
    constexpr int warningMs = 2000;
    const char* const presetFilePattern = "*.pvp";

    // May return null; every caller in this file checks before using it.
    MidiController* getDevice()
    {
        return MidiController::getInstance();
    }

    void setUpLabel (juce::Label& label, float fontHeight)
    {
        label.setFont (PanelStyle::regularFont (fontHeight));
        label.setJustificationType (juce::Justification::centred);
        label.setEditable (false, false, false);
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }
}

//==============================================================================
Presets::Presets (EditorHost* ownerComponent) : owner (ownerComponent)
{
    setName ("Presets");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    presetSelector.setName ("new component");
    addAndMakeVisible (presetSelector);

    buttonLoadSinglePreset.setTooltip (TRANS ("Load a single preset from file\n"));
    buttonLoadSinglePreset.setButtonText (TRANS ("Load"));
    buttonLoadSinglePreset.setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
    buttonLoadSinglePreset.addListener (this);
    addAndMakeVisible (buttonLoadSinglePreset);

    setUpLabel (fileLabel, 13.0f);
    fileLabel.setColour (juce::Label::textColourId, juce::Colours::white);
    addAndMakeVisible (fileLabel);

    setUpLabel (messageLabel, 13.5f);
    messageLabel.setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    messageLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    // Hidden until showMessage gets text that is not empty.
    addChildComponent (messageLabel);

    editNameButton.setTooltip (TRANS ("Click to edit preset name"));
   #if PELLION_HAS_RESOURCES
    const auto pencil = juce::ImageCache::getFromMemory (BinaryData::pencilGrey_png, BinaryData::pencilGrey_pngSize);
    // One image serves the normal, over and down states.
    editNameButton.setImages (false, true, true, pencil, 1.0f, {}, pencil, 1.0f, {}, pencil, 1.0f, {});
   #endif
    editNameButton.addListener (this);
    addAndMakeVisible (editNameButton);

    buttonSaveSinglePreset.setTooltip (TRANS ("Save a single preset to file\n"));
    buttonSaveSinglePreset.setButtonText (TRANS ("Save"));
    buttonSaveSinglePreset.setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
    buttonSaveSinglePreset.addListener (this);
    addAndMakeVisible (buttonSaveSinglePreset);

    auto& selector = presetSelector.comboBox;
    selector.setTooltip (TRANS ("Select preset to use\n\nClick to edit preset name"));
    // Starts read-only; fillPresetSelector makes the text editable from host firmware 2.75.
    selector.setEditableText (false);
    selector.setJustificationType (juce::Justification::centredLeft);
    selector.setTextWhenNothingSelected (TRANS ("Select preset"));
    selector.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

    // Dialogs are opened through this member, so another launcher can take its place; by default
    // it opens a FileDialog.
    showFileDialog = [this] (const FileDialogRequest& request, std::function<void (const juce::URL&)> onChosen)
    {
        launchFileChooser (request, std::move (onChosen));
    };

    setSize (156, 72);
}

Presets::~Presets()
{
    // The open file dialog is released first, ahead of the members its callback reaches.
    fileChooser = nullptr;
}

//==============================================================================
void Presets::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void Presets::resized()
{
    using LayoutRules::scaled;
    using LayoutRules::controlHeight;
    const int w = getWidth(), h = getHeight();

    // Every size is a fraction of the panel's current size. With the default 156 by 72, the
    // buttons are about 57 pixels wide, 8 pixels in from either edge, and centred at 0.7778 of the
    // height.
    const int selectorHeight = controlHeight (scaled (h, 0.3333));
    const int buttonWidth = scaled (w, 0.3654);
    const int buttonHeight = controlHeight (scaled (h, 0.3056));
    const int buttonY = scaled (h, 0.7778) - scaled (h, 0.3056) / 2;

    presetSelector.setBounds (0, 0, w, selectorHeight);
    buttonLoadSinglePreset.setBounds (8, buttonY, buttonWidth, buttonHeight);
    buttonSaveSinglePreset.setBounds (w - buttonWidth - 8, buttonY, buttonWidth, buttonHeight);
    fileLabel.setBounds (0, scaled (h, 0.3333), scaled (w, 0.9872), 16);
    messageLabel.setBounds (0, scaled (h, 0.3472), scaled (w, 0.9872), scaled (h, 0.2222));
    // The pencil sits at 74% of the width, inside the selector's right side, and is two thirds as
    // tall as the selector.
    editNameButton.setBounds (juce::roundToInt (0.74 * w), 4, scaled (w, 0.1346),
                              juce::roundToInt (0.6667 * selectorHeight));
}

//==============================================================================
namespace
{
    juce::String defaultPresetItemText (int item)
    {
        return "Preset " + juce::String (item);
    }

    /** Whether the list holds exactly the items "Preset 1" to "Preset N" (ids 1 to N). */
    bool holdsDefaultPresetItems (const juce::ComboBox& selector, int items)
    {
        // The count, each id and each text are all checked, so a list with a renamed item is
        // refilled with the default texts.
        if (selector.getNumItems() != items)
            return false;

        for (int i = 0; i < items; ++i)
            if (selector.getItemId (i) != i + 1 || selector.getItemText (i) != defaultPresetItemText (i + 1))
                return false;

        return true;
    }
}

void Presets::fillPresetSelector()
{
    auto* device = getDevice();
    auto& selector = presetSelector.comboBox;

    if (device == nullptr)
    {
        selector.clear (juce::dontSendNotification);
        return;
    }

    // The files stay linked to the presets of the product they came from, across a replug or an upgrade.
    fileRecords.productIdentified (device->serialText);

    selector.setTooltip (TRANS (PresetSelectorRules::getTooltip (*device)));
    selector.setTextWhenNothingSelected (TRANS (PresetSelectorRules::getTextWhenNothingSelected (*device)));

    // A list that holds these items already keeps them: cleared, a list that cannot be edited would
    // blank its box, which the preset list's reset then fills again, and the bar would be drawn
    // again for the same pixels.
    const int items = PresetSelectorRules::getNumItems (*device);

    if (! holdsDefaultPresetItems (selector, items))
    {
        // Cleared without notification, so refilling the list triggers no selection change.
        selector.clear (juce::dontSendNotification);

        for (int i = 1; i <= items; ++i)
            selector.addItem (defaultPresetItemText (i), i);
    }

    // Editability is set on every fill, as the firmware may differ after a replug.
    selector.setEditableText (PresetSelectorRules::isNameEditable (*device));
}

void Presets::resetPresetList()
{
    auto& selector = presetSelector.comboBox;
    // The box shows the first preset's default text, and the label shows "-", even when there is
    // no device.
    presetSelector.showItem (0, "Preset 1");
    fileLabel.setText ("-", juce::dontSendNotification);

    auto* device = getDevice();

    if (device == nullptr)
        return;

    // The model's names go back to their reset state; then each item the list holds, up to
    // getNumPresets, gets its default text again.
    device->resetPresetNames();

    const int presets = device->getNumPresets();

    for (int i = 1; i <= juce::jmin (presets, selector.getNumItems()); ++i)
        selector.changeItemText (i, defaultPresetItemText (i));
}

void Presets::selectPreset (int preset)
{
    // An index outside the list leaves the selection as it was, but the file label is still
    // refreshed.
    if (juce::isPositiveAndBelow (preset, presetSelector.comboBox.getNumItems()))
        presetSelector.comboBox.setSelectedItemIndex (preset, juce::dontSendNotification);

    updateFileLabel (preset);
}

void Presets::getDevicePresetName (int preset, juce::String& name)
{
    auto* device = getDevice();
    name = device != nullptr ? PresetName::getDevicePresetName (*device, preset) : juce::String();
}

void Presets::setPresetItemText (int preset, const juce::String& text)
{
    auto& selector = presetSelector.comboBox;

    if (juce::isPositiveAndBelow (preset, selector.getNumItems()))
    {
        // The box goes on standing for the item it stood for, also when another item has that text.
        const bool shown = presetSelector.getShownItem() == preset;
        // Item ids are preset + 1.
        selector.changeItemText (preset + 1, text);

        if (shown)
            presetSelector.showItem (preset, text);
    }
}

bool Presets::checkPresetModified (const juce::String& selectorText)
{
    auto* device = getDevice();
    bool modified = false;

    // While another preset waits to be selected on the product, the model's current preset is not
    // the one the selector shows: nothing is compared until the switch went out.
    if (device != nullptr && getActivePreset() == device->currentPreset)
        modified = fileRecords.checkPresetModified (*device, selectorText);

    // Save is enabled only while the preset differs from its file and the controls are enabled.
    buttonSaveSinglePreset.setEnabled (modified && controlsEnabled);
    return modified;
}

void Presets::setControlsEnabled (bool enabled)
{
    controlsEnabled = enabled;

    if (enabled)
        checkPresetModified (presetSelector.comboBox.getText());
    else
        buttonSaveSinglePreset.setEnabled (false);

    buttonLoadSinglePreset.setEnabled (enabled);

    auto* device = getDevice();
    // With no device the selector is always disabled.
    presetSelector.setEnabled (device != nullptr && PresetSelectorRules::isSelectorEnabled (*device, enabled));
}

//==============================================================================
void Presets::showMessage (const juce::String& text)
{
    messageLabel.setText (text, juce::dontSendNotification);
    // Empty text hides the line.
    messageLabel.setVisible (text.isNotEmpty());
}

void Presets::showNameWarning (const juce::String& warning)
{
    // An empty warning leaves the current message untouched.
    if (warning.isEmpty())
        return;

    showMessage (warning);

    // Every warning clears the line 2000 ms later, even when a newer one came in between.
    juce::Component::SafePointer<Presets> bar (this);
    DeviceClock::get().callAfter (warningMs, [bar]
    {
        if (bar != nullptr)
            bar->showMessage ({});
    });
}

int Presets::getActivePreset() const
{
    auto* device = getDevice();
    // Without a device, preset 0 is reported as active.
    return device != nullptr ? PresetSelectorRules::getActivePreset (*device) : 0;
}

void Presets::setActivePreset (int preset)
{
    auto* device = getDevice();

    // A negative or already active preset flushes nothing and sends nothing.
    if (device == nullptr || preset < 0 || preset == getActivePreset())
        return;

    // Edits still held by a debounce belong to the preset they were made in.
    if (owner != nullptr)
        owner->flushEditorEdits();

    device->switchPreset (preset);
}

void Presets::updateFileLabel (int preset)
{
    if (! juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets))
        return;

    auto& selector = presetSelector.comboBox;
    const auto check = PresetName::check (selector.getText());

    // An invalid text in the box is replaced by the product's name for the preset once the warning
    // is shown; up to host firmware 2.75 that name is empty.
    if (! check.valid)
    {
        showNameWarning (check.warning);

        juce::String name;
        getDevicePresetName (preset, name);
        presetSelector.showItem (preset, name);
    }

    // A preset without a file shows "-".
    fileLabel.setText (presetFileNames[preset].isEmpty() ? juce::String ("-") : presetFileNames[preset],
                       juce::dontSendNotification);
    // The text is read again here, since showItem may have changed it.
    checkPresetModified (selector.getText());
}

void Presets::sendPresetName (int preset, const juce::String& name)
{
    auto* device = getDevice();

    // Settings are refreshed only when storeAndSend reports that the name changed.
    if (device != nullptr && PresetName::storeAndSend (*device, preset, name) && owner != nullptr)
        owner->refreshFullSettings();
}

//==============================================================================
juce::String Presets::savePresetFile (const juce::URL& file, int preset)
{
    auto* device = getDevice();

    if (device == nullptr)
        return {};

    const auto result = PresetFileWriter::save (*device, fileRecords, file, preset);
    // The warning shows even when the save fails on the name.
    showNameWarning (result.nameWarning);

    // An empty URL returns no error and changes nothing here.
    if (result.error.isNotEmpty() || file.isEmpty())
        return result.error;

    const int p = juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets) ? preset : getActivePreset();

    if (result.presetRenamed)
    {
        setPresetItemText (p, result.presetName);

        if (owner != nullptr)
            owner->refreshFullSettings();
    }

    // The label is refreshed only when the written preset is the selected one.
    if (presetSelector.comboBox.getSelectedItemIndex() == p)
        updateFileLabel (p);

    // The preset's file URL is stored for this product's serial under a key such as "Preset 3".
    if (owner != nullptr)
        owner->setDeviceProperty (device->serialText, "Preset " + juce::String (p + 1), presetFileUrls[p]);

    return {};
}

juce::String Presets::loadPresetFile (const juce::URL& file, int preset, bool send)
{
    auto* device = getDevice();

    if (device == nullptr || file.isEmpty())
        return {};

    // The editors' held edits are marked first, so that the load can tell them from its own marks.
    if (owner != nullptr)
        owner->flushEditorEdits();

    // A negative preset means the active one.
    const auto result = PresetFileLoader::loadFile (*device, fileRecords, file,
                                                    preset < 0 ? getActivePreset() : preset, send);

    if (result.error.isNotEmpty())
        return result.error;

    if (result.presetName.isNotEmpty())
        setPresetItemText (result.preset, result.presetName);

    // Selected without notifying listeners, so the load does not start a preset switch of its own.
    presetSelector.comboBox.setSelectedItemIndex (result.preset, juce::dontSendNotification);

    if (owner != nullptr)
        owner->refreshEditorsShowing (result.changedKinds);

    // The loader can ask for a save right after the load; the dialog then opens with the title the
    // loader gives.
    if (result.saveDialogTitle.isNotEmpty())
        chooseFileAndSave (result.saveDialogTitle);

    updateFileLabel (result.preset);
    return {};
}

//==============================================================================
void Presets::chooseFileAndLoad (int preset)
{
    juce::Component::SafePointer<Presets> bar (this);

    // Storage permission is asked before every dialog; a refusal only warns, and the dialog still
    // opens.
    askForStorageAccess ([bar, preset]
    {
        if (bar == nullptr)
            return;

        bar->showFileDialog ({ "Load preset from file...", LastFolders::folderFor (LastFolders::Kind::presets, bar->getProperties()), false },
                             [bar, preset] (const juce::URL& chosen)
        {
            // A cancelled dialog gives an empty URL and does nothing.
            if (bar == nullptr || chosen.isEmpty())
                return;

            // The folder is remembered even when the load then fails.
            LastFolders::remember (LastFolders::Kind::presets, chosen, bar->getProperties());

            const auto error = bar->loadPresetFile (chosen, preset, true);

            if (error.isNotEmpty())
                bar->showErrorBox (error);
        });
    });
}

void Presets::chooseFileAndSave (const juce::String& title)
{
    juce::Component::SafePointer<Presets> bar (this);

    askForStorageAccess ([bar, title]
    {
        if (bar == nullptr)
            return;

        // The suggested file is the selector's current text plus ".pvp", placed in the last
        // presets folder.
        const auto initialFile = LastFolders::folderFor (LastFolders::Kind::presets, bar->getProperties())
                                     .getChildFile (bar->presetSelector.comboBox.getText() + ".pvp");

        bar->showFileDialog ({ title, initialFile, true }, [bar] (const juce::URL& chosen)
        {
            if (bar == nullptr || chosen.isEmpty())
                return;

            LastFolders::remember (LastFolders::Kind::presets, chosen, bar->getProperties());

            // The preset active when the file is chosen is the one written.
            const auto error = bar->savePresetFile (chosen, bar->getActivePreset());

            if (error.isNotEmpty())
                bar->showSaveFailure (chosen, error);
        });
    });
}

juce::PropertiesFile* Presets::getProperties() const
{
    return owner != nullptr ? owner->getPropertiesFile() : nullptr;
}

void Presets::launchFileChooser (const FileDialogRequest& request, std::function<void (const juce::URL&)> onChosen)
{
    FileDialog::Request dialog;
    dialog.title = TRANS (request.title);
    dialog.initialFile = request.initialFile;
    dialog.pattern = presetFilePattern;
    dialog.saving = request.saving;

    // Only one dialog is held; a new request replaces the one before.
    fileChooser = std::make_unique<FileDialog> (dialog, std::move (onChosen));
}

void Presets::askForStorageAccess (std::function<void()> then)
{
    juce::Component::SafePointer<Presets> bar (this);

    juce::RuntimePermissions::request (juce::RuntimePermissions::readExternalStorage, [bar, then = std::move (then)] (bool granted)
    {
        if (bar == nullptr)
            return;

        // Without an owner the warning is skipped, but then() still runs.
        if (! granted && bar->owner != nullptr)
            bar->owner->getBoxPresenter().show (juce::MessageBoxOptions()
                                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                                .withTitle (TRANS ("Permissions warning"))
                                                .withMessage (TRANS ("External storage access permission not granted, some files may be inaccessible."))
                                                .withButton (TRANS ("OK")));

        then();
    });
}

void Presets::showSaveFailure (const juce::URL& file, const juce::String& error)
{
    if (owner != nullptr)
        owner->getBoxPresenter().show (FileDialog::saveFailureBox (file, error));
}

void Presets::showErrorBox (const juce::String& text)
{
    if (owner != nullptr)
        owner->getBoxPresenter().show (juce::MessageBoxOptions()
                                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                                       .withTitle (TRANS ("Error"))
                                       .withMessage (text)
                                       .withButton (TRANS ("OK")));
}

//==============================================================================
void Presets::confirmSaveOnQuit (std::function<void()> carryOn, std::function<void()> stayOpen)
{
    // A null carryOn defaults to quitting the application.
    if (carryOn == nullptr)
        carryOn = [] { juce::JUCEApplicationBase::quit(); };

    auto* device = getDevice();

    // An edit of the last moments counts too.
    if (device != nullptr && device->deviceMode != 0)
    {
        const auto shownName = presetSelector.comboBox.getText();
        checkPresetModified (shownName);
        fileRecords.checkOtherPresetsModified (*device);

        // A name the product holds that a typed name may not hold leaves the check above without
        // a verdict: the preset is compared as the product names it, as the other presets are.
        if (getActivePreset() == device->currentPreset && ! PresetName::check (shownName).valid)
            fileRecords.checkCurrentPresetUnderItsProductName (*device);
    }

    // What is offered is written as it is now, whatever becomes of the product before the answer.
    auto files = device != nullptr ? PresetFileWriter::prepareQuitFiles (*device, fileRecords)
                                   : std::vector<PresetFileWriter::QuitFile>();

    // With nothing to save, or no owner to show the prompt, the quit goes on at once.
    if (owner == nullptr || files.empty())
        return carryOn();

    juce::Component::SafePointer<Presets> bar (this);

    // The buttons in their order. Escape, and Return as the prompt opens, stay: the files are
    // written by a click on "Yes, save file(s)", or by Return once the user has moved the focus there.
    enum { dontSave, saveFiles, stay, numButtons };
    BoxPresenter::Guard staying;
    staying.safeButton = stay;

    const auto prompt = juce::MessageBoxOptions()
                            .withIconType (juce::MessageBoxIconType::InfoIcon)
                            .withTitle (TRANS (quitPromptTitle))
                            .withMessage (TRANS ("One or more preset have changed and were not saved into the presets file(s)\n\n"
                                                 "Would you like to update the presets file(s) with the new settings ?"))
                            .withButton (TRANS (dontSaveButton))
                            .withButton (TRANS (saveFilesButton))
                            .withButton (TRANS (stayOpenButton));

    owner->getBoxPresenter().show (prompt, staying, [bar, files = std::move (files), carryOn, stayOpen] (int result) mutable
    {
        if (result == BoxPresenter::resultOfButton (dontSave, numButtons))
            return carryOn();

        // Any other result, including Cancel or a box closed without a choice, keeps the tool
        // open.
        if (result != BoxPresenter::resultOfButton (saveFiles, numButtons))
        {
            if (stayOpen != nullptr)
                stayOpen();

            return;
        }

        if (bar == nullptr)
        {
            // Nothing can ask any more which preset a shared file should hold, nor whether a file
            // used since may be written over: such a file stays as it was.
            for (auto& file : files)
                if (std::count_if (files.begin(), files.end(), [&file] (auto& other) { return PresetFileWriter::writeTheSameFile (file, other); }) == 1
                     && file.holdsThisPresetsLastUse())
                    PresetFileWriter::writeQuitFile (file);

            return carryOn();
        }

        bar->saveQuitFiles (std::move (files), carryOn, stayOpen);
    });
}

void Presets::saveQuitFiles (std::vector<PresetFileWriter::QuitFile> files, std::function<void()> carryOn, std::function<void()> stayOpen)
{
    // One file is written once: the user chooses which of its presets it holds.
    if (auto sharing = PresetFileWriter::findSharedFile (files); ! sharing.empty())
        return askWhichPresetAFileHolds (std::move (files), std::move (sharing), carryOn, stayOpen);

    // Nor is what another preset or the disk put into a file since lost without a word.
    for (size_t i = 0; i < files.size(); ++i)
        if (! files[i].holdsThisPresetsLastUse())
            return askAboutAFileUsedSince (std::move (files), i, carryOn, stayOpen);

    juce::StringArray failures;

    for (auto& file : files)
    {
        // Every file is tried, even after a failure, and all the failures are gathered into one
        // box.
        const auto error = PresetFileWriter::writeQuitFile (file, fileRecords);

        if (error.isNotEmpty())
            failures.add (file.shownName + "\n" + error);
    }

    // Without an owner to show the failures, the quit goes on.
    if (failures.isEmpty() || owner == nullptr)
        return carryOn();

    // A file that could not be written is never passed over in silence.
    enum { quitAnyway, stayAfterFailure, numFailureButtons };
    BoxPresenter::Guard stayingAfterFailure;
    stayingAfterFailure.safeButton = stayAfterFailure;

    owner->getBoxPresenter().show (juce::MessageBoxOptions()
                                   .withIconType (juce::MessageBoxIconType::WarningIcon)
                                   .withTitle (TRANS ("Error"))
                                   .withMessage (TRANS (saveFailedText) + "\n\n" + failures.joinIntoString ("\n\n"))
                                   .withButton (TRANS (quitAnywayButton))
                                   .withButton (TRANS (stayOpenButton)),
                                   stayingAfterFailure,
                                   [carryOn, stayOpen] (int answer)
    {
        // Any answer but "Quit anyway", including a dismissal, keeps the tool open.
        if (answer == BoxPresenter::resultOfButton (quitAnyway, numFailureButtons))
            carryOn();
        else if (stayOpen != nullptr)
            stayOpen();
    });
}

void Presets::askWhichPresetAFileHolds (std::vector<PresetFileWriter::QuitFile> files, std::vector<size_t> sharing,
                                        std::function<void()> carryOn, std::function<void()> stayOpen)
{
    if (owner == nullptr)
        return carryOn();

    // A box has room for three buttons: the first preset, the second one (or, with more than two,
    // the others, asked about in turn) and "Cancel", which Escape gives, and Return as the box opens.
    enum { firstPreset, secondPreset, stay, numButtons };
    BoxPresenter::Guard staying;
    staying.safeButton = stay;

    juce::StringArray presetLines;

    for (auto i : sharing)
        presetLines.add (describePreset (files[i].preset));

    // Button labels use the 1-based preset number.
    auto buttonFor = [&files] (size_t i) { return presetButton (files[i].preset); };

    const auto box = juce::MessageBoxOptions()
                         .withIconType (juce::MessageBoxIconType::QuestionIcon)
                         .withTitle (TRANS (sharedFileTitle))
                         .withMessage (TRANS (sharedFileText) + "\n\n" + files[sharing.front()].shownName + "\n\n"
                                       + presetLines.joinIntoString ("\n") + "\n\n" + TRANS (sharedFileQuestion))
                         .withButton (buttonFor (sharing[0]))
                         .withButton (sharing.size() == 2 ? buttonFor (sharing[1]) : TRANS (anotherPresetButton))
                         .withButton (TRANS (stayOpenButton));

    juce::Component::SafePointer<Presets> bar (this);

    owner->getBoxPresenter().show (box, staying, [bar, files = std::move (files), sharing, carryOn, stayOpen] (int result) mutable
    {
        // A vanished panel, the Cancel button or a withdrawn box all keep the tool open.
        if (bar == nullptr || result == BoxPresenter::resultOfButton (stay, numButtons) || result == BoxPresenter::withdrawnResult)
        {
            if (stayOpen != nullptr)
                stayOpen();

            return;
        }

        // The first preset chosen: the others are left out. Otherwise the first is left out, and
        // the second keeps the file, or, with more than two, the rest are asked about again.
        std::vector<size_t> leftOut;

        // Example: with sharing {0, 2, 5}, the first button leaves out 2 and 5; the second leaves
        // out 0, and the next round asks about 2 and 5.
        if (result == BoxPresenter::resultOfButton (firstPreset, numButtons))
            leftOut.assign (sharing.begin() + 1, sharing.end());
        else
            leftOut.push_back (sharing.front());

        // The presets the box named were weighed by the user: what they did with the file is no
        // question any more for the one it holds.
        for (auto i : sharing)
        {
            auto& uses = files[i].laterUses;
            // Only uses by presets named in the box are dropped; uses by other presets and the
            // changedOnDisk flag still lead to their own question.
            uses.erase (std::remove_if (uses.begin(), uses.end(), [&files, &sharing] (const auto& use)
            {
                return std::any_of (sharing.begin(), sharing.end(), [&files, &use] (size_t j) { return files[j].preset == use.preset; });
            }), uses.end());
        }

        // The presets left out keep their changes in the product; their files are not written.
        for (auto i = leftOut.rbegin(); i != leftOut.rend(); ++i)
            files.erase (files.begin() + (std::ptrdiff_t) *i);

        // The next round finds the next shared file or goes on to the used-since check.
        bar->saveQuitFiles (std::move (files), carryOn, stayOpen);
    });
}

void Presets::askAboutAFileUsedSince (std::vector<PresetFileWriter::QuitFile> files, size_t index,
                                      std::function<void()> carryOn, std::function<void()> stayOpen)
{
    if (owner == nullptr)
        return carryOn();

    // "Cancel" last, which Escape gives, and Return as the box opens.
    enum { savePreset, keepFile, stay, numButtons };
    BoxPresenter::Guard staying;
    staying.safeButton = stay;

    const auto& file = files[index];
    juce::StringArray since;

    // Each later use is listed with whether that preset saved into the file or loaded from it.
    for (auto& use : file.laterUses)
        since.add (describePreset (use.preset) + " " + TRANS (use.saved ? savedIntoFileSince : loadedFromFileSince));

    // A change on the disk is listed after the presets.
    if (file.changedOnDisk)
        since.add (TRANS (fileChangedOnDisk));

    const auto box = juce::MessageBoxOptions()
                         .withIconType (juce::MessageBoxIconType::QuestionIcon)
                         .withTitle (TRANS (fileUsedSinceTitle))
                         .withMessage (TRANS (fileUsedSinceText) + "\n\n" + file.shownName + "\n\n" + describePreset (file.preset)
                                       + "\n\n" + TRANS (fileUsedSinceHeading) + "\n" + since.joinIntoString ("\n")
                                       + "\n\n" + TRANS (fileUsedSinceQuestion))
                         .withButton (presetButton (file.preset))
                         .withButton (TRANS (keepFileButton))
                         .withButton (TRANS (stayOpenButton));

    juce::Component::SafePointer<Presets> bar (this);

    owner->getBoxPresenter().show (box, staying, [bar, files = std::move (files), index, carryOn, stayOpen] (int result) mutable
    {
        if (bar == nullptr || (result != BoxPresenter::resultOfButton (savePreset, numButtons)
                                && result != BoxPresenter::resultOfButton (keepFile, numButtons)))
        {
            if (stayOpen != nullptr)
                stayOpen();

            return;
        }

        if (result == BoxPresenter::resultOfButton (savePreset, numButtons))
        {
            // The user weighed what the file holds now: the preset goes into it.
            files[index].laterUses.clear();
            files[index].changedOnDisk = false;
        }
        else
        {
            // "Keep file" drops this preset's file from the list, so the file on the disk is left
            // as it is.
            files.erase (files.begin() + (std::ptrdiff_t) index);
        }

        bar->saveQuitFiles (std::move (files), carryOn, stayOpen);
    });
}

juce::String Presets::presetButton (int preset)
{
    return TRANS ("Preset") + " " + juce::String (preset + 1);
}

juce::String Presets::describePreset (int preset) const
{
    const auto number = "Preset " + juce::String (preset + 1);
    const auto name = presetSelector.comboBox.getItemText (preset);
    // The item text is added in brackets only when it is not empty and differs from the default,
    // for example "Preset 2 (Lead)".
    return name.isEmpty() || name == number ? number : number + " (" + name + ")";
}

//==============================================================================
void Presets::buttonClicked (juce::Button* button)
{
    auto* device = getDevice();

    // Load targets the active preset; the pencil opens the editor only where names are editable.
    if (button == &buttonLoadSinglePreset)
        chooseFileAndLoad (getActivePreset());
    else if (button == &buttonSaveSinglePreset)
        chooseFileAndSave ("Save preset to file...");
    else if (button == &editNameButton && device != nullptr && PresetSelectorRules::isNameEditable (*device))
        presetSelector.comboBox.showEditor();
}

//==============================================================================
void Presets::productLost()
{
    enablementKey.forget();
    // Deselects the item, restores the default names and disables every control.
    presetSelector.comboBox.setSelectedItemIndex (-1, juce::dontSendNotification);
    resetPresetList();
    setControlsEnabled (false);
    presetSelector.setEnabled (false);
}

void Presets::refreshFromModel()
{
    // The selector follows the preset chosen last in the model, which may not yet be current on
    // the product.
    selectPreset (getActivePreset());
}
