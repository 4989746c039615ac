#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "device/ClockTimer.h"

#include <deque>

/** Every message box of the application, one at a time.

    Boxes queue: each is shown once the boxes posted before it are closed, in the order posted. The
    device object's alerts are the system's message boxes, every other box a framework alert window;
    both go through the one hook showBox, which tests replace to read and answer each box alike.

    A box whose answer can lose or overwrite the user's data, or risk the product, is shown with a
    Guard: a risky answer comes only from a click, or from Return on the button that the screen
    shows with the focus; and the box goes by itself once its question no longer applies.
*/
class BoxPresenter
{
public:
    /** Puts a box on screen and calls onResult with its button once it is closed: for two buttons
        1 for the first and 0 for the second, for three buttons 1, 2 and 0 (resultOfButton), and 0
        for the only button of a one-button box. */
    using Shower = std::function<void (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)>;

    /** What onResult gets when a guarded box goes because its question no longer applies. */
    static constexpr int withdrawnResult = -1;

    /** What guards a box whose answer can lose or overwrite data, or risk the product. */
    struct Guard
    {
        /** The button (counted from 0, in the order of the options) whose answer changes nothing.
            Escape presses it, and it holds the keyboard focus when the box opens, so that Return
            presses it too until the user moves the focus to another button. Tab and Shift-Tab move
            the focus, which is drawn before the next key is read: Return presses the button that
            shows it, and a risky button only once the application's look has drawn its focus. No
            letter answers the box. -1 leaves the framework's keys. */
        int safeButton = -1;

        /** Asked while the box waits and while it is shown; once false, the box goes without an
            answer and onResult gets withdrawnResult. Empty: the question always applies. */
        std::function<bool()> stillApplies;
    };

    explicit BoxPresenter (juce::Component& associatedComponent);
    ~BoxPresenter();

    /** Queues a framework alert window; onResult (may be empty) runs when it is closed. */
    void show (const juce::MessageBoxOptions& options, std::function<void (int)> onResult = nullptr);
    /** Queues a framework alert window with a guard. */
    void show (const juce::MessageBoxOptions& options, Guard guard, std::function<void (int)> onResult);
    /** Queues a one-button box titled "Error" with a warning icon. */
    void showError (const juce::String& text);
    /** Queues one of the device object's alerts: title "Info", one button. Once stillApplies (when
        given) is false, the alert goes, whether it waits or is shown. */
    void showDeviceAlert (bool warningIcon, const juce::String& text, std::function<void()> onClosed,
                          std::function<bool()> stillApplies = nullptr);

    /** The hook that shows a box. */
    Shower showBox;

    /** True while a box is shown. */
    bool isShowing() const noexcept    { return showing; }
    int getNumWaiting() const noexcept { return (int) waiting.size(); }

    /** Looks at once whether the questions of the guarded boxes still apply (it is otherwise done
        every questionCheckMs, and whenever a box is queued). */
    void checkQuestions();

    /** The result a box's button gives: the framework numbers the last button 0 and the others
        from 1 in their order. */
    static int resultOfButton (int buttonIndex, int numButtons) noexcept;

    /** Gives an alert window the keys of a guard: only the safe button has a key (Escape), it
        comes first in the focus order and takes the focus, and a focus moved by Tab is on the
        screen before the next key is read. */
    static void applySafeKeys (juce::AlertWindow& box, const juce::MessageBoxOptions& options, int safeButton);

    /** How often the questions of guarded boxes are looked at: at the connection monitor's pace.
        A question is about the product or a road, whose changes a box queued by that road, or the
        monitor's next look, brings; a guarded box on screen while the product is silent (its
        "Sysex Timeout") costs the tool one wake-up a second. */
    static constexpr int questionCheckMs = 1000;

private:
    struct Entry
    {
        juce::MessageBoxOptions options;
        bool systemBox = false;
        Guard guard;
        std::function<void (int)> onResult;
    };

    struct QuestionCheck : private ClockTimer
    {
        explicit QuestionCheck (BoxPresenter& p) : presenter (p) {}
        ~QuestionCheck() override  { stopTimer(); }
        void update();

    private:
        void timerCallback() override  { presenter.checkQuestions(); }
        BoxPresenter& presenter;
    };

    void queue (Entry entry);
    void showNext();
    void showOnScreen (const juce::MessageBoxOptions& options, std::function<void (int)> onResult);
    bool hasQuestionsToCheck() const;

    juce::Component& associated;
    std::deque<Entry> waiting;
    bool showing = false;
    bool currentIsSystemBox = false;
    Guard currentGuard;
    /** Answers the shown box (only its first answer counts). */
    std::function<void (int)> answerShown;
    /** The alert window on screen, when this presenter built it. */
    juce::Component::SafePointer<juce::Component> shownWindow;
    QuestionCheck questionCheck { *this };
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (BoxPresenter)
};
