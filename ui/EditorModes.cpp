#include "ui/EditorModes.h"
#include "device/MidiController.h"
#include "device/ProductTables.h"

namespace
{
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

    // The factory reset wipes every preset: only the product's host core, with its settings read
    // and the chain idle, may be asked for it.
    const bool idleAndRead = ! device->hasAnyWork() && device->isEverythingKnown();
    modes.factoryReset = idleAndRead && ProductTables::isHostCode (device->productCode) && ! device->isSendingHeld();
    modes.presetControls = idleAndRead;
    return modes;
}

bool EditorModes::operator== (const EditorModes& other) const noexcept
{
    return router == other.router && filter == other.filter && mapper == other.mapper && settings == other.settings
        && factoryReset == other.factoryReset && presetControls == other.presetControls;
}

//==============================================================================
juce::uint32 EditorModes::routerKnowledge (const MidiController* device)
{
    if (device == nullptr)
        return 0;

    return (device->isKindKnown (kindRouter) ? 1u : 0u) | (device->isKindKnown (kindUsbDevicePorts) ? 2u : 0u)
         | (device->isKindKnown (kindPortReservation) ? 4u : 0u);
}

juce::uint32 EditorModes::filterKnowledge (const MidiController* device, int entry)
{
    if (device == nullptr)
        return 0;

    const bool entryKnown = device->isKnown (kindChannelFilter, entry) && device->isKnown (kindMessageFilter, entry);
    const bool allKnown = device->isKindKnown (kindChannelFilter) && device->isKindKnown (kindMessageFilter);
    return (entryKnown ? 1u : 0u) | (allKnown ? 2u : 0u);
}

juce::uint32 EditorModes::mapperKnowledge (const MidiController* device)
{
    if (device == nullptr)
        return 0;

    // One bit per mapper, and the curves above them.
    juce::uint32 bits = 0;

    for (int slot = 0; slot < MidiController::numMapperSlots; ++slot)
        if (device->isKnown (kindMapper, slot))
            bits |= 1u << slot;

    if (device->areKnown (kindVelocityCurve, 0, device->getNumVelocityCurves()))
        bits |= 1u << MidiController::numMapperSlots;

    return bits;
}

juce::uint32 EditorModes::settingsKnowledge (const MidiController* device)
{
    if (device == nullptr)
        return 0;

    juce::uint32 bits = 0;

    for (int kind : { (int) kindPresetSetting, (int) kindTrsType, (int) kindSync24, (int) kindPowerDown, (int) kindUsbProductName })
        if (device->isKnown (kind, 0))
            bits |= 1u << kind;

    return bits;
}

juce::uint32 EditorModes::presetBarKnowledge (const MidiController* device)
{
    return device != nullptr && device->isEverythingKnown() ? 1u : 0u;
}

//==============================================================================
bool EnablementKey::changes (EditorMode mode, juce::uint32 knowledgeOfItems) noexcept
{
    const auto knowledge = mode == editorIdle ? knowledgeOfItems : 0u;

    if (valid && mode == lastMode && knowledge == lastKnowledge)
        return false;

    valid = true;
    lastMode = mode;
    lastKnowledge = knowledge;
    ++applied;
    return true;
}

