#include "support/app/SimTestSupport.h"
#include "support/headless/ChainTestSupport.h"
#include "support/app/ComponentSearch.h"
#include "support/headless/SettingsCells.h"
#include "routing/RouterMidi.h"
#include "editors/Mapper.h"
#include "editors/Filter.h"
#include "settings/Presets.h"
#include "settings/PresetFileWriter.h"

// The roads that write many settings at once, or write while other work is out, each with an answer
// lost at one of its first three requests while the monitor looks every second and an edit's
// debounce ends inside the reply wait. Afterwards the tool holds every value of the product, what
// did not reach the product is named to the user, and the preset bar shows the product's preset.
// The whole main component against a simulated Jorvek, on the virtual clock; one test per process.

namespace
{
    using Fault = SimulatedProductRunner::FaultOnTheWay;
    using namespace ComponentSearch;

    enum class Road { presetLoad, resetRouter, clearRouter, resetAllMappers, trsEditDuringRowWrite, presetChangeDuringDebounce, closeRoad };

    struct RoadCase
    {
        const char* name;
        Road road;
        int lostAt;   ///< the request of the road whose answer is lost, from 0
    };

    void PrintTo (const RoadCase& c, std::ostream* os)  { *os << c.name; }

    /** A settings value of a preset as the user set it: kind, item and its words. */
    struct Setting
    {
        int kind, item;
        std::vector<juce::uint32> words;
    };

    /** The preset's router rows, filter entries, mappers and TRS word of the model or of a store. */
    template <typename ValueOf>
    std::vector<Setting> settingsOfPreset (ValueOf&& valueOf)
    {
        std::vector<Setting> settings;

        for (int row = 0; row < 30; ++row)                    settings.push_back ({ kindRouter, row, valueOf (kindRouter, row) });
        for (int entry = 0; entry < 60; ++entry)              settings.push_back ({ kindChannelFilter, entry, valueOf (kindChannelFilter, entry) });
        for (int entry = 0; entry < 60; ++entry)              settings.push_back ({ kindMessageFilter, entry, valueOf (kindMessageFilter, entry) });
        for (int mapper = 0; mapper < 24; ++mapper)           settings.push_back ({ kindMapper, mapper, valueOf (kindMapper, mapper) });
        settings.push_back ({ kindTrsType, 0, valueOf (kindTrsType, 0) });
        return settings;
    }

    std::vector<Setting> modelSettings (const MidiController& d, int p)
    {
        return settingsOfPreset ([&d, p] (int kind, int item) -> std::vector<juce::uint32>
        {
            switch (kind)
            {
                case kindRouter:        return { d.routerMasks[p][item] };
                case kindChannelFilter: return { d.filterChannels[p][item] };
                case kindMessageFilter: return { d.filterStatus[p][item] };
                case kindMapper:        { std::vector<juce::uint32> w; for (int i = 0; i < 6; ++i) w.push_back (d.mapperRecords[p][item].getWord (i)); return w; }
                default:                return { (juce::uint32) d.trsType[p] };
            }
        });
    }

    std::vector<Setting> storeSettings (const SimulatedProduct::Settings& s, int p)
    {
        return settingsOfPreset ([&s, p] (int kind, int item) -> std::vector<juce::uint32>
        {
            switch (kind)
            {
                case kindRouter:        return { s.routerMasks[p][item] };
                case kindChannelFilter: return { s.filterChannels[p][item] };
                case kindMessageFilter: return { s.filterStatus[p][item] };
                case kindMapper:        { std::vector<juce::uint32> w; for (int i = 0; i < 6; ++i) w.push_back (s.mappers[p][item].getWord (i)); return w; }
                default:                return { s.trsType[p] };
            }
        });
    }
}

class LostAnswerRoad : public SimulatedAppFixture,
                       public ::testing::WithParamInterface<RoadCase>
{
protected:
    static constexpr int editedByTheWay = 20;   ///< the row a click edits inside the reply wait

    std::shared_ptr<SimulatedProductRunner> connect()
    {
        auto product = plugInPatterned();
        product->getProduct().clearAppliedWrites();
        grid().rebuildIfScheduled();
        return product;
    }

    RouterListMidi& grid()  { return *main->getRouter()->getRouterList(); }

    /** A click on a route of the grid, as the user makes it: the row's write goes out a second later. */
    void clickRoute (int row, int output)
    {
        grid().rebuildIfScheduled();
        grid().inputButtons[row]->setToggleState (true, juce::dontSendNotification);
        grid().toggleRoute (output);
    }

    bool noEditorHoldsEdits()
    {
        return ! grid().isTimerRunning() && ! main->getFilter()->isTimerRunning() && ! main->getMapper()->isTimerRunning();
    }

    /** The tool is idle and back on its feet: everything known, nothing waits or is held. */
    bool settled()
    {
        auto& d = device();
        return d.waitingForReply == 0 && ! d.hasAnyWork() && ! d.isRecoveryPaused() && ! d.isInLostAnswerEpisode()
            && d.isEverythingKnown() && noEditorHoldsEdits();
    }

    /** Starts the road: the edits it makes are in the model when it returns. */
    void startRoad (Road road, SimulatedProductRunner& product)
    {
        auto& d = device();

        switch (road)
        {
            case Road::presetLoad:
            {
                // A file of this preset whose routing differs in every row.
                for (int row = 0; row < 30; ++row)
                    d.routerMasks[0][row] ^= 0x3u;

                const auto text = PresetFileWriter::createText (d, 0, "Loaded");

                for (int row = 0; row < 30; ++row)
                    d.routerMasks[0][row] ^= 0x3u;

                presetFile = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("Loaded.pvp");
                ASSERT_TRUE (presetFile.replaceWithText (text));
                ASSERT_EQ (main->getPresets()->loadPresetFile (juce::URL (presetFile), 0, true), juce::String());
                break;
            }

            case Road::resetRouter:      main->getRouter()->buttonReset->triggerClick(); pump (10); break;
            case Road::clearRouter:      main->getRouter()->buttonClear->triggerClick(); pump (10); break;
            case Road::resetAllMappers:  buttonWithText<juce::TextButton> (*main->getMapper(), "Reset all mappers").triggerClick(); pump (10); break;

            case Road::trsEditDuringRowWrite:
                clickRoute (16, 3);
                clickRoute (17, 3);
                ASSERT_TRUE (pumpUntil ([&d] { return d.isAwaitingReply() && d.awaitedReply.kind == kindRouter; }, 3000));
                d.trsType[0] ^= (juce::int32) (1u << 16);
                d.writeTrsTypes();
                break;

            case Road::presetChangeDuringDebounce:
                clickRoute (16, 3);
                pump (300);
                main->getPresets()->setActivePreset (2);
                break;

            case Road::closeRoad:
                clickRoute (16, 3);
                d.filterChannels[0][3] ^= 1u;
                d.markForWrite (kindChannelFilter, 3);
                d.trsType[0] ^= (juce::int32) (1u << 16);
                d.markForWrite (kindTrsType, 0);
                main->quitSequence.begin();
                break;
        }

        juce::ignoreUnused (product);
    }

    juce::File presetFile;
};

TEST_P (LostAnswerRoad, EveryItemHoldsTheProductsValueAndWhatWasNotWrittenIsNamed)
{
    const auto& c = GetParam();
    auto product = connect();
    auto& d = device();
    const auto namedBefore = d.getEditsNotWritten().size();

    product->injectFaultOnce (Fault::dropAnswer, c.lostAt);
    ASSERT_NO_FATAL_FAILURE (startRoad (c.road, *product));

    // The edits as the user made them, all in the preset the product was on.
    constexpr int editedPreset = 0;
    auto intended = modelSettings (d, editedPreset);

    // The answer is lost; while it is awaited, a click on another route ends its debounce inside the
    // reply wait, and the monitor looks every second.
    ASSERT_TRUE (pumpUntil ([&] { return product->faultWasInjected(); }, 5000)) << main->statusLabel->getText();
    const bool clickedByTheWay = d.isAwaitingReply() && c.road != Road::closeRoad;

    if (clickedByTheWay)
    {
        const int preset = d.currentPreset;
        clickRoute (editedByTheWay, 5);

        if (preset == 0)
            for (auto& s : intended)
                if (s.kind == kindRouter && s.item == editedByTheWay)
                    s.words = { d.routerMasks[0][editedByTheWay] };
    }

    // The close road stops with a box that names what was not written; the user stays.
    if (c.road == Road::closeRoad)
    {
        ASSERT_TRUE (pumpUntil ([this] { return ! main->openBoxes.empty(); }, 10000)) << main->statusLabel->getText();
        // The writes go out in kind order: the route, the filter, the TRS types.
        const char* lostWrite[] = { "the routing of USB-C Virtual In 1", "the channel filter of", "the TRS types" };
        EXPECT_TRUE (main->boxes[main->boxes.size() - 1].contains (lostWrite[c.lostAt])) << main->boxes.joinIntoString ("\n");
        EXPECT_TRUE (product->getReceivedMessages().size() > 0);
        ASSERT_TRUE (main->answerBox ("Cancel"));
        EXPECT_FALSE (main->quitSequence.isUnderWay());
    }

    ASSERT_TRUE (pumpUntil ([this] { return settled(); }, 20000))
        << main->statusLabel->getText() << ", paused " << (int) d.isRecoveryPaused() << ", unanswered "
        << (int) d.isInLostAnswerEpisode() << ", known " << (int) d.isEverythingKnown();
    ASSERT_TRUE (product->waitUntilIdle (2000));
    pump (10);

    // The tool is on the product's preset, and so is the bar.
    const int productPreset = product->getProduct().getCurrentPreset();
    EXPECT_EQ ((int) d.currentPreset, productPreset);
    EXPECT_EQ (main->getPresets()->getActivePreset(), productPreset);

    // Every item holds what the product holds.
    const auto store = product->getProduct().getSettings();
    const SettingsCells::ReadExtent jorvek { 30, 16, 24, 6, true, false, true };
    EXPECT_EQ (SettingsCells::findDifferences (d, store, productPreset, jorvek), juce::StringArray());

    // Every edit the product does not hold is named to the user.
    const auto& named = d.getEditsNotWritten();
    auto isNamed = [&] (int kind, int item)
    {
        for (size_t i = namedBefore; i < named.size(); ++i)
            if (named[i].kind == kind && named[i].item == item)
                return true;

        return false;
    };

    const auto held = storeSettings (store, editedPreset);
    int notWritten = 0;

    for (size_t i = 0; i < intended.size(); ++i)
    {
        if (held[i].words != intended[i].words)
        {
            ++notWritten;
            EXPECT_TRUE (isNamed (intended[i].kind, intended[i].item))
                << "kind " << intended[i].kind << " item " << intended[i].item << " was neither written nor named";
        }
    }

    EXPECT_LE (main->deviceAlerts.size(), 1) << main->deviceAlerts.joinIntoString ("\n");

    // A preset file not written whole is not shown as loaded.
    if (c.road == Road::presetLoad && notWritten > 0)
        EXPECT_EQ (d.presetModified[0], 1);
}

INSTANTIATE_TEST_SUITE_P (Roads, LostAnswerRoad, ::testing::Values (
    RoadCase { "presetLoad_0", Road::presetLoad, 0 },
    RoadCase { "presetLoad_1", Road::presetLoad, 1 },
    RoadCase { "presetLoad_2", Road::presetLoad, 2 },
    RoadCase { "resetRouter_0", Road::resetRouter, 0 },
    RoadCase { "resetRouter_1", Road::resetRouter, 1 },
    RoadCase { "resetRouter_2", Road::resetRouter, 2 },
    RoadCase { "clearRouter_0", Road::clearRouter, 0 },
    RoadCase { "clearRouter_1", Road::clearRouter, 1 },
    RoadCase { "clearRouter_2", Road::clearRouter, 2 },
    RoadCase { "resetAllMappers_0", Road::resetAllMappers, 0 },
    RoadCase { "resetAllMappers_1", Road::resetAllMappers, 1 },
    RoadCase { "resetAllMappers_2", Road::resetAllMappers, 2 },
    RoadCase { "trsEditDuringRowWrite_0", Road::trsEditDuringRowWrite, 0 },
    RoadCase { "trsEditDuringRowWrite_1", Road::trsEditDuringRowWrite, 1 },
    RoadCase { "trsEditDuringRowWrite_2", Road::trsEditDuringRowWrite, 2 },
    RoadCase { "presetChangeDuringDebounce_0", Road::presetChangeDuringDebounce, 0 },
    RoadCase { "presetChangeDuringDebounce_1", Road::presetChangeDuringDebounce, 1 },
    RoadCase { "presetChangeDuringDebounce_2", Road::presetChangeDuringDebounce, 2 },
    RoadCase { "closeRoad_0", Road::closeRoad, 0 },
    RoadCase { "closeRoad_1", Road::closeRoad, 1 },
    RoadCase { "closeRoad_2", Road::closeRoad, 2 }),
    [] (const auto& info) { return std::string (info.param.name); });
