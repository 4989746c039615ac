#include "support/app/DemoSession.h"
#include "support/app/SimTestSupport.h"
#include <gtest/gtest.h>

// The demo build as a person uses it: the router tab of its window clicked with the mouse, the
// result read from what its simulated Jorvek carried out and from the status line.

namespace
{
    /** Where the routing grid's rows are in the demo's window: the tab's content starts below the tab
        bar (30 px) and the grid at its top; the output column starts 230 px left of the grid's right
        edge (the grid is as wide as the window less the scroll bar, 5 px). */
    juce::Point<int> inputRowCentre (int gridY)   { return { 72 + 70, 30 + gridY + 12 }; }
    juce::Point<int> outputRowCentre (int gridY)  { return { 795 - 230 + 9, 30 + gridY + 12 }; }
}

TEST (RouterDemo, AClickOnAnOutputReachesTheProductASecondLater)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

    // The Jorvek's first USB-C virtual input (row at 52), then its second USB-C virtual output (row at 84).
    ASSERT_TRUE (demo.click (inputRowCentre (52)));
    const auto writesBefore = demo.productWrites().size();
    // The tool may take the click before the click command returns, never before it starts: the
    // debounce is counted from the start, the longest wait from the return.
    const auto clickStarted = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (demo.click (outputRowCentre (84)));
    const auto clicked = juce::Time::getMillisecondCounter();

    const bool written = demo.waitForProductWrite ("preset 0 kind 0 item 16:", 5000);
    const auto writtenAt = juce::Time::getMillisecondCounter();
    demo.keepFiles = ! written;
    ASSERT_TRUE (written) << "product writes: " << demo.productWrites().joinIntoString (" | ");

    EXPECT_GE ((int) (writtenAt - clickStarted), 800) << "not before the debounce";
    EXPECT_LE ((int) (writtenAt - clicked), 2500);

    const auto writes = demo.productWrites();
    ASSERT_EQ (writes.size(), writesBefore + 1) << writes.joinIntoString (" | ");
    // The simulated product starts without routes; the click adds output 17 to the row.
    EXPECT_EQ (writes[writes.size() - 1], "preset 0 kind 0 item 16: 0x00020000");

    EXPECT_TRUE (demo.waitForText (DemoSession::statusLine(), "-", true, 15000))
        << "status line read: " << demo.readText (DemoSession::statusLine(), true);
}

TEST (RouterDemo, AnInputClickedWhileAWriteWaitsIsSelectedAndEachRowGetsOnlyItsOwnRoute)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

    // The Jorvek's MIDI ports lie below the grid's visible part: two notches of the wheel bring
    // them up by 88 px (44 a notch). MIDI In 1 and MIDI Out 1 are on the grid's row at 352, the
    // second ports on the row below.
    constexpr int scrolled = 88, midi1Row = 352 - scrolled, midi2Row = 384 - scrolled;
    ASSERT_TRUE (demo.scrollDown ({ 400, 200 }, 2));
    const juce::Rectangle<int> out1Label (583, 30 + midi1Row, 140, 24), out2Label (583, 30 + midi2Row, 140, 24);
    ASSERT_TRUE (demo.waitForText (out1Label, "MIDI Out 1", true, 15000)) << "read: " << demo.readText (out1Label, true);
    ASSERT_TRUE (demo.waitForText (out2Label, "MIDI Out 2", true, 5000)) << "read: " << demo.readText (out2Label, true);
    const auto writesBefore = demo.productWrites().size();

    // As a new user clicks, all within the second of the debounce.
    ASSERT_TRUE (demo.click (inputRowCentre (midi1Row)));
    ASSERT_TRUE (demo.click (outputRowCentre (midi1Row)));
    ASSERT_TRUE (demo.click (inputRowCentre (midi2Row)));
    ASSERT_TRUE (demo.click (outputRowCentre (midi2Row)));

    const bool written = demo.waitForProductWrite ("preset 0 kind 0 item 25:", 5000);
    demo.keepFiles = ! written;
    ASSERT_TRUE (written) << "product writes: " << demo.productWrites().joinIntoString (" | ");

    // MIDI Out 2 clicked again takes the second row's route back: every write the first clicks
    // brought goes out before that one.
    const juce::String takenBack ("preset 0 kind 0 item 25: 0x00000000");
    ASSERT_TRUE (demo.click (outputRowCentre (midi2Row)));
    ASSERT_TRUE (demo.waitForProductWrite (takenBack, 15000)) << (demo.keepFiles = true, "product writes: ")
                                                                << demo.productWrites().joinIntoString (" | ");
    const auto writes = demo.productWrites();

    // The simulated product starts without routes: each row gets its own output, and nothing else.
    juce::StringArray routerWrites;

    for (int i = writesBefore; i < writes.size() && writes[i] != takenBack; ++i)
        if (writes[i].startsWith ("preset 0 kind 0 "))
            routerWrites.add (writes[i]);

    routerWrites.sort (false);
    EXPECT_EQ (routerWrites.joinIntoString (" | "),
               "preset 0 kind 0 item 24: 0x01000000 | preset 0 kind 0 item 25: 0x02000000");
}

namespace
{
    // With the grid scrolled to its end (eight notches of the wheel): MIDI In 1, MIDI In 5's pencil
    // and MIDI Out 5, the "Ports" button of the keyboard's host input, and the titles of the two
    // pop-ups, which open below their buttons, moved in to lie inside the window.
    const juce::Point<int> scrolledMidiIn1 { 142, 42 }, scrolledMidiIn5Pencil { 48, 170 }, scrolledMidiOut4 { 570, 138 },
                           scrolledMidiOut5 { 570, 170 };
    const juce::Point<int> keyboardPorts { 48, 282 };
    const juce::Rectangle<int> keyboardRow { 72, 270, 140, 24 };
    const juce::Rectangle<int> portsPanelTitle { 30, 312, 250, 24 }, renameTitle { 30, 238, 240, 24 };
}

// A click outside an open pop-up, on an output of the selected input, only closes the pop-up: no
// route is written. A click of its own on the output beside it then writes the row with that
// output alone, and the next click on the first output writes it.
TEST (RouterDemo, AClickThatClosesAPopUpReachesNoOutputBeneathIt)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());

    ASSERT_TRUE (demo.scrollDown ({ 400, 200 }, 8));
    ASSERT_TRUE (demo.waitForText (keyboardRow, "Studio Keys", true, 15000)) << "read: " << demo.readText (keyboardRow, true);
    demo.click (scrolledMidiIn1);

    // MIDI In 1's row as the product holds it after the click on MIDI Out 4 that follows each pop-up:
    // the route added, then taken away again.
    struct PopUp { const char* name; juce::Point<int> opener; juce::Rectangle<int> title; const char* titleText; const char* rowAfter; };

    for (const auto& popUp : { PopUp { "cable panel", keyboardPorts, portsPanelTitle, "Studio Keys", "0x08000000" },
                               PopUp { "rename window", scrolledMidiIn5Pencil, renameTitle, "Port rename", "0x00000000" } })
    {
        const auto writesBefore = demo.productWrites();
        demo.click (popUp.opener);
        ASSERT_TRUE (demo.waitForText (popUp.title, popUp.titleText, true, 15000))
            << (demo.keepFiles = true, popUp.name) << " did not open; read: " << demo.readText (popUp.title, true);

        demo.click (scrolledMidiOut5);
        ASSERT_TRUE (demo.waitForTextGone (popUp.title, popUp.titleText, true, 10000)) << (demo.keepFiles = true, popUp.name) << " stayed open";

        // A route toggled by the closing click would go out a second after it, before or together
        // with the row that the click on MIDI Out 4 writes a second after its own: the first write
        // that comes is that row, holding MIDI Out 4's route alone (or none).
        demo.click (scrolledMidiOut4);
        ASSERT_TRUE (DemoSession::waitUntil ([&] { return demo.productWrites().size() > writesBefore.size(); }, 15000))
            << (demo.keepFiles = true, popUp.name) << ": the click on MIDI Out 4 wrote nothing";
        auto writes = demo.productWrites();
        writes.removeRange (0, writesBefore.size());
        EXPECT_EQ (writes[0], juce::String ("preset 0 kind 0 item 24: ") + popUp.rowAfter) << popUp.name << ": " << writes.joinIntoString (" | ");
        EXPECT_EQ (writes.size(), 1) << popUp.name << ": " << writes.joinIntoString (" | ");
    }

    demo.click (scrolledMidiOut5);
    EXPECT_TRUE (demo.waitForProductWrite ("preset 0 kind 0 item 24: 0x10000000", 15000))
        << "the output did not take a click of its own: " << demo.productWrites().joinIntoString (" | ");
    demo.keepFiles = demo.keepFiles || ::testing::Test::HasFailure();
}

namespace
{
    /** The custom name that the demo's properties file holds for a port ("" none). */
    juce::String storedPortName (const DemoSession& demo, const juce::String& defaultName)
    {
        if (auto xml = juce::parseXML (toolPropertiesFileIn (demo.home)))
            for (auto* value : xml->getChildWithTagNameIterator ("VALUE"))
                if (value->getStringAttribute ("name").endsWith ("::" + defaultName))
                    return value->getStringAttribute ("val");

        return {};
    }
}

// The rename pop-up as a user types into it: it opens with the focus in its name field and the name
// selected. A name typed and Escape close it and store nothing; a name typed over it and Return
// store it and close the pop-up. Neither key reaches the grid beneath: the pop-up does not open
// again, and no route is written.
TEST (RouterDemo, TheRenamePopUpTakesTheKeysReturnStoresAndEscapeDrops)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";
    ASSERT_TRUE (demo.waitUntilConnected()) << "screenshots in " << (demo.keepFiles = true, demo.folder.getFullPathName());
    const auto writesBefore = demo.productWrites();

    // The pencils of the first two USB-C virtual inputs (rows at 52 and 84), the titles of their
    // pop-ups, which open below them inside the window, and the rows' input buttons.
    struct Rename { const char* port; int row; const char* typed; const char* key; const char* stored; };
    const Rename escaped { "USB-C Virtual In 2", 84, "Pads B", "Escape", "" }, returned { "USB-C Virtual In 1", 52, "Keys A", "Return", "Keys A" };

    for (const auto& rename : { escaped, returned })
    {
        SCOPED_TRACE (rename.key);
        const juce::Point<int> pencil { 48, 30 + rename.row + 12 };
        const juce::Rectangle<int> title { 30, pencil.y + 68, 240, 24 }, inputButton { 72, 30 + rename.row, 140, 24 };

        demo.click (pencil);
        ASSERT_TRUE (demo.waitForText (title, "Port rename", true, 15000)) << (demo.keepFiles = true, "no pop-up; read: ")
                                                                            << demo.readText (title, true);
        demo.type (rename.typed);
        demo.key (rename.key);
        ASSERT_TRUE (demo.waitForTextGone (title, "Port rename", true, 10000)) << (demo.keepFiles = true, "the pop-up stayed");

        const juce::String shown (*rename.stored != 0 ? rename.stored : rename.port);
        EXPECT_TRUE (demo.waitForText (inputButton, shown, true, 10000, false))
            << (demo.keepFiles = true, "the row reads ") << demo.readText (inputButton, true, false);
    }

    // The properties file is saved three seconds after a change, with every name stored by then:
    // once it holds the name that Return stored, it holds whatever Escape had stored before it.
    EXPECT_TRUE (demo.waitUntil ([&] { return storedPortName (demo, returned.port).isNotEmpty(); }, 10000));
    EXPECT_EQ (storedPortName (demo, returned.port), juce::String (returned.stored));
    EXPECT_EQ (storedPortName (demo, escaped.port), juce::String (escaped.stored));

    // A key that reached the grid would have opened a pop-up again long before that save: the
    // screen shows none now.
    demo.lookAtScreen();

    for (const auto& rename : { escaped, returned })
        EXPECT_FALSE (demo.readText ({ 30, 30 + rename.row + 12 + 68, 240, 24 }, true).contains ("Port rename"))
            << (demo.keepFiles = true, rename.key) << ": the pop-up opened again";

    EXPECT_EQ (demo.productWrites(), writesBefore);
}

// While the demo reads a slow product, the router tab says so where it would otherwise say that no
// device is connected, and its reservation button names no connector before the product's host
// core is known (the Jorvek's are USB-C).
TEST (RouterDemo, WhileTheProductIsReadTheTabSaysSo)
{
    if (auto missing = DemoSession::findMissingTool(); missing.isNotEmpty())
        GTEST_SKIP() << missing << " is not installed (scripts/setup installs it)";

    DemoSession demo;
    // The product answers slowly until the notices were read while it is read (a busy machine reads
    // a screenshot in seconds, and a look may come as the screen is being drawn), then at full speed.
    demo.setLinkFaults ("reply delay 500");
    ASSERT_TRUE (demo.start()) << "Xvfb or the demo did not start";

    // The notices under the two host columns (the grid shows nothing else until it is read), the
    // first USB-C input's row, and the reservation button.
    const juce::Rectangle<int> inputNotice { 60, 128, 170, 26 }, outputNotice { 555, 128, 180, 26 };
    const juce::Rectangle<int> firstInputRow { 72, 82, 140, 24 }, reservationButton { 305, 406, 190, 22 };
    juce::StringArray noticesWhileRead, buttonTexts;
    bool connected = false;

    DemoSession::waitUntil ([&]
    {
        demo.lookAtScreen();
        const bool named = demo.readText (DemoSession::infoLine(), false).contains ("Jorvek Pro");
        const auto status = demo.readText (DemoSession::statusLine(), true);
        connected = named && status == "-";
        buttonTexts.addIfNotAlreadyThere (demo.readText (reservationButton, true, false));

        // The notices' grey reads best as it is, only larger.
        if (named && ! connected)
            for (auto area : { inputNotice, outputNotice })
                noticesWhileRead.add (demo.readText (area, true, false));

        if (noticesWhileRead.joinIntoString (" | ").contains ("Reading information"))
            demo.setLinkFaults ("");

        return connected || ! demo.isRunning();
    }, 180000);

    ASSERT_TRUE (connected) << "the read did not end";
    ASSERT_FALSE (noticesWhileRead.isEmpty()) << "the read ended before a look at it";

    for (auto& text : noticesWhileRead)
        EXPECT_FALSE (text.contains ("No MIDI device")) << text;

    EXPECT_TRUE (noticesWhileRead.joinIntoString (" | ").contains ("Reading information")) << noticesWhileRead.joinIntoString (" | ");

    for (auto& text : buttonTexts)
        EXPECT_FALSE (text.contains ("USB-A")) << buttonTexts.joinIntoString (" | ");

    // Once read, the tab shows the product's ports and names its connector.
    EXPECT_TRUE (demo.waitForText (firstInputRow, "USB-C Virtual In 1", true, 15000)) << demo.readText (firstInputRow, true);
    EXPECT_TRUE (demo.waitForText (reservationButton, "USB-C Host Ports reservation", true, 5000, false))
        << demo.readText (reservationButton, true, false);
    demo.keepFiles = ::testing::Test::HasFailure();
}
