/*
 * Walks every cell of the model's settings tables in one fixed order and pairs each model value
 * with the store's value wherever a full read of the product fetches that cell. ofModel,
 * findValuesNotSent and findDifferences all go through visit, so the n-th visitor call means the
 * same cell in each of them. That is what lets findValuesNotSent match a cell against its entry in
 * a before list that ofModel made. A cell's store value is given only when a store is passed and
 * the extent says a full read fetches it.
 */
#include "support/headless/SettingsCells.h"

void SettingsCells::visit (const MidiController& d, const SimulatedProduct::Settings* s, int storePreset,
                           const ReadExtent& e, const Visitor& visitor)
{
    using Store = std::optional<juce::uint32>;
    const Store none;

    // Without a store, as ofModel calls it, no cell gets a store value, whatever the extent says.
    auto fromStore = [s, &none] (bool fetched, juce::uint32 value) { return (s != nullptr && fetched) ? Store (value) : none; };

    visitor ("preset setting", 0, 0, d.presetSetting, fromStore (true, s != nullptr ? s->presetSetting : 0u));

    // A read fetches one router row and two filter entries per port, capped at the table sizes:
    // with 4 ports, 4 router rows and 8 filter entries come from the store.
    const int routerRows = juce::jmin (e.ports, MidiController::numRouterRows);
    const int filterEntries = juce::jmin (2 * e.ports, MidiController::numFilterEntries);

    for (int p = 0; p < MidiController::numPresetRows; ++p)
    {
        // Only the store's preset has its tables fetched; a storePreset of -1 leaves every
        // preset's tables without store values.
        const bool current = p == storePreset;

        for (int i = 0; i < MidiController::numRouterRows; ++i)
            visitor ("router", p, i, d.routerMasks[p][i],
                     fromStore (current && i < routerRows, s != nullptr ? s->routerMasks[p][i] : 0u));

        for (int i = 0; i < MidiController::numFilterEntries; ++i)
        {
            visitor ("channel filter", p, i, d.filterChannels[p][i],
                     fromStore (current && i < filterEntries, s != nullptr ? s->filterChannels[p][i] : 0u));
            visitor ("message filter", p, i, d.filterStatus[p][i],
                     fromStore (current && i < filterEntries, s != nullptr ? s->filterStatus[p][i] : 0u));
        }

        // The six words of a mapper are laid out in one row, so mapper 2's word 3 is column 15.
        for (int m = 0; m < MidiController::numMapperSlots; ++m)
            for (int w = 0; w < 6; ++w)
                visitor ("mapper", p, m * 6 + w, d.mapperRecords[p][m].getWord (w),
                         fromStore (current && m < e.mappers, s != nullptr ? s->mappers[p][m].getWord (w) : 0u));

        visitor ("trs type", p, 0, (juce::uint32) d.trsType[p], fromStore (current && e.trsType, s != nullptr ? s->trsType[p] : 0u));
        visitor ("sync-24", p, 0, (juce::uint32) d.sync24[p], fromStore (current && e.sync24, s != nullptr ? s->sync24[p] : 0u));
        visitor ("power-down", p, 0, (juce::uint32) d.powerDown[p], fromStore (current && e.powerDown, s != nullptr ? s->powerDown[p] : 0u));

        // Preset names are fetched for every preset below the product's preset count, not just for
        // the store's preset.
        for (int w = 0; w < 4; ++w)
            visitor ("preset name", p, w, d.presetNames[p][w], fromStore (p < e.presets, s != nullptr ? s->presetNames[p][w] : 0u));
    }

    for (int i = 0; i < MidiController::numUsbDevicePortMasks; ++i)
    {
        visitor ("port mask device", i, 0, (juce::uint32) d.usbDevicePortMasks[i].vidPid,
                 fromStore (true, s != nullptr ? (juce::uint32) s->usbDevicePortMasks[i].vidPid : 0u));
        visitor ("port mask", i, 1, d.usbDevicePortMasks[i].mask, fromStore (true, s != nullptr ? s->usbDevicePortMasks[i].mask : 0u));
    }

    for (int i = 0; i < MidiController::numPortReservations; ++i)
    {
        // Each host port has two reservations: with 3 host ports, reservations 0 to 5 are fetched.
        const bool fetched = i < 2 * e.hostPorts;
        visitor ("reservation device", i, 0, (juce::uint32) d.portReservations[i].vidPid,
                 fromStore (fetched, s != nullptr ? (juce::uint32) s->portReservations[i].vidPid : 0u));
        visitor ("reservation cable", i, 1, d.portReservations[i].cable,
                 fromStore (fetched, s != nullptr ? s->portReservations[i].cable : 0u));
    }

    for (int w = 0; w < 6; ++w)
        visitor ("usb product name", 0, w, d.usbProductName[w], fromStore (true, s != nullptr ? s->usbProductName[w] : 0u));
}

std::vector<juce::uint32> SettingsCells::ofModel (const MidiController& model)
{
    std::vector<juce::uint32> cells;
    // An empty extent and no store, so only the model values are collected, in visit order.
    visit (model, nullptr, -1, {}, [&cells] (const char*, int, int, juce::uint32 value, std::optional<juce::uint32>)
    {
        cells.push_back (value);
    });
    return cells;
}

juce::StringArray SettingsCells::findValuesNotSent (const MidiController& model, const std::vector<juce::uint32>& before,
                                                    const SimulatedProduct::Settings& store, int storePreset,
                                                    const ReadExtent& extent)
{
    juce::StringArray problems;
    size_t index = 0;

    visit (model, &store, storePreset, extent,
           [&] (const char* table, int row, int column, juce::uint32 value, std::optional<juce::uint32> storeValue)
    {
        // A cell past the end of before is compared with its own value, so it is never reported.
        const auto previous = index < before.size() ? before[index] : value;
        ++index;

        // An empty storeValue never equals a value, so a changed cell the read does not fetch is
        // always reported.
        if (value != previous && value != storeValue)
            problems.add (describe (table, row, column, value, storeValue));
    });

    return problems;
}

juce::StringArray SettingsCells::findDifferences (const MidiController& model, const SimulatedProduct::Settings& store,
                                                  int storePreset, const ReadExtent& extent)
{
    juce::StringArray problems;

    visit (model, &store, storePreset, extent,
           [&] (const char* table, int row, int column, juce::uint32 value, std::optional<juce::uint32> storeValue)
    {
        // Cells the read does not fetch are skipped, so their model values may be anything.
        if (storeValue.has_value() && value != *storeValue)
            problems.add (describe (table, row, column, value, storeValue));
    });

    return problems;
}

juce::String SettingsCells::describe (const char* table, int row, int column, juce::uint32 modelValue,
                                      std::optional<juce::uint32> expected)
{
    // For example "router [0][3] holds A0000003, the product has 00000000", or "nothing for it"
    // when the cell is not fetched.
    return juce::String (table) + juce::String::formatted (" [%d][%d] holds %08X, the product has ", row, column, (unsigned) modelValue)
         + (expected.has_value() ? juce::String::formatted ("%08X", (unsigned) *expected) : juce::String ("nothing for it"));
}
