#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_devices/juce_audio_devices.h>
#include "settings/SettingsPresets.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsTRSTypes.h"
#include "settings/SettingsSync24.h"
#include "settings/SettingsPowerDown.h"
#include "settings/SettingsDumpDevDesc.h"
#include "settings/TextBoxUsbCustomNameListener.h"
#include "settings/DeviceSettingTabs.h"
#include "ui/EditorPanel.h"

class EditorHost;

/** The "Settings" page: how the tool finds the product (automatically, or by hand with "Connect"),
    the product's USB product name, and the sub-tabs of the device settings, shown for each product
    identified. */
class Settings : public juce::Component,
                 public juce::ComboBox::Listener,
                 public juce::Button::Listener,
                 private juce::ChangeListener,
                 public EditorPanel
{
public:
    static constexpr int numPortSlots = 8;

    explicit Settings (EditorHost* owner);
    ~Settings() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void comboBoxChanged (juce::ComboBox*) override;
    void buttonClicked (juce::Button*) override;

    EditorHost* getHost() const noexcept               { return host; }

    //==============================================================================
    /** Scans the computer's MIDI ports, fills the lists and, in automatic mode, chooses
        the product and its ports. Returns the chosen product code, 255 when none. */
    int scanMidiPorts();
    /** The same scan over given port lists. */
    int scanPorts (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::Array<juce::MidiDeviceInfo>& outputs);

    /** The product code a port name identifies (13: firmware-upgrade mode, 255: none). */
    static int productCodeFromPortName (const juce::String& name);
    /** True when the name marks a product's second or later port. */
    static bool isNotFirstPort (const juce::String& name);

    //==============================================================================
    /** Automatic mode ("Auto detect" on): the connection is closed and the search restarts 400 ms
        later. Manual mode: the search stops, and the product and ports are chosen by hand; with
        refillProducts the product list gets its three products again, none chosen. */
    void applyConnectionMode (bool refillProducts);
    /** Turns "Auto detect" on, when it is off, and applies it. */
    void switchToAutoDetect();
    /** "Connect": opens the chosen ports for the chosen product and asks for its identity. */
    void connect();
    /** The port slot behind the item at a list position; -1 when the position or the slot it
        leads to is not one of the eight slots. */
    static int findSlotOfListPosition (const int (&slotIndices)[numPortSlots], int position);

    //==============================================================================
    /** Enables the page for an EditorMode: the product list, "Connect", the USB name group and
        each sub-panel. */
    void updateEnablement (int mode);
    /** Shows the sub-tabs of the product now identified, the first in front, each panel as a new one
        shows it with its lists filled for the product. A panel is made when a product first has its
        tab and kept for the page's life: another product's tabs reuse the panels it shares. */
    void buildDeviceTabs();
    /** Puts the device setting words the sub-panels show back to their defaults. */
    void resetDeviceSettings();
    /** Brings the full-settings window up to date, when it exists. */
    void refreshFullMap();

    //==============================================================================
    // USB product name
    /** Enables Apply and Reset for the editor's text; true when Apply is enabled. */
    bool updateUsbNameButtons (const juce::String& text);
    /** Apply (reset false) or Reset (reset true): stores the name and writes it to the device core. */
    void applyUsbProductName (bool reset);
    /** The editor shows the name the product holds. */
    void loadUsbProductName();
    /** The product acknowledged a new name: it is told to be plugged in again for the name to show. */
    void usbProductNameWritten();
    /** Sets the USB name editor, with the checks of a change. */
    void setUsbNameEditorText (const juce::String& text);
    /** The status line of the USB name group: shown while the text is not empty. */
    void showStatusMessage (const juce::String& text, juce::Colour colour);
    /** A warning of the USB name editor, shown for 2000 ms. */
    void showWarning (const juce::String& text);

    //==============================================================================
    // EditorPanel
    void productLost() override;
    void setEditorMode (EditorMode mode) override  { if (enablementKey.changes (mode, EditorModes::settingsKnowledge (MidiController::getInstance()))) updateEnablement (mode); }
    void refreshFromModel() override;
    juce::uint32 getShownKinds() const override  { return EditorKinds::settings; }

    SettingsPresets* getPresetsPanel()       { return presetsPanel; }
    SettingsButton* getButtonPanel()         { return buttonPanel; }
    SettingsTRSTypes* getTrsPanel()          { return trsTypesPanel; }
    SettingsSync24* getSync24Panel()         { return sync24Panel; }
    SettingsPowerDown* getPowerDownPanel()   { return powerDownPanel; }
    SettingsDumpDevDesc* getDumpPanel()      { return dumpPanel; }

    //==============================================================================
    static constexpr int warningMs = 2000;
    static constexpr int searchRestartDelayMs = 400;

    int inputSlotCodes[numPortSlots];
    int outputSlotCodes[numPortSlots];
    int inputSlotIndices[numPortSlots];
    int outputSlotIndices[numPortSlots];
    juce::String inputSlotIdentifiers[numPortSlots];
    juce::String outputSlotIdentifiers[numPortSlots];

    juce::GroupComponent midiSettingsGroup;
    juce::ComboBox inputPortCombo { "MIDI Input" };
    juce::ComboBox outputPortCombo { "MIDI Output" };
    juce::Label midiInputLabel, midiOutputLabel;
    juce::ComboBox productCombo { "Product Select" };
    juce::Label productLabel;
    juce::TextButton rescanButton;
    juce::ToggleButton autoDetectToggle { "Auto detect" };
    juce::TextButton connectButton;

    juce::Label usbNameLabel;
    juce::TextButton applyButton;
    TextBoxUsbCustomNameListener usbNameEditor { *this };
    juce::Label statusLabel;
    juce::TextButton resetButton;

    /** The sub-panels of the product's tabs (null when it has no such tab), shown by deviceTabs. */
    SettingsPresets* presetsPanel = nullptr;
    SettingsButton* buttonPanel = nullptr;
    SettingsTRSTypes* trsTypesPanel = nullptr;
    SettingsSync24* sync24Panel = nullptr;
    SettingsDumpDevDesc* dumpPanel = nullptr;
    SettingsPowerDown* powerDownPanel = nullptr;
    juce::TabbedComponent deviceTabs { juce::TabbedButtonBar::TabsAtTop };
    /** Covers the sub-panel in front while the setting it shows is not read: nothing of the tool's
        defaults is shown as the product's. */
    juce::Label unreadNotice;

    /** The EditorMode last given to updateEnablement. */
    int lastEnablementMode = editorLocked;

private:
    void resetSlots();
    void setSelectedPorts (int inputIndex, int outputIndex, const juce::String& inputId, const juce::String& outputId);
    static juce::String productEntryText (int code, int slot);
    /** The lists' texts and tooltips while the search is automatic. */
    void showAutomaticModeTexts();
    void fillFixedProductList();
    bool bothPortsChosen() const;
    /** Takes the port chosen in a list as the one to open (nothing is opened). */
    void takeChosenPort (bool input);
    /** Takes the tabs the product does not have away and puts those it has and were not shown in
        their places; the tabs shown before and kept are not touched. */
    void showDeviceTabs (const juce::Array<DeviceSettingTabs::Tab>& tabs);
    /** The tab's panel, made when first asked for, and put back as a new panel shows it, its lists
        filled for the product now identified. */
    juce::Component& preparePanel (DeviceSettingTabs::Tab tab);
    /** The sub-panel in front changed. */
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    /** unreadNotice covers the sub-panel in front while its setting is not read, and the USB name
        editor shows no name while the product's is not read. */
    void showWhatIsNotRead();

    EditorHost* host;

    /** One panel of each kind, made when a product first has its tab, kept for the page's life. */
    std::unique_ptr<SettingsPresets> keptPresets;
    std::unique_ptr<SettingsButton> keptButton;
    std::unique_ptr<SettingsTRSTypes> keptTrsTypes;
    std::unique_ptr<SettingsSync24> keptSync24;
    std::unique_ptr<SettingsPowerDown> keptPowerDown;
    std::unique_ptr<SettingsDumpDevDesc> keptDump;
    /** The sub-tabs deviceTabs shows, in their order. */
    juce::Array<DeviceSettingTabs::Tab> shownTabs;

    /** Counts the warnings, so that only the last one shown clears the status line. */
    int warningCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Settings)
};
