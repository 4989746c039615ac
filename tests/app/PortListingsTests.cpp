#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "app/WebEndpoints.h"
#include "settings/Presets.h"
#include "settings/PresetFileWriter.h"

// How often the tool lists the computer's MIDI ports, counted through the port seam: a listing
// costs a system call per MIDI client and port, so the tool lists at the monitor's ticks, not
// before every write, and a tick lists the inputs and the outputs once for its loss check and its
// scan together. A product that drops off between two writes is still let go within a tick, and
// the edit it did not take is named. The whole main component against a simulated product, on the
// virtual clock; one test per process.

namespace
{
    const juce::String noDevice ("Information: No device connected");

    int countBetween (const juce::Array<juce::uint32>& times, juce::uint32 from, juce::uint32 to)
    {
        int count = 0;

        for (auto time : times)
            count += (time >= from && time <= to) ? 1 : 0;

        return count;
    }
}

class PortListings : public SimulatedAppFixture
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();

        // The firmware check that follows each identification is answered at once, with no catalogue.
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }

    size_t writesSent() const
    {
        size_t count = 0;

        for (auto& s : ports->getSent())
            count += (s.message.isSysEx() && s.message.getRawDataSize() >= 10 && (s.message.getRawData()[6] & 0x0F) == SYSX_TYPE_WRITE) ? 1 : 0;

        return count;
    }
};

TEST_F (PortListings, APresetFileThatChangesEveryItemOfANorrimListsThePortsOnlyAtTheTicks)
{
    auto config = jorvekConfig();
    config.productCode = productNorrim;
    auto product = plugInPatterned (config);
    auto& d = device();
    ASSERT_EQ (d.productCode, productNorrim);

    // A file of this preset in which every item differs from the product's.
    auto changeEveryItem = [&d]
    {
        for (auto& row : d.routerMasks[0])     row ^= 0x3u;
        for (auto& entry : d.filterChannels[0]) entry ^= 0x1u;
        for (auto& entry : d.filterStatus[0])  entry ^= 0x1u;
        for (auto& mapper : d.mapperRecords[0]) mapper.cfg3 ^= 0x1u;
        d.trsType[0] ^= 0x1;
        d.sync24[0] ^= 0x1;
        d.powerDown[0] ^= 0x100;
    };

    changeEveryItem();
    const auto text = PresetFileWriter::createText (d, 0, "Every item");
    changeEveryItem();

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Every item.pvp");
    ASSERT_TRUE (file.replaceWithText (text));

    // Each answer takes 3 ms of the device clock, so that the load takes as long as on the
    // product and the monitor ticks meanwhile.
    product->setReplyDelay (3);
    const auto writesBefore = writesSent();
    const auto loaded = deviceClockNow();
    ASSERT_EQ (main->getPresets()->loadPresetFile (juce::URL (file), 0, true), juce::String());
    ASSERT_TRUE (pumpUntil ([&d] { return d.waitingForReply == 0 && ! d.hasAnyWork(); }, 20000));
    const auto written = deviceClockNow();

    const auto writes = writesSent() - writesBefore;
    const int listings = countBetween (ports->getListingTimes(), loaded, written);
    std::cout << "[ listings ] " << writes << " writes over " << (written - loaded) << " ms of the device clock: "
              << listings << " port listings" << std::endl;
    RecordProperty ("writes", (int) writes);
    RecordProperty ("listings", listings);

    EXPECT_GE (writes, 200u);
    EXPECT_LE (listings, 10);
    EXPECT_LE (listings, 2 * (int) ((written - loaded) / 1000 + 1)) << "more than the ticks' listings";
    ChainTest::expectSameTables (ChainTest::snapshotOf (d, 0), ChainTest::snapshotOf (product->getProduct().getSettings(), 0),
                                 "after the load");
}

TEST_F (PortListings, AnIdleConnectedMinuteListsTheInputsAndTheOutputsOnceATick)
{
    plugInPatterned();
    const auto from = deviceClockNow();
    pump (60000);
    const auto to = deviceClockNow();

    const int listings = countBetween (ports->getListingTimes(), from + 1, to);
    std::cout << "[ listings ] an idle connected minute: " << listings << " port listings" << std::endl;
    RecordProperty ("listings", listings);
    EXPECT_LE (listings, 120) << "more than two a second";
    EXPECT_GE (countBetween (ports->getScanTimes(), from + 1, to), 58) << "the monitor looks every tick";
}

TEST_F (PortListings, AReplugBetweenTwoWritesIsNoticedWithinATickAndTheEditIsNamedOrWritten)
{
    auto product = plugInPatterned();
    auto& d = device();
    const auto deadOutput = product->getOutputInfo().identifier;

    // A first edit is written.
    d.trsType[0] ^= (juce::int32) (1u << 16);
    d.writeTrsTypes();
    const auto firstValue = (juce::uint32) d.trsType[0];
    ASSERT_TRUE (pumpUntil ([&] { return product->getProduct().getSettings().trsType[0] == firstValue && ! d.hasAnyWork(); }, 5000));

    // The product drops off the bus and is back at once under new ports; the next edit goes out
    // before any tick has looked.
    const auto listingsBefore = ports->getListingTimes().size();
    product->replug();
    const auto replugged = deviceClockNow();
    d.trsType[0] ^= (juce::int32) (1u << 17);
    d.writeTrsTypes();
    const auto secondValue = (juce::uint32) d.trsType[0];
    EXPECT_EQ ((size_t) ports->getListingTimes().size(), listingsBefore) << "the ports were listed for the write";

    ASSERT_TRUE (pumpUntil ([this] { return main->infoLabel->getText() == noDevice; }, 5000));
    const auto noticed = deviceClockNow() - replugged;
    EXPECT_LE (noticed, (juce::uint32) ConnectionMonitor::intervalMs + 50u) << "noticed only after " << noticed << " ms";
    EXPECT_TRUE (main->deviceAlerts.isEmpty()) << main->deviceAlerts.joinIntoString ("\n");

    // Connected and read again; the edit is on the product, or named in the box that told of the loss.
    ASSERT_TRUE (pumpUntil ([&] { return d.productCode == productJorvek && d.getConnectionProgress().readCompleteSent == 1 && ! d.hasAnyWork()
                                          && main->statusLabel->getText() == "-"; }, 20000)) << main->statusLabel->getText();
    const auto boxes = main->boxes.joinIntoString ("\n");
    EXPECT_TRUE (product->getProduct().getSettings().trsType[0] == secondValue || boxes.contains ("TRS"))
        << "the edit was neither written nor named: " << boxes;

    // Nothing went into the dead ports once the loss was noticed.
    for (auto& s : ports->getSent())
        if (s.port == deadOutput && s.time > replugged + noticed)
            ADD_FAILURE() << "sent into the dead port at " << s.time << ": " << hexBytes (s.message);
}
