#pragma once

#include "device/MidiController.h"

/** The device-setting sub-tabs of the Settings page for a product: "Presets" always, "Button",
    "TRS Types", "Sync-24" and "Power" where the product's row has the feature (buttonAction,
    trsJacks, sync24, powerDown), and "Device" (the descriptor dump) always, usable from host
    firmware 2.45.
*/
struct DeviceSettingTabs
{
    enum Tab
    {
        presetsTab,
        buttonTab,
        trsTypesTab,
        sync24Tab,
        powerTab,
        deviceTab
    };

    /** The product's tabs, in the order they are shown. */
    static juce::Array<Tab> getTabs (int productCode);
    /** The tab's name, before translation. */
    static juce::String getTabName (Tab tab);
    /** The setting kind the tab shows, for the current preset; -1 for the tab that shows none. */
    static int getShownKind (Tab tab);
    /** The "Device" tab can be chosen: host firmware 2.45 or later. */
    static bool isDeviceTabEnabled (const MidiController& device);
};
