/*
 * Passes each device-side event on to the views, each of which may be absent, so every lookup
 * through the window is checked before use. Enablement updates are merged while a reply is
 * handled: replyArriving raises handlingReply, updateEnablement then only marks enablementDue, and
 * replyHandled applies it once. Reads are sorted by kind. The preset setting goes to every editor
 * and the preset bar, preset names go to the preset bar, and any other kind goes to each editor
 * whose shown kinds contain it. Host slot changes reach the router, mapper, filter and full map in
 * that order.
 */
#include "app/DeviceEventHub.h"
#include "app/WindowViews.h"
#include "app/Upgrader.h"
#include "editors/Filter.h"
#include "editors/Mapper.h"
#include "routing/RouterMidi.h"
#include "settings/Settings.h"
#include "settings/Presets.h"
#include "settings/FullMap.h"
#include "device/MidiController.h"
#include "settings/PresetName.h"

namespace
{
    /** A Settings sub-panel shows the device model again, when the product has that panel. */
    template <typename Panel>
    void refreshPanel (Panel* panel)
    {
        if (panel != nullptr)
            panel->refresh();
    }
}

// The singleton may be null, for instance when no device object exists, so every caller checks the
// result.
MidiController* DeviceEventHub::device() const
{
    return MidiController::getInstance();
}

void DeviceEventHub::updateEnablement()
{
    // A reply can answer several items, and each of them calls this. During the reply only the
    // flag is set, so three answered items still lead to one updateEditorEnablement call, made in
    // replyHandled.
    if (handlingReply)
        enablementDue = true;
    else
        window.updateEditorEnablement();
}

void DeviceEventHub::replyArriving()
{
    handlingReply = true;
}

void DeviceEventHub::replyHandled()
{
    handlingReply = false;

    // The exchange also clears the flag, so the next reply starts with nothing due.
    if (std::exchange (enablementDue, false))
        window.updateEditorEnablement();
}

//==============================================================================
void DeviceEventHub::requestGoingOut (int type, int kind)
{
    auto* router = window.getRouter();

    // A read of the routing or of the preset brings new routing: the grid is out of date.
    if (router != nullptr && type == SYSX_TYPE_READ && (kind == kindRouter || kind == kindPresetSetting))
        router->refreshRouter();

    // The product reports its devices again once new masks or reservations apply.
    if (type == SYSX_TYPE_WRITE && (kind == kindUsbDevicePorts || kind == kindPortReservation))
    {
        // The host list is rebuilt only when it has marked itself as waiting for a refresh. The
        // used host records are cleared first, so the rebuilt grid shows no device until the
        // product reports them again. The mark is then dropped, so later writes of these kinds
        // leave the grid alone.
        if (auto* list = router != nullptr ? router->getRouterList() : nullptr)
        {
            if (list->hostListRefreshPending)
            {
                if (auto* d = device())
                    for (int i = 0; i < MidiController::numUsedHostRecords; ++i)
                        d->clearHostDevice (i);

                list->rebuildGrid();
                list->hostListRefreshPending = false;
            }
        }
    }

    // Every request that goes out applies the enablement again, or marks it due while a reply is
    // handled.
    updateEnablement();
}

//==============================================================================
void DeviceEventHub::itemAnswered (int type, int kind, int item)
{
    // Each read goes to itemRead. Only two write kinds need a follow-up, and every other write
    // only updates the enablement.
    if (type == SYSX_TYPE_READ)
        itemRead (kind, item);
    else if (type == SYSX_TYPE_WRITE && kind == kindPortReservation)
    {
        if (auto* router = window.getRouter())
            router->setPortReservationButtonText ({});
    }
    else if (type == SYSX_TYPE_WRITE && kind == kindUsbProductName)
    {
        if (auto* settings = window.getSettings())
            settings->usbProductNameWritten();
    }

    updateEnablement();
}

// The preset setting and preset names return early, so these two kinds never reach the per-editor
// checks below.
void DeviceEventHub::itemRead (int kind, int item)
{
    // The preset setting concerns every editor of a preset's settings, and the preset bar.
    if (kind == kindPresetSetting)
        return presetSettingRead();

    // The preset names are the preset bar's.
    if (kind == kindPresetName)
    {
        if (auto* presets = window.getPresets())
            if (auto* d = device())
                presets->setPresetItemText (item, PresetName::getDevicePresetName (*d, item));

        return;
    }

    // Otherwise the editor that shows the kind hears of it, each in its own way.
    auto shows = [kind] (const EditorPanel* editor) { return editor != nullptr && EditorKinds::contains (editor->getShownKinds(), kind); };

    // The four checks are independent, so one kind can reach several editors. The router is told
    // first and the Settings page last.
    if (auto* router = window.getRouter(); shows (router))
    {
        router->refreshRouter();

        if (kind == kindPortReservation)
            if (auto* list = router->getRouterList())
                if (auto* reservation = list->getUsbPortsReservation())
                    reservation->showReservation (item);
    }

    if (auto* filter = window.getFilter(); shows (filter))
        filter->showPortFilters (item);

    if (auto* mapper = window.getMapper(); shows (mapper))
    {
        // A velocity curve read redraws the curve editor only when the read curve is the selected
        // one. The mapper's other kinds pass the item number to recordArrived.
        if (kind != kindVelocityCurve)
            mapper->recordArrived (item);
        else if (auto* curves = mapper->getCurveEditor(); curves != nullptr && curves->getSelectedCurve() == item)
            curves->showSelectedCurve();
    }

    if (auto* settings = window.getSettings(); shows (settings))
        settingRead (*settings, kind);
}

void DeviceEventHub::settingRead (Settings& settings, int kind)
{
    // Only these four kinds have an action on the Settings page, and any other kind is ignored.
    switch (kind)
    {
        case kindTrsType:        refreshPanel (settings.getTrsPanel()); break;
        case kindSync24:         refreshPanel (settings.getSync24Panel()); break;
        case kindPowerDown:      refreshPanel (settings.getPowerDownPanel()); break;
        case kindUsbProductName: settings.loadUsbProductName(); break;
        default:                 break;
    }
}

// The preset setting affects every editor, so each one shows its own current selection again
// rather than a given item.
void DeviceEventHub::presetSettingRead()
{
    if (auto* filter = window.getFilter())
        filter->showPortFilters (filter->getSelectedEntry());

    if (auto* mapper = window.getMapper())
        mapper->recordArrived (mapper->getSelectedPageIndex());

    if (auto* router = window.getRouter())
        router->refreshRouter();

    if (auto* presets = window.getPresets())
        if (auto* d = device())
            presets->selectPreset (d->currentPreset);
}

//==============================================================================
void DeviceEventHub::chainEnded (bool fullRead)
{
    // The full-settings window is refreshed only after a chain that read everything. Other chains
    // only update the enablement.
    if (fullRead)
        if (auto* fullMap = window.getFullMap())
            fullMap->refresh();

    updateEnablement();
}

void DeviceEventHub::settingsReset()
{
    // Each view first rebuilds what depends on the product (selector, tabs, port list) and then
    // resets its values. The full-settings window is refreshed last.
    if (auto* presets = window.getPresets())
    {
        presets->fillPresetSelector();
        presets->resetPresetList();
    }

    if (auto* settings = window.getSettings())
    {
        settings->buildDeviceTabs();
        settings->resetDeviceSettings();
    }

    if (auto* router = window.getRouter())
    {
        router->refreshRouter();
        router->resetRouter (false, true);
    }

    if (auto* filter = window.getFilter())
    {
        filter->rebuildPortList();
        filter->resetFilters (false, true);
    }

    if (auto* mapper = window.getMapper())
    {
        mapper->refreshForDevice();
        mapper->resetMappers (false, true, false);
    }

    if (auto* fullMap = window.getFullMap())
        fullMap->refresh();

    updateEnablement();
}

void DeviceEventHub::identityArriving()
{
    // Only the upgrader hears of an incoming identity, and it is given editorIdle for its
    // enablement.
    if (auto* upgrader = window.getUpgrader())
        upgrader->updateEnablement (editorIdle);
}


//==============================================================================
void DeviceEventHub::hostRecordChanged (int index)
{
    auto* d = device();

    if (d == nullptr)
        return;

    auto* router = window.getRouter();
    auto* list = router != nullptr ? router->getRouterList() : nullptr;

    // A handle of -1 marks an empty slot, and the index is range-checked before the record array
    // is read. Only an occupied record is stored as the reservation panel's previous device, with
    // its vidPid written as unsigned decimal text.
    if (juce::isPositiveAndBelow (index, MidiController::numUsbHostRecords) && d->usbHostDevices()[index].deviceHandle != -1)
    {
        if (auto* reservation = list != nullptr ? list->getUsbPortsReservation() : nullptr)
        {
            const auto& record = d->usbHostDevices()[index];
            reservation->storePreviousDevice (juce::String ((juce::uint32) record.vidPid), record.getName(),
                                              record.inputCables, record.outputCables);
            reservation->showReservation (index);
        }
    }

    // The slot is shown again whether it is occupied or empty, so a device that left is shown as
    // gone.
    showHostSlots (index, index);
}

void DeviceEventHub::showHostSlots (int first, int last)
{
    auto* d = device();

    if (d == nullptr)
        return;

    // The mapper is given only indexes below the host port count, while the filter and full map
    // get every index from first to last.
    const int hostPorts = d->getNumUsbHostPorts();
    auto* router = window.getRouter();
    auto* list = router != nullptr ? router->getRouterList() : nullptr;

    if (router != nullptr)
    {
        router->refreshRouter();

        // The router list renames every slot from 0 to last, not only from first.
        if (list != nullptr)
            for (int i = 0; i <= last; ++i)
                list->updateHostPortName (i);
    }

    for (int index = first; index <= last; ++index)
    {
        if (auto* mapper = window.getMapper(); mapper != nullptr && index < hostPorts)
            mapper->updateHostPortName (index);

        if (auto* filter = window.getFilter())
            filter->updateHostPortName (index);

        if (auto* fullMap = window.getFullMap())
            fullMap->refreshHostPortName (index);
    }

    // A device that comes or goes changes which of the grid's rows can be used.
    if (router != nullptr)
        router->refreshEnablement();

    updateEnablement();
}

void DeviceEventHub::connectionEnded()
{
    // The next connection's host records are empty: each view that names a host slot names it
    // as empty again.
    if (auto* d = device(); d != nullptr && d->getNumUsbHostPorts() > 0)
        showHostSlots (0, 2 * d->getNumUsbHostPorts() - 1);
    else
        updateEnablement();
}

void DeviceEventHub::dumpTextArrived (const juce::String& text)
{
    // Dump text that arrives without a Settings page or dump panel is dropped.
    if (auto* settings = window.getSettings())
        if (auto* dump = settings->getDumpPanel())
            dump->appendText (text);
}

void DeviceEventHub::deviceDescriptorArrived()
{
    if (auto* settings = window.getSettings())
        if (auto* dump = settings->getDumpPanel())
            dump->enableCopyButton();
}
