#include "ui/RiskyControls.h"
#include "ui/LookAndFeelCustom.h"

namespace
{
    /** The component the user moved the focus onto with Tab last, while it keeps the focus. */
    juce::Component::SafePointer<juce::Component> reachedByTab;

    /** Forgets the component reached by Tab once the focus went elsewhere, so that a focus that
        comes back to it some other way arms nothing. Made with the first Tab; it goes with the
        framework's other objects, before the desktop it listens to. */
    struct FocusWatch : public juce::FocusChangeListener,
                        private juce::DeletedAtShutdown
    {
        FocusWatch()  { juce::Desktop::getInstance().addFocusChangeListener (this); }

        ~FocusWatch() override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);
            instance = nullptr;
        }

        static void ensureWatching()
        {
            if (instance == nullptr)
                instance = new FocusWatch();
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            if (focused != reachedByTab.getComponent())
                reachedByTab = nullptr;
        }

        static inline FocusWatch* instance = nullptr;
    };

    /** Tab and Shift-Tab that no control of the window used. */
    struct TabMovesInSight : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component* window) override
        {
            if (window == nullptr || ! key.isKeyCode (juce::KeyPress::tabKey))
                return false;

            RiskyControls::moveFocus (*window, ! key.getModifiers().isShiftDown());
            return true;
        }
    };

    /** Return and Space on a guarded control act only once it is armed; until then the key is used
        up and the control drawn, so that the screen shows where the focus is. */
    struct KeysOnlyWhenArmed : public juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component* control) override
        {
            if (control == nullptr
                 || ! (key.isKeyCode (juce::KeyPress::returnKey) || key.isKeyCode (juce::KeyPress::spaceKey))
                 || RiskyControls::isArmed (*control))
                return false;

            control->repaint();
            return true;
        }
    };
}

namespace RiskyControls
{
    void guard (juce::Component& control)
    {
        // They keep nothing of a control or window: one of each serves them all.
        static KeysOnlyWhenArmed keysOnlyWhenArmed;
        control.removeKeyListener (&keysOnlyWhenArmed);
        control.addKeyListener (&keysOnlyWhenArmed);
    }

    void moveFocusInSight (juce::Component& window)
    {
        static TabMovesInSight tabMovesInSight;
        window.removeKeyListener (&tabMovesInSight);
        window.addKeyListener (&tabMovesInSight);
    }

    void takeFocusOnOpen (juce::Component& page)
    {
        page.setWantsKeyboardFocus (true);
    }

    void moveFocus (juce::Component& container, bool forward)
    {
        FocusWatch::ensureWatching();
        auto* focused = juce::Component::getCurrentlyFocusedComponent();

        if (focused != nullptr && (focused == &container || container.isParentOf (focused)))
            focused->moveKeyboardFocusToSibling (forward);
        else
            container.grabKeyboardFocus();

        // The ring must be drawn again where the focus landed before a key may act there.
        reachedByTab = juce::Component::getCurrentlyFocusedComponent();

        if (auto* now = reachedByTab.getComponent())
        {
            now->getProperties().remove (LookAndFeelCustom::focusDrawnProperty);
            now->repaint();
        }

        if (auto* peer = container.getPeer())
            peer->performAnyPendingRepaintsNow();
    }

    bool isArmed (const juce::Component& control)
    {
        return reachedByTab.getComponent() == &control && control.hasKeyboardFocus (false)
            && control.getProperties().contains (LookAndFeelCustom::focusDrawnProperty);
    }
}
