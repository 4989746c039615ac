/*
 * Checks how DeviceChoiceList fills a reservation row's menu from the attached USB host device
 * records and from the devices PreviousDevices remembers, and which selection, cable and cable
 * count build() reports. The fixture gives each test an empty properties file in its own folder,
 * and occupy() writes host device records directly into the device model. Every case rebuilds the
 * list from those records and that file. describe() flattens the entries into one string, so a
 * single comparison covers both contents and order. The last test drives addDevice() and
 * findDevice() directly on an empty list.
 */
#include "support/headless/DeviceTestSupport.h"
#include "routing/DeviceChoiceList.h"
#include "support/headless/TestFolders.h"

namespace
{
    // Firmware values come from MidiController's own conversion rather than float literals, so the
    // cases use the same values the device model does.
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    /** The list as one line: items by text, headings in brackets, separators as "--". */
    juce::String describe (const DeviceChoiceList& list)
    {
        juce::StringArray parts;

        // Each entry kind maps to one token; any kind other than item or heading is written as
        // "--".
        for (auto& e : list.getEntries())
            parts.add (e.kind == DeviceChoiceList::Entry::item ? e.text
                         : e.kind == DeviceChoiceList::Entry::heading ? "[" + e.text + "]" : juce::String ("--"));

        return parts.joinIntoString (" | ");
    }

    // Two packed 32-bit vidPids; the second has its top bit set, so it needs an unsigned literal
    // and is negative as juce::int32.
    constexpr juce::int32 keysVidPid = 0x05821234, padsVidPid = (juce::int32) 0x8A4D0001u;
}

class DeviceChoices : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        folder = TestFolders::makeUnique ("choices-");
        EXPECT_TRUE (folder.isDirectory());
        juce::PropertiesFile::Options options;
        // A negative delay turns off JUCE's save timer, so nothing is written to disk on its own
        // while a test runs.
        options.millisecondsBeforeSaving = -1;
        file = std::make_unique<juce::PropertiesFile> (folder.getChildFile ("p.pvProperties"), options);
    }

    void TearDown() override
    {
        // The file object is released before the folder is deleted, because its destructor may
        // still save into that folder.
        file = nullptr;
        folder.deleteRecursively();
        DeviceFixture::TearDown();
    }

    // Writes straight into the model's host record at the given index, so a later build sees the
    // device as attached; every record gets 2 input and 3 output cables, and the name is cut to
    // fit the fixed-size field.
    void occupy (int record, int handle, const char* name, juce::int32 vidPid, int instance, int cable = 0)
    {
        auto& r = device().usbHostDevices()[record];
        r.deviceHandle = handle;
        r.vidPid = vidPid;
        r.deviceInstance = (juce::uint8) instance;
        r.cableIndex = (juce::uint8) cable;
        r.inputCables = 2;
        r.outputCables = 3;
        juce::String (name).copyToUTF8 (r.name, sizeof (r.name));
    }

    juce::File folder;
    std::unique_ptr<juce::PropertiesFile> file;
};

TEST_F (DeviceChoices, ContentsAndOrderOfARow)
{
    struct Case
    {
        const char* name;
        float firmware;
        int secondInstance;     // what the product reports for the second KEYS
        bool remembered;
        // The packed reservation passed to build(); { -1, 0x7F } names no device, and 0x0102 in
        // the last case asks for the second instance, which adds PADS(2) to the list.
        PortReservation entry;
        const char* expected;
    };

    // At 3.3 the second record reports instance 0 like the first, and a single KEYS is listed. The
    // remembered KEYS never shows under previous devices because it is attached. A reservation for
    // the unknown 0x0ABC00FF is shown by its VID and PID in hex.
    const Case cases[] = {
        { "two instances above 3.35", version (3, 4), 1, false, { -1, 0x7F },
          "Not reserved | -- | [Connected devices] | KEYS | KEYS(2) | -- | Clear previous devices" },
        { "no instances counted at 3.3", version (3, 3), 0, false, { -1, 0x7F },
          "Not reserved | -- | [Connected devices] | KEYS | -- | Clear previous devices" },
        { "a remembered device after the attached ones", version (4, 5), 1, true, { -1, 0x7F },
          "Not reserved | -- | [Connected devices] | KEYS | KEYS(2) | [Previous connected devices] | PADS | -- | Clear previous devices" },
        { "a reservation for a device neither attached nor remembered", version (4, 5), 1, false, { 0x0ABC00FF, 0x0003 },
          "Not reserved | -- | [Connected devices] | KEYS | KEYS(2) | [Previous connected devices] | VID:ABC PID:FF | -- | Clear previous devices" },
        { "a reservation for a remembered device's second instance", version (4, 5), 1, true, { padsVidPid, 0x0102 },
          "Not reserved | -- | [Connected devices] | KEYS | KEYS(2) | [Previous connected devices] | PADS | PADS(2) | -- | Clear previous devices" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (productJorvek, c.firmware);
        occupy (0, 5, "KEYS", keysVidPid, 0);
        occupy (1, 6, "KEYS", keysVidPid, c.secondInstance);
        // Record 2 shares handle 5 with record 0 and differs only in its cable index; no expected
        // list has a third KEYS, so one device with several cable records is listed once.
        occupy (2, 5, "KEYS", keysVidPid, 0, 1);
        // Cleared on each pass, so a device remembered in one case does not carry into the next.
        file->clear();

        if (c.remembered)
        {
            // Stored through short-lived PreviousDevices objects over the same file; build() reads
            // them back through another.
            PreviousDevices (file.get()).store (PreviousDevices::textOf (keysVidPid), "KEYS", 2, 3);
            PreviousDevices (file.get()).store (PreviousDevices::textOf (padsVidPid), "PADS", 0, 2);
        }

        DeviceChoiceList list;
        const auto state = list.build (device(), PreviousDevices (file.get()), true, 0, {}, c.entry);

        EXPECT_EQ (describe (list), c.expected);
        EXPECT_EQ (state.selectedIndex, 0) << "nothing was chosen: \"Not reserved\"";
        EXPECT_TRUE (state.cablesDisabled);
        // Both ends of the list, "Not reserved" and "Clear previous devices", report vidPid -1 and
        // instance 255, the same answer getVidPid gives for an index past the items.
        EXPECT_EQ (list.getVidPid (0), -1) << "\"Not reserved\"";
        EXPECT_EQ (list.getInstance (0), 255);
        EXPECT_EQ (list.getVidPid (list.getNumItems() - 1), -1) << "\"Clear previous devices\"";
        EXPECT_EQ (list.getInstance (list.getNumItems() - 1), 255);
        EXPECT_EQ (list.getVidPid (list.getNumItems()), -1) << "an index past the items";
    }
}

TEST_F (DeviceChoices, TheChoiceIsKeptAcrossRebuilds)
{
    connectProduct (productJorvek, version (4, 5));
    // Records 16 and 17 instead of 0 and 1; both are attached KEYS, the second reporting instance
    // 1.
    occupy (16 + 0, 5, "KEYS", keysVidPid, 0);
    occupy (16 + 1, 6, "KEYS", keysVidPid, 1);
    PreviousDevices (file.get()).store (PreviousDevices::textOf (padsVidPid), "PADS", 0, 2);
    const PreviousDevices previous (file.get());

    DeviceChoiceList list;
    // A first build only to learn where the second KEYS lands: item 0 is "Not reserved", 1 the
    // first KEYS, 2 KEYS(2).
    list.build (device(), previous, false, 0, {}, { -1, 0x7F });

    // The second KEYS on an output row, with cable 2: found again, its cables those of the device's inputs.
    const int second = list.findDevice (keysVidPid, 1);
    ASSERT_EQ (second, 2);
    DeviceChoiceList::Choice chosen { keysVidPid, 1, 2 };
    // The reservation 0x0101 agrees with the choice. usableCables is the 2 input cables occupy()
    // gave the record, and a chosen cable leaves the cable control enabled.
    auto state = list.build (device(), previous, false, 0, chosen, { keysVidPid, 0x0101 });
    EXPECT_EQ (state.selectedIndex, 2);
    EXPECT_EQ (state.cableId, 2);
    EXPECT_EQ (state.usableCables, 2);
    EXPECT_FALSE (state.cablesDisabled);

    // The device is unplugged: the remembered one stands in only when remembered; here it is not.
    device().usbHostDevices()[16 + 1].clear();
    state = list.build (device(), previous, false, 0, chosen, { keysVidPid, 0x0101 });
    EXPECT_EQ (list.getVidPid (state.selectedIndex), keysVidPid) << "the stored reservation still shows";
    EXPECT_EQ (list.getInstance (state.selectedIndex), 1);

    // A remembered device chosen while not attached.
    DeviceChoiceList::Choice remembered { padsVidPid, 255, 1 };
    // PADS was remembered with 0 inputs and 2 outputs, and this output row counts the device's
    // inputs.
    state = list.build (device(), previous, false, 0, remembered, { padsVidPid, 0x0000 });
    EXPECT_EQ (list.getVidPid (state.selectedIndex), padsVidPid);
    EXPECT_EQ (state.usableCables, 0) << "PADS has no input cable for a host output";
}

TEST_F (DeviceChoices, AddingAndFinding)
{
    DeviceChoiceList list;
    // A fresh list holds one item. addDevice returns one more than the new item's index, so the
    // first device returns 2 and PADS returns 4, yet findDevice and getVidPid put PADS at 3.
    EXPECT_EQ (list.addDevice ({}, keysVidPid, 0, 1), -1) << "an empty name adds nothing";
    EXPECT_EQ (list.getNumItems(), 1);
    EXPECT_EQ (list.addDevice ("KEYS", keysVidPid, 0, 2), 2);
    EXPECT_EQ (list.addDevice ("KEYS", keysVidPid, 0, 2), -1) << "listed already";
    // Instance 1 makes a new item even under the same name; with a count of 255 no "(n)" suffix is
    // added.
    EXPECT_EQ (list.addDevice ("KEYS", keysVidPid, 1, 255), 3) << "no count: no number appended";
    EXPECT_EQ (list.getEntries().back().text, "KEYS");
    EXPECT_EQ (list.addDevice ("KEYS", keysVidPid, 255, 255), -1) << "a remembered device listed already";

    EXPECT_EQ (list.findDevice (keysVidPid, 1), 2);
    EXPECT_EQ (list.findDevice (keysVidPid, 255), -1) << "255 asked for matches only items of any instance";
    EXPECT_EQ (list.addDevice ("PADS", padsVidPid, 255, 255), 4);
    EXPECT_EQ (list.findDevice (padsVidPid, 3), 3) << "an item of any instance matches every instance";
    EXPECT_EQ (list.getVidPid (3), padsVidPid);
}
