// Each test here builds a main component, whose destructor deletes the device object for good:
// run them one per process (ctest does), never several in one filter.

#include "support/app/SimTestSupport.h"
#include "app/MainComponent.h"
#include "app/WebEndpoints.h"

namespace
{
    /** Points the web endpoints at a closed local port, so that no test waits for the network. */
    void writeLocalEndpoints()
    {
        // All three origins get the same local address, written before the main component is built
        // so that they are in place when it starts.
        writeServerOrigins (juce::File::getSpecialLocation (juce::File::userHomeDirectory),
                            "http://127.0.0.1:9", "http://127.0.0.1:9", "http://127.0.0.1:9");
    }

    // Tells a key that is missing from the file apart from a key that is present, whatever value
    // that key holds.
    const juce::String absent ("<absent>");

    /** What the properties file holds on disk under a key right now. */
    juce::String valueOnDisk (const juce::String& key)
    {
        // A fresh reader on each call, so it sees what has been saved to the file and not the main
        // component's copy in memory.
        juce::PropertiesFile disk (toolPropertiesFile(), {});
        return disk.containsKey (key) ? disk.getValue (key) : absent;
    }

}

class MainComponentTest : public SimulatedDeviceFixture
{
protected:
    // Every test here runs on the virtual clock, switched on after the base fixture's own setup.
    void SetUp() override
    {
        SimulatedDeviceFixture::SetUp();
        useVirtualTime();
    }

    void TearDown() override
    {
        // The main component goes first, so its destructor runs while the base fixture's device
        // and ports still exist.
        main = nullptr;
        SimulatedDeviceFixture::TearDown();
    }

    // The properties tests pass false, so the home directory holds only what those tests put there
    // themselves.
    void createMain (bool localEndpoints = true)
    {
        if (localEndpoints)
            writeLocalEndpoints();

        main = std::make_unique<MainComponent>();
    }

    // Trimmed, so a comparison with "-" ignores the spaces around the label's text.
    juce::String statusText() const  { return main->statusLabel->getText().trim(); }

    std::unique_ptr<MainComponent> main;
};

//==============================================================================
using MainComponentLayout = MainComponentTest;

TEST_F (MainComponentLayout, ChildrenFollowTheLayoutTableAtThreeSizes)
{
    using R = juce::Rectangle<int>;
    // Rectangles are x, y, width, height; tabWidth is each of the five tab buttons' width, the
    // fifth of the width rounded down: 800 gives 160, 654 gives 130 (of 130.8), 1680 gives 336.
    // The tabs take three quarters of the height: 600 gives 450, 490 gives 368.
    struct Case { int w, h; R status, info, version, tabs, reset, view, presets; int tabWidth; };

    // Both buttons: 4% of the height, held between 18 and 24.
    const Case cases[] = {
        { 800, 600,   { 172, 576, 456, 24 },  { 14, 460, 250, 116 }, { 14, 576, 120, 24 },  { 0, 0, 800, 450 },
                      { 300, 509, 200, 24 },  { 300, 464, 200, 24 }, { 623, 460, 156, 75 },  160 },
        { 654, 490,   { 99, 466, 456, 24 },   { 14, 376, 204, 95 },  { 14, 466, 120, 24 },  { 0, 0, 654, 368 },
                      { 245, 416, 164, 20 },  { 245, 379, 164, 20 }, { 509, 376, 128, 61 },  130 },
        { 1680, 1260, { 612, 1236, 456, 24 }, { 14, 966, 525, 244 }, { 14, 1236, 120, 24 }, { 0, 0, 1680, 945 },
                      { 630, 1069, 420, 24 }, { 630, 974, 420, 24 }, { 1308, 966, 328, 158 }, 336 },
    };

    // One component is resized through all three sizes, so each case also shows that a resize
    // replaces the layout before it.
    createMain();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.w) + " x " + juce::String (c.h));
        main->setSize (c.w, c.h);

        EXPECT_EQ (main->statusLabel->getBounds(), c.status);
        EXPECT_EQ (main->infoLabel->getBounds(), c.info);
        EXPECT_EQ (main->versionLabel->getBounds(), c.version);
        EXPECT_EQ (main->tabs->getBounds(), c.tabs);
        EXPECT_EQ (main->buttonReset->getBounds(), c.reset);
        EXPECT_EQ (main->buttonViewFullSettings->getBounds(), c.view);
        EXPECT_EQ (main->presets->getBounds(), c.presets);

        auto& bar = main->tabs->getTabbedButtonBar();
        ASSERT_EQ (bar.getNumTabs(), 5);

        for (int i = 0; i < bar.getNumTabs(); ++i)
        {
            // The tabs lie edge to edge from 0: at 800 wide, tab 4 starts at 4 x 160 = 640.
            EXPECT_EQ (bar.getTabButton (i)->getX(), i * c.tabWidth) << "tab " << i;
            EXPECT_EQ (bar.getTabButton (i)->getWidth(), c.tabWidth) << "tab " << i;
        }
    }
}

//==============================================================================
using MainComponentProperties = MainComponentTest;

TEST_F (MainComponentProperties, PresetKeysOfOneSerialStayApartAndReachTheDisk)
{
    const auto file = toolPropertiesFile();
    // The file may not exist yet, so that what is found on disk later can only have been written
    // by the component.
    ASSERT_FALSE (file.exists());

    createMain (false);
    EXPECT_EQ (main->propertiesFile->getFile(), file);

    const juce::String serial ("0000000A0000000B0000000C");
    ASSERT_TRUE (main->setDeviceProperty (serial, "Preset 1", "/presets/one.pvp"));
    // "Preset 1" is a prefix of "Preset 10"; the reads below show that neither key hides the
    // other.
    ASSERT_TRUE (main->setDeviceProperty (serial, "Preset 10", "/presets/ten.pvp"));
    EXPECT_FALSE (file.exists()) << "a new value waits for the save delay";

    EXPECT_EQ (main->getDeviceProperty (serial, "Preset 1"), "/presets/one.pvp");
    EXPECT_EQ (main->getDeviceProperty (serial, "Preset 10"), "/presets/ten.pvp");
    // Another serial with the same preset name reads as empty: a key belongs to one serial.
    EXPECT_EQ (main->getDeviceProperty ("0000000A0000000B0000000D", "Preset 1"), "");

    // Replacing a value saves the removal of the old one at once and the new value after the delay.
    ASSERT_TRUE (main->setDeviceProperty (serial, "Preset 1", "/presets/uno.pvp"));
    // On disk the key is the serial, "::" and the name.
    EXPECT_EQ (valueOnDisk (serial + "::Preset 1"), absent);
    // "Preset 10", held only in memory until now, reaches the disk with that immediate save, so
    // the save writes every key in memory at that moment.
    EXPECT_EQ (valueOnDisk (serial + "::Preset 10"), "/presets/ten.pvp");
    EXPECT_EQ (main->getDeviceProperty (serial, "Preset 1"), "/presets/uno.pvp");
    // The save delay is the framework's own timer, on the real clock: a busy machine can fire it late.
    EXPECT_TRUE (pumpUntil ([&] { return valueOnDisk (serial + "::Preset 1") == "/presets/uno.pvp"; }, 30000));

    // A removal is saved at once, so the check below needs no pumping.
    ASSERT_TRUE (main->removeDeviceProperty (serial, "Preset 10"));
    EXPECT_EQ (valueOnDisk (serial + "::Preset 10"), absent);
    EXPECT_EQ (valueOnDisk (serial + "::Preset 1"), "/presets/uno.pvp");
    EXPECT_EQ (main->getDeviceProperty (serial, "Preset 10"), "");
    EXPECT_EQ (main->getDeviceProperty (serial, "Preset 1"), "/presets/uno.pvp");
    // Removing a key that is already gone reports false.
    EXPECT_FALSE (main->removeDeviceProperty (serial, "Preset 10"));
}

TEST_F (MainComponentProperties, CorruptFileReadsAsEmptyAndRefusesDeviceWrites)
{
    const auto file = toolPropertiesFile();
    // The XML stops in the middle of its first value, so the file cannot be parsed.
    const juce::String corrupt ("<?xml version=\"1.0\"?>\n<PROPERTIES>\n  <VALUE name=\"S::Preset 1\" val=\"/a.pvp\"/");
    ASSERT_TRUE (file.create().wasOk());
    ASSERT_TRUE (file.replaceWithText (corrupt));
    // Kept to show, once the component is gone, that the unreadable file was left exactly as
    // written.
    const auto written = file.loadFileAsString();

    createMain (false);

    EXPECT_FALSE (main->propertiesFile->isValidFile());
    EXPECT_EQ (main->getDeviceProperty ("S", "Preset 1"), "");
    // Writes are refused while the file is unreadable, so no save can overwrite what is in it.
    EXPECT_FALSE (main->setDeviceProperty ("S", "Preset 2", "/b.pvp"));
    EXPECT_FALSE (main->removeDeviceProperty ("S", "Preset 1"));
    EXPECT_EQ (main->getDeviceProperty ("S", "Preset 2"), "");

    // Destroying the component is the last chance for it to save; the file must still be the same
    // afterwards.
    main = nullptr;
    EXPECT_EQ (file.loadFileAsString(), written);
}

//==============================================================================
using MainComponentStatus = MainComponentTest;

TEST_F (MainComponentStatus, SettingsErrorsShowTheirCodeAndOfferNoControlOfTheirOwn)
{
    // The factory reset too follows the editors' rule: a product whose settings are not all read
    // is not offered to be wiped.
    const juce::String serial ("000000010000000200000003");
    // Codes 00 and 73 leave the status at "-"; any other code listed here is shown as two
    // upper-case hex digits and an h, so 0x76 becomes "76h", with either device mode and with an
    // empty serial.
    struct Case { int code, deviceMode; juce::String serial, status; bool resetEnabled; };

    const Case cases[] = {
        { 0x00, 1, serial, "-", false },
        { 0x73, 1, serial, "-", false },
        { 0x7E, 1, "",     "Error while reading/writing settings errorCode: 7Eh", false },
        { 0x76, 1, serial, "Error while reading/writing settings errorCode: 76h", false },
        { 0x76, 0, serial, "Error while reading/writing settings errorCode: 76h", false },
    };

    createMain();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::toHexString (c.code) + " mode " + juce::String (c.deviceMode) + " serial '" + c.serial + "'");
        // Each case starts with the editors off and the status at "-", so what follows comes only
        // from reportSettingsError.
        main->setEditorsEnabled (false);
        main->setStatusText ("-");
        device().deviceMode = c.deviceMode;
        device().serialText = c.serial;

        main->reportSettingsError (c.code);

        EXPECT_EQ (statusText(), c.status);
        EXPECT_EQ (main->buttonReset->isEnabled(), c.resetEnabled);
        EXPECT_FALSE (main->buttonViewFullSettings->isEnabled());
        EXPECT_FALSE (main->presets->buttonLoadSinglePreset.isEnabled());
        EXPECT_FALSE (main->presets->presetSelector.isEnabled());
    }
}

TEST_F (MainComponentStatus, MainButtonsAndPresetBarFollowTheDevicesStateAndWhatItKnows)
{
    // reset: the factory reset; view: the full-settings view; bar: the preset bar's load button.
    struct Case { const char* name; int product; float hostFirmware; bool read; bool requestOut; bool reset, view, bar, selector; };

    // Only the selector depends on the firmware in these cases: at 1.05 it is offered, at 1.005 it
    // is not, while the other three controls stay on.
    const Case cases[] = {
        { "read, idle",               productJorvek,      4.505f, true,  false, true,  true,  true,  true },
        { "firmware 1.05",            productJorvek,      1.05f,  true,  false, true,  true,  true,  true },
        { "firmware 1.00",            productJorvek,      1.005f, true,  false, true,  true,  true,  false },
        { "nothing read yet",         productJorvek,      4.505f, false, false, false, false, false, false },
        { "device core",              productJorvekDevice, 7.105f, false, false, false, false, false, false },
        { "a request out",            productJorvek,      4.505f, true,  true,  false, false, false, false },
        { "no product",               productNone,        4.505f, true,  false, false, false, false, false },
        { "bootloader",               productUpgradeMode, 4.505f, true,  false, false, false, false, false },
    };

    createMain();

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main->setEditorsEnabled (false);
        connectProduct (c.product, c.hostFirmware);

        if (c.read)
            knowEveryItem (device());

        if (c.requestOut)
        {
            // Out through an output that keeps it: nothing goes out with no output open.
            device().midiOutput = std::make_unique<RecordingOutput> (std::make_shared<juce::Array<juce::MidiMessage>>());
            // One router read queued and sent leaves a request out, waiting for a reply that never
            // comes.
            device().markForRead (kindRouter, 0);
            ASSERT_TRUE (device().sendPending());
        }

        // Turned on only after the state is set up, so the controls show that state.
        main->setEditorsEnabled (true);

        EXPECT_EQ (main->buttonReset->isEnabled(), c.reset);
        EXPECT_EQ (main->buttonViewFullSettings->isEnabled(), c.view);
        EXPECT_EQ (main->presets->buttonLoadSinglePreset.isEnabled(), c.bar);
        EXPECT_EQ (main->presets->presetSelector.isEnabled(), c.selector);

        // Off means off, whatever the state.
        main->setEditorsEnabled (false);
        EXPECT_FALSE (main->buttonReset->isEnabled());
        EXPECT_FALSE (main->buttonViewFullSettings->isEnabled());
        EXPECT_FALSE (main->presets->buttonLoadSinglePreset.isEnabled());
        EXPECT_FALSE (main->presets->buttonSaveSinglePreset.isEnabled());

        // Brings the device back to idle with no output, so that a request left out by one case
        // does not carry into the next.
        device().stopTimer();
        device().waitingForReply = 0;
        device().awaitedReply = {};
        device().pendingRequests.clearAll();
        device().closeOutput();
    }
}

//==============================================================================
using MainComponentFullSettings = MainComponentTest;

TEST_F (MainComponentFullSettings, ViewButtonCreatesTheWindowOnceThenHidesAndShowsIt)
{
    createMain();
    auto& button = *main->buttonViewFullSettings;
    // Enabled by hand: with nothing read, the component would leave it off.
    button.setEnabled (true);

    button.triggerClick();
    // The click is handled through the message loop, so the window appears only while events are
    // pumped.
    ASSERT_TRUE (pumpUntil ([this] { return main->fullMapWindow != nullptr && main->fullMapWindow->isVisible(); }, 2000));

    auto* window = main->fullMapWindow.get();
    EXPECT_TRUE (main->fullSettingsShown);
    EXPECT_NE (main->getFullMap(), nullptr);
    EXPECT_EQ (window->getName(), "Full settings");

    // 1120 x 620 centred in the primary display's user area, then 100 pixels right and down.
    const auto userArea = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    EXPECT_EQ (window->getBounds(), juce::Rectangle<int> (1120, 620).withCentre (userArea.getCentre()).translated (100, 100));

    auto* limits = window->getConstrainer();
    ASSERT_NE (limits, nullptr);
    // Packed into one rectangle for a single comparison: its position holds the minimum size and
    // its size holds the maximum, 980 x 525 up to 1680 x 900.
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight(),
                                     limits->getMaximumWidth(), limits->getMaximumHeight()),
               juce::Rectangle<int> (980, 525, 1680, 900));

    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([window] { return ! window->isVisible(); }, 2000));
    // Hiding keeps the same window object; it is not deleted.
    EXPECT_EQ (main->fullMapWindow.get(), window);

    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([window] { return window->isVisible(); }, 2000));
    EXPECT_EQ (main->fullMapWindow.get(), window);
    // Shown again at its first size of 1120 x 620.
    EXPECT_EQ (window->getBounds().getWidth(), 1120);
    EXPECT_EQ (window->getBounds().getHeight(), 620);
}


