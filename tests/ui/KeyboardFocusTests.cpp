// The keyboard focus as the user sees it, on a display of its own (no other test's window takes
// the focus meanwhile): every kind of control draws it, and in a guarded box a focus moved by Tab
// is drawn before the next key is read.

#include "support/app/OwnDisplay.h"
#include "support/headless/MessagePump.h"
#include "FramesOnScreen.h"
#include "ui/BoxPresenter.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/RiskyControls.h"

#include <gtest/gtest.h>

namespace
{
    /** How many pixels of an image have the focus colour. */
    int countFocusPixels (const juce::Image& image)
    {
        int count = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                count += image.getPixelAt (x, y).withAlpha ((juce::uint8) 255) == LookAndFeelCustom::focusColour ? 1 : 0;

        return count;
    }

    /** A window holding one control, in the application's look. */
    struct ControlWindow
    {
        explicit ControlWindow (juce::Component& controlToShow) : control (controlToShow)
        {
            host.setLookAndFeel (&lookAndFeel);
            host.setBounds (100, 100, 240, 60);
            host.addAndMakeVisible (control);
            control.setBounds (20, 15, 200, 28);
            host.addToDesktop (0);
            host.setVisible (true);
        }

        ~ControlWindow()
        {
            host.removeChildComponent (&control);
            host.setLookAndFeel (nullptr);
        }

        juce::Image draw() { return control.createComponentSnapshot (control.getLocalBounds()); }

        juce::Component& control;
        LookAndFeelCustom lookAndFeel;
        juce::Component host;
    };

    /** Makes a look and feel the default one for as long as it lives. */
    struct ScopedDefaultLookAndFeel
    {
        explicit ScopedDefaultLookAndFeel (juce::LookAndFeel& lookAndFeel)  { juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel); }
        ~ScopedDefaultLookAndFeel()                                          { juce::LookAndFeel::setDefaultLookAndFeel (nullptr); }
    };

    /** The look and feel of the boxes, noting each button it draws with the keyboard focus. */
    struct FocusNotingLookAndFeel : public LookAndFeelCustom
    {
        void drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& colour,
                                   bool highlighted, bool down) override
        {
            if (button.hasKeyboardFocus (false))
                drawnWithFocus.add (button.getButtonText());

            LookAndFeelCustom::drawButtonBackground (g, button, colour, highlighted, down);
        }

        juce::StringArray drawnWithFocus;
    };
}

// A button (of a box or of a page), a tick box, an image button, a list and a text field: with the
// keyboard focus each shows the focus ring, without it none does.
TEST (KeyboardFocus, EveryKindOfControlDrawsItsFocus)
{
    if (! OwnDisplay::isChildRun())
        return OwnDisplay::runCurrentTestOnOwnDisplay();

    juce::TextButton button ("Load");
    juce::ToggleButton toggle ("MIDI Out 1");
    juce::ImageButton imageButton;
    juce::Image pencil (juce::Image::ARGB, 16, 16, true);
    juce::Graphics (pencil).fillAll (juce::Colours::grey);
    imageButton.setImages (false, true, true, pencil, 1.0f, {}, pencil, 1.0f, {}, pencil, 1.0f, {});
    juce::ComboBox list;
    list.addItem ("Preset 1", 1);
    list.setSelectedId (1);
    juce::TextEditor field;
    field.setText ("Studio Keys");

    struct Control { const char* name; juce::Component& component; };

    for (const auto& c : { Control { "text button", button }, Control { "tick box", toggle },
                           Control { "image button", imageButton }, Control { "list", list },
                           Control { "text field", field } })
    {
        SCOPED_TRACE (c.name);
        ControlWindow window (c.component);
        ASSERT_TRUE (MessagePump::runUntil ([&] { return window.host.isShowing(); }, 10000));
        EXPECT_EQ (countFocusPixels (window.draw()), 0) << "focus drawn without the focus";

        c.component.grabKeyboardFocus();
        ASSERT_TRUE (MessagePump::runUntil ([&] { return c.component.hasKeyboardFocus (true); }, 10000)) << "no focus";
        EXPECT_GE (countFocusPixels (window.draw()), 2 * c.component.getHeight()) << "focus not drawn";
    }
}

// Tab moves the focus of a guarded box onto the other button and draws it there at once, before
// any message is handled; the Return that follows presses the button drawn with the focus.
TEST (KeyboardFocus, ATabInAGuardedBoxDrawsTheFocusBeforeTheNextKeyIsRead)
{
    if (! OwnDisplay::isChildRun())
        return OwnDisplay::runCurrentTestOnOwnDisplay();

    FocusNotingLookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel boxesLook (lookAndFeel);

    juce::Component owner;
    owner.setBounds (100, 100, 600, 400);
    owner.addToDesktop (0);
    owner.setVisible (true);

    int answer = -2;
    BoxPresenter presenter (owner);
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    presenter.show (juce::MessageBoxOptions().withTitle ("Warning").withMessage ("Risky")
                        .withButton ("Go ahead").withButton ("Cancel"),
                    guard, [&answer] (int result) { answer = result; });

    auto focused = [] { return dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent()); };
    ASSERT_TRUE (MessagePump::runUntil ([&] { return focused() != nullptr && focused()->getButtonText() == "Cancel"; }, 10000))
        << "the safe button has no focus";
    // The box is on the screen, drawn once with its focus, before the user types at it; then the
    // window system takes that frame, since a frame it has not taken yet holds the next one back
    // (a Return then gives nothing: see the next test).
    ASSERT_TRUE (MessagePump::runUntil ([&] { return lookAndFeel.drawnWithFocus.contains ("Cancel"); }, 10000))
        << "the safe button's focus was never drawn";
    auto* peer = focused()->getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (MessagePump::runUntil ([peer] { return FramesOnScreen::allShown (*peer); }, 10000))
        << "the window system never showed the box";
    lookAndFeel.drawnWithFocus.clear();

    // The keys come straight from the window system, one after the other.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (lookAndFeel.drawnWithFocus.joinIntoString (", "), "Go ahead");

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::runUntil ([&answer] { return answer != -2; }, 10000));
    EXPECT_EQ (answer, BoxPresenter::resultOfButton (0, 2)) << "Return did not press the button drawn with the focus";
}

// A focus that reached a risky button without being drawn (the frame after the Tab did not reach
// the screen in time) takes no Return: the key draws the box, and the next Return presses the button.
TEST (KeyboardFocus, AReturnOnARiskyButtonWhoseFocusIsNotDrawnYetGivesNothing)
{
    if (! OwnDisplay::isChildRun())
        return OwnDisplay::runCurrentTestOnOwnDisplay();

    FocusNotingLookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel boxesLook (lookAndFeel);

    juce::Component owner;
    owner.setBounds (100, 100, 600, 400);
    owner.addToDesktop (0);
    owner.setVisible (true);

    int answer = -2;
    BoxPresenter presenter (owner);
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    presenter.show (juce::MessageBoxOptions().withTitle ("Warning").withMessage ("Risky")
                        .withButton ("Go ahead").withButton ("Cancel"),
                    guard, [&answer] (int result) { answer = result; });

    auto focused = [] { return dynamic_cast<juce::Button*> (juce::Component::getCurrentlyFocusedComponent()); };
    ASSERT_TRUE (MessagePump::runUntil ([&] { return focused() != nullptr && focused()->getButtonText() == "Cancel"; }, 10000))
        << "the safe button has no focus";
    // The box is drawn with that focus and on the screen before the user types at it.
    ASSERT_TRUE (MessagePump::runUntil ([&] { return lookAndFeel.drawnWithFocus.contains ("Cancel")
                                                  && FramesOnScreen::allShown (*focused()->getPeer()); }, 10000))
        << "the box was never shown with its focus";

    juce::Button* risky = nullptr;

    for (auto* child : focused()->getParentComponent()->getChildren())
        if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getButtonText() == "Go ahead")
            risky = button;

    ASSERT_NE (risky, nullptr);
    auto* peer = risky->getPeer();
    ASSERT_NE (peer, nullptr);

    // The focus moves, and no frame is drawn before the Return.
    lookAndFeel.drawnWithFocus.clear();
    risky->grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::runUntil ([&] { return lookAndFeel.drawnWithFocus.contains ("Go ahead"); }, 10000))
        << "the box was not drawn after the key";
    // A press the key made would have posted the box's answer.
    MessagePump::runWaiting();
    EXPECT_EQ (answer, -2) << "Return pressed a risky button whose focus was never drawn";

    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::runUntil ([&answer] { return answer != -2; }, 10000));
    EXPECT_EQ (answer, BoxPresenter::resultOfButton (0, 2)) << "Return did not press the button drawn with the focus";
}

// A page whose tab opens takes the focus itself, and its reset answers a key only once the user
// moved the focus onto it with Tab and saw it drawn there: a focus put there by the tool (a tab
// that opened, a window that came up) arms nothing. A click acts at once.
TEST (KeyboardFocus, AResetAnswersAKeyOnlyAfterATabDrawnOnIt)
{
    if (! OwnDisplay::isChildRun())
        return OwnDisplay::runCurrentTestOnOwnDisplay();

    FocusNotingLookAndFeel lookAndFeel;
    ScopedDefaultLookAndFeel pagesLook (lookAndFeel);

    juce::Component window, page;
    juce::TextButton reset ("Reset router"), other ("Edit");
    juce::ToggleButton autoDetect ("Auto detect");
    int resets = 0, others = 0;
    reset.onClick = [&resets] { ++resets; };
    other.onClick = [&others] { ++others; };
    autoDetect.setToggleState (true, juce::dontSendNotification);

    window.setBounds (100, 100, 400, 200);
    window.addAndMakeVisible (page);
    page.setBounds (window.getLocalBounds());

    for (auto* control : { (juce::Component*) &reset, (juce::Component*) &autoDetect, (juce::Component*) &other })
        page.addAndMakeVisible (control);

    reset.setBounds (20, 20, 120, 28);
    autoDetect.setBounds (20, 70, 120, 28);
    other.setBounds (20, 120, 120, 28);
    RiskyControls::guard (reset);
    RiskyControls::guard (autoDetect);
    RiskyControls::takeFocusOnOpen (page);
    RiskyControls::moveFocusInSight (window);

    window.addToDesktop (0);
    window.setVisible (true);
    ASSERT_TRUE (MessagePump::runUntil ([&] { return window.isShowing(); }, 10000));
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);

    auto keys = [peer]
    {
        for (auto key : { juce::KeyPress::returnKey, juce::KeyPress::spaceKey })
        {
            peer->handleKeyPress (juce::KeyPress (key));
            MessagePump::runWaiting();
        }
    };

    // The page, shown, takes the focus; nothing answers the keys.
    page.grabKeyboardFocus();
    ASSERT_TRUE (MessagePump::runUntil ([&] { return page.hasKeyboardFocus (false); }, 10000)) << "the page did not take the focus";
    keys();
    EXPECT_EQ (resets, 0);
    EXPECT_TRUE (autoDetect.getToggleState());

    // The tool puts the focus on each guarded control, and it is drawn there: still nothing.
    for (auto* control : { (juce::Component*) &reset, (juce::Component*) &autoDetect })
    {
        control->grabKeyboardFocus();
        ASSERT_TRUE (MessagePump::runUntil ([&] { return control->hasKeyboardFocus (false); }, 10000));
        peer->performAnyPendingRepaintsNow();
        keys();
        EXPECT_FALSE (RiskyControls::isArmed (*control));
    }

    EXPECT_EQ (resets, 0) << "a key reset on a focus the user never moved there";
    EXPECT_TRUE (autoDetect.getToggleState()) << "a key changed the connection on a focus the user never moved there";

    // Tab from the page reaches the reset and draws it at once: Return now resets.
    page.grabKeyboardFocus();
    ASSERT_TRUE (MessagePump::runUntil ([&] { return page.hasKeyboardFocus (false); }, 10000));
    lookAndFeel.drawnWithFocus.clear();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (reset.hasKeyboardFocus (false));
    // The user sees the focus drawn there (at once, or once the window system took the frame before).
    ASSERT_TRUE (MessagePump::runUntil ([&] { return lookAndFeel.drawnWithFocus.contains ("Reset router"); }, 10000))
        << "the Tab did not draw the focus";
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::runUntil ([&resets] { return resets == 1; }, 10000)) << "Return after a Tab drawn on it did not reset";

    // The next Tab arms the tick box: Return unticks it.
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::tabKey));
    ASSERT_TRUE (autoDetect.hasKeyboardFocus (false));
    ASSERT_TRUE (MessagePump::runUntil ([&] { return RiskyControls::isArmed (autoDetect); }, 10000)) << "the focus was never drawn";
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::runUntil ([&autoDetect] { return ! autoDetect.getToggleState(); }, 10000));

    // A control that is no reset answers as before; a click on a reset acts at once.
    other.grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_TRUE (MessagePump::runUntil ([&others] { return others == 1; }, 10000));
    reset.triggerClick();
    EXPECT_TRUE (MessagePump::runUntil ([&resets] { return resets == 2; }, 10000));
}
