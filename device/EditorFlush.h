#pragma once

#include "device/ClockTimer.h"

class MidiController;

/** What every debounced editor's timer runs when it fires: the editors share it through this one
    entry to the request chain.

    It stops the editor's timer, so that the timer fires once per burst of edits. Unless a firmware
    upgrade is programming or only the bootloader answers, it then starts the writes: the lowest
    kind with an item marked for writing goes out first, whichever editor marked it, and the
    request chain sends the rest from each acknowledgement. Items marked for reading are left to
    the chain that marked them. Nothing goes out while a reply is awaited: the chain that waits
    takes the marks with it, as does the end of a pause after an unanswered request: the marks are
    the note of what is still to go out.
*/
void flushEditorWrites (ClockTimer& editorTimer);

/** The same against a given device object; true when a request went out now. */
[[nodiscard]] bool flushEditorWrites (ClockTimer& editorTimer, MidiController& device);
