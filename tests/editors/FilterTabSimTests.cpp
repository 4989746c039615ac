// The "MIDI Filter" tab in the application against a simulated product. Every test builds a main
// component, which deletes the device object when it goes: run them through ctest (one process per
// test) or one at a time.

#include "support/app/SimTestSupport.h"
#include "support/headless/MessagePump.h"
#include "support/app/ComponentSearch.h"
#include "support/app/PanelText.h"
#include "editors/Lfo.h"

using namespace ComponentSearch;

namespace
{
    // The tests subtract this reading from the time stamps of sent requests and hold the
    // difference to millisecond bounds, so both must come from the same clock.
    juce::uint32 now() { return deviceClockNow(); }

    // Leaves the values out, so that comparing lists of these strings checks only the order and
    // the targets of the writes.
    juce::String describe (const SimulatedProduct::AppliedWrite& write)
    {
        return "kind " + juce::String (write.kind) + " item " + juce::String (write.item);
    }

    juce::StringArray describeWrites (const juce::Array<SimulatedProduct::AppliedWrite>& writes)
    {
        juce::StringArray lines;

        for (auto& w : writes)
            lines.add (describe (w));

        return lines;
    }
}

// Each test plugs in one simulated product through connect and then drives the tab. It reads back
// both the requests the ports saw and the writes the product applied.
class FilterTabAgainstProduct : public SimulatedAppFixture
{
protected:
    /** Plugs in a product whose store holds the given filter words in preset 0 and waits until it is read. */
    void connect (int code, int major, int minor, juce::uint16 channelWord = 0, juce::uint32 messageWord = 0)
    {
        // The other helpers dereference product, so connect must run before any of them.
        product = addProduct (productConfig (code, { major, minor }));

        auto settings = product->getProduct().getSettings();
        // Every entry of preset 0 gets the same two words, so whichever port a test chooses starts
        // from channelWord and messageWord.
        for (int entry = 0; entry < SimulatedProduct::Settings::maxFilterEntries; ++entry)
        {
            settings.filterChannels[0][entry] = channelWord;
            settings.filterStatus[0][entry] = messageWord;
        }
        product->getProduct().setSettings (settings);

        // Waits for the whole start-up read: the right product, no port chosen, a filled list,
        // nothing awaiting a reply, the first pending kind at 0xFF and the status back at "-".
        ASSERT_TRUE (pumpUntil ([this, code]
        {
            return device().productCode == code && filter().getSelectedEntry() == -1 && portList().getNumItems() > 0
                     && device().waitingForReply == 0 && device().getFirstPendingKind() == 0xFF
                     && main->statusLabel->getText() == "-";
        }, 15000)) << main->statusLabel->getText();

        ASSERT_TRUE (pumpUntil ([this] { return filter().lastEnablementMode == editorIdle; }, 2000)) << "the tab is not idle";
        ASSERT_TRUE (product->waitUntilIdle (2000));
        // Cleared only once the product is idle, so a late start-up write cannot be counted by a
        // test.
        product->getProduct().clearAppliedWrites();
    }

    Filter& filter()                                 { return *main->getFilter(); }
    // The port list is taken as the tab's first combo box.
    juce::ComboBox& portList()                       { return *childrenOfType<juce::ComboBox> (filter())[0]; }
    juce::TextButton& channel (int number)           { return buttonWithText<juce::TextButton> (filter(), juce::String (number)); }
    juce::ToggleButton& toggle (const char* caption) { return buttonWithText<juce::ToggleButton> (filter(), caption); }
    juce::TextButton& resetButton()                  { return buttonWithText<juce::TextButton> (filter(), "Reset all filters"); }

    // sendNotificationSync runs the tab's handler before returning, so the chosen entry's words
    // are shown right away.
    void choose (int itemId)                         { portList().setSelectedId (itemId, juce::sendNotificationSync); }
    /** A click, as the framework delivers it. */
    void click (juce::Button& button)                { button.triggerClick(); MessagePump::runWaiting(); }

    bool waitForWrites (int count, int timeoutMs)
    {
        // Uses at least, not exactly: surplus writes still end the wait, and the tests count them
        // afterwards.
        return pumpUntil ([this, count] { return product->getProduct().getAppliedWrites().size() >= count; }, timeoutMs);
    }

    std::vector<ObservedPortSystem::Sent> writesSent (int kind) const
    {
        return ports->getSentRequests (-1, SYSX_TYPE_WRITE, kind);
    }

    std::shared_ptr<SimulatedProductRunner> product;
};

TEST_F (FilterTabAgainstProduct, ChannelClickedTwiceWritesTheUnchangedWordOnceASecondLater)
{
    // Word 0x0101 starts channel 1 on. The second click on channel 5 undoes the first, and the
    // debounce is measured from that second click. One write then goes out carrying the unchanged
    // 0x0101.
    connect (productJorvek, 4, 5, 0x0101);
    choose (2);
    ASSERT_TRUE (channel (1).getToggleState());

    click (channel (5));
    pump (300);
    const auto secondClick = now();
    click (channel (5));

    ASSERT_TRUE (pumpUntil ([this] { return ! writesSent (kindChannelFilter).empty(); }, 3000));
    // The framework's timers may fire some tens of milliseconds early.
    const auto delay = (int) (writesSent (kindChannelFilter).front().time - secondClick);
    EXPECT_GE (delay, 850);
    EXPECT_LE (delay, 1400);

    // Waits well past another debounce period, so a second, late write would show up in the count.
    pump (1500);
    const auto writes = product->getProduct().getAppliedWrites();
    ASSERT_EQ (writes.size(), 1) << describeWrites (writes).joinIntoString (", ");
    EXPECT_EQ (describe (writes[0]), "kind 1 item 0");
    EXPECT_EQ (writes[0].values, juce::Array<juce::uint32> { 0x0101 });
    EXPECT_EQ (main->statusLabel->getText(), "-");
    EXPECT_EQ (filter().lastEnablementMode, editorIdle);
}

TEST_F (FilterTabAgainstProduct, ControlChangeToggleWritesItsExactRequest)
{
    connect (productJorvek, 4, 5);
    choose (2);

    click (toggle ("Control Change"));
    ASSERT_TRUE (waitForWrites (1, 3000));

    const auto sent = writesSent (kindMessageFilter);
    ASSERT_EQ (sent.size(), 1u);
    EXPECT_EQ (hexBytes (sent.front().message), "F0 00 4B 1D 0F 26 03 02 01 00 00 01 00 00 00 07 F7");
    EXPECT_EQ (sent.front().message.getRawDataSize(), 17);
    // Control Change is bit 4, stored in entry 0, the entry of item 2.
    EXPECT_EQ (product->getProduct().getSettings().filterStatus[0][0], 1u << 4);
}

TEST_F (FilterTabAgainstProduct, ChannelThenMessageOnAnotherPortWritesTheChannelWordFirst)
{
    connect (productJorvek, 4, 5);

    // Channel 2 is bit 1 (0x0002) and Clock is bit 12. The channel word for entry 3 must be
    // applied before the message word for entry 5.
    choose (5);     // input 3, entry 3
    click (channel (2));
    choose (7);     // input 5, entry 5
    click (toggle ("Clock"));

    ASSERT_TRUE (waitForWrites (2, 4000));
    // Gives any further write time to arrive before the list is compared.
    pump (300);

    const auto writes = product->getProduct().getAppliedWrites();
    EXPECT_EQ (describeWrites (writes), juce::StringArray ({ "kind 1 item 3", "kind 2 item 5" }));
    EXPECT_EQ (writes[0].values, juce::Array<juce::uint32> { 0x0002 });
    EXPECT_EQ (writes[1].values, juce::Array<juce::uint32> { 1u << 12 });
}

TEST_F (FilterTabAgainstProduct, ResetOnTheDorvinWritesEveryPortAtOnce)
{
    connect (productDorvin, 1, 1, 0xFFFF, 0x3FFFF);
    choose (3);
    const auto clicked = now();
    click (resetButton());

    EXPECT_TRUE (main->statusWasShown ("Writing filter settings..."));
    ASSERT_FALSE (writesSent (kindChannelFilter).empty());
    // Reset skips the debounce, so the first channel write goes out within 300 ms of the click.
    EXPECT_LT ((int) (writesSent (kindChannelFilter).front().time - clicked), 300) << "written at once, without the debounce";
    EXPECT_EQ (filter().getSelectedEntry(), -1);

    // That is 60 writes: a channel word for each of the 30 entries first, then a message word for
    // each, and every one of them zero.
    ASSERT_TRUE (waitForWrites (60, 8000));
    ASSERT_TRUE (pumpUntil ([this] { return main->statusLabel->getText() == "-" && device().waitingForReply == 0; }, 3000));

    juce::StringArray expected;
    for (int kind : { 1, 2 })
        for (int item = 0; item < 30; ++item)
            expected.add ("kind " + juce::String (kind) + " item " + juce::String (item));

    const auto writes = product->getProduct().getAppliedWrites();
    EXPECT_EQ (describeWrites (writes).joinIntoString (", "), expected.joinIntoString (", "));
    EXPECT_TRUE (std::all_of (writes.begin(), writes.end(), [] (auto& w) { return w.values == juce::Array<juce::uint32> { 0 }; }));
    EXPECT_EQ (device().filterStatus[0][29], 0u);
}

TEST_F (FilterTabAgainstProduct, CalderTabShowsItsTextsOnScreen)
{
    connect (productCalder, 4, 2, 0x0011, 1u << 12);
    main->tabs->setCurrentTabIndex (0);
    choose (12);    // the MIDI input

    auto& tab = filter();
    ASSERT_TRUE (tab.isVisible());
    // Draws the tab into an image, so the pixel and OCR checks read the rendered component rather
    // than the screen.
    const auto image = tab.createComponentSnapshot (tab.getLocalBounds());

    // The coral bars under the headings.
    const int barY = juce::roundToInt (tab.getHeight() * 0.2377);
    // The positions are fractions of the tab's size, so the checks follow the layout's proportions
    // instead of fixed pixels.
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (tab.getWidth() * 0.1169), barY), juce::Colour (0xffff7f50));
    EXPECT_EQ (image.getPixelAt (juce::roundToInt (tab.getWidth() * 0.35), barY), juce::Colour (0xffff7f50));

    // Without the OCR tool only the pixel checks run, and the test ends here.
    if (! PanelText::isAvailable())
        return;

    // A fresh temporary name is turned into a folder for the OCR files, which is kept when a check
    // fails.
    const auto folder = juce::File::createTempFile ("filter-ocr");
    folder.createDirectory();

    const auto panelText = readPanelText (image, image.getBounds(), true, false, folder);

    for (auto* expected : { "Channels", "Messages", "Common", "Realtime", "Input/Output", "Program Change", "Control Change",
                            "System Exclusive", "Midi Time Code", "Song Pointer Pos", "Active Sense", "System Reset" })
        EXPECT_TRUE (panelText.contains (expected)) << expected << " not read in:\n" << panelText;

    // Dark text on the light list and buttons, read within their outlines (the list without its arrow).
    const auto listText = portList().getBounds().reduced (2).withTrimmedRight (portList().getHeight());
    EXPECT_TRUE (readPanelText (image, listText, false, true, folder).contains ("MIDI In 1"));
    EXPECT_TRUE (readPanelText (image, resetButton().getBounds().reduced (2), false, true, folder).contains ("Reset all filters"));
    // trim() leaves just the single digit, so any other text read inside the button fails the
    // check.
    EXPECT_EQ (readPanelText (image, channel (5).getBounds().reduced (2), false, true, folder).trim(), "5");

    if (! HasFailure())
        folder.deleteRecursively();
}

//==============================================================================
using MainComponentAfterStartUp = SimulatedAppFixture;

TEST_F (MainComponentAfterStartUp, HasNeitherTheLfoNorTheAudioRouterTab)
{
    // Only these five tabs exist, no Lfo lies anywhere in the component tree, and no LFO request
    // is pending.
    auto& tabs = *main->tabs;
    EXPECT_EQ (tabs.getTabNames(), juce::StringArray ({ "MIDI Filter", "MIDI Mapper", "MIDI Router", "Firmware", "Settings" }));
    EXPECT_TRUE (findAllOfType<Lfo> (*main).isEmpty());
    EXPECT_FALSE (device().pendingRequests.hasAny (kindLfo));
}
