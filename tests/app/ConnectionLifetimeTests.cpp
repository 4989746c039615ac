#include "support/app/SimTestSupport.h"
#include "support/app/NotedEdits.h"
#include "support/app/FirmwareImages.h"
#include "app/WebEndpoints.h"
#include "app/Upgrader.h"
#include "routing/RouterMidi.h"

#include <optional>

// A connection from its beginning to its end, each way it begins (the monitor finds the product,
// "Connect", "Auto detect" turned on, a product chosen in the list) times each way it ends (the
// tool closes it, the product is unplugged in automatic or in manual mode, another product is
// chosen), while the turn to the host core is in flight or while an edit is out. Once it has ended,
// nothing more of it reaches the product, no timer of it fires, no box or status line speaks of it,
// and every edit the user made is on the product or named. The next connection shows only what its
// own product reports: its host records, and its device core's identity only while that core is the
// one asked (an answer of the device core that comes late, while the host core's answer is awaited
// or while its lost answer is asked again, is not taken). The whole main component against
// simulated Jorveks, on the virtual clock; one test per process.

namespace
{
    enum class Begin { monitor, connectButton, autoDetectOn, productList };
    enum class End { close, unplugAuto, unplugManual, anotherProduct };
    enum class Moment { coreSwitch, editOut };

    struct LifetimeCase
    {
        Begin begin;
        End end;
        Moment moment;
    };

    const char* nameOf (Begin b)
    {
        switch (b)
        {
            case Begin::monitor:        return "monitor";
            case Begin::connectButton:  return "connect";
            case Begin::autoDetectOn:   return "autoDetectOn";
            case Begin::productList:    return "productList";
        }

        return "";
    }

    const char* nameOf (End e)
    {
        switch (e)
        {
            case End::close:           return "close";
            case End::unplugAuto:      return "unplugAuto";
            case End::unplugManual:    return "unplugManual";
            case End::anotherProduct:  return "anotherProduct";
        }

        return "";
    }

    std::string nameOf (const LifetimeCase& c)
    {
        return std::string (nameOf (c.begin)) + "_" + nameOf (c.end) + (c.moment == Moment::coreSwitch ? "_coreSwitch" : "_editOut");
    }

    void PrintTo (const LifetimeCase& c, std::ostream* os)  { *os << nameOf (c); }

    /** Every pair but a connection made by hand that ends by an unplug in automatic mode: turning
        "Auto detect" on ends such a connection itself. */
    std::vector<LifetimeCase> everyRow()
    {
        std::vector<LifetimeCase> rows;

        for (auto begin : { Begin::monitor, Begin::connectButton, Begin::autoDetectOn, Begin::productList })
            for (auto end : { End::close, End::unplugAuto, End::unplugManual, End::anotherProduct })
                if (! (begin == Begin::connectButton && end == End::unplugAuto))
                    for (auto moment : { Moment::coreSwitch, Moment::editOut })
                        rows.push_back ({ begin, end, moment });

        return rows;
    }

    constexpr int jorvekHostId = 38, jorvekDeviceId = 39;
    const juce::String noDevice ("Information: No device connected");
    const juce::String switching ("Switching to Pv core...");
    const juce::String waitingForCheck ("Waiting for firmware check...");

    void choose (juce::ComboBox& list, int itemIndex)
    {
        list.setSelectedItemIndex (itemIndex, juce::sendNotificationSync);
    }

    bool quitRequested()  { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }
}

class ConnectionLifetime : public SimulatedAppFixture,
                           public ::testing::WithParamInterface<LifetimeCase>
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();

        // The firmware check that follows each connection is answered at once, with no catalogue.
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }

    Settings& settings()  { return *main->getSettings(); }

    RouterListMidi& grid()
    {
        auto& g = *main->getRouter()->getRouterList();
        g.rebuildIfScheduled();
        return g;
    }

    static SimulatedProduct::Config configWithSerial (juce::uint32 first)
    {
        auto config = jorvekConfig ({ 4, 5 });
        config.serial[0] = first;
        return config;
    }

    static juce::String serialOf (SimulatedProductRunner& product)
    {
        const auto config = product.getProduct().getConfig();
        return juce::String::formatted ("%08X%08X%08X", (unsigned) config.serial[0], (unsigned) config.serial[1], (unsigned) config.serial[2]);
    }

    /** The time of the first request of this type and kind (any id byte, or this one) sent to this
        output from the time on. */
    std::optional<juce::uint32> sentSince (const juce::String& output, juce::uint32 since, int type, int kind, int idByte = -1) const
    {
        for (auto& s : ports->getSentRequests (idByte, type, kind))
            if (s.port == output && s.time >= since)
                return s.time;

        return {};
    }

    /** How many boxes, alerts and lines were shown so far: what comes after is told apart from it
        even within one millisecond of the device clock. */
    struct Shown
    {
        size_t statusLines = 0, infoLines = 0;
        int boxes = 0, alerts = 0;
    };

    Shown shownSoFar() const
    {
        return { main->statusLines.size(), main->infoLines.size(), main->boxes.size(), main->deviceAlerts.size() };
    }

    /** How often the status line showed this text since the lines counted. */
    int countShownSince (const juce::String& text, const Shown& since) const
    {
        int count = 0;

        for (auto i = since.statusLines; i < main->statusLines.size(); ++i)
            count += main->statusLines[i].text == text ? 1 : 0;

        return count;
    }

    std::optional<juce::uint32> infoShownSince (const juce::String& text, juce::uint32 since) const
    {
        for (auto& line : main->infoLines)
            if (line.time >= since && line.text == text)
                return line.time;

        return {};
    }

    /** The tool's host records are those the product reports now. */
    bool hostRecordsAreThoseOf (SimulatedProductRunner& product)
    {
        for (int i = 0; i < 2 * device().getNumUsbHostPorts(); ++i)
        {
            const auto theirs = product.getProduct().getHostRecord (i);
            const auto& ours = device().usbHostDevices()[i];

            if ((theirs.deviceHandle == -1) != (ours.deviceHandle == -1))
                return false;

            if (theirs.deviceHandle != -1 && juce::String (theirs.name) != juce::String (ours.name))
                return false;
        }

        return true;
    }

    /** The status lines shown since the lines counted, for a failure's message. */
    juce::String statusesSince (const Shown& since) const
    {
        juce::String text;

        for (auto i = since.statusLines; i < main->statusLines.size(); ++i)
            text << "\n  " << (int) main->statusLines[i].time << " ms: " << main->statusLines[i].text;

        return text;
    }

    /** Pumps until the device core of a connection begun at that time has answered and the tool has
        turned to the host core. The firmware check between fetches the catalogue on a worker thread,
        in real time: the clock stands still meanwhile, as it would on a real clock. */
    bool passTheFirmwareCheck (const Shown& begun)
    {
        return pumpUntil ([&] { return countShownSince (waitingForCheck, begun) > 0; }, 20000)
            && pumpUntilWithTheClockStill ([&] { return countShownSince (switching, begun) > 0; }, 20000);
    }

    /** "Auto detect" clicked as the user clicks it; true once the page has taken the click. */
    bool clickAutoDetect()
    {
        const bool on = ! settings().autoDetectToggle.getToggleState();
        settings().autoDetectToggle.triggerClick();
        return pumpUntil ([&] { return settings().autoDetectToggle.getToggleState() == on && (on || ! main->isTimerRunning()); }, 2000);
    }

    bool clickRoute (int row, int output)
    {
        return clickRouteAndNote (grid(), device(), row, output, edits, [this] { pump (20); });
    }

    std::vector<NotedEdit> edits;
};

TEST_P (ConnectionLifetime, NothingOfAnEndedConnectionGoesOnAndTheNextShowsOnlyItsOwnProduct)
{
    const auto& c = GetParam();
    const bool twoProducts = c.begin == Begin::productList || c.end == End::anotherProduct;
    const bool byHand = c.begin == Begin::connectButton || c.begin == Begin::autoDetectOn;

    // Roads that begin by hand start in manual mode, before the monitor's first tick.
    if (byHand)
        ASSERT_TRUE (clickAutoDetect());

    // A has a keyboard on a host port, which it reports as its settings have been read; B has none.
    // The product list serves A second when it is chosen there, and first otherwise.
    std::shared_ptr<SimulatedProductRunner> a, b;
    auto addA = [&]
    {
        a = addProduct (configWithSerial (0xA1A1A1A1), false);
        SimulatedProduct::UsbDeviceSpec keys;
        keys.vidPid = 0x0A4D1234;
        keys.name = "Studio Keys";
        a->attachUsbDevice (keys);
        a->plugIn();
    };
    auto addB = [&] { b = addProduct (configWithSerial (0xB2B2B2B2)); };

    if (c.begin == Begin::productList)
    {
        addB();
        addA();
    }
    else
    {
        addA();

        if (twoProducts)
            addB();
    }

    const int aPosition = c.begin == Begin::productList ? 1 : 0;
    const int bPosition = 1 - aPosition;

    //==============================================================================
    // The connection to A begins.
    switch (c.begin)
    {
        case Begin::monitor:
            break;

        case Begin::connectButton:
            choose (settings().productCombo, 2);
            ASSERT_EQ (settings().productCombo.getSelectedId(), productJorvekDevice);
            choose (settings().inputPortCombo, aPosition);
            choose (settings().outputPortCombo, aPosition);
            ASSERT_TRUE (settings().connectButton.isEnabled());
            settings().connectButton.triggerClick();
            break;

        case Begin::autoDetectOn:
            ASSERT_TRUE (clickAutoDetect());
            break;

        case Begin::productList:
            // The monitor serves B first; A is then chosen in the list.
            ASSERT_TRUE (pumpUntilReadEnds (20000)) << main->statusLabel->getText();
            ASSERT_TRUE (pumpUntil ([this] { return settings().productCombo.isEnabled(); }, 3000));
            ASSERT_EQ (settings().productCombo.getNumItems(), 2);
            choose (settings().productCombo, aPosition);
            break;
    }

    const auto begun = deviceClockNow();
    const auto shownAtBegin = shownSoFar();
    const auto aOutput = a->getOutputInfo().identifier;

    //==============================================================================
    // The moment of the end: the turn to the host core in flight, or an edit out.
    if (c.moment == Moment::coreSwitch)
    {
        ASSERT_TRUE (passTheFirmwareCheck (shownAtBegin));
        ASSERT_FALSE (sentSince (aOutput, begun, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, jorvekHostId).has_value()) << "the switch is still in flight";
    }
    else
    {
        ASSERT_TRUE (pumpUntil ([&] { return sentSince (aOutput, begun, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ).has_value()
                                             && device().waitingForReply == 0 && main->statusLabel->getText() == "-"; }, 20000))
            << main->statusLabel->getText();
        ASSERT_TRUE (pumpUntil ([&] { return hostRecordsAreThoseOf (*a) && device().usbHostDevices()[0].deviceHandle != -1; }, 3000));

        // The answer to the edit's write is on its way when the connection ends.
        a->injectFaultOnce (SimulatedProductRunner::FaultOnTheWay::delayAnswer, 0, 3000);
        ASSERT_TRUE (clickRoute (16, 25));
        ASSERT_TRUE (pumpUntil ([&] { return a->faultWasInjected() && countShownSince ("Writing router settings...", shownAtBegin) > 0; }, 5000));
        ASSERT_TRUE (device().isAwaitingReply());
    }

    //==============================================================================
    // The end.
    // What was shown until the end was the connection's own; what comes after is looked at.
    auto shownAtEnd = shownSoFar();
    juce::uint32 ended = 0;
    juce::StringArray allowedStatus, allowedBoxStarts;

    switch (c.end)
    {
        case End::close:
        {
            const auto started = deviceClockNow();
            main->quitSequence.begin();
            ASSERT_TRUE (pumpUntil ([&] { return sentSince (aOutput, started, SYSX_TYPE_COMMAND, SYSX_CMD_CLOSE_CONNECTION).has_value(); }, 10000))
                << statusesSince (shownAtEnd);
            ended = *sentSince (aOutput, started, SYSX_TYPE_COMMAND, SYSX_CMD_CLOSE_CONNECTION);
            shownAtEnd = shownSoFar();
            allowedStatus.add ("Closing connection to the device...");
            break;
        }

        case End::unplugAuto:
        {
            a->unplug();
            const auto unplugged = deviceClockNow();
            ASSERT_TRUE (pumpUntil ([&] { return infoShownSince (noDevice, unplugged).has_value(); }, 5000));
            ended = *infoShownSince (noDevice, unplugged);
            shownAtEnd = shownSoFar();
            allowedStatus.add ("Searching USB connected device...");
            allowedBoxStarts.add ("The device was disconnected");
            break;
        }

        case End::unplugManual:
        {
            if (c.begin != Begin::connectButton)
                ASSERT_TRUE (clickAutoDetect());

            a->unplug();
            const auto unplugged = deviceClockNow();

            // No monitor looks at the ports: the request that goes unanswered tells of the loss.
            ASSERT_TRUE (pumpUntil ([&] { return infoShownSince (noDevice, unplugged).has_value(); }, 20000))
                << "the product lost in manual mode is never let go: " << main->statusLabel->getText();
            ended = *infoShownSince (noDevice, unplugged);
            shownAtEnd = shownSoFar();
            EXPECT_EQ (main->statusLabel->getText(), "The device was disconnected") << "the status line says the product is gone";
            allowedStatus.addArray ({ "The device was disconnected", "Closing connection to the device...", "Searching USB connected device..." });
            allowedBoxStarts.add ("The device was disconnected");
            break;
        }

        case End::anotherProduct:
            if (c.begin == Begin::connectButton)
            {
                choose (settings().inputPortCombo, bPosition);
                choose (settings().outputPortCombo, bPosition);
                ASSERT_TRUE (settings().connectButton.isEnabled());
                ended = deviceClockNow();
                settings().connectButton.triggerClick();
            }
            else
            {
                ASSERT_TRUE (settings().productCombo.isEnabled());
                ASSERT_EQ (settings().productCombo.getNumItems(), 2);
                ended = deviceClockNow();
                choose (settings().productCombo, bPosition);
            }

            allowedStatus.addArray ({ "Closing connection to the device...", "Searching USB connected device..." });
            allowedBoxStarts.add ("These settings were not written to the device.");
            break;
    }

    //==============================================================================
    // The next connection. After a core switch in flight, its product's host core loses its first
    // identity answer, and the device core's answer comes once more, late, while the host core is
    // asked again.
    const bool lateDeviceAnswer = c.moment == Moment::coreSwitch;
    std::shared_ptr<SimulatedProductRunner> next;
    juce::uint32 nextBegun = 0;
    auto shownAtNext = shownSoFar();

    if (c.end == End::close)
    {
        ASSERT_TRUE (pumpUntil (quitRequested, 10000)) << main->statusLabel->getText();

        // The tool goes; whatever of the connection was still due has its time.
        pump (6000);
        shownAtNext = shownSoFar();
    }
    else
    {
        for (auto& product : { a, b })
        {
            if (product != nullptr && lateDeviceAnswer)
            {
                auto faults = product->getProduct().getFaults();
                faults.loseHostIdentityAnswers = 1;
                product->getProduct().setFaults (faults);
            }
        }

        if (c.end == End::unplugAuto || c.end == End::unplugManual)
            a->plugIn();

        if (c.end == End::unplugManual)
            ASSERT_TRUE (clickAutoDetect());

        // Another product chosen: B. Otherwise whichever the search finds first.
        auto askedFirst = [&]
        {
            for (auto& product : { c.end == End::anotherProduct ? nullptr : a, b })
                if (product != nullptr && product->isPluggedIn()
                     && sentSince (product->getOutputInfo().identifier, ended, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).has_value())
                    return product;

            return std::shared_ptr<SimulatedProductRunner>();
        };

        ASSERT_TRUE (pumpUntil ([&] { return askedFirst() != nullptr; }, 10000)) << main->statusLabel->getText();
        next = askedFirst();

        // "Connect" ends the connection and begins the next with the same click: what shows
        // after it is the next connection's.
        shownAtNext = c.end == End::anotherProduct && c.begin == Begin::connectButton ? shownAtEnd : shownSoFar();
        const auto nextOutput = next->getOutputInfo().identifier;
        nextBegun = *sentSince (nextOutput, ended, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY);

        ASSERT_TRUE (passTheFirmwareCheck (shownAtEnd));

        if (lateDeviceAnswer)
        {
            // Late once while the host core's answer is awaited, and once more while it is asked again.
            ASSERT_TRUE (pumpUntil ([&] { return sentSince (nextOutput, nextBegun, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, jorvekHostId).has_value()
                                                 && device().isRequestOut (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY); }, 20000))
                << main->statusLabel->getText();
            next->sendUnsolicited ({ next->getProduct().makeIdentityReply (jorvekDeviceId) });

            ASSERT_TRUE (pumpUntil ([&] { return device().isRecoveryPaused() || countShownSince (waitingForCheck, shownAtEnd) > 1; }, 20000))
                << statusesSince (shownAtEnd);
            ASSERT_EQ (countShownSince (waitingForCheck, shownAtEnd), 1) << "the device core's answer was taken while the host core's was awaited"
                                                                         << statusesSince (shownAtEnd);
            next->sendUnsolicited ({ next->getProduct().makeIdentityReply (jorvekDeviceId) });
        }

        ASSERT_TRUE (pumpUntil ([&] { return sentSince (nextOutput, nextBegun, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ).has_value()
                                             && device().waitingForReply == 0 && ! device().hasAnyWork(); }, 30000))
            << statusesSince (shownAtEnd);

        // The next connection shows only what its own product reported.
        EXPECT_EQ (countShownSince (waitingForCheck, shownAtEnd), 1) << "its device core is taken once, while it is asked" << statusesSince (shownAtEnd);
        EXPECT_EQ (countShownSince (switching, shownAtEnd), 1);
        EXPECT_EQ (device().productCode, productJorvek);
        EXPECT_TRUE (main->infoLabel->getText().contains (serialOf (*next))) << main->infoLabel->getText();
        EXPECT_TRUE (pumpUntil ([&] { return hostRecordsAreThoseOf (*next); }, 3000))
            << "host input 1 is named " << juce::String (device().usbHostDevices()[0].name);
    }

    //==============================================================================
    // Nothing of the ended connection went on.
    for (auto& s : ports->getSent())
        EXPECT_FALSE (s.port == aOutput && s.time > ended) << "sent to the ended connection's product " << (s.time - ended)
                                                           << " ms after its end: " << hexBytes (s.message);

    for (auto time : main->deviceReportStarts)
        EXPECT_FALSE (time >= ended && time < ended + 5000) << "the ended connection's device report started "
                                                            << (time - ended) << " ms after its end";

    for (auto i = shownAtEnd.statusLines; i < shownAtNext.statusLines; ++i)
        EXPECT_TRUE (allowedStatus.contains (main->statusLines[i].text) || main->statusLines[i].text == "-")
            << "the status line spoke of the ended connection " << (int) (main->statusLines[i].time - ended) << " ms after its end: "
            << main->statusLines[i].text;

    for (auto i = shownAtEnd.infoLines; i < shownAtNext.infoLines; ++i)
        EXPECT_EQ (main->infoLines[i].text, noDevice) << (int) (main->infoLines[i].time - ended) << " ms after the end";

    for (int i = shownAtEnd.boxes; i < shownAtNext.boxes; ++i)
    {
        bool allowed = false;

        for (auto& start : allowedBoxStarts)
            allowed = allowed || main->boxes[i].startsWith (start);

        EXPECT_TRUE (allowed) << "a box spoke of the ended connection: " << main->boxes[i];
    }

    for (int i = shownAtEnd.alerts; i < shownAtNext.alerts; ++i)
        ADD_FAILURE() << "an alert spoke of the ended connection: " << main->deviceAlerts[i];

    // Every edit is on the product, or named.
    juce::String named = main->boxes.joinIntoString ("\n");

    for (auto& line : main->statusLines)
        named << "\n" << line.text;

    for (auto& edit : edits)
        EXPECT_TRUE (edit.onProduct (a->getProduct()) || named.contains (edit.name)) << edit.name << " is neither written nor named";
}

INSTANTIATE_TEST_SUITE_P (EveryBeginAndEnd, ConnectionLifetime, ::testing::ValuesIn (everyRow()),
                          [] (const auto& info) { return nameOf (info.param); });

//==============================================================================
// The search that a change of the connection mode starts 400 ms later does not start while an
// upgrade's restart waits for the product to leave the bus: the product's old ports are still
// listed, and a search would ask a product that is no longer there. The upgrade looks for the
// bootloader itself once they have gone.
TEST_F (ConnectionLifetime, AModeChangeDuringAnUpgradesRestartSearchesOnlyOnceTheProductHasLeft)
{
    auto config = jorvekConfig();
    config.portsStayAfterRestartMs = 4000;
    auto product = addProduct (config);
    ASSERT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();

    main->getUpgrader()->loadFirmwareFile (FirmwareImages::writeFirmwareFile (FirmwareImages::makeFirmware (38, 600)));
    ASSERT_GT (device().firmwareImageSize, 0u);
    const auto oldOutput = device().outputIdentifier;

    auto& firmwareTab = *main->getUpgrader();
    firmwareTab.buttonClicked (firmwareTab.startUpgradeButton.get());
    const auto restarts = ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER);
    ASSERT_EQ (restarts.size(), 1u);
    const auto restartedAt = restarts[0].time;

    // The user turns "Auto detect" off and on again while the product restarts.
    ASSERT_TRUE (clickAutoDetect());
    ASSERT_TRUE (clickAutoDetect());
    ASSERT_TRUE (settings().autoDetectToggle.getToggleState());

    ASSERT_TRUE (pumpUntil ([this] { return main->statusWasShown ("Firmware upgrade finished with SUCCESS, please disconnect the device"); }, 30000))
        << main->statusLabel->getText();

    for (auto& sent : ports->getSent())
        EXPECT_FALSE (sent.port == oldOutput && sent.time > restartedAt)
            << "sent into the restarting product " << (sent.time - restartedAt) << " ms after the restart: " << hexBytes (sent.message);

    const auto identities = ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY);
    const auto asked = std::find_if (identities.begin(), identities.end(), [&] (auto& s) { return s.time > restartedAt; });
    ASSERT_NE (asked, identities.end());
    EXPECT_GE (asked->time - restartedAt, (juce::uint32) config.portsStayAfterRestartMs) << "the bootloader is asked once the old ports have gone";
}
