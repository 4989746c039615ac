/*
 * Works out, from the connected device's state, which editors are busy or idle and whether factory
 * reset and the preset controls are offered. EditorModes::of marks an editor busy when the device
 * has pending work of any kind that editor covers. EnablementKey::changes tells whether a mode
 * still needs applying, and knowledgeChangeCount supplies the count it compares.
 */
#include "app/EditorModes.h"
#include "device/MidiController.h"

namespace
{
    // Returns busy as soon as the device has work of any listed kind, or of the preset-setting
    // kind; otherwise idle.
    EditorMode modeFor (const MidiController& device, std::initializer_list<int> kinds)
    {
        // A preset change concerns every editor of the preset's settings.
        if (device.hasWork (kindPresetSetting))
            return editorBusy;

        for (int kind : kinds)
            if (device.hasWork (kind))
                return editorBusy;

        return editorIdle;
    }
}

EditorModes EditorModes::of (const MidiController* device)
{
    EditorModes modes;

    if (device == nullptr || device->deviceMode != 1 || ! device->isProductKnown()
         || device->isProgrammingFirmware() || device->upgradeInProgress != 0)
    {
        // The Settings page keeps its connection controls: it is only ever busy.
        modes.settings = editorBusy;
        return modes;
    }

    modes.router = modeFor (*device, { kindRouter, kindUsbDevicePorts, kindPortReservation });
    modes.filter = modeFor (*device, { kindChannelFilter, kindMessageFilter });
    modes.mapper = modeFor (*device, { kindMapper });
    modes.settings = modeFor (*device, { kindTrsType, kindSync24, kindPowerDown, kindUsbProductName });

    // Factory reset needs no pending work at all, and the preset controls also need everything
    // known.
    modes.factoryReset = ! device->hasAnyWork();
    modes.presetControls = modes.factoryReset && device->isEverythingKnown();
    return modes;
}

bool EditorModes::operator== (const EditorModes& other) const noexcept
{
    return router == other.router && filter == other.filter && mapper == other.mapper && settings == other.settings
        && factoryReset == other.factoryReset && presetControls == other.presetControls;
}

//==============================================================================
bool EnablementKey::changes (EditorMode mode, juce::uint32 knowledgeChanges) noexcept
{
    // Knowledge changes count only for an idle editor; a busy one gets 0. For example, busy with
    // counts 3 then 4 gives 0 both times, so the second call returns false.
    const auto knowledge = mode == editorIdle ? knowledgeChanges : 0u;

    // The call returns false only when a recorded pair matches; otherwise it records the new pair
    // and increments applied.
    if (valid && mode == lastMode && knowledge == lastKnowledge)
        return false;

    valid = true;
    lastMode = mode;
    lastKnowledge = knowledge;
    ++applied;
    return true;
}

juce::uint32 knowledgeChangeCount()
{
    auto* device = MidiController::getInstance();
    // Without a device the count is 0.
    return device != nullptr ? device->knowledge.getChangeCount() : 0u;
}
