#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editors/MapperObject.h"
#include "editors/MapperPageHolder.h"
#include "editors/VelocityCurvesClass.h"
#include "ui/EditorPanel.h"

#include <array>
#include "device/ClockTimer.h"

class EditorHost;

/** The "MIDI Mapper" tab: one numbered page per mapper slot of the connected product, the resets,
    and the user velocity curve editor laid over the pages on request.

    A page is built when it is first shown (or asked for with getPage); until then its tab holds
    nothing but its slot, and the device model alone keeps the mapper. A page out of view is not
    kept up to date as records arrive: it is brought up to date when it is shown again.

    An edit that passes its check marks the shown mapper for writing; the writes start a second
    after the last edit. The resets write at once.
*/
class Mapper : public juce::Component,
               public ClockTimer,
               public juce::Button::Listener,
               public EditorPanel
{
public:
    static constexpr int maxMappers = 24;

    explicit Mapper (EditorHost* owner);
    ~Mapper() override;

    /** The window that holds the tab; null without one. */
    EditorHost* getHost() const noexcept { return owner; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    /** The editors' flush: the debounce of the edits has run out. */
    void timerCallback() override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    /** Adds the tab "slot + 1" for a slot, its page to be built when first shown; the slot's record
        gets its defaults in every preset. */
    void createMapperTab (int index);
    /** Adapts the pages, the curve button and the firmware notice to the identified product. */
    void refreshForDevice();
    /** Puts the mappers (all, or the shown one) back to their defaults, in the current preset or in
        every preset; with write, writes them at once. Resetting all mappers resets the user curves too. */
    void resetMappers (bool write, bool allPresets, bool selectedOnly);
    /** Marks the shown mapper for writing and restarts the one-second debounce. */
    void scheduleMapperWrite();
    void toggleCurveEditor();
    void closeCurveEditor();
    /** Enables the tab for the EditorMode (0 idle, 1 locked, 2 busy). */
    void updateEnablement (int mode);
    /** The user renamed input port: every page's input list shows the new name. */
    void updatePortName (int port);

    /** The device model holds a new record for this slot (it was read, or the preset changed): the
        page shows it now when it is on screen, else when it is next shown. */
    void recordArrived (int slot);
    /** The product reported the device on host record slot: the pages' input lists name it, each
        when it is on screen. */
    void updateHostPortName (int slot);
    /** The page of a slot comes into view: it is built, or brought up to date, and checked. */
    void showPage (int slot);

    // EditorPanel
    void productLost() override;
    void setEditorMode (EditorMode mode) override  { if (enablementKey.changes (mode, EditorModes::mapperKnowledge (MidiController::getInstance()))) updateEnablement (mode); }
    void refreshFromModel() override;
    juce::uint32 getShownKinds() const override  { return EditorKinds::mapper; }
    void flushEdits() override;

    /** The pages built so far, in slot order. */
    juce::Array<MapperObject*> getMapperPages() const;
    /** The page of a slot, built now if it has not been and brought up to date; null for a slot the
        tab has no tab for. */
    MapperObject* getPage (int slot);
    /** The page last checked or scheduled for writing (-1 none). */
    int getSelectedPageIndex() const  { return selectedMapper; }
    VelocityCurvesClass* getCurveEditor()  { return curveEditor.get(); }
    bool isCurveEditorOpen() const  { return curveEditorOpen; }

    /** The EditorMode last given to updateEnablement. */
    int lastEnablementMode = 1;

private:
    int getNumMappers() const;
    int getShownSlot() const;
    void refreshFullSettings();
    /** Builds the page of a slot that has a tab and none yet. */
    MapperObject* buildPage (int slot);
    /** Shows the page what it missed while out of view. */
    void bringUpToDate (MapperPageHolder& holder);
    /** Gives a page built or rebuilt out of view the enablement the tab's pages have. */
    void applyTabEnablement (MapperObject& page);
    /** The page of a slot is built and in view (see MapperPageHolder::isInView). */
    bool isPageShowing (int slot) const;

    EditorHost* owner;
    /** The tab contents of the slots that have a tab (owned by mapperTabs), and the pages built so
        far (owned by their holders). */
    std::array<MapperPageHolder*, maxMappers> pageHolders {};
    std::array<MapperObject*, maxMappers> mapperPages {};
    int selectedMapper = -1;
    bool curveEditorOpen = false;

    std::unique_ptr<juce::TextButton> buttonResetAll;
    std::unique_ptr<juce::Label> firmwareNotice;
    std::unique_ptr<juce::TabbedComponent> mapperTabs;
    std::unique_ptr<juce::TextButton> buttonResetCurrent;
    std::unique_ptr<VelocityCurvesClass> curveEditor;
    std::unique_ptr<juce::TextButton> buttonEditCurves;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mapper)
};
