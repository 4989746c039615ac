/*
 * Builds the main window's content: status, information and version lines, a tab set of editor
 * pages, the factory-reset and full-settings buttons, the preset panel, and a per-user properties
 * file. It also registers itself with the MidiController singleton as its user interface and
 * points the singleton's event sink at its own member. The first three pages are found by tab
 * index, and the later ones by component name from index 3 on, because two tabs are removed after
 * creation. The device side reaches the editors through the methods here: disconnection,
 * enablement from EditorModes, settings errors and device alerts. Worker results arrive as
 * AsyncMessageCallBacks, posted to this component's own message queue and handed to webUpdates.
 */
#include "app/MainComponent.h"
#include "app/UnwrittenEditsBox.h"
#include "app/NoProductNotice.h"
#include "ui/PanelStyle.h"
#include "app/AsyncMessageCallBacks.h"
#include "ui/LayoutRules.h"
#include "ui/RiskyControls.h"
#include "device/MidiController.h"
#include "editors/Lfo.h"

#if PELLION_HAS_RESOURCES
 #include "BinaryData.h"
#endif

namespace
{

    // Height in pixels of the tab bar at the top of the window.
    constexpr int tabBarDepth = 30;

    /** The first line of the device object's alert about a request left unanswered. */
    constexpr const char* replyTimeoutAlertTitle = "Sysex Timeout\n";

}

// Per-user properties, saved as XML three seconds after a change. Key names are case-sensitive, so
// the "serial::key" entries below must match exactly.
juce::PropertiesFile::Options MainComponent::getPropertiesOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = "Pellion Tools";
    options.filenameSuffix = ".pvProperties";
    options.folderName = "Kelmora Pro";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    return options;
}

//==============================================================================
MainComponent::MainComponent()
{
    // The window's content fills its whole area: the window beneath it needs no painting.
    setOpaque (true);

    propertiesFile = std::make_unique<ApplicationPropertiesFile> (getPropertiesOptions());
    // Reports a failed save in a warning box. Only the title passes through translation; the text
    // is shown as given.
    propertiesFile->onNotSaved = [this] (const juce::String& title, const juce::String& text)
    {
        boxPresenter.show (juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::WarningIcon)
                                                    .withTitle (TRANS (title))
                                                    .withMessage (text)
                                                    .withButton (TRANS ("OK")));
    };

    // A file that could not be read is told of once the window is up: its port names and devices
    // seen do not show.
    juce::Component::SafePointer<MainComponent> safeThis (this);
    // Posted so that the box appears after construction. The SafePointer and the null check cover
    // a component, or a file, that is gone by the time this runs.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr && safeThis->propertiesFile != nullptr)
            safeThis->propertiesFile->tellIfKeptAsItWas();
    });

    statusLabel = PanelStyle::makeLabel ("status", "-\n", 15.0f, juce::Justification::centred);
    addAndMakeVisible (*statusLabel);

    infoLabel = PanelStyle::makeLabel ("usbInfoLabel", "Information: -\n", 14.5f, juce::Justification::topLeft);
    infoLabel->setFont (infoLabel->getFont().withExtraKerningFactor (-0.023f));
    addAndMakeVisible (*infoLabel);

    // The status and information lines change on many replies. They lie on the plain panel colour,
    // clear of the logo, so each fills its own ground: a new line repaints itself alone, not the
    // window beneath it.
    for (auto* line : { statusLabel.get(), infoLabel.get() })
    {
        // A label marked opaque must fill its whole area, so it is given the panel colour to fill
        // it with.
        line->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
        line->setOpaque (true);
    }

    versionLabel = PanelStyle::makeLabel ("new label", "Version", 13.0f, juce::Justification::centredLeft);
    addAndMakeVisible (*versionLabel);

    tabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    tabs->setTabBarDepth (tabBarDepth);
    addAndMakeVisible (*tabs);
    tabs->addTab (TRANS ("MIDI Filter"), PanelStyle::tabColour, new Filter (this), true);
    tabs->addTab (TRANS ("MIDI Mapper"), PanelStyle::tabColour, new Mapper (this), true);
    tabs->addTab (TRANS ("MIDI Router"), PanelStyle::tabColour, new RouterMidi (this), true);
    tabs->addTab (TRANS ("MIDI LFO"), PanelStyle::tabColour, new Lfo (this), true);
    // A tab with no content; it is removed again below.
    tabs->addTab (TRANS ("Audio Router"), PanelStyle::tabColour, nullptr, false);
    tabs->addTab (TRANS ("Firmware"), PanelStyle::tabColour, new Upgrader (this), true);
    tabs->addTab (TRANS ("Settings"), PanelStyle::tabColour, new Settings (this), true);
    // Opens the router page, index 2, which keeps its index after the removals below.
    tabs->setCurrentTabIndex (2, true);

    buttonReset = std::make_unique<juce::TextButton> ("buttonReset");
    buttonReset->setTooltip (TRANS ("This will reset the entire product settings to their default values "));
    buttonReset->setButtonText (TRANS ("Reset all to factory defaults"));
    buttonReset->addListener (this);
    buttonReset->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
    addAndMakeVisible (*buttonReset);

    buttonViewFullSettings = std::make_unique<juce::TextButton> ("buttonViewFullSettings");
    buttonViewFullSettings->setTooltip (TRANS ("This will show a summary of all settings"));
    buttonViewFullSettings->setButtonText (TRANS ("View full settings"));
    buttonViewFullSettings->addListener (this);
    buttonViewFullSettings->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
    addAndMakeVisible (*buttonViewFullSettings);

    presets = std::make_unique<Presets> (this);
    addAndMakeVisible (*presets);

   #if PELLION_HAS_RESOURCES
    // The logo exists only when resources are compiled in. Otherwise paint sees an invalid image
    // and draws none.
    logo = juce::ImageCache::getFromMemory (BinaryData::kelmoraLogo_png, BinaryData::kelmoraLogo_pngSize);
   #endif

    // The higher index is removed first so that index 3 still names the LFO page. Afterwards the
    // order is Filter, Mapper, Router, Upgrader, Settings.
    tabs->removeTab (4);
    tabs->removeTab (3);

    // A tab that opens, and the window, take the keyboard focus themselves: no reset holds it unasked.
    for (int i = 0; i < tabs->getNumTabs(); ++i)
        if (auto* page = tabs->getTabContentComponent (i))
            RiskyControls::takeFocusOnOpen (*page);

    RiskyControls::takeFocusOnOpen (*this);
    RiskyControls::moveFocusInSight (*this);
    RiskyControls::guard (*buttonReset);

    // Pages that findPage does not locate by name come back null and are added as null.
    for (EditorPanel* panel : { (EditorPanel*) getFilter(), (EditorPanel*) getRouter(), (EditorPanel*) getSettings(),
                                (EditorPanel*) getUpgrader(), (EditorPanel*) getMapper(), (EditorPanel*) presets.get() })
        editorPanels.add (panel);

    lookAndFeel.ownerComponent = this;
    // Installed as the default for every component; the destructor removes it again.
    juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);

    auto* device = MidiController::getInstance();

    // The controller singleton may be absent. Both pointers set here are cleared in the destructor
    // before the singleton is deleted.
    if (device != nullptr)
    {
        device->userInterface = this;
        device->events = &deviceEvents;
    }

    presets->resetPresetList();
    // Editors start locked and both main buttons disabled, until the device side enables them.
    setEditorsEnabled (false);

    fullSettingsShown = false;
    fullMapWindow = nullptr;
    // setSize calls resized, which dereferences every control created above, so it must come after
    // them.
    setSize (800, 600);

    if (device != nullptr)
        device->upgradeStep = 0;

    showVersion();

    restartDeviceSearch();
    // The version check waits for the first frame; paint reports each frame through frameDrawn.
    webUpdates.startVersionCheckAfterFirstFrame (getVersionListAddress());
}

MainComponent::~MainComponent()
{
    // Stopped first, so that no connection callback runs while the members below are released.
    connectionMonitor.stop();

    // Nothing on the device side reaches the editors while they are taken down.
    if (auto* device = MidiController::getInstance())
        device->events = nullptr;

    // The workers are stopped before anything they post to is released.
    webUpdates.stopWorkers();

    // Saved as it goes, where it may be.
    propertiesFile = nullptr;

    fullMapWindow = nullptr;

    statusLabel = nullptr;
    infoLabel = nullptr;
    versionLabel = nullptr;
    // The list holds pointers to pages owned by the tabs, so it is emptied before the tabs are
    // destroyed.
    editorPanels.clear();
    tabs = nullptr;
    buttonReset = nullptr;
    buttonViewFullSettings = nullptr;
    presets = nullptr;

    if (auto* device = MidiController::getInstance())
    {
        device->userInterface = nullptr;
    }

    // The singleton is deleted only after its pointer back to this component is cleared.
    MidiController::deleteInstance();

    // Nothing may keep drawing with this component's look and feel once it is gone.
    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

void MainComponent::showVersion (const juce::String& suffix)
{
    versionLabel->setText (TRANS ("Version") + " " + applicationVersion() + suffix, juce::dontSendNotification);
}

juce::String MainComponent::applicationVersion() const
{
    if (auto* app = juce::JUCEApplicationBase::getInstance())
        return app->getApplicationVersion();

    // Used when no application instance exists, taking the version from the compile-time macro.
    return PELLION_APP_VERSION;
}

//==============================================================================
void MainComponent::paint (juce::Graphics& g)
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    g.fillAll (PanelStyle::panelBackground);
    g.setColour (juce::Colours::black);

    if (logo.isValid())
        g.drawImageWithin (logo, scaled (w, 0.875) - scaled (w, 0.15) / 2, h - scaled (h, 0.1067), scaled (w, 0.15), scaled (h, 0.1067),
                           juce::RectanglePlacement::centred, false);

    // The even tab widths are reapplied on every paint as well as on every resize.
    layoutTabButtons();
    webUpdates.frameDrawn();
}

void MainComponent::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // Centred 456-pixel strip on the bottom line: with a width of 800 it starts at x = 400 - 228 =
    // 172.
    statusLabel->setBounds (w / 2 - 228, h - 24, 456, 24);
    infoLabel->setBounds (14, scaled (h, 0.7667), scaled (w, 0.3125), scaled (h, 0.1933));
    versionLabel->setBounds (14, h - 24, 120, 24);
    tabs->setBounds (0, 0, w, scaled (h, 0.75));
    buttonReset->setBounds (w / 2 - scaled (w, 0.25) / 2, scaled (h, 0.8483), scaled (w, 0.25), scaled (h, 0.04));
    buttonViewFullSettings->setBounds (w / 2 - scaled (w, 0.25) / 2, scaled (h, 0.7733), scaled (w, 0.25), scaled (h, 0.04));
    presets->setBounds (scaled (w, 0.8762) - scaled (w, 0.195) / 2, scaled (h, 0.7667), scaled (w, 0.195), scaled (h, 0.125));

    for (auto* button : { buttonReset.get(), buttonViewFullSettings.get() })
        LayoutRules::clampControlHeight (*button);

    layoutTabButtons();
}

void MainComponent::layoutTabButtons()
{
    if (tabs == nullptr || tabs->getNumTabs() == 0)
        return;

    auto& bar = tabs->getTabbedButtonBar();
    // Integer division: 5 tabs across 803 pixels get 160 each, leaving 3 pixels at the right.
    const int tabWidth = tabs->getWidth() / tabs->getNumTabs();

    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton (i))
            button->setBounds (i * tabWidth, button->getY(), tabWidth, button->getHeight());
}

//==============================================================================
Filter* MainComponent::getFilter()
{
    // A dynamic_cast gives null if the page at that fixed index is of another type.
    return tabs != nullptr ? dynamic_cast<Filter*> (tabs->getTabContentComponent (0)) : nullptr;
}

Mapper* MainComponent::getMapper()
{
    return tabs != nullptr ? dynamic_cast<Mapper*> (tabs->getTabContentComponent (1)) : nullptr;
}

RouterMidi* MainComponent::getRouter()
{
    return tabs != nullptr ? dynamic_cast<RouterMidi*> (tabs->getTabContentComponent (2)) : nullptr;
}

template <typename Page>
Page* MainComponent::findPage (const juce::String& name)
{
    // The search starts past the three fixed pages. It returns null when no name matches or when
    // the named page is of another type.
    if (tabs != nullptr)
        for (int i = 3; i < tabs->getNumTabs(); ++i)
            if (auto* content = tabs->getTabContentComponent (i))
                if (content->getName() == name)
                    return dynamic_cast<Page*> (content);

    return nullptr;
}

Upgrader* MainComponent::getUpgrader()
{
    return findPage<Upgrader> ("Upgrader");
}

EditorPanel* MainComponent::getFirmwareTab()
{
    return getUpgrader();
}

Settings* MainComponent::getSettings()
{
    return findPage<Settings> ("Settings");
}

FullMap* MainComponent::getFullMap()
{
    // Null until the full-settings window has been opened once.
    return fullMapWindow != nullptr ? fullMapWindow->fullMap : nullptr;
}

void MainComponent::flushEditorEdits()
{
    for (auto* editor : editorPanels)
        editor->flushEdits();
}

void MainComponent::refreshEditorsShowing (juce::uint32 kinds)
{
    for (auto* editor : editorPanels)
        if (editor != nullptr && (editor->getShownKinds() & kinds) != 0)
            editor->refreshFromModel();

    if (auto* fullMap = getFullMap())
        fullMap->refresh();
}

void MainComponent::portRenamed (int portIndex)
{
    if (auto* filter = getFilter())
        filter->updatePortName (portIndex);

    if (auto* mapper = getMapper())
        mapper->updatePortName (portIndex);

    auto* device = MidiController::getInstance();
    // Ports count USB host ports plus local ones; with no device there are none, and the full map
    // is left alone.
    const int ports = device != nullptr ? device->getNumUsbHostPorts() + device->getNumLocalPorts() : 0;
    auto* fullMap = getFullMap();

    if (ports <= 0 || fullMap == nullptr)
        return;

    // Indices below the port count are inputs, and the rest are outputs offset by it. With 6
    // ports, index 8 renames the output name of row 2.
    if (portIndex < ports)
    {
        if (auto* row = fullMap->getRow (portIndex))
            row->refreshInputName();
    }
    else if (auto* row = fullMap->getRow (portIndex - ports))
    {
        row->refreshOutputName();
    }

    fullMap->repaint();
}

juce::Component* MainComponent::getSettingsPage()
{
    return getSettings();
}

juce::Component* MainComponent::getMapperPage()
{
    return getMapper();
}

void MainComponent::lockAllEditors (bool upgraderToo)
{
    // Settings is marked busy rather than locked. The upgrader is locked only on request.
    if (auto* settings = getSettings()) settings->setEditorMode (editorBusy);
    if (auto* router = getRouter())     router->setEditorMode (editorLocked);
    if (auto* filter = getFilter())     filter->setEditorMode (editorLocked);
    if (auto* mapper = getMapper())     mapper->setEditorMode (editorLocked);

    if (upgraderToo)
        if (auto* upgrader = getUpgrader())
            upgrader->setEditorMode (editorLocked);

    setEditorsEnabled (false);
}

//==============================================================================
juce::String MainComponent::getDeviceProperty (const juce::String& serial, const juce::String& key)
{
    if (propertiesFile == nullptr || ! propertiesFile->isValidFile())
        return {};

    // Keys combine serial and name, as in "ABC123::portName". An unreadable file gives an empty
    // string.
    return propertiesFile->getValue (serial + "::" + key);
}

bool MainComponent::removeDeviceProperty (const juce::String& serial, const juce::String& key)
{
    if (propertiesFile == nullptr || ! propertiesFile->isValidFile())
        return false;

    const auto fullKey = serial + "::" + key;

    if (! propertiesFile->containsKey (fullKey))
        return false;

    // Saved at once. setDeviceProperty, by contrast, only marks the file and leaves the write to
    // the delayed save.
    propertiesFile->removeValue (fullKey);
    propertiesFile->setNeedsToBeSaved (true);
    propertiesFile->saveChanges();
    return true;
}

void MainComponent::setSelectedPort (bool input, int slot)
{
    (input ? connectionMonitor.selectedInputIndex : connectionMonitor.selectedOutputIndex) = slot;
}

bool MainComponent::setDeviceProperty (const juce::String& serial, const juce::String& key, const juce::String& value)
{
    if (propertiesFile == nullptr || ! propertiesFile->isValidFile())
        return false;

    // Removing first rewrites the file without the old value before the new one is set.
    removeDeviceProperty (serial, key);
    propertiesFile->setValue (serial + "::" + key, value);
    propertiesFile->setNeedsToBeSaved (true);
    return true;
}

//==============================================================================
void MainComponent::onDeviceDisconnected()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // The edits the product still held go with it: they are named, on the close road by its box.
    // Those still in an editor's debounce count as any other.
    for (auto* editor : getEditorPanels())
        editor->markWaitingEdits();

    const auto unwritten = device->describeEdits (device->getHeldEdits());

    // During a quit the quit sequence takes the list in place of a box, so the user is not asked
    // twice.
    if (quitSequence.isUnderWay())
        quitSequence.productLost (unwritten);
    else if (! unwritten.isEmpty())
        boxPresenter.show (UnwrittenEditsBox::options (UnwrittenEditsBox::Road::none, UnwrittenEditsBox::Reason::disconnected,
                                                       unwritten, {}));

    firmwareUpgrade.productLost();

    // In manual mode the connection is given up; the status line says so, as no search follows to
    // say anything else.
    auto* settings = getSettings();
    // Manual mode means the auto-detect toggle is off. Without a settings page the connection
    // counts as automatic.
    const bool byHand = settings != nullptr && ! settings->autoDetectToggle.getToggleState();
    connectionMonitor.forgetProduct();
    setInfoText (NoProductNotice::noDevice);

    [[maybe_unused]] const auto named = device->endConnection (byHand ? DeviceConnection::End::givenUp
                                                                      : DeviceConnection::End::productLost);

    if (byHand)
        setStatusText (ConnectionMonitor::productGoneStatus);

    for (auto* editor : getEditorPanels())
        editor->productLost();

    setMainButtonsEnabled (false, false);

    if (auto* fullMap = getFullMap())
        fullMap->refresh();
}

void MainComponent::editsNotWritten (const juce::StringArray& names)
{
    // An empty list shows nothing.
    if (! names.isEmpty())
        boxPresenter.show (UnwrittenEditsBox::options (UnwrittenEditsBox::Road::none, UnwrittenEditsBox::Reason::dropped, {}, names));
}

//==============================================================================
void MainComponent::setStatusText (const juce::String& text)
{
    if (statusLabel != nullptr)
        statusLabel->setText (text, juce::dontSendNotification);
}

void MainComponent::setInfoText (const juce::String& text)
{
    if (infoLabel != nullptr)
        infoLabel->setText (text, juce::dontSendNotification);
}

void MainComponent::reportSettingsError (int code)
{
    // These two codes are not errors and leave the status line as it is.
    if (code == SYSX_OK || code == SYSX_NOTHING_TO_SEND)
        return;

    // The code shows in hex: 26 reads "1Ah".
    setStatusText (juce::String::formatted ("Error while reading/writing settings errorCode: %Xh", (unsigned) code));

    // The factory reset follows the editors' rule: not while what the error left is read again.
    updateEditorEnablement();
}

void MainComponent::setFactoryResetEnabled (bool enabled)
{
    buttonReset->setEnabled (enabled);
}

void MainComponent::setEditorsEnabled (bool enabled)
{
    // Enabling defers to EditorModes, which decides page by page; disabling locks everything here
    // regardless.
    if (enabled)
    {
        updateEditorEnablement();
        return;
    }

    setMainButtonsEnabled (false, false);
    presets->setEditorMode (editorLocked);
}

void MainComponent::setMainButtonsEnabled (bool factoryReset, bool presetControls)
{
    // Returns early when neither button would change, so mainButtonChanges counts only real
    // changes.
    if (buttonReset->isEnabled() == factoryReset && buttonViewFullSettings->isEnabled() == presetControls)
        return;

    ++mainButtonChanges;
    buttonReset->setEnabled (factoryReset);
    buttonViewFullSettings->setEnabled (presetControls);
}

void MainComponent::updateEditorEnablement()
{
    // The device may be null; EditorModes::of takes the pointer as it is.
    const auto modes = EditorModes::of (MidiController::getInstance());

    if (auto* router = getRouter())     router->setEditorMode (modes.router);
    if (auto* filter = getFilter())     filter->setEditorMode (modes.filter);
    if (auto* mapper = getMapper())     mapper->setEditorMode (modes.mapper);
    if (auto* settings = getSettings()) settings->setEditorMode (modes.settings);

    // The presets are idle only when the preset controls are allowed, and busy otherwise.
    presets->setEditorMode (modes.presetControls ? editorIdle : editorBusy);
    setMainButtonsEnabled (modes.factoryReset, modes.presetControls);
}

void MainComponent::buttonClicked (juce::Button* button)
{
    if (button == buttonReset.get())
    {
        // Nothing may reach a product that does not answer now: the reset is not half done, and the
        // editors show the defaults only once the product was told to take them.
        if (auto* device = MidiController::getInstance(); device != nullptr && ! device->isSendingHeld()
             && device->buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_FACTORY_RESET) == SYSX_OK && device->sendCommand (4.0f))
            device->resetEditorsToDefaults();
    }
    else if (button == buttonViewFullSettings.get())
    {
        showFullSettings();
    }
}

void MainComponent::showFullSettings()
{
    // An existing window is only toggled between shown and hidden, not rebuilt.
    if (fullMapWindow != nullptr && fullMapWindow->getContentComponent() != nullptr)
    {
        // The preset's file name may have changed while the window was hidden.
        fullMapWindow->updateTitle();
        fullMapWindow->setVisible (! fullMapWindow->isVisible());
        return;
    }

    fullMapWindow = std::make_unique<FullMapWindow> ("", juce::LookAndFeel::getDefaultLookAndFeel()
                                                             .findColour (juce::ResizableWindow::backgroundColourId), this);

    // Without a primary display, a 1120 by 620 area at the origin stands in for it.
    auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                    ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                    : juce::Rectangle<int> (0, 0, 1120, 620);
    // Centred on the display, then moved 100 pixels right and down. On a 1920 by 1040 area it
    // starts at (400, 210), then (500, 310).
    auto bounds = juce::Rectangle<int> (1120, 620).withCentre (area.getCentre()).translated (100, 100);
    fullMapWindow->setBounds (bounds);
    fullMapWindow->setOpaque (true);
    fullMapWindow->setVisible (true);
    fullSettingsShown = true;
}

void MainComponent::refreshFullSettings()
{
    if (auto* fullMap = getFullMap())
        fullMap->refresh();
}

juce::String MainComponent::getPresetFileName (int preset)
{
    // Out-of-range preset numbers, or no preset panel, give an empty name.
    return presets != nullptr && juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets)
               ? presets->presetFileNames[preset] : juce::String();
}

bool MainComponent::roadAsksAboutEdits() const
{
    return quitSequence.asksAboutEdits() || firmwareUpgrade.isStartPending();
}

void MainComponent::showDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed)
{
    // Alerts other than the reply timeout are shown at once, with no check on whether they still
    // apply.
    if (! text.startsWith (replyTimeoutAlertTitle))
        return presentDeviceAlert (warningIcon, text, std::move (onClosed), nullptr);

    // One failure, one box: the road's box says that the device did not answer, whichever of the
    // two comes first.
    if (roadAsksAboutEdits())
        return;

    juce::Component::SafePointer<MainComponent> safeThis (this);
    // The check turns false once this component is gone or a road starts asking about edits, so a
    // timeout box passed on earlier is not shown after all.
    presentDeviceAlert (warningIcon, text, std::move (onClosed), [safeThis]
    {
        return safeThis != nullptr && ! safeThis->roadAsksAboutEdits();
    });
}

void MainComponent::presentDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed,
                                        std::function<bool()> stillApplies)
{
    boxPresenter.showDeviceAlert (warningIcon, text, std::move (onClosed), std::move (stillApplies));
}

//==============================================================================
void MainComponent::postCallBacksMessage (int type, const juce::String& text, const FirmwareVersionInfo& firmware,
                                          const AppVersionInfo& app)
{
    // As from a worker started now: a firmware message is about the product served now.
    auto message = std::make_unique<AsyncMessageCallBacks> (type, text, firmware, app);

    // The owner is recorded when the message is posted, not when it is handled.
    if (auto* device = MidiController::getInstance())
        message->offerOwner = FirmwareOfferOwner::of (*device);

    // Ownership passes to the message queue here.
    postMessage (message.release());
}

void MainComponent::handleMessage (const juce::Message& message)
{
    const juce::MessageManagerLock lock;
    webUpdates.handleWorkerMessage (message);
}
