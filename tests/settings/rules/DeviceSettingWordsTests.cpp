/*
 * Checks the helpers that turn a product's 32-bit setting words into panel choices and back, for
 * preset change, TRS type, Sync-24 and power-down, and the rules that enable those panels. The
 * table-driven cases set a product and firmware on the fixture's device model. Each case either
 * runs a store function on a starting word or only reads that word, then compares the resulting
 * word in hex and what the getters report. The DeviceSettingWrites fixture goes one step further:
 * after each store it compares the write request that went out with one built byte by byte. It
 * also clears the reply state so the following store is sent too.
 */
#include "support/headless/DeviceTestSupport.h"
#include "settings/PresetChangeSetting.h"
#include "settings/TrsTypeSetting.h"
#include "settings/Sync24Setting.h"
#include "settings/PowerDownSetting.h"

namespace
{
    // Lets the cases write firmware as digits, such as version (4, 5), in the float form the
    // device model compares against.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Comparing hex strings rather than integers makes a failing word print as, for example,
    // 0x4300 instead of a decimal value.
    juce::String hex (juce::uint32 value) { return "0x" + juce::String::toHexString (value).toUpperCase(); }

    using Choice = PresetChangeSetting::Choice;

    /** The choice as "on, message 3, value 0, channel 16, forward off" for readable failures. */
    juce::String describe (const Choice& c)
    {
        // Comparing these descriptions instead of Choice values prints every field on a mismatch,
        // and Choice needs no operator== for it.
        return juce::String (c.changeFromMidi ? "on" : "off") + ", message " + juce::String (c.messageIndex)
             + ", value " + juce::String (c.valueIndex) + ", channel " + juce::String (c.channelIndex)
             + ", forward " + (c.forward ? "on" : "off");
    }

    // The arguments are in Choice's field order: enable, message index, value index, channel
    // index, forward.
    Choice choice (bool on, int message, int value, int channel, bool forward) { return { on, message, value, channel, forward }; }
}

using DeviceSettingWords = DeviceFixture;

TEST_F (DeviceSettingWords, PresetChangeAndButtonStoresAndWhatThePanelsShow)
{
    // Each case starts from a raw word. It may apply a Presets panel choice and then a Button
    // panel choice. It then checks the stored word, the choice and value label read back from it,
    // and the panic flag.
    struct Case
    {
        const char* name;
        int product;
        juce::uint32 before;
        // When empty, the word is only read back and is not changed.
        std::optional<Choice> store;   // what the Presets panel's controls chose
        int panic;                     // the Button panel's choice (-1: untouched)
        juce::uint32 after;
        Choice shown;
        const char* valueLabel;
    };

    // Worked channel cases: 0x02C0 | (2 << 10) stored with Any (index 16) becomes 0x4AC0, so bit
    // 14 is set and the channel bits from bit 10 keep 2. Storing index 4 on 0x4B00 gives 0x1300,
    // which clears bit 14 and writes 4 << 10. A value index goes into bits 16-23, as 10 becomes
    // 0x000A4300. An index of -1 keeps both fields, and getChoice then reports the kept value, as
    // with 0x25.
    const Case cases[] = {
        { "the default word", productCalder, 0x4300, {}, -1,
          0x4300, choice (false, 3, 0, 16, false), "Prog number" },
        { "Any keeps the channel chosen last", productCalder, 0x02C0 | (2 << 10), choice (false, 2, 0, 16, false), -1,
          0x42C0 | (2 << 10), choice (false, 2, 0, 16, false), "Ctrl number" },
        { "channel 5 after Any", productCalder, 0x4300 | (2 << 10), choice (false, 3, 0, 4, false), -1,
          0x0300 | (4 << 10), choice (false, 3, 0, 4, false), "Prog number" },
        { "values 10 to 13 on four presets", productCalder, 0x4300, choice (false, 3, 10, 16, false), -1,
          0x000A4300, choice (false, 3, 10, 16, false), "Prog number" },
        { "pitch bend is not offered", productCalder, 0x4380, {}, -1,
          0x4380, choice (false, -1, 0, 16, false), "Pitch bend MSB" },
        { "no message stores status 0", productCalder, 0x4380, choice (false, -1, 0, 16, false), -1,
          0x4000, choice (false, -1, 0, 16, false), "Value" },
        { "enable and forward", productJorvek, 0x4300, choice (true, 0, 0, 16, true), -1,
          0xC260, choice (true, 0, 0, 16, true), "Note number" },
        { "no value chosen keeps the base value", productCalder, 0x00254300, choice (false, 3, -1, 16, false), -1,
          0x00254300, choice (false, 3, 0x25, 16, false), "Prog number" },
        { "no channel chosen keeps the channel bits", productCalder, 0x0300 | (6 << 10), choice (false, 3, 0, -1, false), -1,
          0x0300 | (6 << 10), choice (false, 3, 0, 6, false), "Prog number" },
        { "stores keep the preset, the button and bits 25-31", productCalder, 0xFF004305, choice (true, 1, 3, 9, false), -1,
          0xFF032625, choice (true, 1, 3, 9, false), "Note number" },
        { "a base value beyond the list shows none", productNorrim, 0x00754300, {}, -1,
          0x00754300, choice (false, 3, -1, 16, false), "Prog number" },
        { "the last value item of a Norrim", productNorrim, 0x00744300, {}, -1,
          0x00744300, choice (false, 3, 116, 16, false), "Prog number" },
        { "Panic changes bit 24 only", productDorvin, 0x7EFFFFE3, {}, 1,
          0x7FFFFFE3, choice (true, -1, -1, 16, true), "Value" },
        { "changing the preset again", productDorvin, 0x01004300, {}, 0,
          0x00004300, choice (false, 3, 0, 16, false), "Prog number" },
    };

    // SCOPED_TRACE names the failing case, because all cases share one test body.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().setProductCode (c.product);

        // Works on a copy, so the case's starting word stays as it was for the expectations.
        auto word = c.before;

        // The Presets panel's choice is applied before the Button panel's action, so a case with
        // both sees the button change last.
        if (c.store)
            word = PresetChangeSetting::withChoice (word, *c.store, device());

        // A panic of 1 stores "send Panic" and 0 stores "change preset". The two Dorvin cases show
        // only bit 24 moving: 0x7EFFFFE3 becomes 0x7FFFFFE3, and 0x01004300 becomes 0x00004300.
        if (c.panic >= 0)
            word = PresetChangeSetting::withButtonAction (word, c.panic == 1);

        EXPECT_EQ (hex (word), hex (c.after));
        EXPECT_EQ (describe (PresetChangeSetting::getChoice (word, device())), describe (c.shown));
        EXPECT_EQ (PresetChangeSetting::getValueLabel (word), c.valueLabel);
        // sendsPanic has to agree with bit 24 of the expected word for every case, including the
        // cases that never touch the button.
        EXPECT_EQ (PresetChangeSetting::sendsPanic (word), (c.after & 0x01000000) != 0);
    }
}

TEST_F (DeviceSettingWords, PresetChangeLists)
{
    // Every product offers a sliding window of preset values, one item per start value. A window
    // of 4 values gives 128 - 4 + 1 = 125 items, from "0 to 3" to "124 to 127". A window of 16
    // with no product gives 113.
    struct Case { int product, items; const char* first; const char* last; };
    const Case cases[] = { { productCalder, 125, "0 to 3", "124 to 127" }, { productJorvek, 123, "0 to 5", "122 to 127" },
                           { productLissar, 121, "0 to 7", "120 to 127" }, { productNorrim, 117, "0 to 11", "116 to 127" },
                           { productNone, 113, "0 to 15", "112 to 127" } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.product);
        const auto items = PresetChangeSetting::getValueItems (c.product);
        EXPECT_EQ (items.size(), c.items);
        EXPECT_EQ (items[0], c.first);
        EXPECT_EQ (items[items.size() - 1], c.last);
    }

    // Only four messages are offered. That is why the "pitch bend is not offered" case reads back
    // message index -1 while its label still says "Pitch bend MSB".
    EXPECT_EQ (PresetChangeSetting::getMessageItems (device()).joinIntoString ("|"), "Note On|Note Off|Ctrl Change|Prog Change");
    // The 17 channel items cover channels 1 to 16 plus the Any item.
    EXPECT_EQ (PresetChangeSetting::getChannelItems().size(), 17);
    EXPECT_EQ (PresetChangeSetting::getChannelItems()[PresetChangeSetting::anyChannelIndex], "Any");
}

TEST_F (DeviceSettingWords, PresetChangePanelsNeedHostFirmware105AndAnIdleProduct)
{
    // Each case sets the product, the host firmware and the device mode, and gives the editor mode
    // passed to isEditable. It then expects isAvailable, isEditable and canShow.
    struct Case { const char* name; int product; float host; int mode, deviceMode; bool available, editable, shows; };
    // Host firmware 1.1 makes the panels available and 1.0 does not. Device mode 0 hides them
    // while they stay available, and firmware 0.0 hides them too. A busy editor, no product or
    // upgrade mode each stop editing.
    const Case cases[] = {
        { "firmware 1.1, idle",  productCalder, version (1, 1), editorIdle, 1, true,  true,  true },
        { "firmware 1.0",        productCalder, version (1, 0), editorIdle, 1, false, false, true },
        { "busy",                productCalder, version (1, 1), editorBusy, 1, true,  false, true },
        { "bootloader",          productCalder, version (1, 1), editorIdle, 0, true,  false, false },
        { "no product",          productNone,   version (1, 1), editorIdle, 1, false, false, true },
        { "upgrade mode",        productUpgradeMode, version (1, 1), editorIdle, 1, false, false, true },
        { "firmware 0.0",        productCalder, version (0, 0), editorIdle, 1, false, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().setProductCode (c.product);
        device().hostFirmwareVersion = c.host;
        device().deviceMode = c.deviceMode;
        // knowEveryItem marks every setting as read, so these cases differ only by product,
        // firmware and mode.
        knowEveryItem (device());
        EXPECT_EQ (PresetChangeSetting::isAvailable (device()), c.available);
        EXPECT_EQ (PresetChangeSetting::isEditable (device(), c.mode), c.editable);
        EXPECT_EQ (PresetChangeSetting::canShow (device()), c.shows);
    }

    // Until the preset setting is read, nothing of it is edited.
    device().setProductCode (productCalder);
    device().hostFirmwareVersion = version (1, 1);
    // Everything else matches the editable "firmware 1.1, idle" case, so the unread preset setting
    // is the only reason isEditable turns false.
    device().knowledge.forgetPresets();
    EXPECT_FALSE (PresetChangeSetting::isEditable (device(), editorIdle));
}

TEST_F (DeviceSettingWords, TrsSync24AndPowerDownStoresAndWhatThePanelsShow)
{
    using Store = std::function<juce::int32 (juce::int32)>;
    using Show = std::function<juce::String (juce::int32)>;

    // Builds a reader for one product that prints one letter per TRS output, A for Type A and B
    // otherwise. "BAB" means only the middle output is Type A.
    auto trsTypes = [] (int product)
    {
        return [product] (juce::int32 word)
        {
            juce::String shown;
            for (int i = 0; i < TrsTypeSetting::getOutputNumbers (product).size(); ++i)
                shown << (TrsTypeSetting::isTypeA (word, product, i) ? "A" : "B");
            return shown;
        };
    };

    const Show sync24 = [] (juce::int32 word)
    {
        // Prints the Sync-24 input index and whether the output bit is on.
        return "input " + juce::String (Sync24Setting::getInputIndex (word)) + (Sync24Setting::isOutputOn (word) ? ", on" : ", off");
    };

    const Show powerDown = [] (juce::int32 word)
    {
        // Looks up the label of the time index read from the word and appends ", wake-up" when the
        // USB wake bit is set.
        return juce::String (PowerDownSetting::powerDownTimes[PowerDownSetting::getTimeIndex (word)])
             + (PowerDownSetting::wakesUpOnUsb (word) ? ", wake-up" : "");
    };

    struct Case { const char* name; juce::int32 before; Store store; juce::int32 after; Show show; const char* shown; };

    // Worked words: Jorvek output index 2 is bit 18 and index 5 is bit 21, so output i is bit 16 +
    // i. A Sync-24 store puts the input in the low byte and the output flag in bit 31, so
    // 0x12345600 with 32 on becomes 0x92345620. Power-down keeps minutes from bit 2 and the wake
    // flag in bit 1. 0x16A is 90 << 2 plus 2, shown as "1h30m, wake-up". 45 minutes is not in the
    // time list, so it shows Disable, and storing that choice writes 0 minutes.
    const Case cases[] = {
        { "Jorvek: every output Type A after a reset", TrsTypeSetting::resetWord, nullptr,
          -1, trsTypes (productJorvek), "AAAAAA" },
        { "Jorvek: TRS Output 3 made Type B clears bit 18", -1,
          [] (juce::int32 w) { return TrsTypeSetting::withType (w, productJorvek, 2, false); },
          (juce::int32) 0xFFFBFFFF, trsTypes (productJorvek), "AABAAA" },
        { "Jorvek: TRS Output 6 made Type A sets bit 21 only", 0x00000001,
          [] (juce::int32 w) { return TrsTypeSetting::withType (w, productJorvek, 5, true); },
          0x00200001, trsTypes (productJorvek), "BBBBBA" },
        { "Norrim: TRS Output 12 is bit 27", 1 << 27, nullptr,
          1 << 27, trsTypes (productNorrim), "BAB" },
        { "no output chosen changes nothing", 0x1234,
          [] (juce::int32 w) { return TrsTypeSetting::withType (w, productNorrim, -1, true); },
          0x1234, trsTypes (productNorrim), "BBB" },
        { "Sync-24: the first MIDI input of a Norrim with the output on", 0x12345600,
          [] (juce::int32 w) { return Sync24Setting::withChoice (w, 32, true); },
          (juce::int32) 0x92345620, sync24, "input 32, on" },
        { "Sync-24: output off clears bit 31 only", (juce::int32) 0x80000005,
          [] (juce::int32 w) { return Sync24Setting::withChoice (w, 5, false); },
          0x00000005, sync24, "input 5, off" },
        { "Power: 1h30m with wake-up", 0,
          [] (juce::int32) { return PowerDownSetting::makeWord (true, 4); },
          0x16A, powerDown, "1h30m, wake-up" },
        { "Power: 45 minutes shows Disable", 45 << 2, nullptr,
          45 << 2, powerDown, "Disable" },
        { "Power: storing what 45 minutes shows writes 0 minutes", 45 << 2,
          [] (juce::int32 w) { return PowerDownSetting::makeWord (PowerDownSetting::wakesUpOnUsb (w), PowerDownSetting::getTimeIndex (w)); },
          0, powerDown, "Disable" },
        { "Power: a store clears every bit outside 1-9", (juce::int32) 0xFFFF0401,
          [] (juce::int32) { return PowerDownSetting::makeWord (false, 6); },
          180 << 2, powerDown, "3h" },
        { "Power: no time chosen stores 0 minutes", 0x1F0,
          [] (juce::int32) { return PowerDownSetting::makeWord (true, -1); },
          0x2, powerDown, "Disable, wake-up" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A null store marks a read-only case, where the word stays the starting word.
        const auto word = c.store != nullptr ? c.store (c.before) : c.before;
        // The casts let words with bit 31 set print as eight hex digits instead of a negative
        // number.
        EXPECT_EQ (hex ((juce::uint32) word), hex ((juce::uint32) c.after));
        EXPECT_EQ (c.show (word), c.shown);
    }
}

TEST_F (DeviceSettingWords, NorrimSync24InputListSeparatesTheHostPorts)
{
    connectProduct (productNorrim, version (4, 5));
    const auto list = Sync24Setting::getInputList (device());

    // 44 inputs take 45 rows because a separator row, which is not an item, follows the 24 USB-A
    // host inputs at row 24.
    ASSERT_EQ (list.rows.size(), 45u);
    EXPECT_EQ (list.getNumItems(), 44);
    EXPECT_TRUE (list.rows[24].isSeparator);
    EXPECT_EQ (list.rows[23].name, "USB-A Host In 24");
    EXPECT_EQ (list.rows[25].name, "USB-C Virtual In 1");

    // The first MIDI input comes after the 24 host ports and 8 virtual ports.
    EXPECT_EQ (list.getInputIndex (32), 32);
    EXPECT_EQ (list.rows[33].name, "MIDI In 1");
    EXPECT_EQ (list.rows[33].itemId, 34);
    EXPECT_EQ (list.getItemIndex (32), 32);
    // Inputs past the last one, and -1, map to -1, meaning no row is chosen.
    EXPECT_EQ (list.getInputIndex (44), -1);
    EXPECT_EQ (list.getInputIndex (-1), -1);
}

TEST_F (DeviceSettingWords, PowerPanelNeedsHostFirmware375)
{
    // The tooltip notice tells the user an update is needed. Busy or unread cases are disabled
    // without it.
    const juce::String notice ("Please update the firmware to the latest version to enable this feature");

    struct Case { const char* name; int product; float host; int mode; bool enabled; bool notice; };
    // Host firmware 3.7 disables the panel and shows the notice, while 3.8 enables it. A busy
    // editor disables it without the notice, and so does a current preset that was not read.
    const Case cases[] = {
        { "Jorvek 3.7",       productJorvek, version (3, 7), editorIdle, false, true },
        { "Jorvek 3.8",       productJorvek, version (3, 8), editorIdle, true,  false },
        { "Jorvek 3.8, busy", productJorvek, version (3, 8), editorBusy, false, false },
        { "Norrim 4.5",       productNorrim, version (4, 5), editorIdle, true,  false },
        { "no product",       productNone,   version (4, 5), editorIdle, false, true },
        { "Norrim, not read", productNorrim, version (4, 5), editorIdle, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().setProductCode (c.product);
        device().hostFirmwareVersion = c.host;
        device().deviceMode = 1;
        knowEveryItem (device());

        // Forgets only the current preset after knowEveryItem, so the other cases stay unaffected
        // by this step.
        if (juce::String (c.name).endsWith ("not read"))
            device().knowledge.forgetPreset (device().currentPreset);

        const auto state = PowerDownSetting::getPanelState (device(), c.mode);
        EXPECT_EQ (state.enabled, c.enabled);
        EXPECT_EQ (state.toggleTooltip == notice, c.notice);
        EXPECT_EQ (state.listTooltip == notice, c.notice);
    }
}

TEST_F (DeviceSettingWords, TrsAndSync24ListsFollowTheProductAndTheMode)
{
    connectReadProduct (productNorrim, version (4, 5));
    // A Norrim's TRS outputs are 11 to 13, so list index 2 is TRS Output 13.
    EXPECT_EQ (TrsTypeSetting::getOutputNumbers (productNorrim), juce::Array<int> ({ 11, 12, 13 }));
    EXPECT_EQ (TrsTypeSetting::getOutputItemText (12), "TRS Output 12");
    EXPECT_TRUE (TrsTypeSetting::isOutputListEnabled (device(), editorIdle));
    // The Type A and B buttons need a chosen output: index -1 disables them even when the editor
    // is idle.
    EXPECT_FALSE (TrsTypeSetting::areTypeButtonsEnabled (device(), editorIdle, -1));
    EXPECT_TRUE (TrsTypeSetting::areTypeButtonsEnabled (device(), editorIdle, 2));
    EXPECT_FALSE (TrsTypeSetting::areTypeButtonsEnabled (device(), editorBusy, 2));

    // The third argument alone switches the Sync-24 input list on or off here, with the same
    // device and mode.
    EXPECT_TRUE (Sync24Setting::isInputListEnabled (device(), editorIdle, true));
    EXPECT_FALSE (Sync24Setting::isInputListEnabled (device(), editorIdle, false));
    EXPECT_FALSE (Sync24Setting::isToggleEnabled (device(), editorLocked));

    // Neither word is edited before it is read.
    device().knowledge.forgetPreset (device().currentPreset);
    EXPECT_FALSE (TrsTypeSetting::isOutputListEnabled (device(), editorIdle));
    EXPECT_FALSE (Sync24Setting::isToggleEnabled (device(), editorIdle));

    device().setProductCode (productCalder);
    EXPECT_FALSE (TrsTypeSetting::isOutputListEnabled (device(), editorIdle));
    EXPECT_FALSE (Sync24Setting::isToggleEnabled (device(), editorIdle));
}

//==============================================================================
class DeviceSettingWrites : public WiredDeviceFixture
{
protected:
    /** The request that went out last, and lets the next one go. */
    juce::String takeLastRequest()
    {
        // Clearing the awaited reply, the waiting count and the pending queue makes the device
        // model treat the link as free, so the next store's write becomes the last request sent.
        auto request = lastSentHex();
        device().awaitedReply = {};
        device().waitingForReply = 0;
        device().pendingRequests.clearAll();
        return request;
    }

    static juce::String writeOf (int idByte, int kind, juce::uint32 value)
    {
        // Starts the expected SysEx message (0xF0 opens it). The product id byte goes at index 5
        // and the setting kind at index 7, followed by the two fixed bytes and the 32-bit value in
        // packed form.
        std::vector<juce::uint8> body { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, (juce::uint8) idByte, 0x03, (juce::uint8) kind, 1, 0 };
        const auto packed = packed32 (value);
        body.insert (body.end(), packed.begin(), packed.end());
        // The checksum is computed from offset 6 over the body as it stands, before the checksum
        // byte itself and the closing 0xF7 are appended.
        body.push_back (sysexChecksum (body.data(), 6, (int) body.size()));
        body.push_back (0xF7);
        return hexBytes (body.data(), (int) body.size());
    }
};

// Every store here writes the word of preset 2 into the model and sends one write of that word,
// and the trailing checks confirm both.
TEST_F (DeviceSettingWrites, EachStoreWritesTheCurrentPresetsWord)
{
    connectProduct (productNorrim, version (4, 5));
    knowEveryItem (device());   // the words stand for words read
    device().currentPreset = 2;
    device().presetSetting = 0x4302;
    // With every bit set, storing output 0 of a Norrim as Type B clears only bit 26, which gives
    // 0xFBFFFFFF. The TRS case table puts output 12 at bit 27.
    device().trsType[2] = -1;
    const int id = device().getProductIdByte();

    EXPECT_TRUE (TrsTypeSetting::store (device(), 0, false));
    EXPECT_EQ (takeLastRequest(), writeOf (id, kindTrsType, 0xFBFFFFFF));

    EXPECT_TRUE (Sync24Setting::store (device(), 32, true));
    EXPECT_EQ (takeLastRequest(), writeOf (id, kindSync24, 0x80000020));

    PowerDownSetting::store (device(), true, 4);
    EXPECT_EQ (takeLastRequest(), writeOf (id, kindPowerDown, 0x16A));

    PresetChangeSetting::store (device(), choice (true, 3, 2, 16, false));
    // The stored choice turns 0x4302 into 0x00024322, and the following button action then sets
    // only bit 24, giving 0x01024322.
    EXPECT_EQ (takeLastRequest(), writeOf (id, kindPresetSetting, 0x00024322));

    PresetChangeSetting::storeButtonAction (device(), true);
    EXPECT_EQ (takeLastRequest(), writeOf (id, kindPresetSetting, 0x01024322));

    EXPECT_EQ (device().trsType[2], (juce::int32) 0xFBFFFFFF);
    EXPECT_EQ (device().sync24[2], (juce::int32) 0x80000020);
    EXPECT_EQ (device().powerDown[2], 0x16A);
    // Preset 0's slot keeps 0, so a store changes only the current preset's word.
    EXPECT_EQ (device().trsType[0], 0);

    // Without a chosen output or input nothing is stored or sent.
    const auto sentBefore = sent->size();
    // An output or input index of -1 makes the store return false. It sends nothing and leaves the
    // model's word as it was.
    EXPECT_FALSE (TrsTypeSetting::store (device(), -1, true));
    EXPECT_FALSE (Sync24Setting::store (device(), -1, true));
    EXPECT_EQ (sent->size(), sentBefore);
    EXPECT_EQ (device().sync24[2], (juce::int32) 0x80000020);
}
