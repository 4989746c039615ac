#include "support/app/SimTestSupport.h"
#include "support/headless/MessagePump.h"
#include "app/WebEndpoints.h"

// A burst of messages from the product while the window is busy: each is taken once, in its order,
// and none is lost or taken in place of another. The whole main component against a simulated
// Jorvek, on the virtual clock; one test per process.

class ReplyBurst : public SimulatedAppFixture
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }

    int alertsSaying (const juce::String& text) const
    {
        int count = 0;

        for (auto& alert : main->deviceAlerts)
            count += alert == text ? 1 : 0;

        return count;
    }
};

TEST_F (ReplyBurst, EveryMessageOfABurstWhileTheWindowIsBusyIsTakenOnce)
{
    auto product = addProduct (jorvekConfig());
    ASSERT_TRUE (pumpUntilReadEnds (12000)) << main->statusLabel->getText();
    const int hostPorts = device().getNumUsbHostPorts();

    // One more message than the ring held at first, and more: a keyboard's two host records first.
    constexpr int notices = 64;
    SimulatedProduct::UsbDeviceSpec keys;
    keys.vidPid = 0x0A4D1234;
    keys.name = "Studio Keys";

    const juce::String cannotRecognise ("The connected device cannot be recognized\n\n"
                                        "You can try to connect it through a USB hub to see if this helps");
    const int alertsBefore = alertsSaying (cannotRecognise);

    // The window is busy: the message thread handles nothing until the product has sent everything.
    product->attachUsbDevice (keys);
    juce::Array<juce::MemoryBlock> burst;

    for (int i = 0; i < notices; ++i)
        burst.add (product->getProduct().makeUsbError (1));

    product->sendUnsolicited (burst);
    ASSERT_TRUE (product->waitUntilIdle (10000));

    // The window gets to them.
    MessagePump::runWaiting();

    EXPECT_EQ (juce::String (device().usbHostDevices()[0].name), keys.name) << "the keyboard's input slot";
    EXPECT_EQ (juce::String (device().usbHostDevices()[hostPorts].name), keys.name) << "the keyboard's output slot";
    EXPECT_EQ (alertsSaying (cannotRecognise) - alertsBefore, notices) << "each notice is told once";

    // And the tool goes on as before: a request and its answer.
    const auto readsBefore = ports->getSentRequests (-1, SYSX_TYPE_READ, kindRouter).size();
    device().markForRead (kindRouter, 3);
    device().sendWhenFree (kindRouter);
    EXPECT_TRUE (pumpUntil ([&] { return ports->getSentRequests (-1, SYSX_TYPE_READ, kindRouter).size() > readsBefore
                                         && device().waitingForReply == 0 && ! device().hasAnyWork(); }, 5000));
    EXPECT_TRUE (device().isKnown (kindRouter, 3));
}
