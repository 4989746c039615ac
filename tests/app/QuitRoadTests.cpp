// The road from the close button to the quit, against a simulated product: edits still held by an
// editor's debounce and a preset load under way reach the product before it is told that the tool
// goes, and the preset files offered at quit are written, or their failure shown, whatever becomes
// of the product meanwhile. Every test builds a main component: one per process (ctest).

#include "support/app/PresetBarTestSupport.h"
#include "support/app/ComponentSearch.h"
#include "support/app/CurveEditorTestSupport.h"
#include "support/headless/MessagePump.h"
#include "app/QuitSequence.h"
#include "app/AsyncMessageCallBacks.h"
#include "support/app/FirmwareImages.h"
#include "support/headless/LocalHttpServer.h"
#include "app/FirmwareUpdateOffer.h"
#include "app/FirmwareUpgradeController.h"
#include "app/FileDownloadThread.h"
#include "app/WebEndpoints.h"
#include "routing/RouterMidi.h"

#include <sys/stat.h>
#include <unistd.h>

using namespace ComponentSearch;
using namespace ChainTest;

namespace
{
    bool quitRequested()  { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

    bool isCloseConnection (const juce::MidiMessage& message)
    {
        const auto* d = message.getRawData();
        return message.isSysEx() && message.getRawDataSize() >= 10 && d[6] == SYSX_TYPE_COMMAND && d[7] == SYSX_CMD_CLOSE_CONNECTION;
    }

    /** The simulated ports, also noting how the tool stood whenever a close-connection request left it. */
    class WatchedPorts : public ObservedPortSystem
    {
    public:
        struct CloseSeen
        {
            bool replyAwaited = false;
            int firstPendingKind = 0;
        };

        std::unique_ptr<Output> openOutput (const juce::String& identifier) override
        {
            auto port = ObservedPortSystem::openOutput (identifier);
            return port != nullptr ? std::make_unique<WatchedOutput> (*this, std::move (port)) : nullptr;
        }

        std::vector<CloseSeen> closes;

    private:
        class WatchedOutput : public Output
        {
        public:
            WatchedOutput (WatchedPorts& ownerPorts, std::unique_ptr<Output> port) : owner (ownerPorts), inner (std::move (port)) {}

            void sendMessageNow (const juce::MidiMessage& message) override
            {
                // The tool sends on its message thread: its state is read as it was when the request left.
                if (isCloseConnection (message))
                    if (auto* device = MidiController::getInstance())
                        owner.closes.push_back ({ device->isAwaitingReply(), device->getFirstPendingKind() });

                inner->sendMessageNow (message);
            }

            void discardPendingMessages() override  { inner->discardPendingMessages(); }

        private:
            WatchedPorts& owner;
            std::unique_ptr<Output> inner;
        };
    };

    juce::String hexTable (const juce::uint32* values, int count)
    {
        juce::StringArray texts;

        for (int i = 0; i < count; ++i)
            texts.add (juce::String::toHexString (values[i]));

        return texts.joinIntoString (" ");
    }

    juce::String hexTable (const juce::uint16* values, int count)
    {
        juce::StringArray texts;

        for (int i = 0; i < count; ++i)
            texts.add (juce::String::toHexString ((int) values[i]));

        return texts.joinIntoString (" ");
    }

    juce::String mapperTable (const MapperRecord* records, int count)
    {
        juce::StringArray texts;

        for (int m = 0; m < count; ++m)
            for (int w = 0; w < 6; ++w)
                texts.add (juce::String::toHexString (records[m].getWord (w)));

        return texts.joinIntoString (" ");
    }
}

//==============================================================================
class QuitRoad : public PresetBarFixture
{
protected:
    void SetUp() override
    {
        PresetBarFixture::SetUp();

        // No port is open yet: the watched ports take the observed ones' place.
        watched = std::make_shared<WatchedPorts>();
        ports = watched;
        MidiPortSystem::install (ports);
    }

    /** What the window's close button does. */
    void pressCloseButton()  { main->quitSequence.begin(); }

    /** The router grid of the tab, built. */
    RouterListMidi& routerGrid()
    {
        auto& grid = *main->getRouter()->getRouterList();
        grid.rebuildIfScheduled();
        return grid;
    }

    /** A route clicked in the router grid, as the user clicks it (a click arrives through the
        message loop): it waits a second to be written. */
    void clickRoute (int input, int output)
    {
        ASSERT_TRUE (routerGrid().inputButtons[input]->isEnabled());
        routerGrid().inputButtons[input]->triggerClick();
        pump (20);
        ASSERT_TRUE (routerGrid().outputToggles[output]->isEnabled());
        routerGrid().outputToggles[output]->triggerClick();
        pump (20);
    }

    /** "Manual update" ticked and a firmware file for the product's host core loaded, as the user does. */
    Upgrader& loadFirmwareByHand()
    {
        auto& firmwareTab = *main->getUpgrader();
        firmwareTab.manualUpdateToggle->setToggleState (true, juce::sendNotificationSync);
        firmwareTab.loadFirmwareFile (FirmwareImages::writeFirmwareFile (FirmwareImages::makeFirmware (38, 600)));
        EXPECT_GT (device().firmwareImageSize, 0u);
        return firmwareTab;
    }

    bool waitForOpenBox (int timeoutMs = 10000)
    {
        return pumpUntil ([this] { return ! main->openBoxes.empty(); }, timeoutMs);
    }

    /** Every request the product received, described; the keep-alive bytes left out. */
    juce::StringArray received (SimulatedProductRunner& product)
    {
        EXPECT_TRUE (product.waitUntilIdle (3000));
        return juce::StringArray::fromLines (requestsOf (product));
    }

    /** The close-connection went out once, last, while no reply was awaited and nothing waited to go out. */
    void expectClosedLast (SimulatedProductRunner& product)
    {
        const auto requests = received (product);
        ASSERT_FALSE (requests.isEmpty());
        EXPECT_EQ (requests[requests.size() - 1], "command 7") << requests.joinIntoString ("\n");
        EXPECT_EQ (requests.indexOf ("command 7"), requests.size() - 1) << requests.joinIntoString ("\n");

        ASSERT_EQ (watched->closes.size(), 1u);
        EXPECT_FALSE (watched->closes[0].replyAwaited);
        EXPECT_EQ (watched->closes[0].firstPendingKind, 0xFF);

        // Every write the product received was acknowledged.
        int writes = 0, acknowledgements = 0;

        for (auto& r : requests)
            writes += r.startsWith ("write") ? 1 : 0;

        for (auto& m : product.getSentMessages())
            acknowledgements += m.getSize() > 7 && static_cast<const juce::uint8*> (m.getData())[6] == SYSX_TYPE_WRITE + 0x40 ? 1 : 0;

        EXPECT_GT (writes, 0);
        EXPECT_EQ (acknowledgements, writes);
    }

    std::shared_ptr<WatchedPorts> watched;
};

//==============================================================================
class QuitRoadHeldEdit;

/** An edit the user makes in one of the debounced editors, and the kind of the table it changes. */
struct HeldEditCase
{
    const char* name;
    int kind;
    std::function<void (QuitRoadHeldEdit&)> edit;
};

void PrintTo (const HeldEditCase& c, std::ostream* os)  { *os << c.name; }

class QuitRoadHeldEdit : public QuitRoad,
                         public ::testing::WithParamInterface<HeldEditCase>
{
public:
    using QuitRoad::clickRoute;
    MainComponent& mainComponent()  { return *main; }

    /** The edited table as the product stores it, and as the tool holds it. */
    juce::String storeTable (SimulatedProductRunner& product, int kind)
    {
        const auto store = product.getProduct().getSettings();
        const int p = device().currentPreset;
        const int ports = device().getNumUsbHostPorts() + device().getNumLocalPorts();

        switch (kind)
        {
            case kindRouter:         return hexTable (store.routerMasks[p], ports);
            case kindChannelFilter:  return hexTable (store.filterChannels[p], 2 * ports);
            case kindMapper:         return mapperTable (store.mappers[p], device().getNumMappers());
            case kindVelocityCurve:  return hexTable (&store.userCurves[0][0], 4 * MidiController::numCurveWords);
            default:                 return {};
        }
    }

    juce::String modelTable (int kind)
    {
        const int p = device().currentPreset;
        const int ports = device().getNumUsbHostPorts() + device().getNumLocalPorts();

        switch (kind)
        {
            case kindRouter:         return hexTable (device().routerMasks[p], ports);
            case kindChannelFilter:  return hexTable (device().filterChannels[p], 2 * ports);
            case kindMapper:         return mapperTable (device().mapperRecords[p], device().getNumMappers());
            case kindVelocityCurve:  return hexTable (&device().userCurves[0][0], 4 * MidiController::numCurveWords);
            default:                 return {};
        }
    }
};

TEST_P (QuitRoadHeldEdit, TheProductHoldsTheEditBeforeItIsToldThatTheToolGoes)
{
    const auto& c = GetParam();
    auto product = connect();
    const auto before = storeTable (*product, c.kind);

    c.edit (*this);
    ASSERT_NE (modelTable (c.kind), before) << "the edit changed nothing";
    EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_WRITE, c.kind).empty()) << "the edit still waits for its debounce";

    pressCloseButton();
    ASSERT_TRUE (pumpUntil (quitRequested, 15000)) << main->statusLabel->getText();

    EXPECT_EQ (storeTable (*product, c.kind), modelTable (c.kind));
    EXPECT_TRUE (main->statusWasShown (QuitSequence::writingStatus));
    expectClosedLast (*product);
}

INSTANTIATE_TEST_SUITE_P (Editors, QuitRoadHeldEdit, ::testing::Values (
    HeldEditCase { "router", kindRouter, [] (QuitRoadHeldEdit& t)
    {
        t.clickRoute (16, 25);
    } },
    HeldEditCase { "filter", kindChannelFilter, [] (QuitRoadHeldEdit& t)
    {
        auto& tab = *t.mainComponent().getFilter();
        childrenOfType<juce::ComboBox> (tab)[0]->setSelectedId (2, juce::sendNotificationSync);
        auto& channel = buttonWithText<juce::TextButton> (tab, "5");
        ASSERT_TRUE (channel.isEnabled());
        channel.triggerClick();
        MessagePump::runFor (20);
    } },
    HeldEditCase { "mapper", kindMapper, [] (QuitRoadHeldEdit& t)
    {
        auto& tab = *t.mainComponent().getMapper();
        t.mainComponent().tabs->setCurrentTabIndex (1);
        childrenOfType<juce::TabbedComponent> (tab)[0]->setCurrentTabIndex (0);
        auto& page = *tab.getPage (0);
        page.inStatusCombo->setSelectedId (1, juce::sendNotificationSync);
        page.inputPortCombo->setSelectedId (1, juce::sendNotificationSync);
        page.outStatusCombo->setSelectedId (2, juce::sendNotificationSync);
    } },
    HeldEditCase { "curves", kindVelocityCurve, [] (QuitRoadHeldEdit& t)
    {
        auto& main = t.mainComponent();
        main.tabs->setCurrentTabIndex (1);

        // The editor reads the curves when it first opens; the stroke follows once they are in.
        buttonWithText<juce::TextButton> (*main.getMapper(), "Edit curves").triggerClick();
        auto& d = *MidiController::getInstance();
        ASSERT_TRUE (MessagePump::runUntil ([&d] { return d.waitingForReply == 0 && d.areKnown (kindVelocityCurve, 0, d.getNumVelocityCurves()); }, 5000));

        auto& editor = *main.getMapper()->getCurveEditor();
        editor.curveSelector.setSelectedId (2, juce::sendNotificationSync);
        CurveEditorTest::DrawingMouse mouse (editor.drawingArea);
        mouse.press (0, 127 - 30);
        mouse.drag (127, 127 - 30);
        mouse.release();
    } }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
TEST_F (QuitRoad, APresetLoadUnderWayArrivesWholeBeforeTheClose)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Load.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    product->clearLogs();

    // Every route, channel filter and mapper of the preset differs in the file.
    const int ports = device().getNumUsbHostPorts() + device().getNumLocalPorts();
    const int mappers = device().getNumMappers();

    editFile (file, [ports, mappers] (juce::DynamicObject& f)
    {
        for (int i = 0; i < ports; ++i)
            setArrayValue (f, "Router", i, juce::String::toHexString (0x100 + i));

        for (int i = 0; i < 2 * ports; ++i)
            setArrayValue (f, "FilterChannels", i, juce::String::toHexString (0x200 + i));

        for (int m = 0; m < mappers; ++m)
            f.getProperty ("Mapper")[m].getDynamicObject()->setProperty ("cfg3", juce::String::toHexString (0x300 + m));
    });

    // Each answer takes a while, so that the load is still under way when the window is closed.
    product->setReplyDelay (10);
    loadFrom (file);
    ASSERT_TRUE (device().isAwaitingReply()) << "the load's writes are under way";
    pressCloseButton();
    ASSERT_TRUE (pumpUntil (quitRequested, 20000)) << main->statusLabel->getText();

    const auto store = product->getProduct().getSettings();
    const int p = device().currentPreset;

    for (int i = 0; i < ports; ++i)
        EXPECT_EQ (store.routerMasks[p][i], (juce::uint32) (0x100 + i)) << "route " << i;

    for (int i = 0; i < 2 * ports; ++i)
        EXPECT_EQ (store.filterChannels[p][i], (juce::uint16) (0x200 + i)) << "channel filter " << i;

    for (int m = 0; m < mappers; ++m)
        EXPECT_EQ (store.mappers[p][m].cfg3, (juce::uint32) (0x300 + m)) << "mapper " << m;

    expectClosedLast (*product);
    EXPECT_TRUE (main->boxes.isEmpty()) << "the preset equals its file: nothing to offer";
}

//==============================================================================
/** A preset file the user loaded or saved, whose preset then changes, and what happens to it at quit. */
struct PromptCase
{
    const char* name;
    enum Road { longName, folderGone, productLost, link, readOnly } road;
    bool written;   ///< otherwise an error box names the file
};

void PrintTo (const PromptCase& c, std::ostream* os)  { *os << c.name; }

class QuitPrompt : public QuitRoad,
                   public ::testing::WithParamInterface<PromptCase> {};

TEST_P (QuitPrompt, TheFileIsWrittenOrItsFailureShownAndTheQuitWaitsForTheAnswer)
{
    const auto& c = GetParam();
    auto product = connect();
    auto target = folder.folder.getChildFile ("Set.pvp");    // the file the preset bar keeps
    auto written = target;                                     // the file that holds the text

    switch (c.road)
    {
        case PromptCase::longName:
        {
            // Only a file the user loads can have such a name: the tool never makes one.
            saveTo (target);
            ASSERT_TRUE (runChainToEnd());
            written = target = folder.folder.getChildFile ("A preset whose name is long.pvp");
            ASSERT_TRUE (folder.folder.getChildFile ("Set.pvp").moveFileTo (target));
            loadFrom (target);
            break;
        }
        case PromptCase::folderGone:
            written = target = folder.folder.getChildFile ("stick").getChildFile ("Set.pvp");
            ASSERT_TRUE (target.getParentDirectory().createDirectory());
            saveTo (target);
            break;
        case PromptCase::link:
            written = folder.folder.getChildFile ("real").getChildFile ("Set.pvp");
            ASSERT_TRUE (written.getParentDirectory().createDirectory());
            ASSERT_EQ (symlink ("real/Set.pvp", target.getFullPathName().toRawUTF8()), 0);
            saveTo (target);
            ASSERT_TRUE (target.isSymbolicLink() && written.existsAsFile()) << "saved through the link";
            break;
        case PromptCase::productLost:
        case PromptCase::readOnly:
            saveTo (target);
            break;
    }

    ASSERT_TRUE (runChainToEnd());
    const int preset = device().currentPreset;
    ASSERT_EQ (presets().presetFileUrls[preset], juce::URL (target).toString (false)) << main->boxes.joinIntoString ("\n");
    const auto savedText = written.loadFileAsString();

    if (c.road == PromptCase::folderGone)
        ASSERT_TRUE (target.getParentDirectory().deleteRecursively());

    if (c.road == PromptCase::readOnly)
        ASSERT_EQ (chmod (target.getFullPathName().toRawUTF8(), 0444), 0);

    // A route clicked just before the close.
    clickRoute (16, 25);
    const auto routesAsked = hexTable (device().routerMasks[preset], MidiController::numRouterRows);
    pressCloseButton();

    ASSERT_TRUE (waitForOpenBox());
    ASSERT_EQ (main->openBoxes.front().options.getTitle(), "Save presets file(s)");

    if (c.road == PromptCase::productLost)
    {
        product->unplug();
        ASSERT_TRUE (pumpUntil ([this] { return device().productCode == productNone; }, 5000));
        ASSERT_EQ (presets().presetFileUrls[preset], juce::URL (target).toString (false))
            << "the file stays linked to the product's preset, should the same product come back";
    }

    const auto requestsBeforeAnswer = received (*product);
    ASSERT_TRUE (main->answerBox ("Yes, save file(s)"));

    if (c.written)
    {
        ASSERT_TRUE (pumpUntil (quitRequested, 5000));

        const auto writtenFile = juce::JSON::parse (written);
        ASSERT_TRUE (writtenFile["Router"].isArray()) << written.loadFileAsString();

        juce::StringArray routes;
        for (auto& route : *writtenFile["Router"].getArray())
            routes.add (route.toString().toLowerCase());

        EXPECT_EQ (routes.joinIntoString (" "), routesAsked);
        EXPECT_TRUE (main->openBoxes.empty());
    }
    else
    {
        pump (700);
        EXPECT_FALSE (quitRequested()) << "the quit waits for the user's choice";
        ASSERT_EQ (main->openBoxes.size(), 1u);
        const auto& box = main->openBoxes.front().options;
        EXPECT_EQ (box.getTitle(), "Error");
        EXPECT_TRUE (box.getMessage().contains (target.getFullPathName())) << box.getMessage();
        EXPECT_TRUE (box.getMessage().contains ("Error: Cannot create output file")) << box.getMessage();
        EXPECT_EQ (received (*product), requestsBeforeAnswer) << "nothing sent while the box waits";
        EXPECT_EQ (written.existsAsFile() ? written.loadFileAsString() : juce::String(), c.road == PromptCase::readOnly ? savedText : "");

        ASSERT_TRUE (main->answerBox ("Quit anyway"));
        ASSERT_TRUE (pumpUntil (quitRequested, 3000));
    }

    // The product, where it is still there, is told last.
    if (c.road != PromptCase::productLost)
        EXPECT_EQ (received (*product).joinIntoString ("\n").fromLastOccurrenceOf ("\n", false, false), "command 7");
    else
        EXPECT_TRUE (watched->closes.empty());

    if (c.road == PromptCase::link)
        EXPECT_TRUE (target.isSymbolicLink());
}

INSTANTIATE_TEST_SUITE_P (Files, QuitPrompt, ::testing::Values (
    PromptCase { "longName",    PromptCase::longName,    true },
    PromptCase { "folderGone",  PromptCase::folderGone,  false },
    PromptCase { "productLost", PromptCase::productLost, true },
    PromptCase { "link",        PromptCase::link,        true },
    PromptCase { "readOnly",    PromptCase::readOnly,    false }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (QuitRoad, StayingOpenAfterAFailedSaveSendsNothingAndTheNextCloseAsksAgain)
{
    auto product = connect();
    const auto target = folder.folder.getChildFile ("stick").getChildFile ("Set.pvp");
    ASSERT_TRUE (target.getParentDirectory().createDirectory());
    saveTo (target);
    ASSERT_TRUE (runChainToEnd());
    ASSERT_TRUE (target.getParentDirectory().deleteRecursively());

    clickRoute (16, 25);
    pressCloseButton();
    ASSERT_TRUE (waitForOpenBox());
    ASSERT_TRUE (main->answerBox ("Yes, save file(s)"));
    ASSERT_TRUE (waitForOpenBox());
    ASSERT_TRUE (main->answerBox ("Cancel"));

    pump (700);
    EXPECT_FALSE (quitRequested());
    EXPECT_TRUE (watched->closes.empty());
    EXPECT_FALSE (main->quitSequence.isUnderWay());

    // The tool runs on; the next close asks again, and "No" quits.
    pressCloseButton();
    ASSERT_TRUE (waitForOpenBox());
    ASSERT_TRUE (main->answerBox ("No"));
    ASSERT_TRUE (pumpUntil (quitRequested, 3000));
    EXPECT_EQ (watched->closes.size(), 1u);
}

TEST_F (QuitRoad, AProductLostWhileAWriteIsAwaitedEndsTheWaitAtOnce)
{
    auto product = connect();

    // The product takes its time to answer: the route's write is still out when it goes.
    product->setReplyDelay (3000);
    clickRoute (16, 25);
    pressCloseButton();
    ASSERT_TRUE (pumpUntil ([this] { return device().isAwaitingReply(); }, 3000));
    product->unplug();

    // The wait ends at once, and the edit gone with the product is named before the tool quits.
    ASSERT_TRUE (waitForOpenBox());
    const auto& box = main->openBoxes.front().options;
    EXPECT_EQ (box.getTitle(), "Settings not written");
    EXPECT_TRUE (box.getMessage().startsWith ("The device was disconnected")) << box.getMessage();
    EXPECT_TRUE (box.getMessage().contains ("the routing of USB-C Virtual In 1 in preset")) << box.getMessage();
    EXPECT_FALSE (quitRequested());
    ASSERT_TRUE (main->answerBox ("Quit anyway"));

    ASSERT_TRUE (pumpUntil (quitRequested, 10000));
    EXPECT_FALSE (main->deviceAlerts.contains (timeoutAlert)) << "the reply's timeout was not waited for";
    EXPECT_EQ (device().productCode, productNone) << "the product was let go";
    EXPECT_TRUE (watched->closes.empty()) << "nothing is sent to a product that is gone";
}

TEST_F (QuitRoad, ClosingDuringASlowReadWithNoEditHeldQuitsWithinTwoSeconds)
{
    // A product that answers each request 150 ms after it, read from the start: the whole read
    // takes over half a minute.
    auto product = addProduct (jorvekConfig ({ 4, 5 }), false);
    product->setReplyDelay (150);
    product->plugIn();

    // Some seconds into the read, nothing edited, the window is closed.
    ASSERT_TRUE (pumpUntil ([this, product] { return device().getConnectionProgress().fullReadRunning && device().isAwaitingReply()
                                            && product->getSentMessages().size() > 40; }, 20000));
    ASSERT_FALSE (device().hasHeldEdits());
    const auto pressed = deviceClockNow();
    pressCloseButton();

    ASSERT_TRUE (pumpUntil (quitRequested, 60000)) << main->statusLabel->getText();
    const auto took = deviceClockNow() - pressed;
    std::cout << "the tool quit " << took << " ms after the close, with " << product->getSentMessages().size()
              << " answers of the read in" << std::endl;

    // Reads still waiting hold nothing the user made: the product is told that the tool goes, and
    // the tool goes half a second later. Nothing claims to be written meanwhile.
    EXPECT_LE (took, 2000u);
    EXPECT_EQ (watched->closes.size(), 1u);
    EXPECT_FALSE (main->statusWasShown (QuitSequence::writingStatus));
}

// A firmware file that a download brings while the quit prompt waits is not taken and starts no
// upgrade: "No" then quits, and the product was never restarted into its bootloader.
TEST_F (QuitRoad, AFirmwareThatArrivesUnderTheQuitPromptStartsNoUpgrade)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Set.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());

    // The preset now differs from its file: the prompt asks about it.
    clickRoute (16, 25);
    pressCloseButton();
    ASSERT_TRUE (waitForOpenBox());
    ASSERT_EQ (main->openBoxes.front().options.getTitle(), "Save presets file(s)");

    main->postCallBacksMessage (firmwareFile, FirmwareImages::makeFirmware (38, 600).hexText, {}, {});
    pump (3000);
    EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty());
    EXPECT_FALSE (main->firmwareUpgrade.isUnderWay());
    EXPECT_FALSE (main->firmwareUpgrade.isStartPending());
    EXPECT_EQ (device().firmwareImageSize, 0u) << "the firmware was taken under the prompt";

    ASSERT_TRUE (main->answerBox ("No"));
    ASSERT_TRUE (pumpUntil (quitRequested, 3000));
    EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty());
    EXPECT_EQ (watched->closes.size(), 1u);
}

// "Start upgrade" pressed while the close road writes an edit starts no upgrade: the tool goes, and
// the product was never restarted into its bootloader.
TEST_F (QuitRoad, StartUpgradePressedWhileTheRoadWritesStartsNoUpgrade)
{
    auto product = connect();
    auto& firmwareTab = loadFirmwareByHand();

    // The product answers slowly: the road is still writing the route when the button is pressed.
    product->setReplyDelay (500);
    clickRoute (16, 25);
    pressCloseButton();
    ASSERT_TRUE (pumpUntil ([this] { return device().isAwaitingReply(); }, 3000));
    ASSERT_EQ (main->statusLabel->getText(), QuitSequence::writingStatus);
    firmwareTab.buttonClicked (firmwareTab.startUpgradeButton.get());

    ASSERT_TRUE (pumpUntil (quitRequested, 10000)) << main->statusLabel->getText();
    EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty());
    EXPECT_TRUE (main->statusWasShown (FirmwareUpgradeController::closingStatus)) << "the refusal was silent";
    expectClosedLast (*product);
}

//==============================================================================
/** "Start upgrade" pressed while an edit waits to be written, then one road that meets the wait. */
struct PressedUpgradeCase
{
    const char* name;
    enum Road
    {
        closeThenCancel,    ///< the close button, and "Cancel" in the quit prompt: the tool stays
        closeThenNo,        ///< the close button, and "No" in the quit prompt: the tool quits
        productLost         ///< the product is unplugged while the edit is written
    } road;
};

void PrintTo (const PressedUpgradeCase& c, std::ostream* os)  { *os << c.name; }

class QuitRoadPressedUpgrade : public QuitRoad,
                               public ::testing::WithParamInterface<PressedUpgradeCase> {};

// What the user pressed is carried out once the user stays, or dropped with a word; a bootloader
// plugged in afterwards takes no image the user did not press for.
TEST_P (QuitRoadPressedUpgrade, TheUpgradeIsCarriedOutOrDroppedAndNoLaterBootloaderTakesItUnasked)
{
    const auto& c = GetParam();
    const juce::String success ("Firmware upgrade finished with SUCCESS, please disconnect the device");

    // The firmware check of each identification finds no catalogue.
    main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    auto product = connect();

    auto programmingStarts = [&product]
    {
        int starts = 0;

        for (auto& block : product->getReceivedMessages())
        {
            const auto* bytes = static_cast<const juce::uint8*> (block.getData());
            starts += block.getSize() >= 10 && (bytes[6] & 0x0F) == SYSX_TYPE_ICSP && bytes[7] == SYSX_CMD_ICSP_START ? 1 : 0;
        }

        return starts;
    };

    // A preset that will differ from its file: the quit prompt asks about it.
    saveTo (folder.folder.getChildFile ("Set.pvp"));
    ASSERT_TRUE (runChainToEnd());

    auto& firmwareTab = loadFirmwareByHand();

    // The product answers slowly: the upgrade still waits for the route to be written.
    product->setReplyDelay (500);
    clickRoute (16, 25);
    firmwareTab.buttonClicked (firmwareTab.startUpgradeButton.get());
    ASSERT_TRUE (main->firmwareUpgrade.isStartPending()) << main->statusLabel->getText();

    switch (c.road)
    {
        case PressedUpgradeCase::closeThenCancel:
        case PressedUpgradeCase::closeThenNo:
            pressCloseButton();
            ASSERT_TRUE (waitForOpenBox());
            ASSERT_EQ (main->openBoxes.front().options.getTitle(), Presets::quitPromptTitle);
            EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty());
            EXPECT_FALSE (main->firmwareUpgrade.isUpgradeRequested()) << "a bootloader would take the image under the prompt";
            ASSERT_TRUE (main->answerBox (c.road == PressedUpgradeCase::closeThenCancel ? Presets::stayOpenButton
                                                                                     : Presets::dontSaveButton));
            break;

        case PressedUpgradeCase::productLost:
            product->unplug();
            break;
    }

    switch (c.road)
    {
        case PressedUpgradeCase::closeThenCancel:
            // The user stays: the upgrade pressed for goes on, once.
            ASSERT_TRUE (pumpUntil ([&] { return main->statusWasShown (success); }, 60000)) << main->statusLabel->getText();
            EXPECT_FALSE (quitRequested());
            EXPECT_EQ (programmingStarts(), 1);
            break;

        case PressedUpgradeCase::closeThenNo:
            ASSERT_TRUE (pumpUntil (quitRequested, 5000));
            EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty());
            break;

        case PressedUpgradeCase::productLost:
            ASSERT_TRUE (pumpUntil ([this] { return main->connectionMonitor.connectionState == 0; }, 10000));
            EXPECT_TRUE (main->statusWasShown (FirmwareUpgradeController::lostBeforeStartStatus)) << "dropped without a word";
            EXPECT_TRUE (ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty());
            break;
    }

    // Later, a product held in its bootloader is plugged in: it gets the catalogue looked up for
    // it, and no image.
    if (product->isPluggedIn())
        product->unplug();

    ASSERT_TRUE (pumpUntil ([this] { return main->connectionMonitor.connectionState == 0
                                         && main->infoLabel->getText() == "Information: No device connected"; }, 10000));
    main->statusLines.clear();
    main->webUpdates.fileDownloadThread = nullptr;
    const int startsBefore = programmingStarts();
    const auto identityRequests = ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).size();
    product->setReplyDelay (0);
    product->plugIn (true);

    if (c.road == PressedUpgradeCase::closeThenNo)
    {
        // The tool that was told to quit only asks who is there, and asks again, having taken
        // nothing from the answer.
        ASSERT_TRUE (pumpUntil ([&] { return ports->getSentRequests (-1, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY).size() > identityRequests + 1; },
                                10000));
    }
    else
    {
        ASSERT_TRUE (pumpUntil ([this] { return device().deviceMode == 0 && device().waitingForReply == 0
                                             && main->statusWasShown ("Bootloader connected"); }, 10000))
            << main->statusLabel->getText();
        EXPECT_NE (main->webUpdates.fileDownloadThread, nullptr) << "the bootloader gets no catalogue look-up";
    }

    EXPECT_FALSE (device().isProgrammingFirmware());
    EXPECT_FALSE (main->firmwareUpgrade.isUpgradeRequested());
    EXPECT_EQ (programmingStarts(), startsBefore) << "the bootloader took an image the user did not press for";
}

INSTANTIATE_TEST_SUITE_P (Firmware, QuitRoadPressedUpgrade, ::testing::Values (
    PressedUpgradeCase { "closeThenCancel", PressedUpgradeCase::closeThenCancel },
    PressedUpgradeCase { "closeThenNo",     PressedUpgradeCase::closeThenNo },
    PressedUpgradeCase { "productLost",     PressedUpgradeCase::productLost }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** A failure on the road that writes the edits before the quit or the upgrade, and when it falls. */
struct RoadFailureCase
{
    const char* name;
    enum Road { quit, upgrade } road;
    enum Failure { lostAnswer, refusal, deafLink } failure;
    /** lostAnswer and refusal: the road's write it falls on, from 0; deafLink: 0 when the link goes
        deaf as the road starts, 1 when it went deaf before, the timeout's box already up. */
    int when;
};

void PrintTo (const RoadFailureCase& c, std::ostream* os)  { *os << c.name; }

class RoadFailure : public QuitRoad,
                    public ::testing::WithParamInterface<RoadFailureCase> {};

// One failure, one box: the road's box says what failed and names the edits; the device's own
// "Sysex Timeout" box of the same failure is not shown beside it, whichever comes first, and the
// user who cancels is not told again.
TEST_P (RoadFailure, OneBoxNamesTheFailureAndTheEdits)
{
    const auto& c = GetParam();
    auto product = connect();

    if (c.road == RoadFailureCase::upgrade)
        loadFirmwareByHand();

    auto countTimeoutAlerts = [this] { return (int) std::count (main->deviceAlerts.begin(), main->deviceAlerts.end(), timeoutAlert); };
    auto startRoad = [this, &c]
    {
        if (c.road == RoadFailureCase::quit)
            return pressCloseButton();

        auto& firmwareTab = *main->getUpgrader();
        firmwareTab.buttonClicked (firmwareTab.startUpgradeButton.get());
    };

    // Two routes, each written a second after its click unless the road writes it first.
    if (c.failure == RoadFailureCase::deafLink && c.when == 1)
    {
        product->goDeaf();
        clickRoute (16, 25);
        clickRoute (17, 25);
        ASSERT_TRUE (pumpUntil ([&] { return countTimeoutAlerts() == 1; }, 10000)) << "the timeout's box did not come before the road";
        startRoad();
    }
    else
    {
        using Fault = SimulatedProductRunner::FaultOnTheWay;

        if (c.failure == RoadFailureCase::deafLink)
            product->goDeaf();
        else
            product->injectFaultOnce (c.failure == RoadFailureCase::lostAnswer ? Fault::dropAnswer : Fault::refuseWithError, c.when);

        clickRoute (16, 25);
        clickRoute (17, 25);
        startRoad();
    }

    const int alertsAtStart = countTimeoutAlerts();
    ASSERT_TRUE (waitForOpenBox (20000)) << main->statusLabel->getText();

    ASSERT_EQ (main->openBoxes.size(), 1u);
    const auto box = main->openBoxes.front().options;
    EXPECT_EQ (box.getTitle(), "Settings not written");
    const char* said = c.failure == RoadFailureCase::refusal ? "The device refused" : "The device did not answer";
    EXPECT_TRUE (box.getMessage().startsWith (said)) << box.getMessage();
    EXPECT_TRUE (box.getMessage().contains ("the routing of USB-C Virtual In " + juce::String (c.failure == RoadFailureCase::deafLink || c.when == 0 ? 1 : 2)))
        << box.getMessage();
    EXPECT_FALSE (main->standingDeviceAlerts().contains (timeoutAlert)) << "the timeout's box stands beside the road's";

    auto roadWentOn = [this, &c]
    {
        return c.road == RoadFailureCase::quit ? quitRequested()
                                               : ! ports->getSentRequests (-1, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER).empty();
    };

    if (c.failure == RoadFailureCase::deafLink)
    {
        // Cancel: the tool stays, keeps the edits, and does not tell of the failure again.
        ASSERT_TRUE (main->answerBox ("Cancel"));
        pump (10000);
        EXPECT_FALSE (roadWentOn());
        EXPECT_TRUE (main->openBoxes.empty());
    }
    else
    {
        // The product answers the next request: the edits are written after all, the box goes by
        // itself, and the road goes on.
        ASSERT_TRUE (pumpUntil (roadWentOn, 20000)) << main->statusLabel->getText();
    }

    EXPECT_EQ (countTimeoutAlerts(), alertsAtStart) << "a second box about the same failure: " << main->deviceAlerts.joinIntoString (" | ");
}

INSTANTIATE_TEST_SUITE_P (Failures, RoadFailure, ::testing::Values (
    RoadFailureCase { "quit_lostAnswer_firstWrite",   RoadFailureCase::quit,    RoadFailureCase::lostAnswer, 0 },
    RoadFailureCase { "quit_lostAnswer_secondWrite",  RoadFailureCase::quit,    RoadFailureCase::lostAnswer, 1 },
    RoadFailureCase { "quit_refusal_firstWrite",      RoadFailureCase::quit,    RoadFailureCase::refusal,    0 },
    RoadFailureCase { "quit_refusal_secondWrite",     RoadFailureCase::quit,    RoadFailureCase::refusal,    1 },
    RoadFailureCase { "quit_deafLink_atTheStart",     RoadFailureCase::quit,    RoadFailureCase::deafLink,   0 },
    RoadFailureCase { "quit_deafLink_boxAlreadyUp",   RoadFailureCase::quit,    RoadFailureCase::deafLink,   1 },
    RoadFailureCase { "upgrade_lostAnswer_firstWrite", RoadFailureCase::upgrade, RoadFailureCase::lostAnswer, 0 },
    RoadFailureCase { "upgrade_refusal_secondWrite",  RoadFailureCase::upgrade, RoadFailureCase::refusal,    1 },
    RoadFailureCase { "upgrade_deafLink_atTheStart",  RoadFailureCase::upgrade, RoadFailureCase::deafLink,   0 },
    RoadFailureCase { "upgrade_deafLink_boxAlreadyUp", RoadFailureCase::upgrade, RoadFailureCase::deafLink,  1 }),
    [] (const auto& info) { return std::string (info.param.name); });

/** A firmware the user accepted in an offer, where it stands when the window is closed, and the
    answer to the quit prompt. */
struct AcceptedFirmwareCase
{
    const char* name;
    enum Road
    {
        downloadUnderWay,       ///< accepted before the close; the download still runs
        answeredUnderPrompt,    ///< the offer is open at the close, and accepted while the prompt waits behind it
        waitsForSettings        ///< the download ended before the close; its upgrade waits for an edit to be written
    } road;
    bool arrivesUnderPrompt;    ///< the download ends while the prompt waits (else after the answer)
    const char* answer;         ///< "Cancel" keeps the tool, "No" quits
};

void PrintTo (const AcceptedFirmwareCase& c, std::ostream* os)  { *os << c.name; }

class QuitRoadAcceptedFirmware : public QuitRoad,
                                 public ::testing::WithParamInterface<AcceptedFirmwareCase> {};

// What the user accepted stays accepted until the tool really quits: the download runs on while the
// road is under way, and what it brings waits for the answer. After "Cancel" the upgrade starts
// and programs the product; after "No" the tool quits and nothing is programmed.
TEST_P (QuitRoadAcceptedFirmware, TheUpgradeStartsAfterCancelAndNothingIsProgrammedAfterNo)
{
    const auto& c = GetParam();
    const bool stays = juce::String (c.answer) == Presets::stayOpenButton;
    const auto image = FirmwareImages::makeFirmware (38, 600);

    // The firmware file, held by the server until the step the case has it arrive at (under the
    // prompt, or after the answer): the download runs while the tool goes on, on the virtual clock.
    LocalHttpServer server;
    auto file = LocalHttpServer::Response::text (image.hexText);
    file.contentType = "text/plain";
    file.held = true;
    server.setResponse ("/fw/new.hex", file);

    FirmwareVersionInfo offered;
    offered.version = "9.9";
    offered.date = "2024-06-01";
    offered.url = server.getOrigin() + "/fw/new.hex";
    offered.product = "jorvekpro";
    offered.valid = true;

    // The firmware check after the connection finds no catalogue.
    main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");
    auto product = connect();

    // A preset that differs from its file: the quit prompt asks about it.
    saveTo (folder.folder.getChildFile ("Set.pvp"));
    ASSERT_TRUE (runChainToEnd());
    device().routerMasks[device().currentPreset][2] ^= 0x10;

    auto sent = [this] (int type, int kind)
    {
        int n = 0;

        for (auto& s : ports->getSent())
            n += s.message.isSysEx() && s.message.getRawDataSize() >= 10 && s.message.getRawData()[6] == type
                  && (kind < 0 || s.message.getRawData()[7] == kind) ? 1 : 0;

        return n;
    };

    auto downloadRuns = [this]
    {
        auto* thread = main->webUpdates.fileDownloadThread.get();
        return thread != nullptr && thread->isThreadRunning();
    };

    if (c.road != AcceptedFirmwareCase::waitsForSettings)
    {
        main->postCallBacksMessage (firmwareOffer, {}, offered, {});
        ASSERT_TRUE (waitForOpenBox());
        ASSERT_TRUE (main->openBoxes.front().options.getTitle().startsWith ("New firmware available"));
    }

    switch (c.road)
    {
        case AcceptedFirmwareCase::downloadUnderWay:
            ASSERT_TRUE (main->answerBox (FirmwareUpdateOffer::acceptButton));
            ASSERT_TRUE (downloadRuns());
            pressCloseButton();
            break;

        case AcceptedFirmwareCase::answeredUnderPrompt:
            pressCloseButton();
            pump (100);
            ASSERT_EQ (main->boxPresenter.getNumWaiting(), 1) << "the prompt waits behind the offer";
            ASSERT_TRUE (main->answerBox (FirmwareUpdateOffer::acceptButton));
            ASSERT_TRUE (downloadRuns());
            break;

        case AcceptedFirmwareCase::waitsForSettings:
            // The firmware downloaded for the offer arrives while a route waits for its debounce;
            // the product answers slowly: the upgrade is still writing the route when the window
            // is closed.
            product->setReplyDelay (500);
            clickRoute (16, 25);
            main->postCallBacksMessage (firmwareFile, image.hexText, {}, {});
            pump (20);
            ASSERT_TRUE (main->firmwareUpgrade.isStartPending()) << main->statusLabel->getText();
            pressCloseButton();
            break;
    }

    ASSERT_TRUE (waitForOpenBox());
    ASSERT_EQ (main->openBoxes.front().options.getTitle(), Presets::quitPromptTitle);
    EXPECT_EQ (sent (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER), 0);

    if (c.road != AcceptedFirmwareCase::waitsForSettings)
    {
        if (c.arrivesUnderPrompt)
        {
            server.releaseHeldAnswers();
            ASSERT_TRUE (pumpUntil ([&] { return server.getNumRequests() > 0 && ! downloadRuns(); }, 20000));
            pump (200);
            EXPECT_EQ (sent (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER), 0) << "an upgrade started under the prompt";
        }
        else
        {
            ASSERT_TRUE (downloadRuns()) << "the download ended before the answer";
        }
    }

    ASSERT_TRUE (main->answerBox (c.answer));
    server.releaseHeldAnswers();

    if (stays)
    {
        ASSERT_TRUE (pumpUntil ([this] { return main->statusWasShown ("Firmware upgrade finished with SUCCESS, please disconnect the device"); }, 60000))
            << main->statusLabel->getText();
        EXPECT_FALSE (quitRequested());
        EXPECT_EQ (sent (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER), 1);
        EXPECT_GT (sent (SYSX_TYPE_ICSP, SYSX_CMD_ICSP_WRITE), 0);
        EXPECT_TRUE (watched->closes.empty());
    }
    else
    {
        ASSERT_TRUE (pumpUntil (quitRequested, 3000));
        ASSERT_TRUE (pumpUntil ([&] { return ! downloadRuns(); }, 20000));
        pump (3000);
        EXPECT_EQ (sent (SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER), 0);
        EXPECT_EQ (sent (SYSX_TYPE_ICSP, -1), 0);
        EXPECT_EQ (watched->closes.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P (Firmware, QuitRoadAcceptedFirmware, ::testing::Values (
    AcceptedFirmwareCase { "downloadUnderWay_arrivesUnderPrompt_Cancel",    AcceptedFirmwareCase::downloadUnderWay,    true,  "Cancel" },
    AcceptedFirmwareCase { "downloadUnderWay_arrivesUnderPrompt_No",        AcceptedFirmwareCase::downloadUnderWay,    true,  "No" },
    AcceptedFirmwareCase { "answeredUnderPrompt_arrivesUnderPrompt_Cancel", AcceptedFirmwareCase::answeredUnderPrompt, true,  "Cancel" },
    AcceptedFirmwareCase { "answeredUnderPrompt_arrivesUnderPrompt_No",     AcceptedFirmwareCase::answeredUnderPrompt, true,  "No" },
    AcceptedFirmwareCase { "answeredUnderPrompt_arrivesAfterAnswer_Cancel", AcceptedFirmwareCase::answeredUnderPrompt, false, "Cancel" },
    AcceptedFirmwareCase { "answeredUnderPrompt_arrivesAfterAnswer_No",     AcceptedFirmwareCase::answeredUnderPrompt, false, "No" },
    AcceptedFirmwareCase { "waitsForSettings_Cancel",                       AcceptedFirmwareCase::waitsForSettings,    true,  "Cancel" },
    AcceptedFirmwareCase { "waitsForSettings_No",                           AcceptedFirmwareCase::waitsForSettings,    true,  "No" }),
    [] (const auto& info) { return std::string (info.param.name); });
