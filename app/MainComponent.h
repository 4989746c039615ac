#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include "device/DeviceUserInterface.h"
#include "ui/LookAndFeelCustom.h"
#include "app/FirmwareVersionInfo.h"
#include "app/AppVersionInfo.h"
#include "app/DeviceEventHub.h"
#include "ui/EditorModes.h"
#include "ui/BoxPresenter.h"
#include "app/ConnectionMonitor.h"
#include "app/FirmwareUpgradeController.h"
#include "app/QuitSequence.h"
#include "app/WebUpdates.h"
#include "app/WindowViews.h"
#include "app/StatusLine.h"
#include "app/FirmwareTabHost.h"
#include "files/ApplicationPropertiesFile.h"
#include "ui/EditorPanel.h"
#include "ui/EditorHost.h"
#include "editors/Filter.h"
#include "editors/Mapper.h"
#include "routing/RouterMidi.h"
#include "app/Upgrader.h"
#include "settings/Settings.h"
#include "settings/Presets.h"
#include "settings/FullMap.h"
#include "settings/FullMapWindow.h"

/** The main window's content and the application's hub: the tabbed editors, the status and
    information lines, the two main buttons, the preset bar and the properties file. It lays them
    out and forwards to the parts that do the work: the connection monitor, the firmware upgrade,
    the web updates, the box presenter and the hub that tells the editors what the device did. */
class MainComponent : public juce::Component,
                      public juce::MessageListener,
                      public juce::Button::Listener,
                      public DeviceUserInterface,
                      public EditorHost,
                      public WindowViews,
                      public StatusLine,
                      public FirmwareTabHost
{
public:
    MainComponent();
    ~MainComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    //==============================================================================
    // Tabs
    Filter* getFilter() override;
    Mapper* getMapper() override;
    RouterMidi* getRouter() override;
    Upgrader* getUpgrader() override;
    EditorPanel* getFirmwareTab() override;
    Settings* getSettings() override;
    Presets* getPresets() override { return presets.get(); }
    /** The full-settings window's content, when that window exists. */
    FullMap* getFullMap() override;
    /** Every tab page and the preset bar, in the order they hear of a lost product. */
    const juce::Array<EditorPanel*>& getEditorPanels() const  { return editorPanels; }
    /** Every editor marks the edits its debounce still holds (see EditorPanel::flushEdits). */
    void flushEditorEdits() override;
    /** The editors that show one of these setting kinds (one bit per SettingKind) show the device
        model again, then the full-settings window is brought up to date. */
    void refreshEditorsShowing (juce::uint32 kinds) override;
    void portRenamed (int portIndex) override;
    juce::Component* getSettingsPage() override;
    juce::Component* getMapperPage() override;

    //==============================================================================
    // Properties file, per device
    /** Where and how the properties file is kept: "Kelmora Pro"/"Pellion Tools.pvProperties", as the framework places it. */
    static juce::PropertiesFile::Options getPropertiesOptions();
    juce::PropertiesFile* getPropertiesFile() override          { return propertiesFile.get(); }
    juce::String getDeviceProperty (const juce::String& serial, const juce::String& key) override;
    bool setDeviceProperty (const juce::String& serial, const juce::String& key, const juce::String& value) override;
    bool removeDeviceProperty (const juce::String& serial, const juce::String& key);

    //==============================================================================
    // Connection monitor
    void restartDeviceSearch() override        { connectionMonitor.restartDeviceSearch(); }
    void stopDeviceSearch() override           { connectionMonitor.stop(); }
    void setSelectedPort (bool input, int slot) override;
    void setConnectionState (int productCode) override { connectionMonitor.connectionState = productCode; }
    /** The product's ports went while a request waited: the monitor lets it go, in manual mode too. */
    void productGone() override                { connectionMonitor.productGone(); }
    /** A connection closed or replaced took edits with it: a box names them. */
    void editsNotWritten (const juce::StringArray& names) override;
    void timerCallback()                       { connectionMonitor.tick(); }
    bool isTimerRunning() const noexcept       { return connectionMonitor.isRunning(); }
    void stopTimer()                           { connectionMonitor.stop(); }

    //==============================================================================
    // Status line, information line, main buttons
    void setStatusText (const juce::String& text) override;
    void setInfoText (const juce::String& text) override;
    void reportSettingsError (int code) override;
    /** With true, the views take the mode the device's state gives them (updateEditorEnablement);
        with false, the factory reset, the full-settings view and the preset bar are disabled. */
    void setEditorsEnabled (bool enabled) override;
    void setFactoryResetEnabled (bool enabled) override;
    void buttonClicked (juce::Button*) override;
    void showFullSettings() override;
    void refreshFullSettings() override;
    void fullSettingsClosed() override         { fullSettingsShown = false; }
    juce::String getPresetFileName (int preset) override;
    BoxPresenter& getBoxPresenter() override   { return boxPresenter; }
    /** The device object's alert, unless a road that writes the edits tells of it: a request left
        unanswered while the quit or the upgrade road writes or asks about unwritten edits is told by
        the road's box alone, and an alert of it shown or waiting before then goes once the road asks. */
    void showDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed) override final;
    /** True while the quit or the upgrade road writes the edits or asks about those left unwritten. */
    bool roadAsksAboutEdits() const;
    juce::String applicationVersion() const override;

    //==============================================================================
    // Worker threads and the maker's web endpoints
    void handleMessage (const juce::Message& message) override;
    void postCallBacksMessage (int type, const juce::String& text, const FirmwareVersionInfo& firmware, const AppVersionInfo& app);
    void showAppUpdateDialog (AppVersionInfo info)              { webUpdates.showAppUpdateDialog (info); }
    void downloadAppUpdate (const juce::String& url)            { webUpdates.downloadAppUpdate (url); }
    void startFileDownload (int productCode, const juce::String& address, int mode) override
                                                                { webUpdates.startFileDownload (productCode, address, mode); }
    void startDeviceReport() override                           { webUpdates.startDeviceReport(); }
    juce::String getCatalogueAddress() override                 { return webUpdates.getCatalogueAddress(); }

    //==============================================================================
    // Firmware upgrade
    void startFirmwareUpgrade() override                        { firmwareUpgrade.startFirmwareUpgrade(); }
    FirmwareUpgradeController& getFirmwareUpgrade() override    { return firmwareUpgrade; }
    FirmwareDownloads& getFirmwareDownloads() override          { return webUpdates; }
    void reportUpgradeResult (int code) override                { firmwareUpgrade.reportUpgradeResult (code); }
    void bootloaderAnswered() override                          { firmwareUpgrade.bootloaderAnswered(); }

    //==============================================================================
    // The parts that do the work. The members stand in the order they are built and destroyed, so
    // the private ones among them are marked where they stand.
    BoxPresenter boxPresenter { *this };
    ConnectionMonitor connectionMonitor { *this, *this };
    FirmwareUpgradeController firmwareUpgrade { *this, *this, *this, connectionMonitor, quitSequence, webUpdates };
    WebUpdates webUpdates { *this, *this, *this, *this, quitSequence, firmwareUpgrade };
private:
    DeviceEventHub deviceEvents { *this };
public:
    /** The road from the close button or the system's quit request to the quit. */
    QuitSequence quitSequence { *this, *this, *this, firmwareUpgrade, webUpdates };

    //==============================================================================
    std::unique_ptr<FullMapWindow> fullMapWindow;
    /** The application properties file: one that could not be read is kept as it was, and what
        cannot be saved is told once. */
    std::unique_ptr<ApplicationPropertiesFile> propertiesFile;
    bool fullSettingsShown = false;
private:
    juce::TooltipWindow tooltipWindow;
    LookAndFeelCustom lookAndFeel;
public:
    std::unique_ptr<juce::Label> statusLabel;
    std::unique_ptr<juce::Label> infoLabel;
    std::unique_ptr<juce::Label> versionLabel;
    std::unique_ptr<juce::TabbedComponent> tabs;
    std::unique_ptr<juce::TextButton> buttonReset;
    std::unique_ptr<juce::TextButton> buttonViewFullSettings;
    std::unique_ptr<Presets> presets;
private:
    juce::Image logo;
public:
    /** The editors, in the order they hear of a lost product: filter, router, settings, firmware,
        mapper, preset bar. */
    juce::Array<EditorPanel*> editorPanels;
    /** How often the factory reset and the full-settings view changed enablement. */
    int mainButtonChanges = 0;

private:
    // What only the main component's parts use, through WindowViews.
    /** Nothing can be edited while only a bootloader answers or an upgrade runs; the Settings page
        keeps its connection controls. */
    void lockAllEditors (bool upgraderToo) override;
    /** Each editor, the preset bar and the main buttons take the mode the device's state gives them
        (see EditorModes); an editor whose mode and knowledge did not change is left as it is. */
    void updateEditorEnablement() override;
    void onDeviceDisconnected() override;
    /** The version label, with a suffix after the version. */
    void showVersion (const juce::String& suffix = {}) override;
    void showFirmwareUpdateDialog (FirmwareVersionInfo info)    { webUpdates.showFirmwareUpdateDialog (info); }
    juce::String getVersionListAddress()                        { return webUpdates.getVersionListAddress(); }
    juce::String getReportAddress()                             { return webUpdates.getReportAddress(); }

    void layoutTabButtons();

protected:
    /** Puts a device alert on screen; it goes once stillApplies (when given) is false. */
    virtual void presentDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed,
                                     std::function<bool()> stillApplies);

private:
    void setMainButtonsEnabled (bool factoryReset, bool presetControls);
    /** The tab content of this class whose component has this name, from index 3 on. */
    template <typename Page>
    Page* findPage (const juce::String& name);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainComponent)
};
