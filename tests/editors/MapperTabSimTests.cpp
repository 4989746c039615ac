// The "MIDI Mapper" tab in the application against a simulated product. Every test builds a main
// component, which deletes the device object when it goes: run them through ctest (one process per
// test) or one at a time.

#include "support/app/SimTestSupport.h"
#include "support/headless/MessagePump.h"
#include "support/app/ComponentSearch.h"
#include "support/app/PanelText.h"

using namespace ComponentSearch;

namespace
{
    juce::uint32 now() { return deviceClockNow(); }

    void choose (juce::ComboBox& list, int position)   { list.setSelectedId (position + 1, juce::sendNotificationSync); }

    /** A mapper from "Ctrl Change" to "Prog Change" on channel 5, on USB-host input 3 (host
        firmware above 3.35). */
    MapperRecord controlToProgram()
    {
        MapperRecord r;
        r.inVal1Val2 = r.outVal1Val2 = 0x7F007F00;
        r.cfg1 = 0x04300F02;
        r.cfg2 = 0x5A000186;
        r.cfg3 = 1u << 2;
        return r;
    }

    /** A mapper from "Note Off" to "Pitch bend" on the first USB-C input. */
    MapperRecord noteOffToBend()
    {
        MapperRecord r = controlToProgram();
        r.cfg1 = 0x00400F01;
        r.cfg3 = 0;
        r.cfg4 = 1;
        return r;
    }
}

class MapperTabAgainstProduct : public SimulatedAppFixture
{
protected:
    /** Plugs in a product and waits until it is read. */
    void connect (int code, int major, int minor)
    {
        product = addProduct (productConfig (code, { major, minor }));

        ASSERT_TRUE (pumpUntilReadEnds (15000)) << main->statusLabel->getText();
        ASSERT_TRUE (pumpUntil ([this] { return mapper().lastEnablementMode == editorIdle; }, 2000)) << "the tab is not idle";
        ASSERT_TRUE (product->waitUntilIdle (2000));
        product->getProduct().clearAppliedWrites();
    }

    Mapper& mapper()                         { return *main->getMapper(); }
    juce::TabbedComponent& pages()           { return *childrenOfType<juce::TabbedComponent> (mapper())[0]; }
    MapperObject& page (int slot)            { return *mapper().getPage (slot); }

    /** The page of a slot as it stands, or null when it was never built (unlike page, which builds
        the page and brings it up to date). */
    MapperObject* builtPage (int slot)
    {
        for (auto* p : mapper().getMapperPages())
            if (p->mapperIndex == slot)
                return p;

        return nullptr;
    }

    /** Shows a page and makes its mapper valid: "Note On" to "Note Off" on USB-host input 1. */
    void editValidly (int slot)
    {
        pages().setCurrentTabIndex (slot);
        auto& p = page (slot);
        choose (*p.inStatusCombo, 0);
        choose (*p.inputPortCombo, 0);
        choose (*p.outStatusCombo, 1);
        ASSERT_EQ (p.validate(), 0) << p.statusText->getText();
    }

    std::vector<ObservedPortSystem::Sent> mapperWrites() const
    {
        return ports->getSentRequests (-1, SYSX_TYPE_WRITE, kindMapper);
    }

    juce::StringArray appliedWrites (int kind) const
    {
        juce::StringArray lines;

        for (auto& w : product->getProduct().getAppliedWrites())
            if (w.kind == kind)
                lines.add ("item " + juce::String (w.item));

        return lines;
    }

    /** Reads every setting of the product once more and waits until that read has ended. */
    bool readAgain()
    {
        device().readAllSettings();
        return pumpUntil ([this] { return ! device().getConnectionProgress().fullReadRunning && device().waitingForReply == 0
                                            && device().getFirstPendingKind() == 0xFF; }, 15000);
    }

    bool waitUntilIdle (int timeoutMs)
    {
        return pumpUntil ([this] { return device().waitingForReply == 0 && device().getFirstPendingKind() == 0xFF
                                            && main->statusLabel->getText() == "-"; }, timeoutMs);
    }

    std::shared_ptr<SimulatedProductRunner> product;
};

TEST_F (MapperTabAgainstProduct, ValidEditIsWrittenOnceASecondAfterTheLastEditAndAnInvalidOneNever)
{
    connect (productJorvek, 4, 5);
    pages().setCurrentTabIndex (0);
    auto& p = page (0);

    // Only an input status: the output status is missing, nothing may be written.
    choose (*p.inStatusCombo, 0);
    EXPECT_EQ (p.statusText->getText(), "\nSelect an output message status to map to");
    pump (1500);
    EXPECT_TRUE (mapperWrites().empty());

    choose (*p.inputPortCombo, 3);
    choose (*p.outStatusCombo, 2);
    const auto lastEdit = now();
    ASSERT_EQ (p.validate(), 0) << p.statusText->getText();

    ASSERT_TRUE (pumpUntil ([this] { return ! mapperWrites().empty(); }, 3000));
    const auto delay = (int) (mapperWrites().front().time - lastEdit);
    EXPECT_GE (delay, 850);
    EXPECT_LE (delay, 1400);

    ASSERT_TRUE (waitUntilIdle (3000));
    pump (300);
    ASSERT_EQ (mapperWrites().size(), 1u);
    EXPECT_EQ (mapperWrites().front().message.getRawDataSize(), 42);

    const auto writes = product->getProduct().getAppliedWrites();
    ASSERT_EQ (writes.size(), 1);
    EXPECT_EQ (writes[0].item, 0);

    const auto& record = device().mapperRecords[0][0];
    juce::Array<juce::uint32> words;
    for (int w = 0; w < 6; ++w)
        words.add (record.getWord (w));
    EXPECT_EQ (writes[0].values, words);
    EXPECT_EQ (record.cfg3, 1u << 3);
    EXPECT_EQ ((record.cfg1 >> 20) & 0x0F, 2u) << "\"Ctrl Change\"";
}

// The page is not locked while its own edit goes out: a list opened meanwhile would be shut by it.
// An edit made while the write is out reaches the product after it.
TEST_F (MapperTabAgainstProduct, APageStaysEditableWhileItsEditGoesOutAndAnEditMadeMeanwhileFollowsIt)
{
    connect (productJorvek, 4, 5);
    product->setReplyDelay (400);
    editValidly (0);
    auto& p = page (0);

    auto writeOut = [this] { return device().isAwaitingReply() && device().awaitedReply.type == SYSX_TYPE_WRITE
                                     && device().awaitedReply.kind == kindMapper; };

    ASSERT_TRUE (pumpUntil (writeOut, 3000));
    EXPECT_EQ (mapper().lastEnablementMode, editorBusy);
    EXPECT_TRUE (p.inChannelMaxCombo->isEnabled());
    EXPECT_TRUE (p.inStatusCombo->isEnabled());
    EXPECT_TRUE (p.isEditingAllowed());

    choose (*p.inChannelMaxCombo, 9);
    ASSERT_TRUE (writeOut()) << "the edit waits for its debounce";

    ASSERT_TRUE (pumpUntil ([this] { return product->getProduct().getAppliedWrites().size() >= 2; }, 5000))
        << appliedWrites (kindMapper).joinIntoString (" | ");
    ASSERT_TRUE (waitUntilIdle (5000));

    const auto writes = product->getProduct().getAppliedWrites();
    ASSERT_EQ (writes.size(), 2);
    EXPECT_EQ (writes[1].item, 0);
    EXPECT_EQ ((writes[1].values[2] >> 8) & 0x0F, 9u) << "the channel maximum chosen while the first write was out";
    EXPECT_EQ ((device().mapperRecords[0][0].cfg1 >> 8) & 0x0F, 9u);
}

TEST_F (MapperTabAgainstProduct, EditsOnTwoPagesAreBothWritten)
{
    connect (productJorvek, 4, 5);

    editValidly (1);
    editValidly (6);

    ASSERT_TRUE (pumpUntil ([this] { return appliedWrites (kindMapper).size() >= 2; }, 4000));
    ASSERT_TRUE (waitUntilIdle (3000));
    EXPECT_EQ (appliedWrites (kindMapper), juce::StringArray ({ "item 1", "item 6" }));
    EXPECT_EQ (product->getProduct().getSettings().mappers[0][6].cfg3, 1u);
}

TEST_F (MapperTabAgainstProduct, ResetOfAllMappersIsWrittenAtOnce)
{
    connect (productJorvek, 4, 5);
    device().mapperRecords[0][9].cfg3 = 0x10;

    const auto clicked = now();
    buttonWithText<juce::TextButton> (mapper(), "Reset all mappers").triggerClick();

    ASSERT_TRUE (pumpUntil ([this] { return ! mapperWrites().empty(); }, 2000));
    EXPECT_LT ((int) (mapperWrites().front().time - clicked), 400) << "without the debounce";
    EXPECT_TRUE (main->statusWasShown ("Writing mapper settings..."));

    ASSERT_TRUE (pumpUntil ([this] { return appliedWrites (kindMapper).size() >= 24; }, 8000));
    ASSERT_TRUE (waitUntilIdle (3000));

    juce::StringArray expected;
    for (int item = 0; item < 24; ++item)
        expected.add ("item " + juce::String (item));
    EXPECT_EQ (appliedWrites (kindMapper), expected);
    EXPECT_EQ (product->getProduct().getSettings().mappers[0][9].cfg3, 0u);
    EXPECT_EQ (product->getProduct().getSettings().mappers[0][9].cfg2, 0x5A000187u);
}

TEST_F (MapperTabAgainstProduct, NoMapperTrafficBelowFirmware055)
{
    product = addProduct (productConfig (productCalder, { 0, 5 }));

    // Such a product is identified but not read.
    ASSERT_TRUE (pumpUntil ([this] { return main->statusWasShown ("Firmware must be updated"); }, 15000));
    ASSERT_TRUE (pumpUntil ([this] { return ! device().hasAnyWork(); }, 2000));

    // Whatever the page and the resets are made to do, nothing of the mapper kind goes out.
    pages().setCurrentTabIndex (2);
    auto& p = page (2);
    choose (*p.inStatusCombo, 0);
    choose (*p.inputPortCombo, 0);
    choose (*p.outStatusCombo, 1);
    mapper().scheduleMapperWrite();
    mapper().resetMappers (true, false, true);
    mapper().resetMappers (true, false, false);
    pump (1500);

    for (int type : { SYSX_TYPE_READ, SYSX_TYPE_WRITE })
        EXPECT_TRUE (ports->getSentRequests (-1, type, kindMapper).empty()) << "type " << type;
    EXPECT_TRUE (appliedWrites (kindMapper).isEmpty());
    EXPECT_FALSE (main->statusWasShown ("Writing mapper settings..."));
}

TEST_F (MapperTabAgainstProduct, CurveEditorReadsTheFourCurvesOncePerConnection)
{
    connect (productJorvek, 4, 5);
    auto& button = buttonWithText<juce::TextButton> (mapper(), "Edit curves");
    EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_READ, kindVelocityCurve).empty()) << "not read with the settings";

    button.triggerClick();
    ASSERT_TRUE (pumpUntil ([this] { return ports->getSentRequests (-1, SYSX_TYPE_READ, kindVelocityCurve).size() >= 4; }, 4000));
    ASSERT_TRUE (waitUntilIdle (3000));

    juce::StringArray items;
    for (auto& s : ports->getSentRequests (-1, SYSX_TYPE_READ, kindVelocityCurve))
        items.add (juce::String (s.message.getRawData()[9]));
    EXPECT_EQ (items.joinIntoString (" "), "0 1 2 3");
    EXPECT_EQ (button.getButtonText(), "Close curve editor");

    button.triggerClick();
    MessagePump::runWaiting();
    button.triggerClick();
    pump (500);
    EXPECT_EQ (ports->getSentRequests (-1, SYSX_TYPE_READ, kindVelocityCurve).size(), 4u);
}

TEST_F (MapperTabAgainstProduct, AFirstCurveReadThatTimesOutIsReadAgain)
{
    connect (productJorvek, 4, 5);
    useVirtualTime();   // the lost answer times out as soon as nothing else is pending
    product->injectFaultOnce (SimulatedProductRunner::FaultOnTheWay::dropAnswer, 0);
    buttonWithText<juce::TextButton> (mapper(), "Edit curves").triggerClick();

    ASSERT_TRUE (pumpUntil ([this] { return product->faultWasInjected() && ! device().isAwaitingReply()
                                            && main->statusWasShown ("Error while reading/writing settings errorCode: 76h"); }, 5000))
        << main->statusLabel->getText();
    EXPECT_FALSE (device().isKnown (kindVelocityCurve, 0)) << "a curve whose answer was lost is not taken as read";

    // The monitor's next look reads it again; then the curves are known, and nothing was written.
    ASSERT_TRUE (pumpUntil ([this]
    {
        for (int curve = 0; curve < 4; ++curve)
            if (! device().isKnown (kindVelocityCurve, curve))
                return false;

        return ! device().hasAnyWork();
    }, 8000)) << main->statusLabel->getText();

    EXPECT_GE (ports->getSentRequests (-1, SYSX_TYPE_READ, kindVelocityCurve).size(), 5u);
    EXPECT_TRUE (product->getProduct().getAppliedWrites().isEmpty());
}

TEST_F (MapperTabAgainstProduct, CalderTabAndItsFirstPageShowTheirTextsOnScreen)
{
    connect (productCalder, 4, 2);
    main->tabs->setCurrentTabIndex (1);

    EXPECT_EQ (pages().getNumTabs(), 16);
    auto& tab = mapper();
    ASSERT_TRUE (tab.isVisible());
    auto& p = page (0);   // without a window nothing is on screen: the page is built when asked for
    const auto image = tab.createComponentSnapshot (tab.getLocalBounds());

    if (! PanelText::isAvailable())
        return;

    const auto folder = juce::File::createTempFile ("mapper-ocr");
    folder.createDirectory();

    {
        juce::FileOutputStream out (folder.getChildFile ("tab.png"));
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // The light tab bar and buttons confuse the reading of the whole panel: the title strip, the
    // page's inputs and its configuration are read apart, by brightness (the titles are coral, the
    // disabled inputs red).
    const auto pageArea = tab.getLocalArea (&p, p.getLocalBounds());
    const auto configTop = pageArea.getY() + juce::roundToInt (p.getHeight() * 0.25) - 14;
    const auto titleStrip = image.getBounds().withTop (buttonWithText<juce::TextButton> (tab, "Edit curves").getBottom() + 2)
                                             .withBottom (pages().getY() - 1);
    const auto text = readPanelText (image, titleStrip, PanelText::colouredOnDark, false, folder)
                    + readPanelText (image, pageArea.withBottom (configTop), PanelText::colouredOnDark, false, folder)
                    + readPanelText (image, pageArea.withTop (configTop), PanelText::colouredOnDark, false, folder);

    for (auto* expected : { "Mappers", "Inputs", "Mapper Status", "Config", "Disable inputs", "Message", "Channel",
                            "Value 1", "Value 2", "Keep original", "Transpose channel", "Compress/Expand" })
        EXPECT_TRUE (text.contains (expected)) << expected << " not read in:\n" << text;

    for (auto* name : { "Reset all mappers", "Reset selected mapper", "Edit curves" })
    {
        auto& button = buttonWithText<juce::TextButton> (tab, name);
        EXPECT_TRUE (readPanelText (image, button.getBounds().reduced (2), false, true, folder).contains (name)) << name;
    }

    const auto list = tab.getLocalArea (p.inputPortCombo.get(), p.inputPortCombo->getLocalBounds())
                          .reduced (2).withTrimmedRight (p.inputPortCombo->getHeight());
    EXPECT_TRUE (readPanelText (image, list, false, true, folder).contains ("Select USB / MIDI input to map"));

    if (! HasFailure())
        folder.deleteRecursively();
}

TEST_F (MapperTabAgainstProduct, APageIsBuiltWhenFirstShownAndShowsWhatTheProductHoldsWhenShown)
{
    product = addProduct (jorvekConfig ({ 4, 5 }));

    // What the product holds before the tool reads it: slot 5 and slot 9 of its current preset.
    auto setMappers = [this] (std::initializer_list<std::pair<int, MapperRecord>> records)
    {
        auto settings = product->getProduct().getSettings();

        for (auto [slot, record] : records)
            settings.mappers[product->getProduct().getCurrentPreset()][slot] = record;

        product->getProduct().setSettings (settings);
    };

    setMappers ({ { 5, controlToProgram() }, { 9, noteOffToBend() } });

    // The main window on screen, with the router tab in front as at start.
    juce::DocumentWindow window ("Pellion Tools", juce::Colours::black, 0);
    window.setContentNonOwned (main.get(), true);
    window.setVisible (true);

    ASSERT_TRUE (pumpUntilReadEnds (15000)) << main->statusLabel->getText();
    EXPECT_TRUE (mapper().getMapperPages().isEmpty()) << "no page is built before the Mapper tab is shown";

    struct Shown { const char* inStatus; const char* outStatus; int input; };

    auto expectShows = [this] (int slot, Shown expected)
    {
        SCOPED_TRACE ("page " + juce::String (slot + 1).toStdString());
        ASSERT_EQ (pages().getCurrentTabIndex(), slot);
        auto* shown = builtPage (slot);
        ASSERT_NE (shown, nullptr);
        ASSERT_TRUE (shown->isShowing());
        EXPECT_EQ (shown->inStatusCombo->getText(), expected.inStatus);
        EXPECT_EQ (shown->outStatusCombo->getText(), expected.outStatus);

        for (int port = 0; port < device().getNumUsbHostPorts() + device().getNumLocalPorts(); ++port)
            EXPECT_EQ (shown->isInputSelected (port), port == expected.input) << "input " << port;

        EXPECT_EQ (shown->disableInputsToggle->getToggleState(), expected.input < 0);
    };

    auto showTab = [this] (int tab, int mapperSlot)
    {
        main->tabs->setCurrentTabIndex (tab);

        if (mapperSlot >= 0)
            pages().setCurrentTabIndex (mapperSlot);

        MessagePump::runWaiting();
    };

    // The tab selected later: only the page in front is built, and it shows the product's record.
    showTab (1, -1);
    EXPECT_EQ (mapper().getMapperPages().size(), 1);
    expectShows (0, { "", "", -1 });

    // A page chosen later.
    showTab (1, 5);
    EXPECT_EQ (mapper().getMapperPages().size(), 2);
    expectShows (5, { "Ctrl Change", "Prog Change", 2 });

    // Read again after the product changed: the page in front shows the new record at once, a built
    // page out of view and a page never shown show it when they are shown.
    setMappers ({ { 0, noteOffToBend() }, { 5, noteOffToBend() }, { 9, controlToProgram() } });
    ASSERT_TRUE (readAgain());
    expectShows (5, { "Note Off", "Pitch bend", 16 });
    ASSERT_NE (builtPage (0), nullptr);
    EXPECT_EQ (builtPage (0)->inStatusCombo->getText(), "") << "a page out of view waits until it is shown";

    showTab (1, 0);
    expectShows (0, { "Note Off", "Pitch bend", 16 });
    showTab (1, 9);
    expectShows (9, { "Ctrl Change", "Prog Change", 2 });

    // Read while another tab is in front: the page shows the product's record once its tab is back.
    setMappers ({ { 9, noteOffToBend() } });
    showTab (2, -1);
    ASSERT_TRUE (readAgain());
    showTab (1, -1);
    expectShows (9, { "Note Off", "Pitch bend", 16 });

    // A device plugged into the product: the page in front names it at once, a page out of view
    // when it is shown.
    SimulatedProduct::UsbDeviceSpec pads;
    pads.name = "Pads";
    useVirtualTime();   // the device report waits on a clock that goes with the test
    product->attachUsbDevice (pads);
    ASSERT_TRUE (pumpUntil ([this] { return builtPage (9)->inputPortCombo->getItemText (0).startsWith ("Pads"); }, 5000))
        << builtPage (9)->inputPortCombo->getItemText (0);
    showTab (1, 5);
    EXPECT_EQ (builtPage (5)->inputPortCombo->getItemText (0), builtPage (9)->inputPortCombo->getItemText (0));
}
