#include "support/app/SimTestSupport.h"
#include "app/WebEndpoints.h"

// A slow product, answering 150 ms after each request, with two USB devices on its host ports: it
// sends their records as it is plugged in, and they reach the tool after its ports were opened,
// before the product was identified. The tool shows no error for them, and the read completes with
// the records the product sends after it. The plug-in comes at every phase of the monitor's tick.
// The whole main component against a simulated Jorvek, on the virtual clock; one test per process.

class SlowProductConnection : public SimulatedAppFixture
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }
};

TEST_F (SlowProductConnection, RecordsBeforeTheProductIsKnownShowNoErrorAndTheReadCompletes)
{
    auto product = addProduct (jorvekConfig ({ 4, 5 }), false);
    product->setReplyDelay (150);

    SimulatedProduct::UsbDeviceSpec keys;
    keys.vidPid = 0x0A4D1234;
    keys.name = "Studio Keys 61";
    SimulatedProduct::UsbDeviceSpec pads;
    pads.vidPid = 0x1C75A0B2;
    pads.name = "Pad Grid";
    pads.inputCables = 2;
    pads.outputCables = 2;

    size_t reads = 0;

    for (int beforeTick = 50; beforeTick <= 950; beforeTick += 150)
    {
        SCOPED_TRACE ("plugged in " + juce::String (beforeTick) + " ms before a tick");

        // Plugged in that long before the monitor's next tick, the devices attached at once.
        const auto looks = ports->getScanTimes().size();
        ASSERT_TRUE (pumpUntil ([&] { return ports->getScanTimes().size() > looks; }, 3000));
        pump (1000 - beforeTick);
        const auto plugged = deviceClockNow();
        product->plugIn();
        const int attached[] = { product->attachUsbDevice (keys), product->attachUsbDevice (pads) };

        ASSERT_TRUE (pumpUntilReadEnds (60000, ++reads)) << main->statusLabel->getText();
        pump (2000);

        for (auto& line : main->statusLines)
            EXPECT_FALSE (line.time >= plugged && line.text.startsWith ("Error")) << line.text << " at " << (line.time - plugged) << " ms";

        int filled = 0;
        for (int i = 0; i < 2 * device().getNumUsbHostPorts(); ++i)
            filled += device().usbHostDevices()[i].deviceHandle != -1 ? 1 : 0;

        EXPECT_EQ (filled, 6) << "the records the product sent after the read are taken";

        for (int handle : attached)
            product->detachUsbDevice (handle);

        product->unplug();
        ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 3000));
    }
}

//==============================================================================
// A product that answers every request later than the 4 s the tool waits: its identity answer is
// taken whenever it comes while the tool still wants it, in the pause before asking again or while
// it asks again, so the product is named the same way every time. Each core is taken once: the
// device core's answer to the identity asked again, which comes after the turn to the host core,
// is not. The reads that follow go unanswered as theirs do.

struct LateAnswerCase
{
    const char* name;
    int replyDelayMs;
    size_t identityRequestsPerCore;   ///< how often each core is asked who it is
};

void PrintTo (const LateAnswerCase& c, std::ostream* os)  { *os << c.name; }

class SlowProductIdentity : public SlowProductConnection,
                            public ::testing::WithParamInterface<LateAnswerCase> {};

TEST_P (SlowProductIdentity, TheLateIdentityAnswerIsTakenAndTheProductIsNamed)
{
    const auto& c = GetParam();
    SimulatedProduct::Config config;
    config.productCode = productJorvek;
    config.hostFirmware = { 4, 5 };
    config.deviceFirmware = { 7, 1 };
    auto product = addProduct (config, false);
    product->setReplyDelay (c.replyDelayMs);
    product->plugIn();

    // Each answer of the device core starts the firmware catalogue's download, which fails at once
    // (nothing listens at its address) but on a thread of the tool, in real time: the clock stands
    // still until the failure has turned the tool to the host core, as it would on a real clock.
    auto named = [this] { return device().productCode == productJorvek && device().deviceMode == 1
                                 && main->infoLabel->getText().contains ("Jorvek Pro"); };
    auto shown = [this] (const char* text)
    {
        return std::count_if (main->statusLines.begin(), main->statusLines.end(), [text] (auto& line) { return line.text == text; });
    };
    auto checkingFirmware = [&] { return shown ("Waiting for firmware check...") > shown ("Switching to Pv core..."); };

    for (int checks = 0; ! named() && checks < 4; ++checks)
    {
        ASSERT_TRUE (pumpUntil ([&] { return named() || checkingFirmware(); }, 60000)) << main->statusLabel->getText();
        ASSERT_TRUE (pumpUntilWithTheClockStill ([&] { return ! checkingFirmware(); }, 60000));
    }

    ASSERT_TRUE (named())
        << main->infoLabel->getText() << " / " << main->statusLabel->getText();
    EXPECT_EQ (shown ("Waiting for firmware check..."), 1) << "the device core is taken once, and checked once";

    EXPECT_EQ (ports->getSentRequests (39, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).size(), c.identityRequestsPerCore) << "device core";
    EXPECT_EQ (ports->getSentRequests (38, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).size(), c.identityRequestsPerCore) << "host core";
    EXPECT_TRUE (main->statusWasShown ("Switching to Pv core..."));
}

INSTANTIATE_TEST_SUITE_P (Cases, SlowProductIdentity, ::testing::Values (
    LateAnswerCase { "answerInThePause",         4500, 1 },
    LateAnswerCase { "answerWhileAskedAgain",    5500, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });
