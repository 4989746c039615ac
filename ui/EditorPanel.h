#pragma once

#include "ui/EditorModes.h"
#include "ui/EditorKinds.h"

/** What the window that holds the editors asks of every tab page and of the preset bar.

    Each editor owns its reset and its enablement: nobody outside it touches its controls.
*/
class EditorPanel
{
public:
    virtual ~EditorPanel() = default;

    /** The product was lost: the editor goes back to its local defaults (the device model's tables
        it owns included), sends nothing, and shows itself as it does with no product. */
    virtual void productLost() = 0;

    /** Enables or disables the editor's controls: idle, locked (no product, bootloader, upgrade
        running) or busy (a request of its kind is out). */
    virtual void setEditorMode (EditorMode mode) = 0;

    /** Shows the device model again, without notification and without sending anything. */
    virtual void refreshFromModel() = 0;

    /** The setting kinds the editor shows, one bit per SettingKind (its set in EditorKinds; none
        for a page that shows no setting of the product): it shows the device model again when one
        of them changed, hears of their replies, and is busy while the chain has work of them. */
    virtual juce::uint32 getShownKinds() const  { return 0; }

    /** Edits that wait for the editor's debounce are marked for writing now, as if its timer had
        fired (before the preset changes, so that they go to the preset they were made in). */
    virtual void flushEdits() {}

    /** The product is going: edits that wait for the editor's debounce and are not marked yet are
        marked now, without sending anything, so that they are named with the edits the product
        did not get. An editor that marks its edits as they are made has nothing to do. */
    virtual void markWaitingEdits() {}

    /** When the hub's mode for the editor, or what the device knows of its items, changes its
        controls; an editor that sets its controls by itself forgets it. */
    EnablementKey enablementKey;
};
