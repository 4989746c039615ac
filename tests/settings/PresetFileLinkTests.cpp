#include "support/app/PresetBarTestSupport.h"

// A preset's file stays linked to the preset of the product it was read into or written from: the
// same product plugged in again (the same serial) still has it, and the quit prompt offers what
// differs from it; another product starts without files; and while the product is away nothing of
// the tool's defaults is offered for the file. One main component per process.

namespace
{
    enum class Then { sameProductBack, otherProductPlugged, productStaysAway };

    struct LinkCase
    {
        const char* name;
        Then then;
        bool linked, offered;
    };

    void PrintTo (const LinkCase& c, std::ostream* os)  { *os << c.name; }
}

class PresetFileLink : public PresetBarFixture,
                       public ::testing::WithParamInterface<LinkCase> {};

TEST_P (PresetFileLink, FollowsTheProductsSerialAcrossAReplug)
{
    const auto& c = GetParam();
    auto product = connect();
    const int preset = device().currentPreset;
    const auto file = folder.folder.getChildFile ("Live.pvp");

    // Saved, then a route changed and written: the product's preset differs from its file.
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    const auto url = juce::URL (file).toString (false);
    ASSERT_EQ (presets().presetFileUrls[preset], url);
    const auto saved = file.loadFileAsString();

    device().routerMasks[preset][2] ^= 0x10;
    device().markForWrite (kindRouter, 2);
    ASSERT_TRUE (device().sendPending());
    ASSERT_TRUE (runChainToEnd());
    ASSERT_EQ (product->getProduct().getSettings().routerMasks[preset][2], device().routerMasks[preset][2]);

    switch (c.then)
    {
        case Then::sameProductBack:
            product->replug();
            ASSERT_TRUE (pumpUntilReadEnds (20000, 2)) << main->statusLabel->getText();
            break;

        case Then::otherProductPlugged:
        {
            const auto store = product->getProduct().getSettings();
            ports->removeProduct (product);
            ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 5000));

            auto config = jorvekConfig ({ 4, 5 });
            config.serial[2] ^= 0x1234;
            product = addProduct (config, false);
            product->getProduct().setSettings (store);
            product->plugIn();
            ASSERT_TRUE (pumpUntilReadEnds (20000, 2)) << main->statusLabel->getText();
            break;
        }

        case Then::productStaysAway:
            product->unplug();
            ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 5000));
            break;
    }

    if (c.then != Then::productStaysAway)
        ASSERT_EQ (device().currentPreset, preset) << "the product is back on the preset the file belongs to";

    EXPECT_EQ (presets().presetFileUrls[preset], c.linked ? url : juce::String());

    int quits = 0, stays = 0;
    presets().confirmSaveOnQuit ([&quits] { ++quits; }, [&stays] { ++stays; });
    ASSERT_TRUE (pumpUntil ([&] { return quits + stays > 0 || ! main->openBoxes.empty(); }, 2000)) << "the quit was not answered";

    const bool offered = ! main->openBoxes.empty() && main->openBoxes.front().options.getTitle() == "Save presets file(s)";
    EXPECT_EQ (offered, c.offered) << main->boxes.joinIntoString ("\n");
    EXPECT_EQ (quits, c.offered ? 0 : 1);

    if (offered)
    {
        ASSERT_TRUE (main->answerBox ("Yes, save file(s)"));
        ASSERT_TRUE (pumpUntil ([&quits] { return quits == 1; }, 5000));
        EXPECT_TRUE (juce::JSON::parse (file)["Router"][2] == juce::String::toHexString ((juce::int64) device().routerMasks[preset][2]).toUpperCase())
            << file.loadFileAsString();
    }
    else
    {
        EXPECT_EQ (file.loadFileAsString(), saved) << "the file was written";
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, PresetFileLink,
                          ::testing::Values (LinkCase { "sameProductBack", Then::sameProductBack, true, true },
                                             LinkCase { "otherProductPlugged", Then::otherProductPlugged, false, false },
                                             LinkCase { "productStaysAway", Then::productStaysAway, true, false }),
                          [] (const auto& info) { return std::string (info.param.name); });
