#pragma once

/** Which controls of the "MIDI Filter" tab can be used, for the device object's deviceMode (1: the
    product's application answers) and the tab's EditorMode (0 idle, 1 locked, 2 busy).

    While a request is out (busy) the user can still choose another port, but neither edit nor reset.
    The chosen port's words are edited only once both are read, and the reset only once every
    port's are.
*/
struct FilterEnablement
{
    bool portList = false;
    bool resetButton = false;
    /** The channel buttons and the message toggles. */
    bool editing = false;

    static FilterEnablement forMode (int deviceMode, int editorMode, bool portChosen, bool portKnown = true, bool allKnown = true)
    {
        const bool connected = deviceMode == 1;
        FilterEnablement e;
        e.portList = connected && editorMode != 1;
        e.resetButton = connected && editorMode == 0 && allKnown;
        e.editing = connected && editorMode == 0 && portChosen && portKnown;
        return e;
    }

    bool operator== (const FilterEnablement& other) const noexcept
    {
        return portList == other.portList && resetButton == other.resetButton && editing == other.editing;
    }
};
