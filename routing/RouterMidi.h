#pragma once

#include "routing/RouterCommon.h"
#include "routing/UsbPortsReservation.h"
#include "ui/EditorPanel.h"

class EditorHost;

/** The "MIDI Router" tab. */
class RouterMidi : public RouterCommon,
                   public EditorPanel
{
public:
    explicit RouterMidi (EditorHost* owner);

    /** Gives the routing its default for the product (current preset or all presets) and frees
        every USB device cable mask entry, without writing them. */
    void resetRouter (bool writeToDevice, bool allPresets) override;

    // EditorPanel
    void productLost() override;
    void setEditorMode (EditorMode mode) override  { if (enablementKey.changes (mode, EditorModes::routerKnowledge (MidiController::getInstance()))) updateEnablement (mode); }
    void refreshFromModel() override               { refreshRouter(); }
    juce::uint32 getShownKinds() const override  { return EditorKinds::router; }
    void flushEdits() override;
    void markWaitingEdits() override;
};
