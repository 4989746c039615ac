/*
 * Runs the mapper tab. It keeps one tab per mapper slot, and each tab's page is built lazily
 * inside a MapperPageHolder. Records, port names and choice lists that change while a page is out
 * of view are only flagged on its holder, and bringUpToDate replays them when the page is shown.
 * Resets rewrite the device model's records through a MapperRecordCodec and then mark them for
 * writing. Single edits are marked at once and flushed by a one-second debounce timer. Enablement
 * comes from the EditorMode and MapperPageLock, and the velocity curve editor is laid over the
 * pages on request.
 */
#include "editors/Mapper.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "device/EditorFlush.h"
#include "editors/MapperPageLock.h"
#include "editors/MapperRecordCodec.h"
#include "ui/LayoutRules.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/EditorHost.h"
#include "device/MidiController.h"

namespace
{

    // scheduleMapperWrite restarts the timer with this period on every edit. With edits at 0 ms
    // and 600 ms, the flush comes at 1600 ms.
    constexpr int debounceMs = 1000;

    const char* const editCurvesTooltip = "This will open the curves editor";
    const char* const noCurvesTooltip = "Please update the device firmware to enable curves";

    MidiController* device()   { return MidiController::getInstance(); }

    // Without a device this returns 0, so every firmware test below that needs more than 0.1 is
    // false.
    float hostFirmware()
    {
        auto* d = device();
        return d != nullptr ? d->hostFirmwareVersion : 0.0f;
    }

    /** A product is identified, and its firmware keeps no mappers. */
    bool firmwareHasNoMappers()   { return hostFirmware() > 0.1f && hostFirmware() < 0.55f; }
    // Example: 3.8 gives true, which disables the curve button; 0.0, with no product identified,
    // gives false.
    bool firmwareHasNoCurves()    { return hostFirmware() > 0.1f && hostFirmware() < 3.85f; }

    // The codec is built again on each call from the current firmware and the three port counts,
    // so it always follows the product now connected.
    MapperRecordCodec makeCodec (const MidiController& d)
    {
        return MapperRecordCodec (d.hostFirmwareVersion, { d.getNumUsbHostPorts(), d.getNumLocalPorts(), d.getNumUsbVirtualPorts() });
    }

    std::unique_ptr<juce::TextButton> makeButton (const juce::String& name, const char* text, const char* tooltip)
    {
        auto button = std::make_unique<juce::TextButton> (name);
        button->setButtonText (TRANS (text));
        button->setTooltip (TRANS (tooltip));
        button->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
        return button;
    }
}

Mapper::Mapper (EditorHost* ownerComponent) : owner (ownerComponent)
{
    setName ("Mapper");

    buttonResetAll = makeButton ("buttonResetAll", "Reset all mappers", "This will reset all mappers to their default values");
    buttonResetAll->addListener (this);
    RiskyControls::guard (*buttonResetAll);
    addAndMakeVisible (*buttonResetAll);

    firmwareNotice = std::make_unique<juce::Label> ("new label", TRANS ("MIDI mapper requires a more recent firmware, "
                                                                        "please upgrade your device to enable MIDI mappers"));
    firmwareNotice->setFont (PanelStyle::regularFont (15.0f));
    firmwareNotice->setJustificationType (juce::Justification::centred);
    firmwareNotice->setEditable (false, false, false);
    firmwareNotice->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    firmwareNotice->setColour (juce::Label::textColourId, juce::Colour (0xffff1f1f));
    addAndMakeVisible (*firmwareNotice);

    mapperTabs = std::make_unique<juce::TabbedComponent> (juce::TabbedButtonBar::TabsAtTop);
    mapperTabs->setTabBarDepth (24);
    mapperTabs->setCurrentTabIndex (-1);
    addAndMakeVisible (*mapperTabs);

    buttonResetCurrent = makeButton ("buttonResetCurrent", "Reset selected mapper",
                                     "This will reset the current selected mapper to its default values");
    buttonResetCurrent->addListener (this);
    RiskyControls::guard (*buttonResetCurrent);
    addAndMakeVisible (*buttonResetCurrent);

    // The curve editor is added hidden; toggleCurveEditor shows it over the pages.
    curveEditor = std::make_unique<VelocityCurvesClass> (this);
    addChildComponent (*curveEditor);

    buttonEditCurves = makeButton ("buttonEditCurves", "Edit curves", editCurvesTooltip);
    buttonEditCurves->addListener (this);
    addAndMakeVisible (*buttonEditCurves);

    setSize (800, 448);

    // Before a product is identified every slot a product can have gets its tab.
    const int pages = getNumMappers() > 0 ? getNumMappers() : maxMappers;

    for (int slot = 0; slot < pages; ++slot)
        createMapperTab (slot);

    // false selects the first tab without sending a change message.
    mapperTabs->setCurrentTabIndex (0, false);
    // The tab starts locked, which matches the default of lastEnablementMode.
    updateEnablement (editorLocked);
    firmwareNotice->setVisible (firmwareHasNoMappers());
    curveEditor->setVisible (false);
}

Mapper::~Mapper()
{
    stopTimer();
}

// 0 without a device, and createMapperTab and refreshForDevice take that as no product identified.
int Mapper::getNumMappers() const
{
    auto* d = device();
    return d != nullptr ? d->getNumMappers() : 0;
}

// Tab index i holds slot i, so the current tab index is the shown slot; it is -1 when no tab is
// selected.
int Mapper::getShownSlot() const
{
    return mapperTabs->getCurrentTabIndex();
}

juce::Array<MapperObject*> Mapper::getMapperPages() const
{
    juce::Array<MapperObject*> pages;

    // Slots without a built page are skipped, so an index in the result is not a slot number once
    // any page is missing.
    for (auto* page : mapperPages)
        if (page != nullptr)
            pages.add (page);

    return pages;
}

MapperObject* Mapper::getPage (int slot)
{
    // Null for a slot outside 0..maxMappers-1 or without a tab. A page that already exists is
    // brought up to date even when out of view, so the caller gets current content.
    if (! juce::isPositiveAndBelow (slot, maxMappers) || pageHolders[(size_t) slot] == nullptr)
        return nullptr;

    if (mapperPages[(size_t) slot] == nullptr)
        return buildPage (slot);

    bringUpToDate (*pageHolders[(size_t) slot]);
    return mapperPages[(size_t) slot];
}

bool Mapper::isPageShowing (int slot) const
{
    auto* holder = pageHolders[(size_t) slot];
    // The page has to exist and be in view; a holder whose page has not been built counts as not
    // showing.
    return holder != nullptr && holder->getPage() != nullptr && holder->isInView();
}

void Mapper::refreshFullSettings()
{
    if (owner != nullptr)
        owner->refreshFullSettings();
}

//==============================================================================
void Mapper::createMapperTab (int index)
{
    // A slot out of range, or one that already has a tab, is ignored, so calling this again for
    // the same slot does nothing.
    if (! juce::isPositiveAndBelow (index, maxMappers) || pageHolders[(size_t) index] != nullptr)
        return;

    if (auto* d = device())
        makeCodec (*d).resetSlot (d->mapperRecords, index, d->currentPreset, true);

    auto holder = std::make_unique<MapperPageHolder> (*this, index);
    // The raw pointer is stored before release hands the holder to addTab, which then owns and
    // deletes it; refreshForDevice clears the pointer before removing the tab.
    pageHolders[(size_t) index] = holder.get();
    RiskyControls::takeFocusOnOpen (*holder);
    mapperTabs->addTab (juce::String (index + 1), PanelStyle::pageTabColour, holder.release(), true);
}

MapperObject* Mapper::buildPage (int slot)
{
    // Precondition: the slot has a holder; getPage and showPage check this before calling.
    auto& holder = *pageHolders[(size_t) slot];
    auto page = std::make_unique<MapperObject> (*this, slot);
    auto* built = page.get();

    // The choice lists are rebuilt, then the record is loaded, then the lock is applied; a fresh
    // page starts current, so all three flags are cleared.
    built->rebuildChoices();
    built->loadFromRecord();
    applyTabEnablement (*built);

    // The raw pointer stays valid after setPage moves the page, because the holder keeps the same
    // object alive.
    mapperPages[(size_t) slot] = built;
    holder.recordOutOfDate = holder.hostNamesOutOfDate = holder.choicesOutOfDate = false;
    holder.setPage (std::move (page));
    return built;
}

void Mapper::applyTabEnablement (MapperObject& page)
{
    // A page is edited only once its mapper is read, and stays as it is while its edits go out.
    auto* d = device();
    // Without a device the page is always disabled; otherwise the lock uses the mode last given to
    // updateEnablement.
    page.updateEnablement (d != nullptr && MapperPageLock::isEditable (*d, lastEnablementMode, page.mapperIndex));
}

void Mapper::bringUpToDate (MapperPageHolder& holder)
{
    auto* page = holder.getPage();

    if (page == nullptr)
        return;

    // Rebuilt choice lists already carry the host port names, so the names are redone on their own
    // only when the lists are current. Example: only hostNamesOutOfDate set renames the host ports
    // and reloads no record.
    if (holder.choicesOutOfDate)
    {
        page->rebuildChoices();
        applyTabEnablement (*page);
    }
    else if (holder.hostNamesOutOfDate)
    {
        if (auto* d = device())
            for (int slot = 0; slot < d->getNumUsbHostPorts(); ++slot)
                page->updateHostPortName (slot);
    }

    // The record is reloaded after a choice rebuild as well as after a new record, so the rebuilt
    // lists show the stored selection.
    if (holder.choicesOutOfDate || holder.recordOutOfDate)
        page->loadFromRecord();

    holder.recordOutOfDate = holder.hostNamesOutOfDate = holder.choicesOutOfDate = false;
}

void Mapper::showPage (int slot)
{
    if (! juce::isPositiveAndBelow (slot, maxMappers) || pageHolders[(size_t) slot] == nullptr)
        return;

    auto& holder = *pageHolders[(size_t) slot];

    // The three cases are: not built, which builds it; stale, which replays what it missed;
    // current, which only validates.
    if (holder.getPage() == nullptr)
        buildPage (slot);
    else if (holder.recordOutOfDate || holder.choicesOutOfDate || holder.hostNamesOutOfDate)
        bringUpToDate (holder);
    else
        holder.getPage()->validate();
}

void Mapper::recordArrived (int slot)
{
    // A page not built yet shows the device model's record when it is.
    if (! juce::isPositiveAndBelow (slot, maxMappers) || mapperPages[(size_t) slot] == nullptr)
        return;

    auto& holder = *pageHolders[(size_t) slot];
    holder.recordOutOfDate = true;

    // bringUpToDate clears the flag at once; a page out of view keeps the flag until showPage.
    if (isPageShowing (slot))
        bringUpToDate (holder);
}

void Mapper::updateHostPortName (int slot)
{
    const int count = getNumMappers();

    // Only slots below the product's mapper count are visited. Pages not built yet are skipped,
    // because buildPage rebuilds their choice lists.
    for (int s = 0; s < count; ++s)
    {
        if (mapperPages[(size_t) s] == nullptr)
            continue;

        if (isPageShowing (s))
        {
            mapperPages[(size_t) s]->updateHostPortName (slot);
            repaint();
        }
        else
        {
            pageHolders[(size_t) s]->hostNamesOutOfDate = true;
        }
    }
}

void Mapper::refreshForDevice()
{
    // The notice, the curve button and its tooltip are set again on every call, since a newly
    // identified product can change the firmware.
    firmwareNotice->setVisible (firmwareHasNoMappers());

    buttonEditCurves->setEnabled (! firmwareHasNoCurves());
    buttonEditCurves->setTooltip (TRANS (firmwareHasNoCurves() ? noCurvesTooltip : editCurvesTooltip));

    curveEditor->refreshChoices();

    const int count = getNumMappers();

    // With count 0, meaning no product, the existing tabs are kept as they are.
    if (count > 0)
    {
        for (int slot = 0; slot < count; ++slot)
        {
            if (pageHolders[(size_t) slot] == nullptr)
                createMapperTab (slot);
            else if (isPageShowing (slot))
                mapperPages[(size_t) slot]->rebuildChoices();
            else if (mapperPages[(size_t) slot] != nullptr)
                pageHolders[(size_t) slot]->choicesOutOfDate = true;
        }

        // Tab i holds the page of slot i: the surplus tabs go from the last one down.
        for (int slot = maxMappers - 1; slot >= count; --slot)
        {
            if (pageHolders[(size_t) slot] != nullptr)
            {
                pageHolders[(size_t) slot] = nullptr;
                mapperPages[(size_t) slot] = nullptr;
                mapperTabs->removeTab (slot);
            }
        }
    }

    repaint();
}

void Mapper::resetMappers (bool write, bool allPresets, bool selectedOnly)
{
    auto* d = device();

    // Without a device nothing happens, not even the settings refresh.
    if (d == nullptr)
        return;

    const int shown = getShownSlot();
    const int count = getNumMappers();

    // The user curves belong to every mapper: resetting one mapper leaves them as they are.
    if (hostFirmware() >= 3.85f && ! selectedOnly)
        curveEditor->resetCurves (write, false);

    // The device model's records are reset whether their pages are built or not.
    const auto codec = makeCodec (*d);

    // recordArrived shows each reset record at once on a page in view and flags a page out of
    // view.
    for (int slot = 0; slot < count; ++slot)
    {
        if (! selectedOnly || slot == shown)
        {
            codec.resetSlot (d->mapperRecords, slot, d->currentPreset, allPresets);
            recordArrived (slot);
        }
    }

    repaint();

    // No write goes out below firmware 0.55 or when write is false; productLost relies on this to
    // reset the records in every preset silently.
    if (write && hostFirmware() >= 0.55f)
    {
        d->postAsyncMessage (statusText, "Writing mapper settings...");

        if (selectedOnly)
        {
            // If no slot is shown, or the shown slot is beyond the product's count, nothing is
            // marked even though the status text has been posted.
            if (juce::isPositiveAndBelow (shown, count))
            {
                d->markWholeValueForWrite (kindMapper, shown);
                d->sendWhenFree (kindMapper);
            }
        }
        else
        {
            // All slots are marked first and sent once, so the whole reset goes out as one batch.
            for (int slot = 0; slot < count; ++slot)
                d->markWholeValueForWrite (kindMapper, slot);

            d->sendWhenFree (kindMapper);
        }
    }

    refreshFullSettings();
}

void Mapper::scheduleMapperWrite()
{
    // Stopping and starting the timer again restarts the full debounce period on each edit.
    stopTimer();
    repaint();

    const int shown = getShownSlot();
    // The shown slot is recorded even when it is -1, so getSelectedPageIndex then reports no page.
    selectedMapper = shown;

    if (shown < 0)
        return;

    auto* d = device();

    // The mark is made now and only the flush waits for the timer; below firmware 0.55, or for a
    // slot beyond the count, nothing is marked and no timer starts.
    if (d != nullptr && shown < getNumMappers() && hostFirmware() >= 0.55f)
    {
        d->markForWrite (kindMapper, shown);
        startTimer (debounceMs);
        refreshFullSettings();
    }
}

void Mapper::timerCallback()
{
    // Runs when the debounce expires: the writes marked since the last flush are handed to the
    // editors' flush.
    flushEditorWrites (*this);
}

void Mapper::flushEdits()
{
    // The edits are marked as they are made: only their writes wait for the debounce.
    if (isTimerRunning())
        flushEditorWrites (*this);
}

//==============================================================================
void Mapper::toggleCurveEditor()
{
    // Opening the editor while it is open closes it, so the one button acts as a toggle.
    if (curveEditorOpen)
    {
        closeCurveEditor();
        return;
    }

    auto* d = device();

    // The user curves are read once per connection, when the editor first opens.
    if (d != nullptr && d->userCurvesRead == 0 && hostFirmware() > 3.85f && d->isProductKnown())
    {
        for (int curve = 0; curve < d->getNumVelocityCurves(); ++curve)
            d->markForRead (kindVelocityCurve, curve);

        d->sendWhenFree (kindVelocityCurve);
    }

    // The flag is set whenever a device exists, whether or not the read above was sent, so later
    // openings send no read.
    if (d != nullptr)
        d->userCurvesRead = 1;

    curveEditor->setVisible (true);
    // false brings the editor to the front without giving it keyboard focus.
    curveEditor->toFront (false);
    buttonEditCurves->setButtonText (TRANS ("Close curve editor"));
    curveEditorOpen = true;
    repaint();
}

void Mapper::closeCurveEditor()
{
    curveEditor->setVisible (false);
    buttonEditCurves->setButtonText (TRANS ("Edit curves"));
    curveEditorOpen = false;
    // The repaint lets paint draw the "Mappers" title again now that the editor is closed.
    repaint();
}

//==============================================================================
void Mapper::updateEnablement (int mode)
{
    // Stored so that pages built or rebuilt later, through applyTabEnablement, use the same mode.
    lastEnablementMode = mode;

    auto* d = device();
    const bool connected = d != nullptr && d->deviceMode == 1;
    const bool idle = connected && mode == editorIdle;
    const bool usable = connected && mode != editorLocked;
    // A page is edited only once its mapper is read, the resets once every mapper is (a reset of
    // all mappers puts the curves back too, whole), and the curves once the curves are.
    const bool allKnown = idle && d->isKindKnown (kindMapper);
    const bool curvesKnown = connected && d->areKnown (kindVelocityCurve, 0, d->getNumVelocityCurves());

    // Example: in busy mode with only mapper writes going out, the tabs stay usable, both resets
    // are disabled, and the curve editor stays editable when the curves are known.
    buttonResetAll->setEnabled (allKnown);
    buttonResetCurrent->setEnabled (allKnown);
    mapperTabs->setEnabled (usable);
    // The curve editor sends what is drawn: like the pages, it waits while the product is read or
    // changes preset, and goes on while only mapper writes go out.
    const bool curvesEditable = curvesKnown && (idle || (mode == editorBusy && MapperPageLock::onlyMapperWritesGoOn (*d)));
    curveEditor->updateEnablement (curvesEditable);
    buttonEditCurves->setEnabled (usable && ! firmwareHasNoCurves());

    const int count = getNumMappers();

    // A page whose lock does not change is left alone: enabling it again would shut a list the
    // user has just opened.
    for (int slot = 0; slot < count; ++slot)
        if (auto* page = mapperPages[(size_t) slot])
            if (d == nullptr || page->isEditingAllowed() != MapperPageLock::isEditable (*d, mode, slot))
                applyTabEnablement (*page);

    // The shown page's status follows the read: its mapper read, or the read given up.
    const int shown = getShownSlot();

    // isPageShowing is only reached for an in-range slot, so the shown index -1 with no tab is
    // skipped.
    if (juce::isPositiveAndBelow (shown, maxMappers) && isPageShowing (shown))
        mapperPages[(size_t) shown]->validate();

    repaint();
}

void Mapper::updatePortName (int port)
{
    const int count = getNumMappers();

    // Unlike host port names, a renamed input port is applied at once to every built page, whether
    // in view or not.
    for (int slot = 0; slot < count; ++slot)
    {
        if (auto* page = mapperPages[(size_t) slot])
        {
            page->updatePortName (port);
            repaint();
        }
    }
}

//==============================================================================
void Mapper::productLost()
{
    // Clearing the key makes the next setEditorMode call update the tab even if the mode is the
    // same. Stopping the timer keeps the debounced flush from running for the lost product.
    enablementKey.forget();
    stopTimer();
    // All records go back to their defaults in every preset without writing; with the product
    // gone, the write condition is not met.
    resetMappers (false, true, false);
    closeCurveEditor();
    updateEnablement (editorLocked);
}

void Mapper::refreshFromModel()
{
    // Every record of the preset may have changed (a preset file loaded, a preset read again).
    const int count = getNumMappers();

    // Built pages that are shown reload at once; hidden ones are flagged; unbuilt ones read the
    // model when they are built.
    for (int slot = 0; slot < count; ++slot)
        recordArrived (slot);

    repaint();
}

void Mapper::visibilityChanged()
{
    // showPage is guarded so that a tab with no pages does not pass -1 as the shown slot.
    if (isShowing() && mapperTabs->getNumTabs() > 0)
    {
        selectedMapper = getShownSlot();
        showPage (selectedMapper);
    }

    repaint();
}

void Mapper::buttonClicked (juce::Button* button)
{
    // Both resets write at once and touch only the current preset.
    if (button == buttonResetAll.get())
        resetMappers (true, false, false);
    else if (button == buttonResetCurrent.get())
        resetMappers (true, false, true);
    else if (button == buttonEditCurves.get())
        toggleCurveEditor();
}

//==============================================================================
void Mapper::paint (juce::Graphics& g)
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // The accent line at 12.39% of the height is drawn first. A box in the panel colour then
    // covers part of the line at the left, and the title is written in that box.
    g.fillAll (PanelStyle::panelBackground);
    g.setColour (PanelStyle::accent);
    g.fillRect (0, scaled (h, 0.1239), w, 1);

    const juce::Rectangle<int> titleBox (scaled (w, 0.0175), scaled (h, 0.1239) - 16, 68, 33);
    g.setColour (PanelStyle::panelBackground);
    g.fillRect (titleBox);

    // The title is left out while the curve editor is open, since the editor's bounds start above
    // this line.
    if (! curveEditorOpen)
    {
        g.setColour (PanelStyle::accent);
        g.setFont (juce::Font (LookAndFeelCustom::getArialTypefaceName(), 14.5f, juce::Font::plain).withTypefaceStyle ("Regular"));
        g.drawText (TRANS ("Mappers"), scaled (w, 0.0125), scaled (h, 0.1272) - 15, 64, 30, juce::Justification::centred, true);
    }
}

void Mapper::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    const int bw = scaled (w, 0.2);
    const int bh = scaled (h, 0.0536);
    const int buttonTop = scaled (h, 0.0625) - bh / 2;

    // "Reset all" is centred on the middle of the width and "Reset selected" on 27% of it. The
    // curve button's left edge, not its centre, is at 63.12%.
    buttonResetAll->setBounds (w / 2 - bw / 2, buttonTop, bw, bh);
    firmwareNotice->setBounds (0, scaled (h, 0.1183) - 12, w, 24);
    mapperTabs->setTabBarDepth (scaled (h, 0.06696428));
    mapperTabs->setBounds (0, scaled (h, 0.1607), w, scaled (h, 0.8393));
    buttonResetCurrent->setBounds (scaled (w, 0.27) - bw / 2, buttonTop, bw, bh);
    // The curve editor starts above the mapper tabs and reaches the bottom, so when open it covers
    // the tab bar and the pages.
    curveEditor->setBounds (0, scaled (h, 0.1071), w, scaled (h, 0.8929));
    buttonEditCurves->setBounds (scaled (w, 0.6312), buttonTop, bw, bh);

    // The height limit runs after all bounds are set, so it acts on the scaled button heights.
    for (auto* button : { buttonResetAll.get(), buttonResetCurrent.get(), buttonEditCurves.get() })
        LayoutRules::clampControlHeight (*button);
}
