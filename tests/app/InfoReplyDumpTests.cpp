/*
 * Drives the dump panel on the Settings page of a real main component with information replies
 * from a connected Jorvek, and checks the text the panel builds. The panel is cleared before each
 * group, so each expectation covers only the replies delivered since the last clear. USB error
 * replies are then checked for the alert each code raises, or for no alert at all.
 */
#include "support/headless/InfoReplySupport.h"
#include "app/MainComponent.h"

/* The dump replies as the Settings page's dump panel shows them; the other information replies are
   tested with the device library alone. */

TEST_F (InfoReplies, DescriptorDumpAndNotices)
{
    MainComponent main;
    device().userInterface = &ui;   // keep the recorder; the main component provides the dump panel
    connectProduct (productJorvek, version (4, 5));
    auto* dump = main.getSettings()->getDumpPanel();
    dump->clearDump();

    deliver (dumpReply (SYSX_INFO_DEVICE_DESCRIPTOR, { 0x12, 1, 0, 2, 0xEF, 2, 1, 0x40, 0xAB, 0xCD }));
    // The device descriptor reply also writes the heading for the configuration descriptor, whose
    // bytes arrive in their own reply.
    EXPECT_EQ (dump->getDumpText(), "\n\nDevice descriptor:\n\n0x12, 0x01, 0x00, 0x02, 0xEF, 0x02, 0x01, 0x40, 0xAB, 0xCD, "
                                    "\n\nConfiguration descriptor:\n\n");
    EXPECT_TRUE (dump->isCopyEnabled());

    dump->clearDump();
    deliver (dumpReply (SYSX_INFO_CONFIG_DESCRIPTOR, { 9, 2, 0x65, 0, 2, 1, 0, 0x80, 0x32, 9 }));
    EXPECT_EQ (dump->getDumpText(), "0x09, 0x02, 0x65, 0x00, 0x02, 0x01, 0x00, 0x80, 0x32, 0x09, \n");

    dump->clearDump();
    deliver (dumpReply (SYSX_INFO_CONFIG_DESCRIPTOR, { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    // Ten bytes go on one line, so the eleventh byte, 0x0B, starts a new line that is left open
    // with no newline after it.
    EXPECT_EQ (dump->getDumpText(), "0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, \n0x0B, ");

    dump->clearDump();
    deliver (dumpReply (SYSX_INFO_PRODUCT_STRING, { 'P', 'a', 'd' }));
    deliver (dumpReply (SYSX_INFO_VENDOR_STRING, { 'A', 'c' }));
    deliver (dumpReply (SYSX_INFO_TEXT, { 'o', 'k' }));
    EXPECT_EQ (dump->getDumpText(), "\n\nProduct String: Pad\n\nVendor String: Ac\n\nInfo: ok\n");

    // A byte count whose sum would wrap in eight bits is checked as a whole number.
    std::vector<juce::uint8> body { 250, 0 };
    body.resize (2 + 250, 0);
    ui.settingsErrors.clear();
    // The body is 252 bytes long and its first byte says 250; lastError staying 0 shows that the
    // count was not refused.
    deliver (makeReplyFromBytes (38, SYSX_TYPE_INFO, SYSX_INFO_TEXT, body));
    EXPECT_EQ (lastError(), 0);

    struct ErrorCase { int code; const char* text; };
    const ErrorCase errors[] = {
        { 0,  "The connected device cannot be recognized\n\nYou can try to connect it through a USB hub to see if this helps" },
        { 2,  "A memory alloction occured while connecting a new device\n\nPlease report this information to Kelmora support" },
        { 8,  "An error occured while getting configuration descriptor of the connected device\n\nPlease report this information to Kelmora support" },
        { 4,  "An error occured while setting configuration descriptor of the connected device\n\nPlease report this information to Kelmora support" },
        { 10, "An error occured while parsing configuration descriptor of the connected device\n\nPlease report this information to Kelmora support" },
        { 11, nullptr },
    };

    for (const auto& e : errors)
    {
        ui.alerts.clear();
        deliver (makeReply (38, SYSX_TYPE_INFO, SYSX_INFO_USB_ERROR, { e.code }));
        // Runs the message loop for a while, so that an alert raised from the reply is recorded
        // before the recorder is read.
        pump (5);

        // Code 11 has no text, so no alert may be raised for it.
        if (e.text == nullptr)
        {
            EXPECT_TRUE (ui.alerts.empty());
        }
        else
        {
            ASSERT_EQ (ui.alerts.size(), 1u);
            EXPECT_EQ (ui.alerts[0].text, e.text);
        }
    }
}
