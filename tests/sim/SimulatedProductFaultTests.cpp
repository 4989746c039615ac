/*
 * Drives a SimulatedProductRunner through trouble on the link and checks what the tool gets back.
 * The runner can spoil one answer (drop it, flip one bit, cut it short or delay it), unplug or
 * lose a request while it is out, or go deaf. The file also covers the text form of
 * SimulatedLinkFaults and which program starts after a replug. ConnectedJorvek plugs a runner in,
 * opens its input and records each answer with its arrival time under a mutex, because answers
 * come from the runner's side while the test thread reads them. Each test sends requests, waits
 * with waitUntilIdle, then compares what came back. After a re-enumeration connect must be called
 * again.
 */
#include <gtest/gtest.h>

#include "sim/SimulatedProductRunner.h"
#include "sim/SimulatedLinkFaults.h"
#include "sim/VirtualDeviceClock.h"

#include <mutex>

/* The simulated product's faults on the way, injected once, and its start after it was unplugged. */

namespace
{
    // Id byte written at position 5 of every request built here.
    constexpr int jorvekHost = 38;

    // Lays out the fixed head, id, type and kind, then the body. The checksum is computed by
    // sysexChecksum from start 6 over the length reached before it is appended, and F7 closes the
    // message.
    juce::MemoryBlock request (int type, int kind, std::vector<juce::uint8> body = {})
    {
        std::vector<juce::uint8> bytes { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, (juce::uint8) jorvekHost, (juce::uint8) type, (juce::uint8) kind };
        bytes.insert (bytes.end(), body.begin(), body.end());
        bytes.push_back (sysexChecksum (bytes.data(), 6, (int) bytes.size()));
        bytes.push_back (0xF7);
        return { bytes.data(), bytes.size() };
    }

    // The body is a count of one followed by the row as the item number.
    juce::MemoryBlock routerRead (int row)       { return request (SYSX_TYPE_READ, kindRouter, { 1, (juce::uint8) row }); }
    juce::MemoryBlock identityRequest()          { return request (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY); }
    juce::MemoryBlock programming (int kind)     { return request (SYSX_TYPE_ICSP, kind); }

    /** A plugged Jorvek whose answers are collected with the time they came. */
    struct ConnectedJorvek
    {
        // Plugs in before connect, because connect asks the runner for the identifier of its
        // current input.
        explicit ConnectedJorvek (bool inBootloader = false) : runner (makeConfig (inBootloader))
        {
            runner.plugIn();
            connect();
        }

        // A 5 ms re-enumeration delay keeps the bootloader restart in SimulatedPowerUp short
        // within the waitUntilIdle limit.
        static SimulatedProduct::Config makeConfig (bool inBootloader)
        {
            SimulatedProduct::Config config;
            config.productCode = productJorvek;
            config.startInBootloader = inBootloader;
            config.reenumerationDelayMs = 5;
            return config;
        }

        // Registers the collecting receiver on the input that exists now and starts it; an input
        // that is not started receives nothing.
        void connect()
        {
            // The receiver may run on a thread other than the test's, so each answer and its time
            // are appended together under the lock and always share an index.
            const auto id = runner.connectInput (runner.getInputInfo().identifier, [this] (const juce::String&, const juce::MidiMessage& m)
            {
                const std::lock_guard<std::mutex> sl (lock);
                answers.add ({ m.getRawData(), (size_t) m.getRawDataSize() });
                times.add (juce::Time::getMillisecondCounter());
            });
            runner.setInputStarted (id, true);
        }

        void send (const juce::MemoryBlock& block)
        {
            runner.receiveFromTool (runner.getOutputInfo().identifier, juce::MidiMessage (block.getData(), (int) block.getSize()));
        }

        // Returns a copy taken under the lock, so the caller can compare it without racing later
        // arrivals.
        juce::Array<juce::MemoryBlock> received()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return answers;
        }

        SimulatedProductRunner runner;
        std::mutex lock;
        juce::Array<juce::MemoryBlock> answers;
        // Arrival times in milliseconds, at the same indices as answers; the delay case subtracts
        // neighbouring entries.
        juce::Array<juce::uint32> times;
    };

    using Fault = SimulatedProductRunner::FaultOnTheWay;
}

//==============================================================================
TEST (SimulatedFaultsOnTheWay, EachSpoilsOnlyTheAnswerToTheCountedRequest)
{
    const struct { Fault fault; const char* name; } faults[] = {
        { Fault::dropAnswer, "dropped" }, { Fault::corruptAnswerByte, "corrupted" },
        { Fault::truncateAnswer, "truncated" }, { Fault::delayAnswer, "late" } };
    // faultyIndex counts only the router reads, from zero, so 2 hits the read of row 2. In the
    // list of answers that read sits at 1 + 2 = 3, after the identity answer.
    constexpr int faultyIndex = 2, delayMs = 150;

    // The answers as they come without a fault.
    ConnectedJorvek clean;
    clean.send (identityRequest());

    for (int row = 0; row < 4; ++row)
        clean.send (routerRead (row));

    // A reference run without faults, so each faulty run can be compared answer by answer.
    ASSERT_TRUE (clean.runner.waitUntilIdle (5000));
    const auto expected = clean.received();
    // Five answers: one for the identity request and one for each of the four reads.
    ASSERT_EQ (expected.size(), 5);

    for (const auto& f : faults)
    {
        SCOPED_TRACE (f.name);
        ConnectedJorvek jorvek;
        // Armed before any request is sent, so the counting starts with the first read.
        jorvek.runner.injectFaultOnce (f.fault, faultyIndex, delayMs);

        // The identity request is no counted request: the fault hits the third read.
        jorvek.send (identityRequest());

        for (int row = 0; row < 4; ++row)
            jorvek.send (routerRead (row));

        ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
        EXPECT_TRUE (jorvek.runner.faultWasInjected());
        const auto answers = jorvek.received();
        const auto& original = expected.getReference (1 + faultyIndex);

        // A dropped answer shortens the list by one: the four answers must equal the reference
        // with position 3 removed and nothing else changed.
        if (f.fault == Fault::dropAnswer)
        {
            auto withoutIt = expected;
            withoutIt.remove (1 + faultyIndex);
            EXPECT_EQ (answers, withoutIt);
            continue;
        }

        // The other faults keep the count at five, and every answer except position 3 must match
        // the reference byte for byte.
        ASSERT_EQ (answers.size(), expected.size());

        for (int i = 0; i < answers.size(); ++i)
            if (i != 1 + faultyIndex)
                EXPECT_EQ (answers[i], expected[i]) << "answer " << i;

        const auto& spoilt = answers.getReference (1 + faultyIndex);
        const auto* bytes = static_cast<const juce::uint8*> (spoilt.getData());
        const auto* originalBytes = static_cast<const juce::uint8*> (original.getData());

        if (f.fault == Fault::corruptAnswerByte)
        {
            ASSERT_EQ (spoilt.getSize(), original.getSize());
            int differing = 0;

            // A differing byte scores 1 only if just its lowest bit changed and it is neither the
            // first nor the last byte; any other difference scores 100. A total of exactly 1
            // therefore means one such flip. Example: 0x22 becoming 0x23 at position 9 scores 1,
            // while a changed F7 scores 100.
            for (size_t i = 0; i < spoilt.getSize(); ++i)
                if (bytes[i] != originalBytes[i])
                    differing += (bytes[i] ^ originalBytes[i]) == 1 && i > 0 && i + 1 < spoilt.getSize() ? 1 : 100;

            EXPECT_EQ (differing, 1) << "one byte between F0 and F7, its lowest bit";
        }
        else if (f.fault == Fault::truncateAnswer)
        {
            // The cut answer is shorter but still ends in F7, and every byte before that F7
            // matches the start of the original.
            ASSERT_LT (spoilt.getSize(), original.getSize());
            EXPECT_EQ (bytes[spoilt.getSize() - 1], 0xF7);
            EXPECT_EQ (0, memcmp (bytes, originalBytes, spoilt.getSize() - 1)) << "the head of the answer is kept";
        }
        else
        {
            EXPECT_EQ (spoilt, original);
            // The delayed answer is unchanged. It must arrive at least delayMs - 5 ms after the
            // answer before it; with 150 ms that is 145 ms between answers 2 and 3.
            EXPECT_GE (jorvek.times[1 + faultyIndex] - jorvek.times[faultyIndex], (juce::uint32) delayMs - 5);
        }
    }
}

TEST (SimulatedFaultsOnTheWay, UnpluggedWhileTheRequestIsOutItIsNotCarriedOut)
{
    ConnectedJorvek jorvek;
    // Index 1 is the write, the second counted request. The read of row 0 is answered, the unplug
    // happens while the write is out, and the read of row 1 reaches no plugged-in product.
    jorvek.runner.injectFaultOnce (Fault::unplugWhileOut, 1);

    jorvek.send (routerRead (0));
    jorvek.send (request (SYSX_TYPE_WRITE, kindRouter, { 1, 3, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F }));
    jorvek.send (routerRead (1));

    ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
    EXPECT_TRUE (jorvek.runner.faultWasInjected());
    EXPECT_FALSE (jorvek.runner.isPluggedIn());
    EXPECT_EQ (jorvek.received().size(), 1) << "only the answer before the unplug came";
    // An empty applied-writes log shows the write never took effect.
    EXPECT_TRUE (jorvek.runner.getProduct().getAppliedWrites().isEmpty());
}

/** A write of routing row 3 (the value 0x0F) as the tool sends it. */
static juce::MemoryBlock routerWrite()  { return request (SYSX_TYPE_WRITE, kindRouter, { 1, 3, 0x0F, 0x7F, 0x7F, 0x7F, 0x7F }); }

// The lost write never reaches the product: it is neither answered nor logged as received. The
// runner keeps its exact bytes in getLostRequests.
TEST (SimulatedFaultsOnTheWay, ARequestLostOnItsWayIsNeitherCarriedOutNorAnswered)
{
    ConnectedJorvek jorvek;
    jorvek.runner.injectFaultOnce (Fault::loseRequest, 1);

    jorvek.send (routerRead (0));
    jorvek.send (routerWrite());
    jorvek.send (routerRead (1));

    ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
    EXPECT_TRUE (jorvek.runner.faultWasInjected());
    EXPECT_EQ (jorvek.received().size(), 2) << "the two reads are answered, the write not";
    EXPECT_TRUE (jorvek.runner.getProduct().getAppliedWrites().isEmpty());
    // Only the two reads appear in the product's log of received messages.
    EXPECT_EQ (jorvek.runner.getReceivedMessages().size(), 2) << "the product never received the write";
    ASSERT_EQ (jorvek.runner.getLostRequests().size(), 1);
    EXPECT_EQ (jorvek.runner.getLostRequests()[0], routerWrite());
}

// A deaf link loses every request on its way, for a time of the device clock or until told, while
// what the product sends on its own still arrives.
TEST (SimulatedFaultsOnTheWay, ADeafLinkLosesTheToolsRequestsUntilItHearsAgain)
{
    // The virtual clock is installed before ConnectedJorvek is built and removed at the end by
    // installing nullptr, so later tests do not run on it.
    auto clock = std::make_shared<VirtualDeviceClock>();
    DeviceClock::install (clock);
    ConnectedJorvek jorvek;

    // Without a time, deafness lasts until hearAgain. Both requests are lost, while the reset
    // notice the product sends by itself still arrives.
    jorvek.runner.goDeaf();
    jorvek.send (identityRequest());
    jorvek.send (routerWrite());
    jorvek.runner.sendDeviceResetNotice();
    ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
    EXPECT_TRUE (jorvek.runner.isDeaf());
    EXPECT_EQ (jorvek.runner.getLostRequests().size(), 2);
    EXPECT_TRUE (jorvek.runner.getReceivedMessages().isEmpty());
    EXPECT_TRUE (jorvek.runner.getProduct().getAppliedWrites().isEmpty());
    EXPECT_EQ (jorvek.received().size(), 1) << "only the notice the product sent on its own";

    // Until told: the clock's moving changes nothing.
    clock->advanceToNextDeadline (60000.0);
    EXPECT_TRUE (jorvek.runner.isDeaf());
    jorvek.runner.hearAgain();
    jorvek.send (routerWrite());
    ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
    // Two answers now: the earlier notice and the acknowledgement of the write sent after
    // hearAgain.
    EXPECT_EQ (jorvek.received().size(), 2);
    EXPECT_EQ (jorvek.runner.getProduct().getAppliedWrites().size(), 1);

    // For a set time: deaf for a second of the device clock, then hearing again by itself.
    jorvek.runner.goDeaf (1000);
    jorvek.send (routerRead (0));
    clock->advanceToNextDeadline (clock->getMilliseconds() + 999.0);
    jorvek.send (routerRead (1));
    clock->advanceToNextDeadline (clock->getMilliseconds() + 1.0);
    EXPECT_FALSE (jorvek.runner.isDeaf());
    jorvek.send (routerRead (2));
    ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
    EXPECT_EQ (jorvek.runner.getLostRequests().size(), 4);
    EXPECT_EQ (jorvek.received().size(), 3) << "the read after the second is answered";

    DeviceClock::install (nullptr);
}

TEST (SimulatedLinkTroubles, TheDemosLinesAreReadBackAndApplied)
{
    // Leading spaces and mixed case are accepted and the line starting with # is skipped. The
    // result must survive a round trip through toText.
    const auto faults = SimulatedLinkFaults::parse ("  Reply delay 150\n# a note\ndeaf\nUnplugged\n");
    EXPECT_EQ (faults.replyDelayMs, 150);
    EXPECT_TRUE (faults.deaf);
    EXPECT_TRUE (faults.unplugged);
    EXPECT_EQ (SimulatedLinkFaults::parse (faults.toText()), faults);
    // A negative delay and empty text both give the same result as a default-built
    // SimulatedLinkFaults.
    EXPECT_EQ (SimulatedLinkFaults::parse ("reply delay -5"), SimulatedLinkFaults {});
    EXPECT_EQ (SimulatedLinkFaults::parse (""), SimulatedLinkFaults {});

    ConnectedJorvek jorvek;
    // applyTo makes the runner deaf and unplugged; applying a default-built value afterwards
    // undoes both.
    faults.applyTo (jorvek.runner);
    EXPECT_TRUE (jorvek.runner.isDeaf());
    EXPECT_FALSE (jorvek.runner.isPluggedIn());
    SimulatedLinkFaults {}.applyTo (jorvek.runner);
    EXPECT_FALSE (jorvek.runner.isDeaf());
    EXPECT_TRUE (jorvek.runner.isPluggedIn());
}

//==============================================================================
struct PowerUpCase
{
    const char* name;
    bool startInBootloader;
    std::vector<int> programmingSteps;  ///< carried out before the unplug
    // Passed to plugIn on the replug.
    bool holdInBootloader;
    // The expected outcome, checked both on the product and on the input port's name.
    bool bootloaderAfterReplug;
};

// Lets gtest print a case by its name.
void PrintTo (const PowerUpCase& c, std::ostream* os)  { *os << c.name; }

class SimulatedPowerUp : public ::testing::TestWithParam<PowerUpCase> {};

// A case that starts in the application with programming steps first restarts into the bootloader,
// because programming is not answered while the application runs. After the steps, the product is
// unplugged and plugged in again, and the test checks which program runs.
TEST_P (SimulatedPowerUp, StartsItsApplicationOnlyFromAWholeImage)
{
    const auto& c = GetParam();
    ConnectedJorvek jorvek (c.startInBootloader);
    auto& product = jorvek.runner.getProduct();

    if (! c.startInBootloader && ! c.programmingSteps.empty())
    {
        // The restart command re-enumerates the product as its bootloader; it keeps its power.
        jorvek.send (request (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER));
        ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));
        ASSERT_TRUE (product.isBootloaderRunning());
        // The restart re-enumerated the ports, so the receiver is attached again to the new input.
        jorvek.connect();
    }

    for (auto step : c.programmingSteps)
        jorvek.send (programming (step));

    ASSERT_TRUE (jorvek.runner.waitUntilIdle (5000));

    jorvek.runner.unplug();
    jorvek.runner.plugIn (c.holdInBootloader);

    EXPECT_EQ (product.isBootloaderRunning(), c.bootloaderAfterReplug);
    // The input port's name contains "Upg" only while the bootloader runs.
    EXPECT_EQ (jorvek.runner.getInputInfo().name.contains ("Upg"), c.bootloaderAfterReplug);
}

// Start alone leaves the application startable and erase alone does not, while a successful finish
// after erase makes it startable again. Holding in the bootloader, or starting there with no
// steps, keeps the bootloader after the replug.
INSTANTIATE_TEST_SUITE_P (SimulatedProduct, SimulatedPowerUp, ::testing::Values (
    PowerUpCase { "runningApplication",          false, {},                                   false, false },
    PowerUpCase { "heldInBootloader",            false, {},                                   true,  true  },
    PowerUpCase { "restartedButNotErased",       false, { SYSX_CMD_ICSP_START },               false, false },
    PowerUpCase { "erased",                      false, { SYSX_CMD_ICSP_START, SYSX_CMD_ICSP_ERASE }, false, true },
    PowerUpCase { "programmedToTheEnd",          false, { SYSX_CMD_ICSP_START, SYSX_CMD_ICSP_ERASE,
                                                          SYSX_CMD_ICSP_FINISH_SUCCESS },     false, false },
    PowerUpCase { "startedInBootloader",         true,  {},                                   false, true  },
    PowerUpCase { "startedInBootloaderFinished", true,  { SYSX_CMD_ICSP_START, SYSX_CMD_ICSP_ERASE,
                                                          SYSX_CMD_ICSP_FINISH_SUCCESS },     false, false }),
    [] (const auto& info) { return std::string (info.param.name); });
