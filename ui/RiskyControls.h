#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The keys of the controls that reset, erase or change the connection.

    Such a control answers a click as any other. It answers Return or Space only once the user moved
    the keyboard focus onto it with Tab and the screen showed the focus there, as the buttons of a
    guarded box do: a focus that arrived any other way (a tab that opened, a click beside it, a
    window that came up) arms nothing, and the key is then used up and the control drawn.

    A window whose controls are guarded lets Tab and Shift-Tab move its focus in sight: the focus
    moves and is drawn before the next key is read. A tab page, and the window itself, take the
    focus themselves when they open, so that no control of theirs holds it unasked.
*/
namespace RiskyControls
{
    /** Guards the keys of a control that resets, erases or changes the connection. */
    void guard (juce::Component& control);

    /** Tab and Shift-Tab in this window move the focus in sight; a guarded control reached so is
        armed once its focus is drawn. */
    void moveFocusInSight (juce::Component& window);

    /** Makes a page (a tab's content, a window's content) take the keyboard focus itself when it is
        shown, instead of handing it to its first control. Nothing is drawn for it. */
    void takeFocusOnOpen (juce::Component& page);

    /** Moves the focus from the focused component inside the container (or, when none is, onto the
        container) to the next or previous one, and draws the window at once. */
    void moveFocus (juce::Component& container, bool forward);

    /** True when Return or Space would act on the control now: it holds the focus, the focus
        reached it by Tab, and the screen showed it there. */
    bool isArmed (const juce::Component& control);
}
