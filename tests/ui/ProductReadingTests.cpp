/*
 * Checks, one table at a time, what ProductReading, RouterGridLayout, RouterCommon and
 * MapperPageLock report for a MidiController put into chosen states through DeviceFixture. Each
 * table-driven test first reconnects the product and clears the flags any case may set. It then
 * applies the case's lambda and compares one query's answer with the expected value. Every case
 * therefore starts from the same base and carries only its own change, and SCOPED_TRACE names the
 * failing case.
 */
#include "support/headless/DeviceTestSupport.h"
#include "ui/ProductReading.h"
#include "editors/MapperPageLock.h"
#include "routing/RouterCommon.h"
#include "routing/RouterGridLayout.h"

// What the editors show while the tool reads the product, and when a mapper page may be edited,
// worked out from the device model alone.

namespace
{
    // Builds versions with MidiController's own conversion, so the tables use the same encoding
    // the device model compares against.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Puts the device in the state of waiting for one reply of this type, kind and item. The
    // queries read these fields, so a case can look like a request in flight without any traffic.
    void awaitReply (MidiController& device, int type, int kind, int item = 0)
    {
        device.waitingForReply = 1;
        device.awaitedReply.type = type;
        device.awaitedReply.kind = kind;
        device.awaitedReply.item = item;
        // Unanswered, so the request still counts as outstanding.
        device.awaitedReply.answered = false;
    }
}

class ProductReadingTest : public DeviceFixture {};

TEST_F (ProductReadingTest, UnderWayFromTheIdentityRequestToTheEndOfTheRead)
{
    struct Case
    {
        const char* name;
        std::function<void (MidiController&)> state;
        // Expected answer of ProductReading::isUnderWay for the state the lambda leaves.
        bool reading;
    };

    const Case cases[] = {
        { "no product",                    [] (MidiController& d) { d.setProductCode (productNone); },                   false },
        { "identity request of a product", [] (MidiController& d) { d.deviceMode = 0; awaitReply (d, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY); }, true },
        { "device core answered",          [] (MidiController& d) { d.setProductCode (productJorvekDevice); },             true },
        { "full read",                     [] (MidiController& d) { d.getConnectionProgress().fullReadRunning = true; },                         true },
        { "read ended",                    [] (MidiController&) {},                                                      false },
        { "a write after the read",        [] (MidiController& d) { awaitReply (d, SYSX_TYPE_WRITE, kindRouter); },      false },
        { "bootloader",                    [] (MidiController& d) { d.setProductCode (productUpgradeMode); d.deviceMode = 0; }, false },
        { "upgrade under way",             [] (MidiController& d) { d.getConnectionProgress().fullReadRunning = true; d.upgradeInProgress = 1; }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // connectReadProduct leaves a finished read. The three fields cleared next are the only
        // ones any case sets, so the empty "read ended" lambda shows that base state, which must
        // give false.
        connectReadProduct (productJorvek, version (4, 5));
        device().getConnectionProgress().fullReadRunning = false;
        device().waitingForReply = 0;
        device().upgradeInProgress = 0;
        // Applied last so it overrides the reset. For example, "upgrade under way" sets
        // fullReadRunning yet expects false, so the upgrade flag outweighs the read.
        c.state (device());

        EXPECT_EQ (ProductReading::isUnderWay (device()), c.reading);
    }
}

// A page says that its setting is read only while that read is on its way: never for a setting the
// product's firmware lacks, nor for one that is known, nor while no product is talked to.
TEST_F (ProductReadingTest, ASettingIsAwaitedOnlyWhileItsReadIsOnItsWay)
{
    struct Case
    {
        const char* name;
        int product;
        // Firmware version given at connection; 0.0f is used where the host core has not answered.
        float hostFirmware;
        int kind;
        // When true, every item is marked as read before the query, which is why "power-down,
        // read" expects false.
        bool known;
        bool awaited;
    };

    const Case cases[] = {
        { "power-down, unread",                   productJorvek,       version (4, 5), kindPowerDown,     false, true },
        { "power-down, read",                     productJorvek,       version (4, 5), kindPowerDown,     true,  false },
        { "power-down below its firmware",        productJorvek,       version (3, 7), kindPowerDown,     false, false },
        { "power-down of a product without it",   productGavrel,       version (4, 5), kindPowerDown,     false, false },
        { "preset setting below its firmware",    productCalder,       version (1, 0), kindPresetSetting, false, false },
        { "preset setting, unread",               productCalder,       version (1, 1), kindPresetSetting, false, true },
        { "firmware without settings",            productJorvek,       version (0, 5), kindPresetSetting, false, false },
        { "host core not answered yet",           productJorvek,       0.0f,           kindPowerDown,     false, true },
        { "device core before the switch",        productJorvekDevice, 0.0f,           kindPowerDown,     false, true },
        { "bootloader",                           productUpgradeMode,  version (4, 5), kindPresetSetting, false, false },
        { "no product",                           productNone,         0.0f,           kindPresetSetting, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (c.product, c.hostFirmware);
        // Mode 0 only for the bootloader product and 1 for all others, so the bootloader row
        // differs from the rest in its product code as well.
        device().deviceMode = c.product == productUpgradeMode ? 0 : 1;

        if (c.known)
            knowEveryItem (device());

        EXPECT_EQ (ProductReading::isSettingAwaited (device(), c.kind), c.awaited);
    }
}

TEST_F (ProductReadingTest, TheHostNoticesSayThatTheProductIsReadUntilItIs)
{
    connectProduct (productJorvek, version (4, 5));
    // A running full read should put the reading notice in both the input and output no-device
    // slots.
    device().getConnectionProgress().fullReadRunning = true;

    // The same width is passed on every compute call, so only the device state changes between the
    // layouts.
    auto layout = RouterGridLayout::compute (device(), 795);
    EXPECT_TRUE (layout.noDeviceIn.shown);
    EXPECT_EQ (layout.noDeviceIn.text, ProductReading::notice);
    EXPECT_EQ (layout.noDeviceOut.text, ProductReading::notice);

    // The device core that answers first, before the switch to the host core.
    device().getConnectionProgress().fullReadRunning = false;
    // The device core code alone counts as reading, as in the first test's "device core answered"
    // case, so the notice stays.
    device().setProductCode (productJorvekDevice);
    layout = RouterGridLayout::compute (device(), 795);
    EXPECT_EQ (layout.noDeviceIn.text, ProductReading::notice);

    device().setProductCode (productJorvek);
    // Host code plus every item known means no read is pending, so the layout's own no-device
    // notice returns in both slots.
    knowEveryItem (device());
    layout = RouterGridLayout::compute (device(), 795);
    EXPECT_EQ (layout.noDeviceIn.text, RouterGridLayout::noDeviceNotice);
    EXPECT_EQ (layout.noDeviceOut.text, RouterGridLayout::noDeviceNotice);
}

TEST_F (ProductReadingTest, TheReservationCaptionNamesTheConnectorOfTheProductFound)
{
    // No device at all gives the generic caption, the same one as productNone and the bootloader.
    EXPECT_EQ (juce::String (RouterCommon::getReservationCaption (nullptr)), "USB Host Ports reservation");

    const std::pair<int, const char*> cases[] = {
        { productNone,        "USB Host Ports reservation" },
        { productJorvekDevice,  "USB-C Host Ports reservation" }, // the Jorvek's device core, before the switch: the product is known
        { productUpgradeMode, "USB Host Ports reservation" },
        { productJorvek,      "USB-C Host Ports reservation" },
        { productDorvin,      "USB-A Host Ports reservation" },
        { productCalder,      "USB-A Host Ports reservation" },
        { productNorrim,      "USB-A Host Ports reservation" },
    };

    for (const auto& [code, caption] : cases)
    {
        device().setProductCode (code);
        // On failure the message names the product code, since these pairs carry no SCOPED_TRACE.
        EXPECT_EQ (juce::String (RouterCommon::getReservationCaption (&device())), caption) << "product code " << code;
    }
}

//==============================================================================
class MapperPageLockTest : public DeviceFixture {};

TEST_F (MapperPageLockTest, APageStaysEditableWhileOnlyItsMapperWritesGoOut)
{
    struct Case
    {
        const char* name;
        // Editor mode handed to isEditable. Idle and locked cases need no device change, while
        // busy cases set up the work that is under way.
        int mode;
        std::function<void (MidiController&)> state;
        bool editable;
    };

    // A busy page stays editable only when the outstanding work is mapper writes, either marked or
    // awaited. A mapper read, or a preset-setting write added to a mapper write, makes it
    // read-only. An idle page still needs deviceMode set and the mapper known.
    const Case cases[] = {
        { "idle",                              editorIdle,   [] (MidiController&) {},                                              true },
        { "locked",                            editorLocked, [] (MidiController&) {},                                              false },
        { "a mapper edit waiting to be written", editorBusy, [] (MidiController& d) { d.markForWrite (kindMapper, 3); },           true },
        { "a mapper write out",                editorBusy,   [] (MidiController& d) { awaitReply (d, SYSX_TYPE_WRITE, kindMapper, 3); }, true },
        { "busy with nothing to show for it",  editorBusy,   [] (MidiController&) {},                                              false },
        { "a mapper read out",                 editorBusy,   [] (MidiController& d) { awaitReply (d, SYSX_TYPE_READ, kindMapper, 3); }, false },
        { "a mapper read waiting",             editorBusy,   [] (MidiController& d) { d.markForWrite (kindMapper, 0); d.markForRead (kindMapper, 5); }, false },
        { "a preset change",                   editorBusy,   [] (MidiController& d) { d.markForWrite (kindMapper, 0); d.markForWrite (kindPresetSetting, 0); }, false },
        { "no application",                    editorIdle,   [] (MidiController& d) { d.deviceMode = 0; },                         false },
        { "the mapper not read",               editorIdle,   [] (MidiController& d) { d.knowledge.forgetAll(); },                  false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectReadProduct (productJorvek, version (4, 5));
        // Cleared after connecting so that "busy with nothing to show for it" really has no
        // pending work and must give false.
        device().pendingRequests.clearAll();
        device().waitingForReply = 0;
        c.state (device());

        // The same page index 0 is queried in every case, while the marked mapper items vary (0,
        // 3, 5).
        EXPECT_EQ (MapperPageLock::isEditable (device(), c.mode, 0), c.editable);
    }
}
