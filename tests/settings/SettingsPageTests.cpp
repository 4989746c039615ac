/*
 * Tests of a Settings page built without a main component, over the device object that the
 * fixtures connect and fill. Each test connects a product with `connectReadProduct` or
 * `connectProduct`, then has the page rebuild its sub-tabs with `buildDeviceTabs` before reading
 * any panel, since the panel getters only return what that build made. `resetDeviceSettings` and
 * then `updateEnablement` or `setEditorMode` follow, in that order, as `resetForIdentity` shows.
 * Cases are checked against the product code, host and device firmware, editor mode and
 * auto-detect state. The wired fixture keeps one page across unplugging and replugging, and
 * compares its text description with a fresh page's.
 */
#include "support/headless/DeviceTestSupport.h"
#include "support/headless/MessagePump.h"
#include "settings/Settings.h"

namespace
{
    // Turns major and minor digits into the float firmware form that the page compares. For
    // example, `version (2, 4)` and `version (2, 5)` fall on either side of the Device tab's
    // enablement in the first test.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Copies the tab names so callers can join them into the space-separated strings that the
    // cases expect.
    juce::StringArray tabNames (const juce::TabbedComponent& tabs)
    {
        return tabs.getTabNames();
    }
}

/** A Settings page without a main component, over the device object. */
class SettingsPage : public DeviceFixture
{
protected:
    // One page per test, reused by every case in a loop. Each case's `buildDeviceTabs` therefore
    // also checks that the tabs of the previous product are replaced.
    Settings page { nullptr };
};

// The Device tab is always last; its enablement depends on host firmware. With Dorvin at 2.4 it is
// off, with Calder at 2.5 it is on, and with no product at 0.0 it is off.
TEST_F (SettingsPage, SubTabsFollowTheProduct)
{
    struct Case { int product; float hostFirmware; const char* tabs; bool deviceTabEnabled; };
    const Case cases[] = {
        { productNone,        0.0f,           "Presets Device",                            false },
        { productUpgradeMode, version (4, 5), "Presets Device",                            true  },
        { productDorvin,      version (2, 4), "Presets Button Device",                     false },
        { productCalder,      version (2, 5), "Presets Button Device",                     true  },
        { productGavrel,      version (4, 5), "Presets Device",                            true  },
        { productJorvek,      version (4, 5), "Presets TRS Types Power Device",            true  },
        { productLissar,      version (4, 5), "Presets Device",                            true  },
        { productNorrim,      version (4, 5), "Presets TRS Types Sync-24 Power Device",    true  },
        { productNorrimDevice, version (4, 5), "Presets Device",                           true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("product %d, host firmware %.3f", c.product, c.hostFirmware).toStdString());
        // The product must be connected before the build, because the tab set is taken from the
        // product now on the device object.
        connectReadProduct (c.product, c.hostFirmware);
        page.buildDeviceTabs();

        EXPECT_EQ (tabNames (page.deviceTabs).joinIntoString (" "), c.tabs);
        auto& bar = page.deviceTabs.getTabbedButtonBar();
        // Checks only the last button, which is the Device tab in every case.
        EXPECT_EQ (bar.getTabButton (bar.getNumTabs() - 1)->isEnabled(), c.deviceTabEnabled);

        // Each tab shows its own panel; a product without a tab has no panel for it.
        const auto names = tabNames (page.deviceTabs);
        EXPECT_EQ (page.getButtonPanel() != nullptr, names.contains ("Button"));
        EXPECT_EQ (page.getTrsPanel() != nullptr, names.contains ("TRS Types"));
        EXPECT_EQ (page.getSync24Panel() != nullptr, names.contains ("Sync-24"));
        EXPECT_EQ (page.getPowerDownPanel() != nullptr, names.contains ("Power"));
        ASSERT_NE (page.getPresetsPanel(), nullptr);
        ASSERT_NE (page.getDumpPanel(), nullptr);
        // Presets is the first tab's content and the dump panel the last, whatever tabs lie
        // between them.
        EXPECT_EQ (page.deviceTabs.getTabContentComponent (0), page.getPresetsPanel());
        EXPECT_EQ (page.deviceTabs.getTabContentComponent (bar.getNumTabs() - 1), page.getDumpPanel());
    }
}

// Each TRS list item's id is the number in its text: 1 to 6 for the Jorvek, 11 to 13 for the
// Norrim.
TEST_F (SettingsPage, TrsOutputsOfTheJorvekAndTheNorrim)
{
    struct Case { int product; juce::StringArray items; juce::Array<int> ids; };
    const Case cases[] = {
        { productJorvek, { "TRS Output 1", "TRS Output 2", "TRS Output 3", "TRS Output 4", "TRS Output 5", "TRS Output 6" },
          { 1, 2, 3, 4, 5, 6 } },
        { productNorrim, { "TRS Output 11", "TRS Output 12", "TRS Output 13" }, { 11, 12, 13 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.product);
        // Host firmware 4.5 is used for both products so that only the product code changes the
        // list.
        connectReadProduct (c.product, version (4, 5));
        page.buildDeviceTabs();
        auto& list = page.getTrsPanel()->outputList;

        ASSERT_EQ (list.getNumItems(), c.items.size());
        for (int i = 0; i < list.getNumItems(); ++i)
        {
            EXPECT_EQ (list.getItemText (i), c.items[i]);
            EXPECT_EQ (list.getItemId (i), c.ids[i]);
        }
    }

    // The power list holds the seven times.
    auto& times = page.getPowerDownPanel()->timeList;
    // The power list read here is the Norrim's, because the loop ends with that case and leaves
    // the page built for it.
    ASSERT_EQ (times.getNumItems(), 7);
    EXPECT_EQ (times.getItemText (0), "Disable");
    EXPECT_EQ (times.getItemText (4), "1h30m");
    EXPECT_EQ (times.getItemId (6), 7);
}

// No product is connected and no tab is built, so this shows the page as constructed.
TEST_F (SettingsPage, NothingConnectedShowsWhatTheSearchLooksFor)
{
    // The lists say what automatic mode looks for before the first search fills them.
    EXPECT_EQ (page.productCombo.getTextWhenNothingSelected(), "Auto");
    EXPECT_EQ (page.inputPortCombo.getTextWhenNothingSelected(), "No MIDI input found");
    EXPECT_EQ (page.outputPortCombo.getTextWhenNothingSelected(), "No MIDI output found");
    EXPECT_EQ (page.productCombo.getTooltip(),
               "In case of multiple devices are connected to the software, you can select here which device to connect to");
    EXPECT_EQ (page.inputPortCombo.getTooltip(), "This list is not selectable in automatic mode, it should not be modified");
    EXPECT_EQ (page.outputPortCombo.getTooltip(), "This list is not selectable in automatic mode, it should not be modified");

    // Each list has its caption.
    EXPECT_EQ (page.productLabel.getText(), "Product");
    EXPECT_EQ (page.midiInputLabel.getText(), "MIDI Input\n");
    EXPECT_EQ (page.midiOutputLabel.getText(), "MIDI Output\n");
    EXPECT_EQ (page.autoDetectToggle.getButtonText(), "Auto detect");
    EXPECT_TRUE (page.autoDetectToggle.getToggleState());

    // Built locked: nothing can be used but the toggle; "Rescan MIDI" is never shown.
    EXPECT_FALSE (page.productCombo.isEnabled());
    EXPECT_FALSE (page.connectButton.isEnabled());
    EXPECT_TRUE (page.autoDetectToggle.isEnabled());
    EXPECT_FALSE (page.rescanButton.isVisible());
    // A newly built page starts in `editorBusy`, which is why only the toggle is enabled.
    EXPECT_EQ (page.lastEnablementMode, editorBusy);
}

// Each caption is checked on its own tab, with every parent up to the page visible and the
// Norrim's values read in.
TEST_F (SettingsPage, CaptionsReadOnThePagesBackground)
{
    // Drawn with the application's look, each caption's text stands out from what lies behind it. The
    // text's pixels are those that change when the text is drawn in a transparent colour; a toggle's
    // tick box or a group's outline does not count.
    LookAndFeelCustom look;
    page.setLookAndFeel (&look);
    page.setBounds (0, 0, 800, 448);

    // The caption is rendered twice, once with its text colour and once transparent, and the
    // largest per-pixel brightness difference is kept. Pixels that do not belong to the text, such
    // as a tick box or a group outline, are the same in both snapshots and add nothing, so the
    // result lies between 0 and 1.
    auto captionContrast = [this] (juce::Component& caption, int textColourId)
    {
        const auto area = page.getLocalArea (&caption, caption.getLocalBounds());
        // Records whether the colour was set on the caption itself. A caption that only inherited
        // its colour then gets it removed again, not pinned, so it keeps following the
        // look-and-feel.
        const bool hadColour = caption.isColourSpecified (textColourId);
        const auto colour = caption.findColour (textColourId);

        const auto shown = page.createComponentSnapshot (area);
        caption.setColour (textColourId, juce::Colours::transparentBlack);
        const auto blank = page.createComponentSnapshot (area);

        if (hadColour)
            caption.setColour (textColourId, colour);
        else
            caption.removeColour (textColourId);

        // A caption whose text draws no pixels stays at 0 and fails the 0.4 bound.
        float contrast = 0.0f;

        for (int y = 0; y < shown.getHeight(); ++y)
            for (int x = 0; x < shown.getWidth(); ++x)
                contrast = juce::jmax (contrast, std::abs (shown.getPixelAt (x, y).getPerceivedBrightness()
                                                             - blank.getPixelAt (x, y).getPerceivedBrightness()));
        return contrast;
    };

    const int label = juce::Label::textColourId, button = juce::ToggleButton::textColourId,
              group = juce::GroupComponent::textColourId;

    struct Caption { const char* name; int tab; juce::Component* component; int textColourId; };

    auto checkCaptions = [&] (const std::vector<Caption>& captions)
    {
        for (const auto& c : captions)
        {
            SCOPED_TRACE (c.name);

            // A tab of -1 marks a caption that sits on the page itself, so no tab is brought to
            // the front.
            if (c.tab >= 0)
                page.deviceTabs.setCurrentTabIndex (c.tab, false);

            // A hidden caption or parent fails here, rather than as a blank snapshot with no
            // contrast.
            for (auto* shown = c.component; shown != &page; shown = shown->getParentComponent())
                ASSERT_TRUE (shown->isVisible());

            // 0.4 is the smallest brightness difference on the 0 to 1 scale that a caption's text
            // must reach.
            EXPECT_GT (captionContrast (*c.component, c.textColourId), 0.4f);
        }
    };

    // A Norrim shows every panel but the Button one; the page's controls are usable.
    connectReadProduct (productNorrim, MidiController::firmwareVersionFromDigits (4, 5));
    page.buildDeviceTabs();
    page.resetDeviceSettings();
    device().presetSetting |= 0x20;
    page.updateEnablement (editorIdle);

    auto& presets = *page.getPresetsPanel();
    auto& trs = *page.getTrsPanel();
    auto& sync24 = *page.getSync24Panel();
    auto& power = *page.getPowerDownPanel();
    auto& dump = *page.getDumpPanel();

    checkCaptions ({
        { "MIDI Settings",    -1, &page.midiSettingsGroup, group },
        { "Auto detect",      -1, &page.autoDetectToggle,  button },
        { "Product",          -1, &page.productLabel,      label },
        { "MIDI Input",       -1, &page.midiInputLabel,    label },
        { "MIDI Output",      -1, &page.midiOutputLabel,   label },
        { "USB String name",  -1, &page.usbNameLabel,      label },
        { "Preset Settings",  0,  &presets.group,          group },
        { "Enable changing",  0,  &presets.enableToggle,   button },
        { "Message",          0,  &presets.messageLabel,   label },
        { "Channel",          0,  &presets.channelLabel,   label },
        { "Value",            0,  &presets.valueLabel,     label },
        { "Forward",          0,  &presets.forwardToggle,  button },
        { "TRS Output",       1,  &trs.group,              group },
        { "TRS note",         1,  &trs.noteLabel,          label },
        { "Enable Sync-24",   2,  &sync24.outputToggle,    button },
        { "Power Down",       3,  &power.group,            group },
        { "Wake-Up",          3,  &power.wakeUpToggle,     button },
        { "Time before",      3,  &power.timeLabel,        label },
        { "Dump instructions", 4, &dump.infoLabel,         label },
    });

    // "Type A" and "Type B" are usable once an output is chosen; the Button panel is a Calder's.
    page.deviceTabs.setCurrentTabIndex (1, false);
    // The synchronous notification lets the TRS panel react to the chosen output at once, before
    // the snapshots are taken.
    trs.outputList.setSelectedItemIndex (0, juce::sendNotificationSync);
    checkCaptions ({ { "Type A", 1, &trs.typeAButton, button },
                     { "Type B", 1, &trs.typeBButton, button } });

    // Rebuilding for a Calder puts the Button panel at tab index 1, where the TRS panel was for
    // the Norrim.
    connectReadProduct (productCalder, MidiController::firmwareVersionFromDigits (4, 5));
    page.buildDeviceTabs();
    page.updateEnablement (editorIdle);
    auto& buttonPanel = *page.getButtonPanel();

    checkCaptions ({
        { "Button Settings",       1, &buttonPanel.group,              group },
        { "Change current preset", 1, &buttonPanel.changePresetButton, button },
        { "Send Panic",            1, &buttonPanel.sendPanicButton,    button },
    });

    // The local look-and-feel is destroyed when the test ends. JUCE asserts if a component still
    // refers to a deleted `LookAndFeel`, so it is detached here.
    page.setLookAndFeel (nullptr);
}

// A `deviceMode` of 1 stands for a running product, 0 for the bootloader and 255 for no product.
// The columns expect `connect` only when controlled by hand with a running product, the USB name
// only when idle with device firmware above 6.9, preset change only from host 2.4, and the dump
// not below host 2.5.
TEST_F (SettingsPage, EnablementFollowsTheConnectionTheModeAndTheFirmware)
{
    struct Case
    {
        const char* name;
        int deviceMode, mode;
        float hostFirmware, deviceFirmware;
        bool automatic;
        bool productList, connect, usbEditor, presets, dump;
    };

    const Case cases[] = {
        { "idle, automatic",          1,   editorIdle, version (4, 5), version (7, 1), true,  true,  false, true,  true,  true  },
        { "idle, by hand",            1,   editorIdle, version (4, 5), version (7, 1), false, true,  true,  true,  true,  true  },
        { "busy",                     1,   editorBusy, version (4, 5), version (7, 1), false, true,  true,  false, false, false },
        { "bootloader, by hand",      0,   editorIdle, version (4, 5), version (7, 1), false, false, false, false, false, false },
        { "no product",               255, editorBusy, 0.0f,           0.0f,           true,  false, false, false, false, false },
        { "host 2.4: no dump",        1,   editorIdle, version (2, 4), version (7, 1), true,  true,  false, true,  true,  false },
        { "host 1.0: no preset change", 1, editorIdle, version (1, 0), version (7, 1), true,  true,  false, true,  false, false },
        { "device core 6.9: no name", 1,   editorIdle, version (4, 5), version (6, 9), true,  true,  false, false, true,  true  },
    };

    // Both port lists hold one chosen item for every case, so empty lists play no part in what the
    // cases expect.
    page.inputPortCombo.addItem ("Jorvek-Pro MIDI 1", 1);
    page.outputPortCombo.addItem ("Jorvek-Pro MIDI 1", 1);
    page.inputPortCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    page.outputPortCombo.setSelectedItemIndex (0, juce::dontSendNotification);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectReadProduct (productCalder, c.hostFirmware, c.deviceFirmware);
        // Set after connecting, so bootloader and no-product cases are made on top of the same
        // Calder.
        device().deviceMode = c.deviceMode;
        // Set without a notification, so the page's own auto-detect handling does not run; only
        // `updateEnablement` decides what is enabled.
        page.autoDetectToggle.setToggleState (c.automatic, juce::dontSendNotification);

        page.updateEnablement (c.mode);

        EXPECT_EQ (page.productCombo.isEnabled(), c.productList);
        EXPECT_EQ (page.connectButton.isEnabled(), c.connect);
        EXPECT_TRUE (page.autoDetectToggle.isEnabled());
        EXPECT_EQ (page.usbNameEditor.isEnabled(), c.usbEditor);
        // A disabled name editor is also dimmed to 0.4 alpha, not just disabled.
        EXPECT_FLOAT_EQ (page.usbNameEditor.getAlpha(), c.usbEditor ? 1.0f : 0.4f);
        EXPECT_EQ (page.getPresetsPanel()->enableToggle.isEnabled(), c.presets);
        EXPECT_EQ (page.getDumpPanel()->startDumpButton.isEnabled(), c.dump);
    }
}

// `findSlotOfListPosition` gives the slot stored at a list position only when both the position
// and the stored value fall in 0 to 7, and -1 otherwise. For example, position 3 holding 255 gives
// -1, position 7 holding 7 gives 7, and position 8 gives -1.
TEST_F (SettingsPage, ConnectReadsOnlyThePortSlotsItHas)
{
    struct Case { int position, slotValue, slot; };
    const Case cases[] = {
        { 0, 0, 0 }, { 7, 7, 7 }, { 3, 255, -1 }, { 2, 8, -1 }, { 1, -1, -1 }, { 8, 0, -1 }, { -1, 0, -1 }, { 200, 0, -1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String::formatted ("position %d holding %d", c.position, c.slotValue).toStdString());
        // Every entry starts equal to its position, so only the case's change can make a slot
        // differ from the position.
        int indices[Settings::numPortSlots] = { 0, 1, 2, 3, 4, 5, 6, 7 };

        // Out-of-range positions leave the array untouched, so the lookup itself must be what
        // rejects them.
        if (juce::isPositiveAndBelow (c.position, Settings::numPortSlots))
            indices[c.position] = c.slotValue;

        EXPECT_EQ (Settings::findSlotOfListPosition (indices, c.position), c.slot);
    }

    // A list item whose slot entry is spoilt is not taken: the identifiers stay as they were.
    page.autoDetectToggle.setToggleState (false, juce::dontSendNotification);
    page.productCombo.addItem ("Kelmora Jorvek Pro", productJorvekDevice);
    page.productCombo.setSelectedId (productJorvekDevice, juce::dontSendNotification);
    page.inputPortCombo.addItem ("Jorvek-Pro MIDI 1", 1);
    page.outputPortCombo.addItem ("Jorvek-Pro MIDI 1", 1);
    // Item 0 has spoilt slot entries in both lists: 200 for the input, -3 for the output.
    page.inputSlotIndices[0] = 200;
    page.outputSlotIndices[0] = -3;
    device().inputIdentifier = "kept input";
    device().outputIdentifier = "kept output";

    // The synchronous notifications run the page's list handlers before `connect`, as a user's
    // choice would.
    page.inputPortCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    page.outputPortCombo.setSelectedItemIndex (0, juce::sendNotificationSync);
    page.connect();

    EXPECT_EQ (device().inputIdentifier, "kept input");
    EXPECT_EQ (device().outputIdentifier, "kept output");
    // The product code is still taken from the product list, even though no port identifier was
    // taken.
    EXPECT_EQ (device().productCode, productJorvekDevice);
}

// A Calder has none of the TRS, Power or Sync-24 panels, the Jorvek has two of them, and the
// Norrim has all three. Only the words behind panels the product has are expected to reset.
TEST_F (SettingsPage, ResetPutsBackOnlyTheWordsOfThePanelsTheProductHas)
{
    struct Case { int product; bool trsReset, powerReset, syncReset; };
    const Case cases[] = {
        { productCalder, false, false, false },
        { productJorvek, true,  true,  false },
        { productNorrim, true,  true,  true  },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.product);
        connectReadProduct (c.product, version (4, 5));
        page.buildDeviceTabs();

        for (int preset = 0; preset < MidiController::numPresetRows; ++preset)
        {
            device().trsType[preset] = 5;
            device().powerDown[preset] = 0x16A;
            device().sync24[preset] = 0x80000020;
        }

        device().presetSetting = 0x01234567;
        device().currentPreset = 7;
        page.getDumpPanel()->appendText ("dump");
        page.getDumpPanel()->setCopyEnabled (true);

        // The dump's text and its copy state are expected to be cleared too.
        page.resetDeviceSettings();

        EXPECT_EQ (device().presetSetting, 0x4300u);
        EXPECT_EQ (device().currentPreset, 0);
        // Row 15 stands for every row the loop filled.
        EXPECT_EQ (device().trsType[15], c.trsReset ? -1 : 5);
        EXPECT_EQ (device().powerDown[15], c.powerReset ? 0 : 0x16A);
        // The literal is unsigned, so it is cast to `juce::int32` to compare the same 32 bits as
        // the stored signed word.
        EXPECT_EQ (device().sync24[15], c.syncReset ? 0 : (juce::int32) 0x80000020);
        EXPECT_TRUE (page.getDumpPanel()->getDumpText().isEmpty());
        EXPECT_FALSE (page.getDumpPanel()->isCopyEnabled());
    }
}

//==============================================================================
namespace
{
    /** What a panel shows, control by control: visibility, enablement, texts, toggles, list items
        and the item chosen. */
    juce::String describeShown (juce::Component& component)
    {
        // The first line of a control holds its name, whether it is shown, and whether it is
        // enabled. Buttons add their text and toggle state; labels and editors add their text.
        juce::String text;
        text << component.getName() << (component.isVisible() ? " shown" : " hidden") << (component.isEnabled() ? " enabled" : " disabled");

        if (auto* button = dynamic_cast<juce::Button*> (&component))
            text << " \"" << button->getButtonText() << "\" " << (button->getToggleState() ? "on" : "off");
        else if (auto* label = dynamic_cast<juce::Label*> (&component))
            text << " \"" << label->getText() << "\"";
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
            text << " \"" << editor->getText() << "\"";

        // A list ends its entry with its items, as `id=text`, and the chosen id and text. It
        // returns early, so the label and button inside a `ComboBox` are not described.
        if (auto* list = dynamic_cast<juce::ComboBox*> (&component))
        {
            text << " [";

            for (int i = 0; i < list->getNumItems(); ++i)
                text << list->getItemId (i) << "=" << list->getItemText (i) << ";";

            text << "] chosen " << list->getSelectedId() << " \"" << list->getText() << "\"";
            return text + "\n";
        }

        text << "\n";

        // Each child is indented by two spaces, and the replace indents the child's own nested
        // lines by two more. For example, child text "B\n  C\n" becomes "  B\n    C\n".
        for (auto* child : component.getChildren())
            text << "  " << describeShown (*child).replace ("\n  ", "\n    ");

        return text;
    }

    /** The sub-tabs of a page and everything their panels show. */
    juce::String describeDeviceTabs (Settings& page)
    {
        // The first line holds the tab names, the index of the tab in front, and ", not read"
        // while the unread notice shows.
        auto text = tabNames (page.deviceTabs).joinIntoString (" ") + ", in front " + juce::String (page.deviceTabs.getCurrentTabIndex())
                    + (page.unreadNotice.isVisible() ? ", not read" : "") + "\n";

        for (int i = 0; i < page.deviceTabs.getNumTabs(); ++i)
        {
            // Only a disabled tab is marked, so enabled tabs add nothing to their line.
            text << "tab " << i << (page.deviceTabs.getTabbedButtonBar().getTabButton (i)->isEnabled() ? "" : " disabled") << ": ";
            text << describeShown (*page.deviceTabs.getTabContentComponent (i));
        }

        return text;
    }

    /** The identity's reset of the page, as the main component gives it, and the mode after it. */
    void resetForIdentity (Settings& page, EditorMode mode)
    {
        // Tabs are built first so that the reset reaches the panels of the product just connected;
        // the editor mode is set last.
        page.buildDeviceTabs();
        page.resetDeviceSettings();
        page.setEditorMode (mode);
    }
}

/** A Settings page over a device object wired to a recording output. */
class SettingsPageWired : public WiredDeviceFixture
{
protected:
    Settings page { nullptr };
};

// Every value set on the Norrim below must be gone from the reused page once the same product
// returns.
TEST_F (SettingsPageWired, AGrowingSetOfSubTabsKeepsItsPanelsAndShowsNothingOfTheProductBefore)
{
    // A Norrim read whole, each of its panels showing the product's values, a dump waiting to go out.
    connectReadProduct (productNorrim, version (4, 5));
    resetForIdentity (page, editorIdle);

    for (int preset = 0; preset < MidiController::numPresetRows; ++preset)
    {
        device().trsType[preset] = 0;
        device().powerDown[preset] = 0x16A;
        device().sync24[preset] = 0x80000020;
    }

    device().presetSetting = 0x01234567;
    page.getTrsPanel()->outputList.setSelectedItemIndex (1, juce::sendNotificationSync);
    page.refreshFromModel();
    page.deviceTabs.setCurrentTabIndex (3);
    // An unanswered read is outstanding, so the dump command has to wait. The assertion confirms
    // it is queued before the product is lost.
    device().waitingForReply = 1;
    device().awaitedReply = { SYSX_TYPE_READ, kindRouter, 3, 0, false };
    page.getDumpPanel()->startDeviceDump();
    ASSERT_TRUE (page.getDumpPanel()->isCommandWaiting());

    // Panel pointers are kept so that reuse can be checked by identity, not by appearance.
    juce::Array<juce::Component*> norrimPanels;

    for (int i = 0; i < page.deviceTabs.getNumTabs(); ++i)
        norrimPanels.add (page.deviceTabs.getTabContentComponent (i));

    // It is unplugged, and plugged in again: first its device core answers, then its host core.
    page.productLost();
    connectProduct (productNorrimDevice, version (4, 5));
    resetForIdentity (page, editorBusy);

    ASSERT_EQ (tabNames (page.deviceTabs).joinIntoString (" "), "Presets Device");
    EXPECT_EQ (page.getPresetsPanel(), norrimPanels[0]);
    // Index 4 is the Norrim's dump panel, after Presets, TRS Types, Sync-24 and Power.
    EXPECT_EQ (page.getDumpPanel(), norrimPanels[4]);
    EXPECT_EQ (page.getTrsPanel(), nullptr);
    // The waiting dump command did not survive the loss.
    EXPECT_FALSE (page.getDumpPanel()->isCommandWaiting());

    connectProduct (productNorrim, version (4, 5));
    resetForIdentity (page, editorBusy);

    // The same panels, in their places, each showing what a new page's shows for the same product.
    for (int i = 0; i < norrimPanels.size(); ++i)
        EXPECT_EQ (page.deviceTabs.getTabContentComponent (i), norrimPanels[i]) << "tab " << i;

    // A page with no history, built for the same Norrim, gives the description that the reused
    // page must match. The chosen TRS output, tab 3 in front and the preset word must all be gone.
    Settings fresh { nullptr };
    resetForIdentity (fresh, editorBusy);
    EXPECT_EQ (describeDeviceTabs (page), describeDeviceTabs (fresh));

    // And so once the product's settings are read.
    knowEveryItem (device());
    page.setEditorMode (editorIdle);
    fresh.setEditorMode (editorIdle);
    EXPECT_EQ (describeDeviceTabs (page), describeDeviceTabs (fresh));
}
