#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/headless/MessagePump.h"
#include "routing/RouterMidi.h"
#include "routing/RouterGridRefresh.h"
#include "routing/RouteLines.h"

// When the routing grid is rebuilt and what it draws again. The window tests build a main
// component, which deletes the device object when it goes: run them through ctest (one process
// per test) or one at a time.

//==============================================================================
class RouterGridRefreshRule : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectProduct (productNorrim, 4.605f);
        device().pendingRequests.clearAll();
    }
};

TEST_F (RouterGridRefreshRule, ARebuildWaitsForTheEndOfTheReadThatBringsTheGridsData)
{
    struct Case
    {
        const char* name;
        bool fullRead;
        int markedReadKind;        // -1 none
        int awaitedType, awaitedKind;  // -1 nothing out
        juce::uint32 msSinceRefresh;
        bool due;
    };

    const Case cases[] = {
        { "nothing read",                        false, -1,                  -1,              -1,                0,    true },
        { "a full read, filters out",            true,  -1,                  SYSX_TYPE_READ,  kindMapper,        0,    false },
        { "routing rows still to read",          false, kindRouter,          SYSX_TYPE_READ,  kindMapper,        0,    false },
        { "cable masks still to read",           false, kindUsbDevicePorts,  SYSX_TYPE_READ,  kindRouter,        0,    false },
        { "reservations still to read",          false, kindPortReservation, SYSX_TYPE_WRITE, kindRouter,        0,    false },
        { "the last routing row out",            false, -1,                  SYSX_TYPE_READ,  kindRouter,        0,    false },
        { "the preset setting out",              false, -1,                  SYSX_TYPE_READ,  kindPresetSetting, 0,    false },
        { "the identity request out",            false, -1,                  SYSX_TYPE_INFO,  SYSX_CMD_IDENTITY, 0,    false },
        { "the wireless module asked",           false, -1,                  SYSX_TYPE_INFO,  SYSX_CMD_MODULE_INFO, 0, false },
        { "filters read after the rows",         false, kindChannelFilter,   SYSX_TYPE_READ,  kindChannelFilter, 0,    true },
        { "a routing row written",               false, -1,                  SYSX_TYPE_WRITE, kindRouter,        0,    true },
        { "a read with nothing out, just now",   true,  kindRouter,          -1,              -1,                10,   false },
        { "a read with nothing out for a while", true,  kindRouter,          -1,              -1,                RouterGridRefresh::stalledReadMs, true },
        { "a long read that goes on",            true,  -1,                  SYSX_TYPE_READ,  kindMapper,        60000, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().pendingRequests.clearAll();
        device().getConnectionProgress().fullReadRunning = c.fullRead;

        if (c.markedReadKind >= 0)
            device().markForRead (c.markedReadKind, 3);

        device().awaitedReply = {};
        device().waitingForReply = 0;

        if (c.awaitedType >= 0)
        {
            device().awaitedReply.type = c.awaitedType;
            device().awaitedReply.kind = c.awaitedKind;
            device().awaitedReply.item = 2;
            device().awaitedReply.answered = false;
            device().waitingForReply = 1;
        }

        EXPECT_EQ (RouterGridRefresh::rebuildIsDue (device(), c.msSinceRefresh), c.due);
    }

    device().pendingRequests.clearAll();
    device().getConnectionProgress().fullReadRunning = false;
    device().awaitedReply = {};
    device().waitingForReply = 0;
}

//==============================================================================
class RouteLinesChange : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        connectProduct (productJorvek, 4.505f);
        knowEveryItem (device());
        layout = RouterGridLayout::compute (device(), gridWidth);
        std::fill (std::begin (device().routerMasks[0]), std::end (device().routerMasks[0]), 0u);
    }

    RouteLines lines (int selected) const
    {
        return RouteLines::compute (*MidiController::getInstance(), layout, gridWidth, selected, false);
    }

    static constexpr int gridWidth = 795;
    RouterGridLayout layout;
};

TEST_F (RouteLinesChange, OnlyTheLinesThatChangeAreDrawnAgain)
{
    const int in1 = 24, in2 = 25, out1 = 24, out2 = 25;
    device().routerMasks[0][in1] = 1u << out1;
    device().routerMasks[0][in2] = 1u << out2;
    const auto before = lines (in1);

    EXPECT_TRUE (RouteLines::changedArea (before, lines (in1)).isEmpty()) << "the same routes draw nothing again";

    // A route added: its line only, not the lines that stay.
    const int out5 = 28;
    device().routerMasks[0][in2] |= 1u << out5;
    const auto added = RouteLines::changedArea (before, lines (in1));
    const int yOut5 = layout.outputs[out5].centreY(), yIn2 = layout.inputs[in2].centreY(), yIn1 = layout.inputs[in1].centreY();
    EXPECT_FALSE (added.isEmpty());
    EXPECT_LE (added.getY(), yIn2 - 1);
    EXPECT_GE (added.getBottom(), yOut5 + 1);
    EXPECT_GT (added.getY(), yIn1 + 2) << "the selected input's line above it is not drawn again";
    device().routerMasks[0][in2] &= ~(1u << out5);

    // Another input selected: the lines of both inputs change their strength, nothing else.
    const auto reselected = RouteLines::changedArea (before, lines (in2));
    EXPECT_LE (reselected.getY(), yIn1 - 2);
    EXPECT_GE (reselected.getBottom(), layout.inputs[in2].centreY() + 2);

    // The reservation view hides every line: all of them are drawn away.
    RouteLines none;
    EXPECT_EQ (RouteLines::changedArea (before, none), RouteLines::changedArea (none, before));
    EXPECT_TRUE (RouteLines::changedArea (none, none).isEmpty());
}

//==============================================================================
namespace
{
    constexpr int routerTabIndex = 2, filterTabIndex = 0;
}

/** The main component in a window on the screen, as the application shows it. */
class RouterGridRefreshWindow : public SimulatedAppFixture
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();
        main->setSize (800, 600);
        main->addToDesktop (0);
        main->setVisible (true);
        ASSERT_TRUE (pumpFrames (2));
    }

    void TearDown() override
    {
        if (main != nullptr)
            main->removeFromDesktop();

        SimulatedAppFixture::TearDown();
    }

    RouterListMidi& grid()  { return *main->getRouter()->getRouterList(); }

    /** Pumps until the window has had this many more frames (the grid's rebuild comes with a frame),
        the device clock standing still; true when they came. */
    bool pumpFrames (int count)
    {
        int frames = 0;
        juce::VBlankAttachment frame (main.get(), [&frames] { ++frames; });
        return pumpUntilWithTheClockStill ([&frames, count] { return frames >= count; }, 5000);
    }

    /** Connects a Norrim and waits until its read has ended and two frames have passed. */
    void connectAndRead()
    {
        addProduct (productConfig (productNorrim));
        ASSERT_TRUE (pumpUntilReadEnds (20000)) << main->statusLabel->getText();
        ASSERT_TRUE (pumpFrames (2));
    }
};

TEST_F (RouterGridRefreshWindow, BehindAnotherTabTheGridWaitsAndIsRebuiltOnceWhenShown)
{
    main->tabs->setCurrentTabIndex (filterTabIndex);
    MessagePump::runWaiting();
    ASSERT_FALSE (grid().isShowing());
    const int before = grid().getRebuildCount();

    connectAndRead();

    EXPECT_EQ (grid().getRebuildCount(), before) << "no rebuild while the tab is behind another";
    EXPECT_TRUE (grid().isRebuildScheduled());

    main->tabs->setCurrentTabIndex (routerTabIndex);
    EXPECT_EQ (grid().getRebuildCount(), before + 1) << "shown: rebuilt once, at once";
    ASSERT_TRUE (pumpFrames (2));
    EXPECT_EQ (grid().getRebuildCount(), before + 1);

    // It shows the Norrim: its first USB-C virtual port heads the local rows.
    const int firstLocal = device().getNumUsbHostPorts();
    EXPECT_TRUE (grid().inputButtons[firstLocal]->isVisible());
    EXPECT_EQ (grid().inputButtons[firstLocal]->getButtonText(),
               device().getPortName (firstLocal, "In", nullptr, true, false, false, true, true, true));
}

TEST_F (RouterGridRefreshWindow, InFrontTheGridIsRebuiltOncePerRead)
{
    ASSERT_TRUE (grid().isShowing());
    ASSERT_TRUE (pumpFrames (2));
    const int before = grid().getRebuildCount();

    connectAndRead();

    // The Norrim's device core answers first, and the grid shows it (no ports); then the host core
    // is identified and everything read, and the grid is rebuilt once, when that read has ended.
    EXPECT_LE (grid().getRebuildCount(), before + 2);
    EXPECT_FALSE (grid().isRebuildScheduled());
    const int firstLocal = device().getNumUsbHostPorts();
    EXPECT_EQ (grid().inputButtons[firstLocal]->getButtonText(),
               device().getPortName (firstLocal, "In", nullptr, true, false, false, true, true, true));

    // Another read of everything: one more rebuild at most.
    const int afterFirst = grid().getRebuildCount();
    device().readAllSettings();
    ASSERT_TRUE (pumpUntil ([this] { return ! device().getConnectionProgress().fullReadRunning && device().waitingForReply == 0
                                            && main->statusLabel->getText() == "-"; }, 20000)) << main->statusLabel->getText();
    // The rebuild follows on the grid's own update, which a busy machine runs late.
    EXPECT_TRUE (pumpUntil ([this] { return ! grid().isRebuildScheduled(); }, 10000)) << "the rebuild stayed scheduled";
    EXPECT_LE (grid().getRebuildCount(), afterFirst + 1);
}
