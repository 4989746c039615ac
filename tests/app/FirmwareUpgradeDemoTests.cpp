#include "support/app/DemoSession.h"
#include "support/app/PresetBarDemoSteps.h"
#include "support/app/FirmwareImages.h"
#include "support/app/InputFence.h"

#include <gtest/gtest.h>

/* A firmware upgrade in the demo build, as a person makes it: the image loaded from a HEX file
   through the Firmware tab, the upgrade started, and afterwards the tool used again. The test
   pulls the demo's simulated Jorvek out once the tool asks for it, and plugs it in again. */

namespace
{
    // Window positions: the tab bar, the Firmware tab's controls, the file dialog (600 x 500,
    // centred on the screen), and the router tab's first USB-C virtual input and second output.
    const juce::Point<int> firmwareTab { 560, 14 }, routerTab { 400, 14 };
    const juce::Point<int> manualUpdate { 347, 78 }, loadFirmware { 305, 131 }, startUpgrade { 495, 131 };
    const juce::Point<int> dialogPathBox { 300, 110 }, dialogFirstEntry { 160, 137 }, dialogOpen { 645, 526 };
    const juce::Rectangle<int> dialogTitle { 100, 48, 600, 30 }, dialogFirstEntryName { 120, 127, 200, 20 };
    const juce::Point<int> firstVirtualInput { 142, 94 }, secondVirtualOutput { 574, 126 };

    /** Loads the one file of a folder through the Firmware tab's file dialog ("Manual update" on):
        the dialog's name box takes no typing, so the folder is typed into its path box and the
        one file in it is chosen once the list shows it. False when no dialog came, or it did not
        list the file. */
    bool loadFirmwareFrom (DemoSession& demo, const juce::File& folder)
    {
        demo.click (loadFirmware);

        if (! demo.waitForText (dialogTitle, "Choose a firmware Hex file", true, 60000))
            return false;

        // The dialog reads the folder on a thread of its own: the list shows the file once it has.
        // Keys typed while a busy machine still opens the dialog can go astray: the path is typed
        // again until the list shows the file.
        const bool listed = DemoSession::waitUntil ([&]
        {
            demo.click (dialogPathBox);
            demo.key ("ctrl+a");
            demo.type (folder.getFullPathName());
            demo.key ("Return");
            return demo.waitForText (dialogFirstEntryName, "image.hex", true, 10000, false);
        }, 60000);

        if (! listed)
            return false;

        demo.click (dialogFirstEntry);
        demo.click (dialogOpen);
        return true;
    }
}

/** The demo with one firmware file in a folder of its home, connected to its Jorvek, on its
    Firmware tab with "Manual update" ticked. */
class FirmwareUpgradeDemo : public ::testing::Test
{
protected:
    void startWithImage (juce::uint8 productId, int imageSize = 600)
    {
        if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
            GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

        ASSERT_TRUE (folder.createDirectory());
        ASSERT_TRUE (folder.getChildFile ("image.hex").replaceWithText (FirmwareImages::makeFirmware (productId, imageSize).hexText));
        demo.replugByHand();
        ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
        ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

        ASSERT_TRUE (demo.openTab (firmwareTab)) << "the Firmware tab did not open";
        ASSERT_TRUE (InputFence::clickTaken (demo, manualUpdate)) << "the manual update was not taken";
    }

    /** Loads the image, starts the upgrade, and presses the close button once the restart into
        the bootloader has reached the product: the upgrade runs for some seconds from there. The
        quit box is looked for in the window list, which costs nothing, so that a busy machine sees
        it before the upgrade ends. */
    void closeWhileTheUpgradeRuns()
    {
        ASSERT_TRUE (loadFirmwareFrom (demo, folder)) << (demo.keepFiles = true, "no file dialog, or it did not list the file");
        ASSERT_TRUE (demo.waitForText (DemoSession::statusLine(), "successfully loaded", true, 60000))
            << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);

        demo.click (startUpgrade);
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.productCommands().contains ("command 1"); }, 15000))
            << (demo.keepFiles = true, "no restart; commands: ") << demo.productCommands().joinIntoString (" | ");
        ASSERT_TRUE (demo.pressCloseButton());
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.isWindowShown (quitBoxTitle); }, 20000))
            << (demo.keepFiles = true, "no quit box");
    }

    /** Waits for the end of the upgrade as the user meets it: the status line tells of its success
        and asks to disconnect the product, which stays until the user does. Then the product is
        pulled out, and plugged in again once the tool has seen it go. */
    void replugAfterSuccess()
    {
        ASSERT_TRUE (demo.waitForText (DemoSession::statusLine(), "SUCCESS", true, 60000))
            << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);

        demo.setLinkFaults ("unplugged");
        ASSERT_TRUE (demo.waitForText (DemoSession::infoLine(), "No device connected", false, 30000))
            << (demo.keepFiles = true, "the product did not go: ") << demo.readText (DemoSession::infoLine(), false);

        demo.setLinkFaults ("");
        ASSERT_TRUE (demo.waitUntilConnected (60000)) << (demo.keepFiles = true, "the product did not come back");
    }

    DemoSession demo;
    const juce::File folder = demo.home.getChildFile ("firmware");
    // The title of the quit box while an upgrade runs.
    const juce::String quitBoxTitle { "Firmware upgrade running" };
};

TEST_F (FirmwareUpgradeDemo, AfterASuccessfulUpgradeTheProductComesBackAndTheEditorsWork)
{
    startWithImage (38);

    if (IsSkipped() || HasFatalFailure())
        return;

    // The image, loaded by hand.
    ASSERT_TRUE (loadFirmwareFrom (demo, folder)) << (demo.keepFiles = true, "no file dialog, or it did not list the file");
    ASSERT_TRUE (demo.waitForText (DemoSession::statusLine(), "successfully loaded", true, 60000))
        << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);

    // The upgrade: restart into the bootloader, programming, the request to disconnect. The
    // product is unplugged, comes back, is read again, and a route click reaches it.
    demo.click (startUpgrade);
    replugAfterSuccess();

    if (HasFatalFailure())
        return;

    const auto writesBefore = demo.productWrites().size();
    ASSERT_TRUE (demo.openTab (routerTab)) << "the router tab did not open";
    demo.click (firstVirtualInput);
    demo.click (secondVirtualOutput);

    const bool written = demo.waitForProductWrite ("preset 0 kind 0 item 16:", 30000);
    demo.keepFiles = ! written;
    ASSERT_TRUE (written) << "product writes: " << demo.productWrites().joinIntoString (" | ");
    EXPECT_EQ (demo.productWrites().size(), writesBefore + 1);
}

// A preset saved into a file and changed since; then the firmware is upgraded, and the product
// replugged as the tool asks at its end. The same product comes back and is read again, and the quit prompt still offers to write
// the preset into its file: a click on "Yes, save file(s)" writes the change.
TEST_F (FirmwareUpgradeDemo, AfterTheUpgradeTheQuitPromptStillOffersThePresetsFile)
{
    startWithImage (38);

    if (IsSkipped() || HasFatalFailure())
        return;

    const auto file = demo.home.getChildFile ("Live.pvp");
    ASSERT_TRUE (demo.openTab (routerTab)) << "the router tab did not open";
    PresetBarDemoSteps::saveThenChangeARoute (demo, file);

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (demo.openTab (firmwareTab)) << "the Firmware tab did not open";
    ASSERT_TRUE (loadFirmwareFrom (demo, folder)) << (demo.keepFiles = true, "no file dialog, or it did not list the file");
    ASSERT_TRUE (demo.waitForText (DemoSession::statusLine(), "successfully loaded", true, 60000))
        << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);

    demo.click (startUpgrade);
    replugAfterSuccess();

    if (HasFatalFailure())
        return;

    ASSERT_TRUE (PresetBarDemoSteps::closeForQuitPrompt (demo, 60000))
        << (demo.keepFiles = true, "no quit prompt; read: ") << demo.readText (PresetBarDemoSteps::quitPromptTitle, true, false);
    demo.click (PresetBarDemoSteps::quitPromptYes);
    EXPECT_TRUE (demo.waitUntilEnded (20000)) << "the tool stayed after \"Yes, save file(s)\"";
    EXPECT_TRUE (juce::JSON::parse (file)["Router"][16] == "20000") << (demo.keepFiles = true, file.loadFileAsString());
}

namespace
{
    // The mismatch box, centred on the window: the lines of its message.
    const juce::Rectangle<int> mismatchMessage { 210, 262, 440, 42 };
    const juce::Point<int> mismatchMiddle { 400, 300 };

    /** The status line once the tool has taken every input sent before: it is read when the router
        tab, clicked after them, is drawn in front, and the Firmware tab is brought back then. What
        those inputs started (an image taken, the product asked to restart) is said by then. */
    juce::String statusLineOnceTaken (DemoSession& demo)
    {
        if (! demo.openTab (routerTab))
            return "(the router tab did not open)";

        demo.lookAtScreen();
        const auto status = demo.readText (DemoSession::statusLine(), true);
        return demo.openTab (firmwareTab) ? status : "(the Firmware tab did not open)";
    }
}

// An image for another product (the Gavrel's host core, id 36) while the Jorvek is connected:
// Return and Escape at the box that warns of a bricked product both leave no image loaded, and
// "Start upgrade" starts nothing.
TEST_F (FirmwareUpgradeDemo, TheKeysAtTheMismatchBoxUpgradeNothing)
{
    startWithImage (36);

    if (IsSkipped() || HasFatalFailure())
        return;

    for (auto* key : { "Return", "Escape" })
    {
        SCOPED_TRACE (key);
        ASSERT_TRUE (loadFirmwareFrom (demo, folder)) << (demo.keepFiles = true, "no file dialog, or it did not list the file");
        ASSERT_TRUE (demo.waitForText (mismatchMessage, "bricked", false, 10000, false))
            << (demo.keepFiles = true, "no mismatch box; read: ") << demo.readText (mismatchMessage, false, false);
        demo.moveMouse (mismatchMiddle);
        demo.key (key);
        ASSERT_TRUE (demo.waitForTextGone (mismatchMessage, "bricked", false, 10000, false)) << (demo.keepFiles = true, "the box stayed");

        // No image: "Start upgrade" is inactive, and a click on it restarts nothing.
        demo.click (startUpgrade);
        const auto status = statusLineOnceTaken (demo);
        EXPECT_FALSE (status.contains ("Bootloader") || status.startsWith ("(")) << (demo.keepFiles = true, "status line read: ") << status;
        EXPECT_FALSE (status.contains ("loaded with warning")) << status;
        EXPECT_FALSE (demo.productCommands().contains ("command 1")) << demo.productCommands().joinIntoString (" | ");
    }

    EXPECT_TRUE (demo.productWrites().isEmpty()) << demo.productWrites().joinIntoString (" | ");
    EXPECT_TRUE (demo.isRunning());
}

// The same box answered from the keyboard by a user who watches it: the focus is drawn on "Cancel"
// when the box opens and on the button that each Tab moves it to, and Return gives the answer of
// the button drawn with the focus: "Cancel" after going round, "Yes: Upgrade anyway" once the
// focus is seen on it.
TEST_F (FirmwareUpgradeDemo, TheMismatchBoxShowsItsFocusAndReturnGivesTheAnswerShown)
{
    startWithImage (36);

    if (IsSkipped() || HasFatalFailure())
        return;

    enum { upgradeAnyway, cancel, numButtons };
    const juce::String title ("Warning");
    juce::String seen;

    auto openBox = [&]
    {
        if (! loadFirmwareFrom (demo, folder) || ! DemoSession::waitUntil ([&] { return demo.isWindowShown (title); }, 15000))
            return false;

        demo.moveMouse (mismatchMiddle);
        return true;
    };

    ASSERT_TRUE (openBox()) << (demo.keepFiles = true, "no mismatch box");

    ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, cancel, 5000, seen)) << (demo.keepFiles = true, seen);

    for (int focus : { upgradeAnyway, cancel })
    {
        demo.key ("Tab");
        ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, focus, 5000, seen)) << (demo.keepFiles = true, seen);
    }

    demo.key ("Return");
    ASSERT_TRUE (DemoSession::waitUntil ([&] { return ! demo.isWindowShown (title); }, 10000)) << (demo.keepFiles = true, "the box stayed");
    const auto status = statusLineOnceTaken (demo);
    EXPECT_FALSE (status.contains ("loaded with warning") || status.startsWith ("("))
        << (demo.keepFiles = true, "Return on \"Cancel\" took the image: ") << status;

    // The focus seen on "Yes: Upgrade anyway": Return takes the image, as a click would.
    ASSERT_TRUE (openBox()) << (demo.keepFiles = true, "no mismatch box the second time");
    ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, cancel, 5000, seen)) << (demo.keepFiles = true, seen);
    demo.key ("Tab");
    ASSERT_TRUE (demo.waitForFocusedButton (title, numButtons, upgradeAnyway, 5000, seen)) << (demo.keepFiles = true, seen);
    demo.key ("Return");
    EXPECT_TRUE (demo.waitForText (DemoSession::statusLine(), "loaded with warning", true, 15000))
        << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);
    EXPECT_TRUE (demo.productWrites().isEmpty()) << demo.productWrites().joinIntoString (" | ");
}


// The close button pressed while the upgrade runs asks whether to quit; nobody answers, and once
// the image is in the question no longer applies: the box goes, and the close the user asked for
// is carried out (after a failure the tool would stay, and say so).
TEST_F (FirmwareUpgradeDemo, TheQuitBoxOfAnUpgradeGoesWhenTheUpgradeEnds)
{
    startWithImage (38);

    if (IsSkipped() || HasFatalFailure())
        return;

    closeWhileTheUpgradeRuns();

    if (HasFatalFailure())
        return;

    // The upgrade goes on under the box; its end takes the box away, and the tool goes.
    EXPECT_TRUE (DemoSession::waitUntil ([&] { return ! demo.isRunning() || ! demo.isWindowShown (quitBoxTitle); }, 60000))
        << (demo.keepFiles = true, "the box stayed; status line read: ") << demo.readText (DemoSession::statusLine(), true);
    EXPECT_TRUE (demo.waitUntilEnded (20000)) << (demo.keepFiles = true, "the close was dropped; status line read: ")
                                              << demo.readText (DemoSession::statusLine(), true);
}

// The same box answered from the keyboard by a user who watches it, while an image that fills most
// of the flash is programmed (some seconds, on this machine or a busier one): the focus is drawn
// on "Let the upgrade finish" as it opens and on each button Tab moves it to; Return, once the
// focus is seen back on "Let the upgrade finish", lets the upgrade finish and the tool stays.
TEST_F (FirmwareUpgradeDemo, TheQuitBoxOfAnUpgradeShowsItsFocusAndReturnGivesTheAnswerShown)
{
    startWithImage (38, 448 * 1024);

    if (IsSkipped() || HasFatalFailure())
        return;

    // The product answers slowly while the user reads the box, so that the upgrade outlasts the
    // keys however busy the machine, and at full speed again once the box is answered.
    demo.setLinkFaults ("reply delay 100");
    closeWhileTheUpgradeRuns();

    if (HasFatalFailure())
        return;

    enum { quitAnyway, letItFinish, numButtons };
    juce::String seen;
    demo.moveMouse (mismatchMiddle);
    ASSERT_TRUE (demo.waitForFocusedButton (quitBoxTitle, numButtons, letItFinish, 5000, seen)) << (demo.keepFiles = true, seen);

    for (int focus : { quitAnyway, letItFinish })
    {
        demo.key ("Tab");
        ASSERT_TRUE (demo.waitForFocusedButton (quitBoxTitle, numButtons, focus, 5000, seen)) << (demo.keepFiles = true, seen);
    }

    demo.key ("Return");
    EXPECT_TRUE (DemoSession::waitUntil ([&] { return ! demo.isWindowShown (quitBoxTitle); }, 10000))
        << (demo.keepFiles = true, "the box stayed");
    demo.setLinkFaults ("");
    ASSERT_TRUE (demo.waitForText (DemoSession::statusLine(), "SUCCESS", true, 60000))
        << (demo.keepFiles = true, "status line read: ") << demo.readText (DemoSession::statusLine(), true);
    EXPECT_TRUE (demo.isRunning());
}
