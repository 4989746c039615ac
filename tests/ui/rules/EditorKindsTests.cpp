#include "support/headless/DeviceTestSupport.h"
#include "ui/EditorModes.h"
#include "ui/EditorKinds.h"

// Which editors the chain's work of each setting kind makes busy, worked out from the device model
// alone, and which editors show each kind.

namespace
{
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    constexpr auto I = editorIdle;
    constexpr auto B = editorBusy;
}

class EditorKindsTest : public DeviceFixture {};

TEST_F (EditorKindsTest, WorkOfAKindMakesTheEditorsThatWaitForItBusy)
{
    struct Case { int kind; EditorMode router, filter, mapper, settings; };

    const Case cases[] = {
        { kindRouter,          B, I, I, I },
        { kindChannelFilter,   I, B, I, I },
        { kindMessageFilter,   I, B, I, I },
        { kindMapper,          I, I, B, I },
        // A preset change concerns every editor of a preset's settings.
        { kindPresetSetting,   B, B, B, B },
        { kindTrsType,         I, I, I, B },
        { kindSync24,          I, I, I, B },
        { kindPresetName,      I, I, I, I },
        { kindUsbDevicePorts,  B, I, I, I },
        { kindPortReservation, B, I, I, I },
        { kindPowerDown,       I, I, I, B },
        // The curve editor waits for its curves by what it knows of them: the mapper stays usable.
        { kindVelocityCurve,   I, I, I, I },
        { kindUsbProductName,  I, I, I, B },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("kind " + std::to_string (c.kind));
        connectReadProduct (productNorrim, version (4, 5));
        device().pendingRequests.clearAll();
        device().markForRead (c.kind, 0);

        const auto modes = EditorModes::of (&device());
        EXPECT_EQ (modes.router, c.router);
        EXPECT_EQ (modes.filter, c.filter);
        EXPECT_EQ (modes.mapper, c.mapper);
        EXPECT_EQ (modes.settings, c.settings);
        EXPECT_FALSE (modes.presetControls) << "any work holds the preset bar";

        device().pendingRequests.clearAll();
    }
}

TEST_F (EditorKindsTest, EachShownKindHasOneEditorButThePresetBarsOwn)
{
    // The hub hands a reply to the one editor that shows its kind; the preset names and the LFO
    // are shown by none of them.
    for (int kind = 0; kind < 14; ++kind)
    {
        int editors = 0;

        for (auto set : { EditorKinds::router, EditorKinds::filter, EditorKinds::mapper, EditorKinds::settings })
            editors += EditorKinds::contains (set, kind) ? 1 : 0;

        EXPECT_EQ (editors, kind == kindPresetName || kind == kindLfo ? 0 : 1) << "kind " << kind;
    }
}
