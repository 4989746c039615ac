#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class BoxPresenter;

/** What the tabs and the preset bar may ask of the window that holds them. The main component
    implements it; a tab is given its host when it is made, and talks up through nothing else.
*/
class EditorHost
{
public:
    virtual ~EditorHost() = default;

    //==============================================================================
    // The full-settings window
    /** Brings the full-settings window up to date with the device model, when it exists. */
    virtual void refreshFullSettings() = 0;
    /** Shows the full-settings window, or hides it when it is shown. */
    virtual void showFullSettings() = 0;
    /** Told by the full-settings window when the user closed it, or when it goes. */
    virtual void fullSettingsClosed() = 0;
    /** The name of the file a preset was last loaded from or saved to; empty when it has none. */
    virtual juce::String getPresetFileName (int preset) = 0;

    //==============================================================================
    /** Shows every box of the application, one at a time. */
    virtual BoxPresenter& getBoxPresenter() = 0;

    //==============================================================================
    // The properties file, and what it keeps for each device
    virtual juce::PropertiesFile* getPropertiesFile() = 0;
    virtual juce::String getDeviceProperty (const juce::String& serial, const juce::String& key) = 0;
    virtual bool setDeviceProperty (const juce::String& serial, const juce::String& key, const juce::String& value) = 0;

    //==============================================================================
    // The connection, as the Settings page drives it
    /** The port (its slot in the port lists) the product is talked to through. */
    virtual void setSelectedPort (bool input, int slot) = 0;
    /** The product the connection monitor looks for. */
    virtual void setConnectionState (int productCode) = 0;
    virtual void restartDeviceSearch() = 0;
    virtual void stopDeviceSearch() = 0;

    //==============================================================================
    // The other editors
    /** Every editor marks the edits its debounce still holds. */
    virtual void flushEditorEdits() = 0;
    /** The editors that show one of these setting kinds (one bit per kind) show the device model
        again, then the full-settings window is brought up to date. */
    virtual void refreshEditorsShowing (juce::uint32 kinds) = 0;
    /** A port got another name: every editor that names it shows the new one. */
    virtual void portRenamed (int portIndex) = 0;

    //==============================================================================
    virtual juce::String applicationVersion() const = 0;

    /** The Settings page and the mapper page, which the look and feel draws the tabs of in their
        own way. */
    virtual juce::Component* getSettingsPage() = 0;
    virtual juce::Component* getMapperPage() = 0;

    /** The component of the host that holds this component, if any. */
    static juce::Component* findHostComponent (const juce::Component& component)
    {
        for (auto* parent = component.getParentComponent(); parent != nullptr; parent = parent->getParentComponent())
            if (dynamic_cast<EditorHost*> (parent) != nullptr)
                return parent;

        return nullptr;
    }
};
