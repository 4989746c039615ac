/*
 * Tests the MIDI filter tab on its own against a wired device model, without a main component. The
 * fixture builds the tab, connects a product of a given code and firmware, names it and rebuilds
 * the port list, and helpers find the list, the channel buttons and the message toggles by type or
 * caption. Tests choose ports by item id through the list's synchronous notification, click with
 * triggerClick followed by running waiting messages, and then check the tab's controls, the filter
 * words in the device model and the pending requests.
 */
#include "support/headless/DeviceTestSupport.h"
#include "support/headless/MessagePump.h"
#include "editors/Filter.h"
#include "editors/UnavailablePortMenuItem.h"
#include "support/app/ComponentSearch.h"

#include <cstring>

using namespace ComponentSearch;

namespace
{
    /** The list's menu as lines: "# heading", "---", "id text" with " (disabled)" for items that can't be chosen. */
    juce::StringArray describeMenu (const juce::ComboBox& list)
    {
        juce::StringArray lines;

        // Walks the root menu with headings and separators included, so an index into the result
        // is a position in the menu, not an item id: in the Calder menu, menu[14] is item id 12.
        for (juce::PopupMenu::MenuItemIterator it (*list.getRootMenu()); it.next();)
        {
            auto& item = it.getItem();

            if (item.isSectionHeader)
                lines.add ("# " + item.text);
            else if (item.isSeparator)
                lines.add ("---");
            else
                lines.add (juce::String (item.itemID) + " " + item.text + (item.isEnabled ? "" : " (disabled)"));
        }

        return lines;
    }
}

/** The tab on its own, without a main component: what it shows and changes in the device model. */
class FilterTab : public WiredDeviceFixture
{
protected:
    // The tab is released before the fixture's own teardown runs, so it never outlives what that
    // teardown takes down.
    void TearDown() override
    {
        filter = nullptr;
        WiredDeviceFixture::TearDown();
    }

    // The tab is built before the product is connected, and the list is rebuilt only after the
    // name is set, because the headings carry that name, as in "Calder Pro Inputs". build may run
    // again in one test; the new tab replaces the old one.
    void build (int code, const char* name, int major, int minor)
    {
        filter = std::make_unique<Filter> (nullptr);
        connectReadProduct (code, MidiController::firmwareVersionFromDigits (major, minor));
        device().productName = name;
        filter->rebuildPortList();
    }

    // The port list is taken as the tab's first combo box.
    juce::ComboBox& portList()               { return *childrenOfType<juce::ComboBox> (*filter)[0]; }
    juce::TextButton& channel (int number)   { return buttonWithText<juce::TextButton> (*filter, juce::String (number)); }
    juce::ToggleButton& toggle (const char* caption) { return buttonWithText<juce::ToggleButton> (*filter, caption); }
    // The kind label is taken as the last Label child; it reads "Input" or "Input/Output"
    // depending on whether outputs are listed.
    juce::Label& kindLabel()                 { return *childrenOfType<juce::Label> (*filter).getLast(); }

    // sendNotificationSync runs the tab's change handler before choose returns, so the shown state
    // can be checked on the next line.
    void choose (int itemId)                 { portList().setSelectedId (itemId, juce::sendNotificationSync); }

    std::unique_ptr<Filter> filter;
};

// Building the tab alone zeroes the filter words of every preset in the model, as the far corners
// preset 7 entry 40 and preset 15 entry 71 show, and it leaves the tab locked with an empty list.
TEST_F (FilterTab, FreshTabIsLockedEmptyAndClearsEveryPresetsFilters)
{
    device().filterChannels[7][40] = 0xFFFF;
    device().filterStatus[15][71] = 0x3FFFF;

    filter = std::make_unique<Filter> (nullptr);

    EXPECT_EQ (filter->getName(), "Filter");
    EXPECT_EQ (filter->getBounds(), juce::Rectangle<int> (800, 448));
    EXPECT_EQ (device().filterChannels[7][40], 0);
    EXPECT_EQ (device().filterStatus[15][71], 0u);
    EXPECT_EQ (portList().getNumItems(), 0);
    EXPECT_EQ (portList().getTextWhenNothingSelected(), "Select USB / MIDI input to filter");
    EXPECT_EQ (filter->lastEnablementMode, editorLocked);
    EXPECT_FALSE (portList().isEnabled());
    EXPECT_FALSE (buttonWithText<juce::TextButton> (*filter, "Reset all filters").isEnabled());
    EXPECT_FALSE (channel (1).isEnabled());
    EXPECT_FALSE (toggle ("System Reset").isEnabled());
    // The 17 text buttons are the channel buttons 1 to 16 plus Reset all filters.
    EXPECT_EQ (childrenOfType<juce::TextButton> (*filter).size(), 17);
    EXPECT_EQ (childrenOfType<juce::ToggleButton> (*filter).size(), 18);
}

TEST_F (FilterTab, CalderListShowsHeadingsSeparatorsAndPlaceholders)
{
    // Firmware 4.2 lists outputs and 0.5 does not; the inputs part of the menu is laid out the
    // same in both cases.
    for (auto [minor, withOutputs] : { std::pair { 2, true }, std::pair { 5, false } })
    {
        build (productCalder, "Calder Pro", withOutputs ? 4 : 0, minor);
        const auto menu = describeMenu (portList());

        EXPECT_EQ (menu[0], "# Calder Pro Inputs");
        EXPECT_EQ (menu[1], "---");
        EXPECT_EQ (menu[2], "2 USB-A Host In 1");
        EXPECT_EQ (menu[10], "---");
        EXPECT_EQ (menu[11], "10 USB-C Virtual In 1");
        EXPECT_EQ (menu[14], "12 MIDI In 1");

        if (withOutputs)
        {
            EXPECT_EQ (menu.size(), 30);
            EXPECT_EQ (menu[15], "# Calder Pro Outputs");
            EXPECT_EQ (menu[29], "23 MIDI Out 1");
            EXPECT_EQ (portList().getTextWhenNothingSelected(), "Select USB / MIDI input or output to filter");
            EXPECT_EQ (portList().getTextWhenNoChoicesAvailable(), "Select USB / MIDI input or output to filter");
            EXPECT_EQ (kindLabel().getText(), "Input/Output");
        }
        else
        {
            EXPECT_EQ (menu.size(), 15);
            EXPECT_EQ (portList().getTextWhenNothingSelected(), "Select USB / MIDI input to filter");
            EXPECT_EQ (kindLabel().getText(), "Input");
        }

        EXPECT_EQ (filter->getSelectedEntry(), -1);
        EXPECT_EQ (filter->lastEnablementMode, editorIdle);
        EXPECT_TRUE (portList().isEnabled());
        // The tab is idle, but the channel buttons stay off until a port is chosen.
        EXPECT_FALSE (channel (5).isEnabled()) << "no port chosen yet";
    }
}

TEST_F (FilterTab, ChoosingOutput10ShowsEntry21)
{
    build (productCalder, "Calder Pro", 4, 2);
    device().filterChannels[0][21] = 0x0011;
    device().filterStatus[0][21] = (1u << 4) | (1u << 16);

    // An item id is its entry plus 2, so item 23 shows entry 21. Channel word 0x0011 lights
    // channels 1 and 5, and message bits 4 and 16 light Control Change and Active Sense.
    choose (23);

    EXPECT_EQ (filter->getSelectedEntry(), 21);
    EXPECT_EQ (portList().getText(), "MIDI Out 1");
    EXPECT_TRUE (channel (1).getToggleState());
    EXPECT_TRUE (channel (5).getToggleState());
    EXPECT_FALSE (channel (2).getToggleState());
    EXPECT_TRUE (toggle ("Control Change").getToggleState());
    EXPECT_TRUE (toggle ("Active Sense").getToggleState());
    EXPECT_FALSE (toggle ("Program Change").getToggleState());
    EXPECT_TRUE (channel (16).isEnabled());
    EXPECT_TRUE (toggle ("Clock").isEnabled());

    // A word that arrives for another entry changes nothing shown; one for the chosen entry does.
    device().filterChannels[0][21] = 0x8000;
    // Entry 20 is not the chosen entry, so the new word for entry 21 stays unshown until
    // showPortFilters (21) is called.
    filter->showPortFilters (20);
    EXPECT_TRUE (channel (1).getToggleState());
    filter->showPortFilters (21);
    EXPECT_FALSE (channel (1).getToggleState());
    EXPECT_TRUE (channel (16).getToggleState());
}

TEST_F (FilterTab, ClicksChangeTheChosenEntryOfTheCurrentPresetAndMarkIt)
{
    build (productCalder, "Calder Pro", 4, 2);
    device().currentPreset = 3;
    // Edits land in the current preset 3, not in preset 0. Item 4 is entry 2; channel 5 sets bit 4
    // (0x0010) and Program Change sets bit 3. Both kinds are marked as writes for item 2 and are
    // held back by the timer.
    choose (4);

    channel (5).triggerClick();
    toggle ("Program Change").triggerClick();
    MessagePump::runWaiting();

    EXPECT_EQ (device().filterChannels[3][2], 0x0010);
    EXPECT_EQ (device().filterStatus[3][2], 1u << 3);
    EXPECT_TRUE (channel (5).getToggleState()) << "shown from the model";
    EXPECT_TRUE (device().pendingRequests.isWrite (kindChannelFilter, 2));
    EXPECT_TRUE (device().pendingRequests.isWrite (kindMessageFilter, 2));
    EXPECT_TRUE (filter->isTimerRunning()) << "the writes wait for the debounce";
}

TEST_F (FilterTab, BusyTabLetsThePortChangeAndStaysBusy)
{
    build (productCalder, "Calder Pro", 4, 2);
    choose (2);
    // editorBusy keeps the port list usable but turns off the editing controls.
    filter->updateEnablement (editorBusy);

    EXPECT_TRUE (portList().isEnabled());
    EXPECT_FALSE (channel (3).isEnabled());
    EXPECT_FALSE (buttonWithText<juce::TextButton> (*filter, "Reset all filters").isEnabled());

    // Choosing another port while a request is out edits nothing yet.
    choose (3);
    EXPECT_EQ (filter->lastEnablementMode, editorBusy);
    EXPECT_FALSE (channel (3).isEnabled());

    filter->updateEnablement (editorIdle);
    EXPECT_TRUE (channel (3).isEnabled());

    // A port whose words are not read yet is shown, but not edited.
    device().knowledge.setKnown (kindMessageFilter, 0, 4, false);
    // Item 6 is entry 4, whose message word was just marked as not known.
    choose (6);
    EXPECT_FALSE (channel (3).isEnabled());
    EXPECT_FALSE (buttonWithText<juce::TextButton> (*filter, "Reset all filters").isEnabled());
    choose (3);
    EXPECT_TRUE (channel (3).isEnabled());

    // With only the bootloader answering nothing can be used, whatever the mode.
    device().deviceMode = 0;
    filter->updateEnablement (editorIdle);
    EXPECT_FALSE (portList().isEnabled());
    EXPECT_FALSE (channel (3).isEnabled());
}

TEST_F (FilterTab, ResetWithoutSendingLeavesNoPortChosenAndItsButtonsOff)
{
    build (productCalder, "Calder Pro", 4, 2);
    device().filterChannels[0][4] = 0x00FF;
    choose (6);
    ASSERT_TRUE (channel (1).getToggleState());

    // Clears the chosen entry's words in the model and leaves no port chosen, and no channel write
    // is queued.
    filter->resetFilters (false, false);

    EXPECT_EQ (device().filterChannels[0][4], 0);
    EXPECT_EQ (filter->getSelectedEntry(), -1);
    EXPECT_FALSE (channel (1).getToggleState());
    EXPECT_FALSE (channel (1).isEnabled());
    EXPECT_FALSE (device().pendingRequests.hasAny (kindChannelFilter));
}

TEST_F (FilterTab, HostRecordAndCustomNameRenameTheirItemOnly)
{
    build (productCalder, "Calder Pro", 4, 2);
    choose (14);    // output 1, entry 12

    // Host record 9 is the host output of slot 1: output 1, entry 12, the item at position 12.
    auto& record = device().usbHostDevices()[9];
    record.deviceHandle = 3;
    record.cableIndex = 0;
    std::strcpy (record.name, "Drum Pads");
    // The item at position 12 gets the record's name followed by "-1"; its id stays 14 and the
    // selection stays on entry 12.
    filter->updateHostPortName (9);

    EXPECT_EQ (portList().getItemText (12), "Drum Pads-1");
    EXPECT_EQ (portList().getItemId (12), 14);
    EXPECT_EQ (portList().getText(), "Drum Pads-1") << "the chosen item shows its new name";
    EXPECT_EQ (filter->getSelectedEntry(), 12);

    // A custom name the user gave input 3.
    ui.properties[device().serialText + "::USB-A Host In 4"] = "Left Keys";
    filter->updatePortName (3);
    EXPECT_EQ (portList().getItemText (3), "Left Keys");
    EXPECT_EQ (portList().getItemText (4), "USB-A Host In 5");
    EXPECT_EQ (filter->getSelectedEntry(), 12);

    // The Calder list has 22 items, so position 22 is out of range and nothing changes.
    filter->updatePortName (22);   // beyond the items: nothing happens
    EXPECT_EQ (portList().getNumItems(), 22);
}

TEST_F (FilterTab, HostOutputBelowFirmware055HasNoItemToRename)
{
    build (productCalder, "Calder Pro", 0, 5);
    auto& record = device().usbHostDevices()[9];
    record.deviceHandle = 3;
    std::strcpy (record.name, "Drum Pads");

    // Without outputs below 0.5.5 there is no item for host record 9, so its name appears in no
    // item.
    filter->updateHostPortName (9);

    juce::StringArray texts;
    for (int i = 0; i < portList().getNumItems(); ++i)
        texts.add (portList().getItemText (i));
    EXPECT_FALSE (texts.joinIntoString ("|").contains ("Drum Pads"));
}

TEST_F (FilterTab, LargestProductsShowTheirLastOutputsDisabledWithTheirReason)
{
    build (productNorrim, "Norrim Pro", 4, 5);

    EXPECT_EQ (portList().getNumItems(), 88);

    for (int entry : { 71, 72, 87 })
    {
        // Entries at or past MidiController::numFilterEntries are listed, but disabled with a
        // tooltip; entry 72 is item 74.
        const int id = entry + 2;
        const bool held = entry < MidiController::numFilterEntries;
        EXPECT_EQ (portList().isItemEnabled (id), held) << entry;
        EXPECT_EQ (UnavailablePortMenuItem::getTooltipOfItem (portList(), id),
                   held ? juce::String() : juce::String ("Not available on this product")) << entry;
    }

    // Renaming an unavailable output keeps it unavailable.
    filter->updatePortName (80);
    // Position 80 is item id 82, the same id-minus-2 offset as before.
    EXPECT_FALSE (portList().isItemEnabled (82));
    EXPECT_EQ (UnavailablePortMenuItem::getTooltipOfItem (portList(), 82), "Not available on this product");
}

TEST_F (FilterTab, ResetWritesTheFirstChannelWordAtOnceAndBelow055MarksTheInputsOnly)
{
    struct Case { int major, minor; int entries; };

    for (auto c : { Case { 1, 1, 30 }, Case { 0, 5, 15 } })
    {
        build (productDorvin, "Dorvin BC", c.major, c.minor);
        // Each case starts with nothing sent, nothing pending and no reply awaited, so the single
        // sent request can only come from the reset.
        sent->clear();
        device().pendingRequests.clearAll();
        device().waitingForReply = 0;
        device().filterChannels[0][3] = 0x00FF;
        choose (5);

        buttonWithText<juce::TextButton> (*filter, "Reset all filters").triggerClick();
        MessagePump::runWaiting();

        EXPECT_EQ (device().filterChannels[0][3], 0);
        EXPECT_TRUE (ui.statusTexts.contains ("Writing filter settings..."));
        ASSERT_EQ (sent->size(), 1) << "the first write goes out at once";
        // Only the first ten bytes of the request are compared, that is, 29 characters of the hex
        // text.
        EXPECT_EQ (hexBytes (sent->getFirst()).substring (0, 29), "F0 00 4B 1D 0F 1F 03 01 01 00");

        int marked = 0;
        for (int item = 0; item < PendingRequests::numItems; ++item)
            marked += device().pendingRequests.isWrite (kindMessageFilter, item) ? 1 : 0;
        // Firmware 1.1 marks message writes for all 30 entries, while 0.5 marks only the 15
        // inputs.
        EXPECT_EQ (marked, c.entries) << c.major << "." << c.minor;
        EXPECT_TRUE (device().pendingRequests.isWrite (kindChannelFilter, c.entries - 1));
        // The channel writes are marked up to entries minus 1, and the entry just past them has
        // nothing pending.
        EXPECT_FALSE (device().pendingRequests.isPending (kindChannelFilter, c.entries));
        EXPECT_EQ (filter->getSelectedEntry(), -1);
    }
}
