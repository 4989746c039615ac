// A click on each editor while the values it shows are still being read, against the simulated
// product with the whole main component: after a connection, and after another preset was chosen.
// Until its value is read, the control (and every other control showing the same value) is
// disabled, and nothing the product did not send is ever written; once the value is read, the same
// click writes it with only the clicked change.
//
// Every test builds a main component, which deletes the device object when it goes: run them
// through ctest (one process per test) or one at a time.

#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/app/ComponentSearch.h"
#include "support/app/CurveEditorTestSupport.h"
#include "editors/FilterPortList.h"
#include "editors/MapperObject.h"
#include "routing/RouterMidi.h"
#include "settings/Presets.h"
#include "settings/SettingsButton.h"
#include "settings/SettingsPowerDown.h"
#include "settings/SettingsPresets.h"
#include "settings/SettingsSync24.h"
#include "settings/SettingsTRSTypes.h"

using namespace ComponentSearch;

namespace
{
    using Store = SimulatedProduct::Settings;
    using Values = juce::Array<juce::uint32>;

    /** The preset the product is on when it is plugged in, and the one chosen in the preset bar. */
    constexpr int storePreset = 1, chosenPreset = 2;

    // What the cases click: the row of MIDI In 1 to MIDI Out 2, channel 7 of MIDI In 3, "Clock" of
    // MIDI Out 2, "Keep original" of mapper 6, a stroke over user curve 1, TRS Output 3.
    constexpr int routedInput = 24, routedOutput = 25;
    constexpr int channelEntry = 26, channelIndex = 6;
    constexpr int messageEntry = 30 + 25, clockBit = 12;
    constexpr int mapperSlot = 5;
    constexpr juce::uint32 keepOriginalBit = 1u << 28;
    constexpr int strokeFirst = 41, strokeLast = 44, strokeValue = 20;
    constexpr int trsOutput = 2, trsBit = 16 + trsOutput;
    constexpr juce::uint32 sync24OutputBit = 0x80000000u, wakeUpBit = 1u << 1, changeFromMidiBit = 1u << 5,
                           panicBit = 1u << 24;

    /** A mapper the page can show and pack back as it is: "Note On" from channel 3 up to a channel
        that differs per preset, on two USB-host inputs (per preset), USB-C 1 and MIDI In 1, to
        "Note Off" on channel 4, the values following the input; some unused bits of cfg1 set, which
        the page leaves alone. */
    MapperRecord mapperOf (int preset)
    {
        MapperRecord r;
        r.inVal1Val2 = 0x64147805u;
        r.outVal1Val2 = 0x70107520u;
        r.cfg1 = (2u << 4) | ((juce::uint32) (9 + preset % 6) << 8) | (0xA5u << 12) | (1u << 20) | (3u << 24);
        r.cfg2 = 0x5A000186u;
        r.cfg3 = 0x22u << (preset % 8);
        r.cfg4 = 0x01000001u;
        return r;
    }

    /** The product's store: every value differs from its default and from the other presets', and
        the words the panels show hold what their lists can show, so that a write of a value not
        read shows. Preset changes from MIDI: "Ctrl Change" 37 on channel 6, forwarded; the button
        changes presets. */
    Store storeOf()
    {
        auto s = ChainTest::patternedStore (storePreset);
        constexpr juce::uint32 minutes[] = { 15, 30, 60, 90, 120, 180 };

        for (int p = 0; p < Store::numPresetRows; ++p)
        {
            s.mappers[p][mapperSlot] = mapperOf (p);
            s.trsType[p] |= 1u << trsBit;
            s.sync24[p] = (s.sync24[p] & ~0x3Fu) | (juce::uint32) (32 + p % 8);
            s.powerDown[p] = (minutes[p % 6] << 2) | (p % 2 != 0 ? wakeUpBit : 0u);
        }

        s.presetSetting = 0x002596C0u | (juce::uint32) storePreset;

        for (int curve = 0; curve < numUserCurves; ++curve)
            packCurve (storedCurve (curve), s.userCurves[curve]);

        return s;
    }

    /** An item's value in a store, as a read of it carries it. */
    Values valuesOf (const Store& s, int preset, int kind, int item)
    {
        Values v;

        switch (kind)
        {
            case kindRouter:          v.add (s.routerMasks[preset][item]); break;
            case kindChannelFilter:   v.add (s.filterChannels[preset][item]); break;
            case kindMessageFilter:   v.add (s.filterStatus[preset][item]); break;
            case kindPresetSetting:   v.add (s.presetSetting); break;
            case kindTrsType:         v.add (s.trsType[preset]); break;
            case kindSync24:          v.add (s.sync24[preset]); break;
            case kindPowerDown:       v.add (s.powerDown[preset]); break;
            case kindPresetName:      v.addArray (s.presetNames[item], 4); break;
            case kindUsbDevicePorts:  v.add ((juce::uint32) s.usbDevicePortMasks[item].vidPid, s.usbDevicePortMasks[item].mask); break;
            case kindPortReservation: v.add ((juce::uint32) s.portReservations[item].vidPid, s.portReservations[item].cable); break;
            case kindVelocityCurve:   v.addArray (s.userCurves[item], Store::numCurveWords); break;
            case kindUsbProductName:  v.addArray (s.usbProductName, 6); break;

            case kindMapper:
                for (int w = 0; w < 6; ++w)
                    v.add (s.mappers[preset][item].getWord (w));
                break;

            default: break;
        }

        return v;
    }

    juce::String hexOf (const Values& values)
    {
        juce::StringArray words;

        for (auto v : values)
            words.add (juce::String::toHexString ((juce::int64) v).paddedLeft ('0', 8).toUpperCase());

        return words.joinIntoString (" ");
    }

    Values curveWith (const CurveValues& values)
    {
        juce::uint32 words[numCurveWords];
        packCurve (values, words);
        return Values (words, numCurveWords);
    }

    enum class ReadRoad { afterConnection, afterPresetChange };

    void PrintTo (ReadRoad road, std::ostream* os)
    {
        *os << (road == ReadRoad::afterConnection ? "after a connection" : "after a preset change");
    }

    using Controls = juce::Array<juce::Component*>;

    /** Every button and list inside a panel. */
    Controls controlsIn (juce::Component& panel)
    {
        Controls controls;

        for (auto* button : findAllOfType<juce::Button> (panel))
            controls.add (button);

        for (auto* list : findAllOfType<juce::ComboBox> (panel))
            controls.add (list);

        return controls;
    }

    /** The controls that are enabled, by their captions (a list by its tooltip). */
    juce::String enabledAmong (const Controls& controls)
    {
        juce::StringArray enabled;

        for (auto* c : controls)
        {
            if (c == nullptr || ! c->isEnabled())
                continue;

            if (auto* button = dynamic_cast<juce::Button*> (c))
                enabled.add ("button \"" + button->getButtonText() + "\"");
            else if (auto* list = dynamic_cast<juce::ComboBox*> (c))
                enabled.add ("list \"" + list->getTooltip().upToFirstOccurrenceOf ("\n", false, false) + "\"");
            else
                enabled.add (c->getName());
        }

        return enabled.joinIntoString (", ");
    }

    /** How a click reaches a control: as the framework gives a user's click (dropped while the
        control is disabled), or through the control's notification, which reaches the editor even
        while the control is disabled. */
    enum class ClickWay { user, delivered };
}

class KnownValues;

/** One editor's click: the product it needs, the item its control shows, what makes the control
    show up (choosing a port, a page, an output: no value changes), the clicked control followed by
    the others that show the same item, the click, and the item's value once the click is made on
    what the store held. */
struct EditorClick
{
    const char* name;
    int productCode;
    int kind, item;
    std::function<void (KnownValues&)> prepare;
    std::function<Controls (KnownValues&)> controls;
    std::function<void (KnownValues&, ClickWay)> click;
    std::function<Values (const Store&, int preset)> expected;
};

void PrintTo (const EditorClick& click, std::ostream* os)
{
    *os << click.name;
}

class KnownValues : public SimulatedAppFixture,
                    public ::testing::WithParamInterface<std::tuple<EditorClick, ReadRoad>>
{
public:
    RouterListMidi& grid()                  { return *main->getRouter()->getRouterList(); }
    Filter& filter()                        { return *main->getFilter(); }
    Mapper& mapper()                        { return *main->getMapper(); }
    MapperObject& mapperPage()              { return *mapper().getPage (mapperSlot); }
    VelocityCurvesClass& curveEditor()      { return *mapper().getCurveEditor(); }
    Settings& settingsPage()                { return *main->getSettings(); }
    SettingsPresets& presetsPanel()         { return *settingsPage().getPresetsPanel(); }
    SettingsButton& buttonPanel()           { return *settingsPage().getButtonPanel(); }
    SettingsTRSTypes& trsPanel()            { return *settingsPage().getTrsPanel(); }
    SettingsSync24& sync24Panel()           { return *settingsPage().getSync24Panel(); }
    SettingsPowerDown& powerPanel()         { return *settingsPage().getPowerDownPanel(); }

    juce::TextButton& filterChannel (int index)
    {
        return buttonWithText<juce::TextButton> (filter(), juce::String (index + 1));
    }

    juce::ToggleButton& filterToggle (const char* caption)
    {
        return buttonWithText<juce::ToggleButton> (filter(), caption);
    }

    void choosePort (int entry)
    {
        childrenOfType<juce::ComboBox> (filter())[0]->setSelectedId (FilterPortList::getItemIdOfEntry (entry), juce::sendNotificationSync);
    }

    void press (juce::Button& button, ClickWay way)
    {
        if (way == ClickWay::delivered)
        {
            button.setToggleState (button.getRadioGroupId() != 0 || ! button.getToggleState(), juce::sendNotificationSync);
            return;
        }

        button.triggerClick();
        pump (20);
    }

    /** Selects an input of the routing grid, as the user does: its buttons can be used during a read. */
    void selectRoutedInput()
    {
        grid().rebuildIfScheduled();
        grid().inputButtons[routedInput]->triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return grid().getSelectedInput() == routedInput; }, 2000));
    }

    /** Opens the curve editor, as the user does: its button can be used during a read. The first
        opening asks for the curves. */
    void openCurveEditor()
    {
        buttonWithText<juce::TextButton> (mapper(), "Edit curves").triggerClick();
        ASSERT_TRUE (pumpUntil ([this] { return mapper().isCurveEditorOpen(); }, 2000));
        ASSERT_EQ (curveEditor().getSelectedCurve(), 0);
    }

    /** A stroke across a few columns of the shown curve, at one value: only those columns change. */
    void strokeCurve()
    {
        DrawingMouse mouse (curveEditor().drawingArea);
        mouse.press (strokeFirst - 1, 127 - strokeValue);
        mouse.drag (strokeFirst, 127 - strokeValue);
        mouse.drag (strokeLast, 127 - strokeValue);
        mouse.release();
    }

protected:
    const EditorClick& editorClick() const  { return std::get<0> (GetParam()); }
    ReadRoad road() const                   { return std::get<1> (GetParam()); }

    /** Plugs in the product over the patterned store. */
    void plugIn()
    {
        product = addProduct (productConfig (editorClick().productCode), false);
        product->getProduct().setSettings (storeOf());

        if (road() == ReadRoad::afterConnection)
            product->setReplyDelay (replyDelayMs);

        product->plugIn();
    }

    /** Starts the read the click falls into and runs until its first request, the read of the preset
        setting, is out and unanswered. */
    ::testing::AssertionResult startRead()
    {
        auto presetReads = [this] { return ports->getSentRequests (-1, SYSX_TYPE_READ, kindPresetSetting).size(); };
        size_t readsBefore = 0;

        if (road() == ReadRoad::afterPresetChange)
        {
            if (! pumpUntilReadEnds (20000))
                return ::testing::AssertionFailure() << "the first read did not end: " << main->statusLabel->getText();

            readsBefore = presetReads();
            product->setReplyDelay (replyDelayMs);
            main->getPresets()->presetSelector.comboBox.setSelectedItemIndex (chosenPreset, juce::sendNotificationSync);
        }

        if (! pumpUntil ([&] { return device().productCode == editorClick().productCode && presetReads() > readsBefore
                                        && device().hasWork (kindPresetSetting); }, 20000))
            return ::testing::AssertionFailure() << "no read of the preset setting went out";

        return ::testing::AssertionSuccess();
    }

    /** The read of the clicked item has arrived: it is known, and neither marked nor out. */
    bool itemIsRead()
    {
        const auto& c = editorClick();
        const auto& d = device();
        const bool out = d.isAwaitingReply() && d.awaitedReply.kind == c.kind && d.awaitedReply.item == c.item;
        return d.isKnown (c.kind, c.item) && ! d.pendingRequests.isPending (c.kind, c.item) && ! out;
    }

    /** Nothing is out or marked, every item is known, and no editor holds an edit in its debounce. */
    bool allSettled()
    {
        auto& d = device();
        const bool curvesKnown = ! mapper().isCurveEditorOpen() || d.areKnown (kindVelocityCurve, 0, numUserCurves);
        const bool debounceRunning = grid().isTimerRunning() || filter().isTimerRunning() || mapper().isTimerRunning()
                                   || curveEditor().isTimerRunning();

        return d.waitingForReply == 0 && ! d.hasAnyWork() && d.isEverythingKnown() && curvesKnown && ! debounceRunning;
    }

    int currentPreset() const  { return road() == ReadRoad::afterPresetChange ? chosenPreset : storePreset; }

    /** The store as the product holds it once the read has ended: what it was plugged in with, on the
        preset the user chose. */
    Store referenceStore() const
    {
        auto s = storeOf();
        s.presetSetting = (s.presetSetting & ~0x1Fu) | (juce::uint32) currentPreset();
        return s;
    }

    /** The writes the product carried out whose values it did not hold, other than the clicked one. */
    juce::String writesOfValuesNotRead (const Store& reference, const Values& clicked)
    {
        const auto& c = editorClick();
        juce::StringArray wrong;

        for (auto& w : product->getProduct().getAppliedWrites())
        {
            const bool held = w.values == valuesOf (reference, w.preset, w.kind, w.item);
            const bool isClick = w.kind == c.kind && w.item == c.item && w.values == clicked;

            if (! held && ! isClick)
                wrong.add (SimulatedProduct::describe (w));
        }

        return wrong.joinIntoString ("\n");
    }

    /** The clicked item's value as the product holds it now. */
    Values productValue()
    {
        return valuesOf (product->getProduct().getSettings(), currentPreset(), editorClick().kind, editorClick().item);
    }

    static constexpr int replyDelayMs = 20;
    std::shared_ptr<SimulatedProductRunner> product;
};

TEST_P (KnownValues, ClickBeforeTheReadChangesNothingAndAfterItWritesOnlyTheChange)
{
    const auto& c = editorClick();
    plugIn();
    ASSERT_TRUE (startRead());

    c.prepare (*this);
    ASSERT_FALSE (HasFatalFailure());
    ASSERT_FALSE (itemIsRead());
    EXPECT_EQ (enabledAmong (c.controls (*this)), "") << "enabled before the value they show was read";

    // The framework drops a user's click on a disabled control. Where the item is not known, the
    // click is delivered all the same, as the control's notification still delivers it: even then,
    // nothing that was not read may go out.
    c.click (*this, device().isKnown (c.kind, c.item) ? ClickWay::user : ClickWay::delivered);

    juce::String enabledBeforeRead;
    ASSERT_TRUE (pumpUntil ([&]
    {
        const bool read = itemIsRead();

        if (! read && enabledBeforeRead.isEmpty())
            enabledBeforeRead = enabledAmong (c.controls (*this));

        return read;
    }, 60000)) << main->statusLabel->getText();
    EXPECT_EQ (enabledBeforeRead, "") << "enabled before the value they show was read";

    product->setReplyDelay (0);
    ASSERT_TRUE (pumpUntil ([this] { return allSettled(); }, 30000)) << main->statusLabel->getText();

    const auto reference = referenceStore();
    const auto held = valuesOf (reference, currentPreset(), c.kind, c.item);
    const auto expected = c.expected (reference, currentPreset());
    ASSERT_NE (expected, held) << "the click must change the value";

    EXPECT_EQ (writesOfValuesNotRead (reference, {}), "");
    EXPECT_EQ (hexOf (productValue()), hexOf (held));
    EXPECT_EQ (product->getProduct().getCurrentPreset(), currentPreset());

    // Read: the same click writes what the product held, with only the click's change.
    ASSERT_TRUE (c.controls (*this).getFirst()->isEnabled()) << "still disabled after its value was read";
    c.click (*this, ClickWay::user);

    pumpUntil ([&] { return productValue() == expected && allSettled(); }, 10000);
    EXPECT_EQ (hexOf (productValue()), hexOf (expected));
    EXPECT_EQ (writesOfValuesNotRead (reference, expected), "");
}

//==============================================================================
namespace
{
    /** The clicked control first, then the others. */
    Controls clickedFirst (juce::Component& clicked, const Controls& others)
    {
        Controls controls { &clicked };

        for (auto* c : others)
            controls.addIfNotAlreadyThere (c);

        return controls;
    }

    /** The routing grid's outputs all show the selected input's row. */
    Controls gridOutputs (KnownValues& t)
    {
        Controls controls;

        for (auto& toggle : t.grid().outputToggles)
            if (toggle != nullptr)
                controls.add (toggle.get());

        return clickedFirst (*t.grid().outputToggles[routedOutput], controls);
    }

    /** The channel buttons and message toggles show the chosen port's two words (the reset button all ports'). */
    Controls filterEditing (KnownValues& t, juce::Button& clicked)
    {
        Controls controls;

        for (auto* button : childrenOfType<juce::Button> (t.filter()))
            controls.add (button);

        return clickedFirst (clicked, controls);
    }

    Values mapperWithKeepOriginalFlipped (const Store& s, int preset)
    {
        auto record = s.mappers[preset][mapperSlot];
        record.cfg1 ^= keepOriginalBit;

        Values v;
        for (int w = 0; w < 6; ++w)
            v.add (record.getWord (w));

        return v;
    }

    Values curveWithStroke (const Store& s, int)
    {
        auto values = unpackCurve (s.userCurves[0]);

        for (int j = strokeFirst; j <= strokeLast; ++j)
            values[(size_t) j] = (juce::uint8) strokeValue;

        return curveWith (values);
    }

    const EditorClick editorClicks[] =
    {
        { "RouterRow", productJorvek, kindRouter, routedInput,
          [] (KnownValues& t) { t.selectRoutedInput(); },
          gridOutputs,
          [] (KnownValues& t, ClickWay way) { t.press (*t.grid().outputToggles[routedOutput], way); },
          [] (const Store& s, int p) { return Values { s.routerMasks[p][routedInput] ^ (1u << routedOutput) }; } },

        { "FilterChannel", productJorvek, kindChannelFilter, channelEntry,
          [] (KnownValues& t) { t.choosePort (channelEntry); },
          [] (KnownValues& t) { return filterEditing (t, t.filterChannel (channelIndex)); },
          [] (KnownValues& t, ClickWay way) { t.press (t.filterChannel (channelIndex), way); },
          [] (const Store& s, int p) { return Values { (juce::uint32) (s.filterChannels[p][channelEntry] ^ (1u << channelIndex)) }; } },

        { "FilterMessage", productJorvek, kindMessageFilter, messageEntry,
          [] (KnownValues& t) { t.choosePort (messageEntry); },
          [] (KnownValues& t) { return filterEditing (t, t.filterToggle ("Clock")); },
          [] (KnownValues& t, ClickWay way) { t.press (t.filterToggle ("Clock"), way); },
          [] (const Store& s, int p) { return Values { s.filterStatus[p][messageEntry] ^ (1u << clockBit) }; } },

        { "MapperPage", productJorvek, kindMapper, mapperSlot,
          [] (KnownValues& t) { childrenOfType<juce::TabbedComponent> (t.mapper())[0]->setCurrentTabIndex (mapperSlot); },
          [] (KnownValues& t) { return clickedFirst (*t.mapperPage().keepOriginalToggle, controlsIn (t.mapperPage())); },
          [] (KnownValues& t, ClickWay way) { t.press (*t.mapperPage().keepOriginalToggle, way); },
          mapperWithKeepOriginalFlipped },

        { "Curve", productJorvek, kindVelocityCurve, 0,
          [] (KnownValues& t) { t.openCurveEditor(); },
          [] (KnownValues& t) { return clickedFirst (t.curveEditor().drawingArea, controlsIn (t.curveEditor())); },
          [] (KnownValues& t, ClickWay) { t.strokeCurve(); },
          curveWithStroke },

        { "TrsType", productJorvek, kindTrsType, 0,
          [] (KnownValues& t) { t.trsPanel().outputList.setSelectedItemIndex (trsOutput, juce::sendNotificationSync); },
          [] (KnownValues& t) { return clickedFirst (t.trsPanel().typeBButton, controlsIn (t.trsPanel())); },
          [] (KnownValues& t, ClickWay way) { t.press (t.trsPanel().typeBButton, way); },
          [] (const Store& s, int p) { return Values { s.trsType[p] & ~(1u << trsBit) }; } },

        { "Sync24", productNorrim, kindSync24, 0,
          [] (KnownValues&) {},
          [] (KnownValues& t) { return clickedFirst (t.sync24Panel().outputToggle, controlsIn (t.sync24Panel())); },
          [] (KnownValues& t, ClickWay way) { t.press (t.sync24Panel().outputToggle, way); },
          [] (const Store& s, int p) { return Values { s.sync24[p] ^ sync24OutputBit }; } },

        { "PowerDown", productJorvek, kindPowerDown, 0,
          [] (KnownValues&) {},
          [] (KnownValues& t) { return clickedFirst (t.powerPanel().wakeUpToggle, controlsIn (t.powerPanel())); },
          [] (KnownValues& t, ClickWay way) { t.press (t.powerPanel().wakeUpToggle, way); },
          [] (const Store& s, int p) { return Values { s.powerDown[p] ^ wakeUpBit }; } },

        { "PresetChangePanel", productJorvek, kindPresetSetting, 0,
          [] (KnownValues&) {},
          [] (KnownValues& t) { return clickedFirst (t.presetsPanel().enableToggle, controlsIn (t.presetsPanel())); },
          [] (KnownValues& t, ClickWay way) { t.press (t.presetsPanel().enableToggle, way); },
          [] (const Store& s, int) { return Values { s.presetSetting | changeFromMidiBit }; } },

        { "ButtonPanel", productCalder, kindPresetSetting, 0,
          [] (KnownValues&) {},
          [] (KnownValues& t) { return clickedFirst (t.buttonPanel().sendPanicButton, controlsIn (t.buttonPanel())); },
          [] (KnownValues& t, ClickWay way) { t.press (t.buttonPanel().sendPanicButton, way); },
          [] (const Store& s, int) { return Values { s.presetSetting | panicBit }; } },
    };

    using Case = std::tuple<EditorClick, ReadRoad>;

    std::vector<Case> everyCase()
    {
        std::vector<Case> cases;

        for (auto& click : editorClicks)
            for (auto road : { ReadRoad::afterConnection, ReadRoad::afterPresetChange })
                cases.emplace_back (click, road);

        return cases;
    }

    std::string caseName (const ::testing::TestParamInfo<Case>& info)
    {
        return std::string (std::get<0> (info.param).name)
             + (std::get<1> (info.param) == ReadRoad::afterConnection ? "_AfterConnection" : "_AfterPresetChange");
    }
}

INSTANTIATE_TEST_SUITE_P (EachEditor, KnownValues, ::testing::ValuesIn (everyCase()), caseName);
