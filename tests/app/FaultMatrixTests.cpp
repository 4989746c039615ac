#include "support/app/FaultRun.h"

#include <iostream>

/* Every fault at every step of four roads: a full read of a Calder, a full read of a Norrim, a
   change of preset on a read Calder (its write and the re-read of the preset), and the programming
   of a whole image into a Calder's host core. Each case injects one fault at one request, checks
   what the user is shown and what the model or the flash holds, then brings the product back: read
   in full after a replug, back on its preset with every value of it read, or restored to the image
   and running its application.

   The test command runs a sample of each road: its first and last ten requests, and between them
   every 50th request of a read, every 10th of a preset change, and every 200th of the flash road,
   whose middle is the same pair of requests (a block's address, then its words) block after block:
   there the sampled request and the one after it, so that both requests of a block are met, and a
   spoilt answer's byte (chosen by the request's index) falls on each byte of both answers.
   Each road and fault is a test of its own. With PELLION_FAULT_MATRIX=full in the environment every
   request is run, and PELLION_FAULT_PART=k/n runs only the k-th of every n of them, from 0
   (scripts/faults). */

namespace
{
    enum class Road { calderRead, norrimRead, calderPresetChange, calderFlash };

    struct MatrixCase
    {
        Road road;
        FaultRunFixture::Fault fault;
        int spacing;    ///< every spacing-th request between the first and last ten is sampled
        int stepLength; ///< with this many requests from it: the requests of one step of the road
        std::string name;
    };

    void PrintTo (const MatrixCase& c, std::ostream* os)  { *os << c.name; }

    std::vector<MatrixCase> everyRoadAndFault()
    {
        struct RoadSample { Road road; const char* name; int spacing; int stepLength; };
        const RoadSample roads[] = { { Road::calderRead,  "calderRead",   50, 1 },
                                     { Road::norrimRead,  "norrimRead",   50, 1 },
                                     { Road::calderPresetChange, "calderPresetChange", 10, 1 },
                                     { Road::calderFlash, "calderFlash", 200, 2 } };
        std::vector<MatrixCase> cases;

        for (auto& [road, roadName, spacing, stepLength] : roads)
            for (auto& [fault, faultName] : FaultRunFixture::allFaults())
                cases.push_back ({ road, fault, spacing, stepLength, std::string (roadName) + "_" + faultName });

        return cases;
    }

    bool everyIndexWanted()
    {
        return juce::SystemStats::getEnvironmentVariable ("PELLION_FAULT_MATRIX", {}) == "full";
    }

    /** The part of the indexes this process runs: every n-th from the k-th ("k/n"), or all. */
    std::vector<int> partOf (const std::vector<int>& indexes, juce::String& partName)
    {
        const auto part = juce::SystemStats::getEnvironmentVariable ("PELLION_FAULT_PART", {});
        const int k = part.upToFirstOccurrenceOf ("/", false, false).getIntValue();
        const int n = part.fromFirstOccurrenceOf ("/", false, false).getIntValue();

        if (n <= 1 || ! juce::isPositiveAndBelow (k, n))
            return indexes;

        partName = " (part " + juce::String (k + 1) + " of " + juce::String (n) + ")";
        std::vector<int> result;

        for (size_t i = (size_t) k; i < indexes.size(); i += (size_t) n)
            result.push_back (indexes[i]);

        return result;
    }
}

class FaultMatrix : public FaultRunFixture,
                    public ::testing::WithParamInterface<MatrixCase> {};

TEST_P (FaultMatrix, EveryFaultEndsInAStateTheUserRecoversFrom)
{
    const auto& c = GetParam();
    const int roadLength = c.road == Road::calderFlash        ? startFlashRoad()
                         : c.road == Road::calderPresetChange ? startPresetChangeRoad()
                                                              : startReadRoad (c.road == Road::norrimRead ? productNorrim : productCalder);
    ASSERT_GT (roadLength, 0);

    juce::String partName;
    const auto indexes = partOf (indexesToRun (roadLength, c.spacing, c.stepLength, everyIndexWanted()), partName);
    const auto started = juce::Time::getMillisecondCounter();
    int run = 0;

    for (auto index : indexes)
    {
        const auto problems = c.road == Road::calderFlash        ? runFlashCase (c.fault, index)
                            : c.road == Road::calderPresetChange ? runPresetChangeCase (c.fault, index)
                                                                 : runReadCase (c.fault, index);
        ++run;

        // After a case gone wrong the product and the tool may be anywhere: the run stops there.
        if (! problems.isEmpty())
        {
            ADD_FAILURE() << c.name << ", request " << index << " of " << roadLength << ":\n"
                          << problems.joinIntoString ("\n");
            break;
        }
    }

    std::cout << "fault matrix " << c.name << partName << ": " << run << " of " << indexes.size() << " cases run on a road of "
              << roadLength << " requests, " << (::testing::Test::HasFailure() ? "FAILED" : "all ended well") << ", "
              << (juce::Time::getMillisecondCounter() - started) / 1000.0 << " s" << std::endl;
}

INSTANTIATE_TEST_SUITE_P (Faults, FaultMatrix, ::testing::ValuesIn (everyRoadAndFault()),
                          [] (const auto& info) { return info.param.name; });
