#include "ui/BoxPresenter.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/RiskyControls.h"

#include <algorithm>

namespace
{
    /** Tab and Shift-Tab in a guarded box: the focus goes to the next (previous) button and the box
        is drawn at once, so that no key typed ahead reaches a button before its focus is seen. */
    struct FocusMovesInSight : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component* box) override
        {
            if (box == nullptr || ! key.isKeyCode (juce::KeyPress::tabKey))
                return false;

            // The ring must be drawn again wherever the focus lands before Return may press it.
            for (auto* child : box->getChildren())
                child->getProperties().remove (LookAndFeelCustom::focusDrawnProperty);

            RiskyControls::moveFocus (*box, ! key.getModifiers().isShiftDown());
            return true;
        }
    };

    /** Return on a risky button of a guarded box: it presses the button only once the screen shows
        the button's focus. Until then the key is used up and the box is drawn. */
    struct ReturnOnlyInSight : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component* button) override
        {
            if (button == nullptr || ! key.isKeyCode (juce::KeyPress::returnKey)
                || button->getProperties().contains (LookAndFeelCustom::focusDrawnProperty))
                return false;

            button->repaint();
            return true;
        }
    };
}

BoxPresenter::BoxPresenter (juce::Component& associatedComponent) : associated (associatedComponent)
{
    showBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
    {
        showOnScreen (options, std::move (onResult));
    };
}

BoxPresenter::~BoxPresenter() = default;

void BoxPresenter::show (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    queue ({ options.withAssociatedComponent (&associated), false, {}, std::move (onResult) });
}

void BoxPresenter::show (const juce::MessageBoxOptions& options, Guard guard, std::function<void (int)> onResult)
{
    queue ({ options.withAssociatedComponent (&associated), false, std::move (guard), std::move (onResult) });
}

void BoxPresenter::showError (const juce::String& text)
{
    show (juce::MessageBoxOptions().withIconType (juce::MessageBoxIconType::WarningIcon)
              .withTitle ("Error")
              .withMessage (text)
              .withButton (TRANS ("OK")));
}

void BoxPresenter::showDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed,
                                    std::function<bool()> stillApplies)
{
    auto options = juce::MessageBoxOptions().withIconType (warningIcon ? juce::MessageBoxIconType::WarningIcon
                                                                       : juce::MessageBoxIconType::InfoIcon)
                                            .withTitle ("Info")
                                            .withMessage (text)
                                            .withButton (TRANS ("OK"))
                                            .withAssociatedComponent (&associated);

    Guard guard;
    guard.stillApplies = std::move (stillApplies);
    queue ({ options, true, std::move (guard), [onClosed] (int) { if (onClosed) onClosed(); } });
}

void BoxPresenter::queue (Entry entry)
{
    waiting.push_back (std::move (entry));

    if (! showing)
        showNext();

    // A road that asks comes with a box of its own: the boxes its question ends go before it shows.
    if (hasQuestionsToCheck())
        checkQuestions();
    else
        questionCheck.update();
}

void BoxPresenter::showNext()
{
    answerShown = nullptr;
    shownWindow = nullptr;

    if (waiting.empty())
    {
        showing = false;
        currentGuard = {};
        questionCheck.update();
        return;
    }

    auto entry = std::move (waiting.front());
    waiting.pop_front();
    showing = true;
    currentIsSystemBox = entry.systemBox;
    currentGuard = entry.guard;

    // The next box follows once this one is closed; nothing runs once the presenter is gone. A box
    // answered twice (closed by the user just as it was withdrawn) counts its first answer.
    std::weak_ptr<bool> presenterAlive = alive;
    auto answered = std::make_shared<bool> (false);
    auto onResult = std::move (entry.onResult);

    answerShown = [this, presenterAlive, answered, onResult] (int result)
    {
        if (*answered)
            return;

        *answered = true;

        if (onResult)
            onResult (result);

        if (! presenterAlive.expired())
            showNext();
    };

    auto answer = answerShown;
    showBox (entry.options, [answer] (int result) { answer (result); });
    questionCheck.update();
}

//==============================================================================
bool BoxPresenter::hasQuestionsToCheck() const
{
    if (showing && currentGuard.stillApplies != nullptr)
        return true;

    return std::any_of (waiting.begin(), waiting.end(), [] (const Entry& e) { return e.guard.stillApplies != nullptr; });
}

void BoxPresenter::checkQuestions()
{
    // A waiting box whose question went never shows. The callbacks run once the queue is looked
    // through: they may queue boxes themselves.
    std::vector<std::function<void (int)>> withdrawn;

    for (auto it = waiting.begin(); it != waiting.end();)
    {
        if (it->guard.stillApplies != nullptr && ! it->guard.stillApplies())
        {
            withdrawn.push_back (std::move (it->onResult));
            it = waiting.erase (it);
        }
        else
        {
            ++it;
        }
    }

    // The shown box goes from the screen, then the next one follows.
    if (showing && currentGuard.stillApplies != nullptr && ! currentGuard.stillApplies() && answerShown != nullptr)
    {
        if (auto* window = shownWindow.getComponent())
        {
            window->setVisible (false);
            window->exitModalState (withdrawnResult);
        }

        auto answer = answerShown;
        answer (withdrawnResult);
    }

    for (auto& onResult : withdrawn)
        if (onResult)
            onResult (withdrawnResult);

    questionCheck.update();
}

void BoxPresenter::QuestionCheck::update()
{
    if (! presenter.hasQuestionsToCheck())
        stopTimer();
    else if (! isTimerRunning())
        startTimer (questionCheckMs);
}

//==============================================================================
int BoxPresenter::resultOfButton (int buttonIndex, int numButtons) noexcept
{
    if (numButtons <= 1)
        return 0;

    return buttonIndex == numButtons - 1 ? 0 : buttonIndex + 1;
}

void BoxPresenter::applySafeKeys (juce::AlertWindow& box, const juce::MessageBoxOptions& options, int safeButton)
{
    // They keep nothing of a box: one of each serves them all.
    static FocusMovesInSight focusMovesInSight;
    static ReturnOnlyInSight returnOnlyInSight;

    const auto safeText = options.getButtonText (safeButton);
    juce::TextButton* safe = nullptr;

    for (auto* child : box.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child))
        {
            button->clearShortcuts();

            if (button->getButtonText() == safeText && safe == nullptr)
            {
                safe = button;
            }
            else
            {
                button->setExplicitFocusOrder (2);
                button->addKeyListener (&returnOnlyInSight);
            }
        }
    }

    // Escape gives the safe answer alone; Return presses the button that has the focus.
    box.setEscapeKeyCancels (false);

    if (safe != nullptr)
    {
        safe->addShortcut (juce::KeyPress (juce::KeyPress::escapeKey));
        safe->setExplicitFocusOrder (1);
    }

    box.addKeyListener (&focusMovesInSight);
}

void BoxPresenter::showOnScreen (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    auto callback = juce::ModalCallbackFunction::create ([onResult] (int result)
    {
        if (onResult)
            onResult (result);
    });

    const int safeButton = currentGuard.safeButton;
    const bool safeKeys = juce::isPositiveAndBelow (safeButton, options.getNumButtons());

    if (! safeKeys && currentGuard.stillApplies == nullptr)
    {
        if (currentIsSystemBox)
            juce::NativeMessageBox::showMessageBoxAsync (options.getIconType(), options.getTitle(), options.getMessage(),
                                                         options.getAssociatedComponent(), callback);
        else
            juce::AlertWindow::showAsync (options, callback);

        return;
    }

    // Built here, as the framework builds it, to give it the guard's keys, or to take it away once
    // its question no longer applies.
    auto* component = options.getAssociatedComponent();
    auto& lookAndFeel = component != nullptr ? component->getLookAndFeel() : juce::LookAndFeel::getDefaultLookAndFeel();
    std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow (options.getTitle(), options.getMessage(),
                                                                            options.getButtonText (0), options.getButtonText (1),
                                                                            options.getButtonText (2), options.getIconType(),
                                                                            options.getNumButtons(), component));

    if (box == nullptr)
        return;

    if (safeKeys)
        applySafeKeys (*box, options, safeButton);

    shownWindow = box.get();
    box->enterModalState (true, callback, true);
    box.release();
}
