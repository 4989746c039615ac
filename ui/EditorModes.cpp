#include "ui/EditorModes.h"
#include "ui/EditorKinds.h"
#include "device/MidiController.h"
#include "device/ProductTables.h"

namespace
{
    /** Calls f with each kind of the set, lowest first. */
    template <typename Function>
    void forEachKind (juce::uint32 kinds, Function&& f)
    {
        for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
            if (EditorKinds::contains (kinds, kind))
                f (kind);
    }

    /** Busy while the chain has work of a kind that makes the editor of these kinds busy. */
    EditorMode modeFor (const MidiController& device, juce::uint32 shownKinds)
    {
        const auto busyKinds = EditorKinds::busyFor (shownKinds);

        for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
            if (EditorKinds::contains (busyKinds, kind) && device.hasWork (kind))
                return editorBusy;

        return editorIdle;
    }
}

EditorModes EditorModes::of (const MidiController* device)
{
    EditorModes modes;

    if (device == nullptr || device->deviceMode != 1 || ! device->isProductKnown()
         || device->isHeldByUpgrade())
    {
        // The Settings page keeps its connection controls: it is only ever busy.
        modes.settings = editorBusy;
        return modes;
    }

    modes.router = modeFor (*device, EditorKinds::router);
    modes.filter = modeFor (*device, EditorKinds::filter);
    modes.mapper = modeFor (*device, EditorKinds::mapper);
    modes.settings = modeFor (*device, EditorKinds::settings);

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

    // One bit per kind wholly known, in kind order.
    juce::uint32 bits = 0, bit = 1;

    forEachKind (EditorKinds::router, [&] (int kind)
    {
        bits |= device->isKindKnown (kind) ? bit : 0u;
        bit <<= 1;
    });

    return bits;
}

juce::uint32 EditorModes::filterKnowledge (const MidiController* device, int entry)
{
    if (device == nullptr)
        return 0;

    bool entryKnown = true, allKnown = true;

    forEachKind (EditorKinds::filter, [&] (int kind)
    {
        entryKnown = entryKnown && device->isKnown (kind, entry);
        // A core that keeps no filters (a device core, before the switch to the host core) has
        // none read: nothing of them is reset.
        allKnown = allKnown && device->getReadItemCount (kind) > 0 && device->isKindKnown (kind);
    });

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

    forEachKind (EditorKinds::settings, [&] (int kind) { bits |= device->isKnown (kind, 0) ? EditorKinds::bitOf (kind) : 0u; });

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

