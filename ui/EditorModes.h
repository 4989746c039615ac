#pragma once

#include "device/MidiController.h"

/** The mode each editor is in, worked out from the device object alone.

    Locked while no product's application answers or firmware is programmed; busy while the
    request chain holds work (a mark, or the request that is out) of a kind the editor shows;
    idle otherwise. The modes change only when the chain's phase changes, never per request:
    during a read, an editor is busy from its kind's first request to its last answer. Which of
    its controls an idle editor enables also depends on what the device knows of the items they
    show; each editor decides that itself.
*/
struct EditorModes
{
    EditorMode router = editorLocked, filter = editorLocked, mapper = editorLocked, settings = editorLocked;

    /** The factory reset: the product's host core answers, its settings are read and the chain is idle. */
    bool factoryReset = false;
    /** The preset bar and the full-settings view: as the factory reset, and everything a full read
        fetches is known (a preset saved or switched is then the product's). */
    bool presetControls = false;

    static EditorModes of (const MidiController* device);

    /** What of the device's knowledge an editor's enablement depends on, as a few bits: an editor
        applies its enablement again only when its mode or these bits change, not at every item read. */
    static juce::uint32 routerKnowledge (const MidiController* device);
    static juce::uint32 filterKnowledge (const MidiController* device, int entry);
    static juce::uint32 mapperKnowledge (const MidiController* device);
    static juce::uint32 settingsKnowledge (const MidiController* device);
    static juce::uint32 presetBarKnowledge (const MidiController* device);

    bool operator== (const EditorModes& other) const noexcept;
    bool operator!= (const EditorModes& other) const noexcept  { return ! operator== (other); }
};

/** Tells an editor when its enablement must be worked out again: when its mode changed, or when
    it is idle and what the device knows of its items changed. A busy or locked editor enables
    nothing that depends on the product's values, so the replies of a read change nothing in it. */
class EnablementKey
{
public:
    /** True (and remembers the new state) when the editor must apply its enablement again. */
    bool changes (EditorMode mode, juce::uint32 knowledge) noexcept;
    /** The next call to changes returns true. */
    void forget() noexcept  { valid = false; }

    /** How often the editor applied its enablement through this key: a measure of flicker. */
    int applied = 0;

    /** The mode the editor last applied. */
    EditorMode getMode() const noexcept  { return lastMode; }

private:
    bool valid = false;
    EditorMode lastMode = editorLocked;
    juce::uint32 lastKnowledge = 0;
};
