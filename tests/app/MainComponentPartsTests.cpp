#include "support/app/SimTestSupport.h"
#include "app/AppUpdateOffer.h"
#include "sim/VirtualDeviceClock.h"

/* The main component's parts as the user meets them: the editors told of a lost product through
   their one protocol, and the boxes shown one at a time. */

namespace
{
    /** Stands in for an editor in the main component's list: notes what it is told, then tells the editor. */
    class EditorRecorder : public EditorPanel
    {
    public:
        EditorRecorder (EditorPanel& editorToTell, const juce::String& editorName, juce::StringArray& sharedLog)
            : editor (editorToTell), name (editorName), log (sharedLog) {}

        void productLost() override                    { log.add (name + " lost"); editor.productLost(); }
        void setEditorMode (EditorMode mode) override  { log.add (name + " mode " + juce::String ((int) mode)); editor.setEditorMode (mode); }
        void refreshFromModel() override               { log.add (name + " refresh"); editor.refreshFromModel(); }

    private:
        EditorPanel& editor;
        juce::String name;
        juce::StringArray& log;
    };
}

class MainComponentParts : public SimulatedAppFixture
{
};

TEST_F (MainComponentParts, AnUnplugTellsEveryEditorOnceInOrderAndSendsNothing)
{
    auto product = addProduct (jorvekConfig());
    ASSERT_TRUE (pumpUntilReadEnds (5000));

    juce::StringArray log;
    std::vector<std::unique_ptr<EditorRecorder>> recorders;
    const char* names[] = { "Filter", "RouterMidi", "Settings", "Upgrader", "Mapper", "Presets" };
    ASSERT_EQ (main->editorPanels.size(), 6);

    for (int i = 0; i < main->editorPanels.size(); ++i)
    {
        recorders.push_back (std::make_unique<EditorRecorder> (*main->editorPanels[i], names[i], log));
        main->editorPanels.set (i, recorders.back().get());
    }

    device().filterChannels[3][5] = 0x00FF;
    const auto sentBefore = ports->getSent().size();
    product->unplug();

    ASSERT_TRUE (pumpUntil ([this] { return main->infoLabel->getText() == "Information: No device connected"; }, 3000));
    pump (50);

    EXPECT_EQ (log, juce::StringArray ({ "Filter lost", "RouterMidi lost", "Settings lost", "Upgrader lost", "Mapper lost", "Presets lost" }));
    EXPECT_EQ (ports->getSent().size(), sentBefore) << "nothing is sent to a lost product";
    EXPECT_EQ (device().filterChannels[3][5], 0) << "the filter tab resets its tables";
    EXPECT_EQ (device().productCode, productNone);
    EXPECT_FALSE (main->buttonReset->isEnabled());
    EXPECT_FALSE (main->presets->buttonLoadSinglePreset.isEnabled());

    main->editorPanels.clear();
}

TEST_F (MainComponentParts, TwoOffersAreShownOneAfterTheOther)
{
    AppVersionInfo offer;
    offer.version = "9.9";
    offer.url = "http://127.0.0.1:9/pellion-9.9.deb";
    offer.valid = true;

    main->showAppUpdateDialog (offer);
    main->showAppUpdateDialog (offer);

    // The second box waits until the first is answered.
    EXPECT_EQ (main->boxes.size(), 1);
    ASSERT_TRUE (main->answerBox (AppUpdateOffer::declineButton));
    EXPECT_EQ (main->boxes.size(), 2);
    ASSERT_TRUE (main->answerBox (AppUpdateOffer::declineButton));
    EXPECT_FALSE (main->answerBox (AppUpdateOffer::declineButton));
}

//==============================================================================
/** A box presenter whose boxes are only noted: their titles, and how to close each. */
class BoxPresenterQueue : public ::testing::Test
{
protected:
    BoxPresenterQueue()
    {
        presenter.showBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> close)
        {
            shown.push_back ({ options.getTitle(), std::move (close) });
        };
    }

    struct Shown { juce::String title; std::function<void (int)> close; };

    juce::Component owner;
    BoxPresenter presenter { owner };
    std::vector<Shown> shown;
};

TEST_F (BoxPresenterQueue, ShowsOneBoxAtATimeInTheOrderPosted)
{
    juce::Array<int> results;
    auto box = [] (const char* title) { return juce::MessageBoxOptions().withTitle (title).withButton ("Yes").withButton ("No"); };

    presenter.show (box ("first"), [&results] (int r) { results.add (r); });
    presenter.showDeviceAlert (true, "second", [&results] { results.add (100); });
    presenter.show (box ("third"));

    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (shown[0].title, "first");
    EXPECT_EQ (presenter.getNumWaiting(), 2);

    shown[0].close (1);
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].title, "Info") << "a device alert takes its place in the queue";

    shown[1].close (0);
    ASSERT_EQ (shown.size(), 3u);
    EXPECT_EQ (shown[2].title, "third");

    shown[2].close (0);
    EXPECT_FALSE (presenter.isShowing());
    EXPECT_EQ (results, juce::Array<int> (1, 100));
}

TEST_F (BoxPresenterQueue, AButtonsResultIsTheFrameworks)
{
    // The framework numbers the last button 0 and the others from 1 in their order.
    EXPECT_EQ (BoxPresenter::resultOfButton (0, 1), 0);
    EXPECT_EQ (BoxPresenter::resultOfButton (0, 2), 1);
    EXPECT_EQ (BoxPresenter::resultOfButton (1, 2), 0);
    EXPECT_EQ (BoxPresenter::resultOfButton (0, 3), 1);
    EXPECT_EQ (BoxPresenter::resultOfButton (1, 3), 2);
    EXPECT_EQ (BoxPresenter::resultOfButton (2, 3), 0);
}

TEST_F (BoxPresenterQueue, ABoxWhoseQuestionWentGoesWithoutAnAnswer)
{
    auto box = [] (const char* title) { return juce::MessageBoxOptions().withTitle (title).withButton ("Go").withButton ("Cancel"); };
    bool firstApplies = true, secondApplies = true;
    juce::Array<int> firstResults, secondResults, thirdResults;

    BoxPresenter::Guard first, second;
    first.safeButton = second.safeButton = 1;
    first.stillApplies = [&firstApplies] { return firstApplies; };
    second.stillApplies = [&secondApplies] { return secondApplies; };

    presenter.show (box ("first"), first, [&firstResults] (int r) { firstResults.add (r); });
    presenter.show (box ("second"), second, [&secondResults] (int r) { secondResults.add (r); });
    presenter.show (box ("third"), [&thirdResults] (int r) { thirdResults.add (r); });

    // Nothing went: everything stays as it is.
    presenter.checkQuestions();
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (presenter.getNumWaiting(), 2);

    // The waiting box's question goes: it never shows.
    secondApplies = false;
    presenter.checkQuestions();
    EXPECT_EQ (secondResults, juce::Array<int> (BoxPresenter::withdrawnResult));
    EXPECT_EQ (presenter.getNumWaiting(), 1);
    ASSERT_EQ (shown.size(), 1u);

    // The shown box's question goes: it goes, the next box follows, and the user's late answer counts for nothing.
    firstApplies = false;
    presenter.checkQuestions();
    EXPECT_EQ (firstResults, juce::Array<int> (BoxPresenter::withdrawnResult));
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].title, "third");

    shown[0].close (1);
    EXPECT_EQ (firstResults.size(), 1);
    ASSERT_EQ (shown.size(), 2u);

    shown[1].close (0);
    EXPECT_EQ (thirdResults, juce::Array<int> (0));
    EXPECT_FALSE (presenter.isShowing());
}

// A guarded box on screen, as the "Sysex Timeout" of a product that went silent, has its question
// looked at at the connection monitor's pace, not five times as often; a box that a road queues has
// the questions looked at once, so that the box its question ended goes before the road's shows.
TEST_F (BoxPresenterQueue, AGuardedBoxsQuestionIsLookedAtOnceASecondAndWhenABoxComes)
{
    auto clock = std::make_shared<VirtualDeviceClock>();
    DeviceClock::install (clock);
    struct RealClockAgain { ~RealClockAgain() { DeviceClock::install (nullptr); } } realClockAgain;

    int looks = 0;
    bool applies = true;
    juce::Array<int> alertResults;
    presenter.showDeviceAlert (true, "Sysex Timeout\nNo answer received from the connected device",
                               [&alertResults] { alertResults.add (1); }, [&looks, &applies] { ++looks; return applies; });
    ASSERT_EQ (shown.size(), 1u);

    looks = 0;
    const double start = clock->getMilliseconds();

    while (clock->advanceToNextDeadline (start + 10000.0))
        ;

    EXPECT_GE (looks, 9) << "the question is still looked at while the box is up";
    EXPECT_LE (looks, 11) << "ten seconds of a silent product look at it about ten times";

    // The road asks: its box comes, and the alert goes at once, with no time passing.
    applies = false;
    presenter.show (juce::MessageBoxOptions().withTitle ("Settings not written").withButton ("OK"));
    EXPECT_EQ (alertResults.size(), 1) << "the alert went";
    ASSERT_EQ (shown.size(), 2u);
    EXPECT_EQ (shown[1].title, "Settings not written");
    EXPECT_EQ (presenter.getNumWaiting(), 0);
}

TEST_F (BoxPresenterQueue, AGuardedBoxsKeysOnlyGiveItsSafeAnswer)
{
    const auto options = juce::MessageBoxOptions().withTitle ("Save presets file(s)").withMessage ("Changed")
                             .withButton ("No").withButton ("Yes, save file(s)").withButton ("Cancel");
    juce::LookAndFeel_V4 lookAndFeel;
    std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                            options.getButtonText (0), options.getButtonText (1),
                                                                            options.getButtonText (2), juce::MessageBoxIconType::InfoIcon,
                                                                            3, nullptr));
    BoxPresenter::applySafeKeys (*box, options, 2);

    std::map<juce::String, juce::TextButton*> buttons;

    for (auto* child : box->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
            buttons[button->getButtonText()] = button;

    ASSERT_EQ (buttons.size(), 3u);
    const juce::KeyPress escape (juce::KeyPress::escapeKey), enter (juce::KeyPress::returnKey);

    for (auto& [text, button] : buttons)
    {
        SCOPED_TRACE (text);
        EXPECT_EQ (button->isRegisteredForShortcut (escape), text == "Cancel");
        EXPECT_FALSE (button->isRegisteredForShortcut (enter));
        EXPECT_FALSE (button->isRegisteredForShortcut (juce::KeyPress ((int) text.toLowerCase()[0])));
    }

    // Return presses the button with the focus, which is first "Cancel".
    EXPECT_EQ (box->createKeyboardFocusTraverser()->getDefaultComponent (box.get()), buttons["Cancel"]);
}
