#pragma once

#include "device/DeviceTypes.h"

/** The setting kinds each editor shows, one bit per SettingKind.

    Each editor's set is named here once; the editor hands it out through EditorPanel::getShownKinds.
    Its enablement (busy while the chain has work of its kinds, and what it knows of them), its
    refresh after a preset file was loaded and the event hub's choice of who hears of a reply ask
    the set. This unit sits below the editors so that the enablement, which knows no editor, reads
    the same sets.
*/
namespace EditorKinds
{
    constexpr juce::uint32 bitOf (int kind) noexcept  { return 1u << kind; }

    constexpr bool contains (juce::uint32 kinds, int kind) noexcept
    {
        return kind >= 0 && kind < 32 && (kinds >> kind & 1u) != 0;
    }

    constexpr juce::uint32 router   = bitOf (kindRouter) | bitOf (kindUsbDevicePorts) | bitOf (kindPortReservation);
    constexpr juce::uint32 filter   = bitOf (kindChannelFilter) | bitOf (kindMessageFilter);
    constexpr juce::uint32 mapper   = bitOf (kindMapper) | bitOf (kindVelocityCurve);
    constexpr juce::uint32 settings = bitOf (kindPresetSetting) | bitOf (kindTrsType) | bitOf (kindSync24)
                                    | bitOf (kindPowerDown) | bitOf (kindUsbProductName);

    /** While the preset setting has work, every editor of a preset's settings is busy: a preset
        change concerns them all. */
    constexpr juce::uint32 busyForEveryEditor = bitOf (kindPresetSetting);

    /** The one kind an editor shows without being busy while it has work: the user curves. The
        curve editor reads them itself once it first opens, and enables itself by what it knows of
        them; the mapper pages stay usable while curves are read or written. */
    constexpr juce::uint32 neverBusy = bitOf (kindVelocityCurve);

    /** The kinds whose work makes an editor that shows these kinds busy. */
    constexpr juce::uint32 busyFor (juce::uint32 shown) noexcept  { return (shown & ~neverBusy) | busyForEveryEditor; }
}
