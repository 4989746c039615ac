#include "support/app/SimTestSupport.h"
#include "app/WebEndpoints.h"
#include "settings/SettingsPowerDown.h"
#include "settings/SettingsPresets.h"
#include "settings/DeviceSettingTabs.h"
#include "ui/ProductReading.h"

// The notice "Reading information..." over the Settings page's sub-panels, against the simulated
// product: it stands while the panel's setting is on its way, and never for a setting the product's
// firmware lacks, whose panel gives its own hint. Every test here builds a main component, which
// deletes the device object when it goes: one test per process (ctest).

namespace
{
    /** Change presets from MIDI on, by Note On on channel 3, from note 12: nothing of the tool's
        defaults. */
    constexpr juce::uint32 productsPresetSetting = 0x20 | (0x9u << 6) | (2u << 10) | (12u << 16);

    const juce::String firmwareHint ("Please update the firmware to the latest version to enable this feature");
}

struct ReadingNoticeCase
{
    const char* name;
    SimulatedProduct::FirmwareVersion hostFirmware;
    /** The kind whose read the product never answers (-1: it answers everything). */
    int unansweredKind;
    DeviceSettingTabs::Tab tab;
    bool noticeShown;
};

void PrintTo (const ReadingNoticeCase& c, std::ostream* os)  { *os << c.name; }

class SettingsReadingNotice : public SimulatedAppFixture,
                              public ::testing::WithParamInterface<ReadingNoticeCase> {};

TEST_P (SettingsReadingNotice, StandsOnlyWhileTheSettingIsOnItsWay)
{
    const auto& c = GetParam();
    main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");

    auto product = addProduct (jorvekConfig (c.hostFirmware), false);
    auto store = product->getProduct().getSettings();
    store.presetSetting = productsPresetSetting;
    product->getProduct().setSettings (store);

    if (c.unansweredKind >= 0)
    {
        SimulatedProduct::Faults faults;
        faults.neverAnswerKind = c.unansweredKind;
        faults.neverAnswerItem = 0;
        product->getProduct().setFaults (faults);
    }

    product->plugIn();

    // The user opens the Settings tab, and there the sub-panel.
    main->tabs->setCurrentTabIndex (4);
    auto& settings = *main->getSettings();
    const auto tabs = DeviceSettingTabs::getTabs (productJorvek);
    ASSERT_TRUE (tabs.contains (c.tab));

    // The whole read has ended, or the question left unanswered was asked again after its timeout.
    if (c.unansweredKind < 0)
        ASSERT_TRUE (pumpUntilReadEnds (60000)) << main->statusLabel->getText();
    else
        ASSERT_TRUE (pumpUntil ([&] { return ports->getSentRequests (-1, SYSX_TYPE_READ, c.unansweredKind).size() >= 2; }, 60000))
            << main->statusLabel->getText();

    // The sub-tab's button tells the page of its choice through the message loop.
    settings.deviceTabs.setCurrentTabIndex (tabs.indexOf (c.tab));
    settings.deviceTabs.getTabbedButtonBar().dispatchPendingMessages();
    EXPECT_EQ (settings.unreadNotice.isVisible(), c.noticeShown) << main->statusLabel->getText();

    if (c.tab == DeviceSettingTabs::powerTab)
    {
        auto& power = *settings.getPowerDownPanel();
        const bool firmwareLacksIt = ! ProductTables::hostHas (productJorvek, ProductTables::Feature::powerDown)
                                     || device().hostFirmwareVersion < 3.75f;

        // Below its firmware the panel gives its own hint, in the tooltips of its disabled controls.
        EXPECT_EQ (power.wakeUpToggle.getTooltip() == firmwareHint, firmwareLacksIt);
        EXPECT_EQ (power.timeList.getTooltip() == firmwareHint, firmwareLacksIt);
        EXPECT_EQ (power.timeList.isEnabled(), ! firmwareLacksIt && ! c.noticeShown);
    }
    else if (! c.noticeShown)
    {
        // What shows is the product's own setting, read.
        auto& presets = *settings.getPresetsPanel();
        EXPECT_EQ (device().presetSetting, productsPresetSetting);
        EXPECT_EQ (presets.messageList.getText(), "Note On");
        EXPECT_EQ (presets.channelList.getText(), "3");
        EXPECT_TRUE (presets.valueList.getText().startsWith ("12 to "));
    }
}

INSTANTIATE_TEST_SUITE_P (Panels, SettingsReadingNotice, ::testing::Values (
    ReadingNoticeCase { "power_firmwareWithoutIt",       { 3, 7 }, -1,                DeviceSettingTabs::powerTab,   false },
    ReadingNoticeCase { "power_read",                    { 4, 5 }, -1,                DeviceSettingTabs::powerTab,   false },
    ReadingNoticeCase { "power_neverAnswered",           { 4, 5 }, kindPowerDown,     DeviceSettingTabs::powerTab,   true },
    ReadingNoticeCase { "presets_read",                  { 4, 5 }, -1,                DeviceSettingTabs::presetsTab, false },
    ReadingNoticeCase { "presets_neverAnswered",         { 4, 5 }, kindPresetSetting, DeviceSettingTabs::presetsTab, true }),
    [] (const auto& info) { return std::string (info.param.name); });
