/*
 * Builds a product's list of settings sub-tabs from its feature flags, and answers per tab its
 * untranslated name, the setting kind it shows and whether the Device tab may be chosen. getTabs
 * decides which tabs exist. The other three functions are asked about single tabs afterwards and
 * need no product code.
 */
#include "settings/DeviceSettingTabs.h"
#include "device/ProductTables.h"

juce::Array<DeviceSettingTabs::Tab> DeviceSettingTabs::getTabs (int productCode)
{
    using ProductTables::Feature;
    // Each feature is looked up in the product's host row of ProductTables.
    auto has = [productCode] (Feature feature) { return ProductTables::hostHas (productCode, feature); };

    // Presets always comes first and Device always last. The four feature tabs between them keep
    // this fixed order, so a product with none of the features gets exactly two tabs.
    juce::Array<Tab> tabs { presetsTab };

    if (has (Feature::buttonAction))
        tabs.add (buttonTab);

    if (has (Feature::trsJacks))
        tabs.add (trsTypesTab);

    if (has (Feature::sync24))
        tabs.add (sync24Tab);

    if (has (Feature::powerDown))
        tabs.add (powerTab);

    tabs.add (deviceTab);
    return tabs;
}

int DeviceSettingTabs::getShownKind (Tab tab)
{
    switch (tab)
    {
        case presetsTab:
        // Presets and Button share one setting kind.
        case buttonTab:   return kindPresetSetting;
        case trsTypesTab: return kindTrsType;
        case sync24Tab:   return kindSync24;
        case powerTab:    return kindPowerDown;
        // The Device tab falls out of the switch to -1 because it shows no setting kind.
        case deviceTab:   break;
    }

    return -1;
}

juce::String DeviceSettingTabs::getTabName (Tab tab)
{
    switch (tab)
    {
        case presetsTab:  return "Presets";
        case buttonTab:   return "Button";
        case trsTypesTab: return "TRS Types";
        case sync24Tab:   return "Sync-24";
        case powerTab:    return "Power";
        case deviceTab:   return "Device";
        default:          return {};
    }
}

bool DeviceSettingTabs::isDeviceTabEnabled (const MidiController& device)
{
    return device.hostFirmwareVersion >= 2.45f;
}
