#include "support/app/SimTestSupport.h"
#include "support/app/NotedEdits.h"
#include "support/app/ComponentSearch.h"
#include "app/WebEndpoints.h"
#include "editors/Filter.h"
#include "routing/RouterMidi.h"

// A product lost less than a second after the user's last edits: the box that tells of the loss
// names every edit the product did not get, the rows the routing grid holds in its debounce as the
// filter edit marked at once. The whole main component against a simulated Jorvek, on the virtual
// clock; one test per process.

class ProductLossEdits : public SimulatedAppFixture
{
protected:
    void SetUp() override
    {
        SimulatedAppFixture::SetUp();

        // The firmware check that follows the connection is answered at once, with no catalogue.
        main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    }

    RouterListMidi& grid()
    {
        auto& g = *main->getRouter()->getRouterList();
        g.rebuildIfScheduled();
        return g;
    }

    /** Pumps until the monitor's next tick has looked at the ports. */
    bool pumpUntilNextTick()
    {
        const auto looks = ports->getScanTimes().size();
        return pumpUntil ([&] { return ports->getScanTimes().size() > looks; }, 2000);
    }
};

TEST_F (ProductLossEdits, ARouteAndAFilterEditOfTheLastSecondAreBothNamedInTheBox)
{
    using namespace ComponentSearch;
    auto product = plugInPatterned();

    // Just after a tick: the next one notices the loss before either debounce ends.
    ASSERT_TRUE (pumpUntilNextTick());

    auto& filterTab = *main->getFilter();
    childrenOfType<juce::ComboBox> (filterTab)[0]->setSelectedId (2, juce::sendNotificationSync);
    auto& channel = buttonWithText<juce::TextButton> (filterTab, "5");
    ASSERT_TRUE (channel.isEnabled());
    channel.triggerClick();
    pump (20);
    const auto filterEdits = device().describeEdits (device().getHeldEdits());
    ASSERT_EQ (filterEdits.size(), 1) << filterEdits.joinIntoString ("\n");

    std::vector<NotedEdit> routes;
    ASSERT_TRUE (clickRouteAndNote (grid(), device(), 16, 25, routes, [this] { pump (20); }));
    ASSERT_TRUE (grid().isTimerRunning()) << "the route waits for the grid's debounce";

    product->unplug();
    ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 3000));
    const auto noticed = deviceClockNow();

    // The ports are looked at by the monitor's tick, not before every write: an edit whose debounce
    // ends between the unplug and that tick may go into the dead port, and is named below with the
    // others. Nothing goes out once the loss was noticed.
    auto nothingWritten = [this, noticed]
    {
        for (const int kind : { kindRouter, kindChannelFilter })
            for (auto& sent : ports->getSentRequests (-1, SYSX_TYPE_WRITE, kind))
                if (sent.time > noticed)
                    return false;

        return true;
    };

    ASSERT_TRUE (nothingWritten()) << "an edit went out after the loss was noticed";

    // One box, naming both edits.
    ASSERT_EQ (main->boxes.size(), 1) << main->boxes.joinIntoString ("\n\n");
    const auto& box = main->boxes[0];
    EXPECT_TRUE (box.startsWith ("The device was disconnected")) << box;
    EXPECT_TRUE (box.contains (filterEdits[0])) << box;
    EXPECT_TRUE (box.contains (routes[0].name)) << routes[0].name << " is not named in:\n" << box;

    // Nothing of them goes out later either.
    pump (2000);
    EXPECT_FALSE (grid().isTimerRunning());
    EXPECT_TRUE (nothingWritten());
}
