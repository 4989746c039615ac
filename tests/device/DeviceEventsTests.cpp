/*
 * Checks what the device object reports through its DeviceEvents sink, and in which order. A
 * recorder subclass turns each callback into a short line of text. The fixture attaches it after
 * the chain fixture is set up and detaches it before that fixture is torn down, so the device
 * never points at it outside a test body. One test compares the whole sequence of a full read.
 * Another shows that refused builds report nothing. A third filters the lines by prefix to pick
 * out host records and the descriptor dump.
 */
#include "support/headless/ChainTestSupport.h"

/* The device object speaks outward through its events: what it tells, and in which order. */

namespace
{
    /** Keeps every event as a short text. */
    class RecordingDeviceEvents : public DeviceEvents
    {
    public:
        // Any type other than SYSX_TYPE_WRITE is logged as a read, so the expected lines only tell
        // writes apart from everything else.
        void requestGoingOut (int type, int kind) override   { add ((type == SYSX_TYPE_WRITE ? "out write " : "out read ") + juce::String (kind)); }
        void itemAnswered (int type, int kind, int item) override
        {
            // Writing kind and item with a slash between them lets a test cut an answered line at
            // its last slash and rebuild the matching announcement: "read 3/7" gives "out read 3".
            add ((type == SYSX_TYPE_WRITE ? "write " : "read ") + juce::String (kind) + "/" + juce::String (item));
        }
        void chainEnded (bool fullRead) override             { add (fullRead ? "chain ended, full read" : "chain ended"); }
        void settingsReset() override                        { add ("settings reset"); }
        void identityArriving() override                     { add ("identity"); }
        void hostRecordChanged (int index) override          { add ("host record " + juce::String (index)); }
        // The text is trimmed so that leading or trailing whitespace in the dump does not affect
        // prefix matches or comparisons.
        void dumpTextArrived (const juce::String& text) override { add ("dump " + text.trim()); }
        void deviceDescriptorArrived() override              { add ("device descriptor"); }

        /** The events whose text starts with one of the prefixes. */
        juce::StringArray only (std::initializer_list<const char*> prefixes) const
        {
            juce::StringArray result;

            // An event that starts with two of the given prefixes is added once for each prefix,
            // and the events keep their recorded order.
            for (auto& e : events)
                for (auto* prefix : prefixes)
                    if (e.startsWith (prefix))
                        result.add (e);

            return result;
        }

        // Left public so that tests can clear it between phases and compare it whole.
        juce::StringArray events;

    private:
        void add (const juce::String& text) { events.add (text); }
    };
}

class DeviceEventsOfAFullRead : public RequestChain
{
protected:
    void SetUp() override
    {
        RequestChain::SetUp();
        // Attached only after the base setup, so events fired while that setup runs are not
        // recorded.
        device().events = &recorder;
    }

    void TearDown() override
    {
        // Detached before the base teardown, so the device cannot call the recorder after it is
        // destroyed.
        device().events = nullptr;
        RequestChain::TearDown();
    }

    RecordingDeviceEvents recorder;
};

TEST_F (DeviceEventsOfAFullRead, NameEachItemReadThenTheChainsEnd)
{
    auto product = connectJorvek (2);
    device().readAllSettings();
    ASSERT_TRUE (runChainToEnd());

    // Every read is announced before it goes out and told once answered; the end comes last.
    juce::StringArray expected;

    for (auto& read : fullReadOf (kindPresetSetting, jorvekReads))
    {
        // Each answered read must be preceded by its own announcement, so expected lines are built
        // in announcement/answer pairs.
        expected.add ("out " + read.upToLastOccurrenceOf ("/", false, false));
        expected.add (read);
    }

    // Then the end-of-reading command goes out, and its answer ends that chain too.
    expected.add ("chain ended, full read");
    // The full read ends two chains: first the read itself with fullRead set, then the
    // end-of-reading command's own chain with it cleared.
    expected.add ("chain ended");
    EXPECT_EQ (lines (recorder.events), lines (expected));
}

TEST_F (DeviceEventsOfAFullRead, ARefusedBuildTellsNothing)
{
    connectJorvek (0);

    // The preset names need host firmware 2.75; kind 12 is never built.
    device().hostFirmwareVersion = MidiController::firmwareVersionFromDigits (2, 7);
    // Version 2.7 gives about 2.705, below the 2.75 threshold, so the preset-name build must fail.
    // An empty recorder then shows that nothing is announced for a failed build.
    device().markForWrite (kindPresetName, 1);
    EXPECT_NE (device().buildCommand (SYSX_TYPE_WRITE, kindPresetName), SYSX_OK);
    EXPECT_NE (device().buildCommand (SYSX_TYPE_WRITE, kindLfo), SYSX_OK);
    EXPECT_TRUE (recorder.events.isEmpty());
}

TEST_F (DeviceEventsOfAFullRead, HostRecordsAndTheDumpAreTold)
{
    auto product = connectJorvek (0);
    product->getProduct().setSettings (product->getProduct().getDefaultSettings());
    device().readAllSettings();
    ASSERT_TRUE (runChainToEnd());
    // Cleared so that only events after the full read count below.
    recorder.events.clear();

    product->attachUsbDevice ({});
    ASSERT_TRUE (pumpUntil ([this] { return ! recorder.only ({ "host record" }).isEmpty(); }, 2000));

    // The dump flag is set by hand before the build, as the command is built and sent directly
    // here rather than by the chain.
    device().getConnectionProgress().descriptorDumpActive = 1;
    ASSERT_EQ (device().buildCommand (SYSX_TYPE_COMMAND, SYSX_CMD_DESCRIPTOR_DUMP), SYSX_OK);
    ASSERT_TRUE (device().sendCommand (4.0f));
    ASSERT_TRUE (pumpUntil ([this] { return ! recorder.only ({ "device descriptor" }).isEmpty(); }, 2000));

    // Exactly these two lines, in this order, are expected: records 0 and 16 reported, and no
    // other index.
    EXPECT_EQ (recorder.only ({ "host record" }), juce::StringArray ("host record 0", "host record 16"));
    EXPECT_TRUE (recorder.only ({ "dump Device descriptor" }).size() == 1);
}
