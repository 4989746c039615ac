/*
 * Loads a preset file into the connected product's model. loadFile reads the bytes from a URL,
 * loadData parses them with PresetFileReader, and apply copies each value into the file snapshot
 * and into the model. Each value that differs from the model is marked in PendingRequests and
 * flagged in changedKinds, and the file is linked to the preset. With send, the first changed kind
 * is sent when the device is free. Without send, the marks are taken back, so the model holds the
 * file's values but nothing new waits to be written.
 */
#include "settings/PresetFileLoader.h"
#include "settings/PresetFileReader.h"
#include "settings/PresetName.h"
#include "files/UserFileReader.h"
#include "device/ProductTables.h"

namespace
{
    const juce::String noProduct ("Error: No product connected");
    const juce::String tooLarge ("Error: Preset file is larger than 1 MiB");
    const juce::String cannotOpen ("Error: Cannot create file input stream");

    PresetFileLoader::Result failure (const juce::String& error)
    {
        PresetFileLoader::Result result;
        result.error = error;
        return result;
    }

    bool isProductConnected (const MidiController& device)
    {
        // A product counts as connected only when its code is a host code in the product tables.
        return ProductTables::isHostCode (device.productCode);
    }

    /** The items a load marks for writing, and what each of them waited for before. */
    class LoadMarks
    {
    public:
        LoadMarks (PendingRequests& pendingToMark, int presetLoaded) : pending (pendingToMark), preset (presetLoaded) {}

        void mark (int kind, int item)
        {
            // Another preset's unsent edit of the same item keeps its place.
            if (isPerPresetKind (kind) && pending.isWrite (kind, item) && pending.getPreset (kind, item) != preset)
                return;

            // The item's state before marking is recorded so that takeBack can restore it.
            marks.add ({ kind, item, pending.isPending (kind, item), pending.isWrite (kind, item) });
            pending.markForWrite (kind, item, preset);
        }

        /** Takes back what this load marked: items that waited for nothing are cleared, waiting
            reads become reads again, waiting writes stay. */
        void takeBack()
        {
            for (const auto& m : marks)
            {
                if (m.wasWrite)
                    continue;

                pending.clear (m.kind, m.item);

                if (m.wasPending)
                    pending.markForRead (m.kind, m.item);
            }
        }

    private:
        struct Mark { int kind, item; bool wasPending, wasWrite; };

        PendingRequests& pending;
        const int preset;
        juce::Array<Mark> marks;
    };
}

PresetFileLoader::Result PresetFileLoader::loadFile (MidiController& device, PresetFileRecords& records,
                                                     const juce::URL& source, int preset, bool send)
{
    // An empty URL gives a default-constructed Result, whose error is empty.
    if (source.isEmpty())
        return {};

    if (! isProductConnected (device))
        return failure (noProduct);

    juce::MemoryBlock bytes;

    // noFile and cannotOpen both report that no input stream could be created.
    switch (UserFileReader::read (source, maxFileSize, bytes))
    {
        case UserFileReader::Outcome::tooLarge:   return failure (tooLarge);
        case UserFileReader::Outcome::undecodableName: return failure (UserFileReader::undecodableNameText);
        case UserFileReader::Outcome::noFile:
        case UserFileReader::Outcome::cannotOpen: return failure (cannotOpen);
        case UserFileReader::Outcome::read:       break;
    }

    return loadData (device, records, bytes.getData(), bytes.getSize(), source, preset, send);
}

PresetFileLoader::Result PresetFileLoader::loadData (MidiController& device, PresetFileRecords& records, const void* data,
                                                     size_t size, const juce::URL& source, int preset, bool send)
{
    if (! isProductConnected (device))
        return failure (noProduct);

    // loadData can be called with bytes directly, so the size limit is enforced here as well.
    if (size > (size_t) maxFileSize)
        return failure (tooLarge);

    PresetFileContents contents;
    const auto error = PresetFileReader::read (data, size, device, contents);

    // A reader error ends the load before anything in the model or the records changes.
    if (error.isNotEmpty())
        return failure (error);

    return apply (device, records, contents, source, preset, send, juce::MemoryBlock (data, size));
}

PresetFileLoader::Result PresetFileLoader::apply (MidiController& device, PresetFileRecords& records,
                                                  const PresetFileContents& contents, const juce::URL& source,
                                                  int preset, bool send, const juce::MemoryBlock& fileBytes)
{
    Result result;
    // An out-of-range preset falls back to the low four bits of the current preset: with preset -1
    // and current preset 18, p is 2.
    const int p = juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets) ? preset : (device.currentPreset & 0x0F);
    auto& snapshot = records.fileSnapshot;
    LoadMarks marks (device.pendingRequests, p);

    auto changed = [&] (int kind, int item)
    {
        result.changedKinds |= 1u << kind;
        marks.mark (kind, item);
    };

    // The file's value goes into the snapshot; a value that differs from the model is stored and marked.
    auto take = [&] (auto& fileValue, auto& modelValue, auto value, int kind, int item)
    {
        // The snapshot always gets the file's value, even when the model already matches it.
        fileValue = value;

        if (modelValue != value)
        {
            modelValue = value;
            changed (kind, item);
        }
    };

    result.preset = p;
    result.presetName = contents.presetName;

    if (contents.presetName.isNotEmpty())
    {
        snapshot.filePresetNames[p] = contents.presetName;

        // The name reaches the snapshot and the result whatever the firmware, but it is stored in
        // the model only above 2.75.
        if (device.hostFirmwareVersion > 2.75f && PresetName::storeWords (device, p, contents.presetName))
            changed (kindPresetName, p);
    }

    for (int i = 0; i < contents.numRouterRows; ++i)
        take (snapshot.fileRouterMasks[p][i], device.routerMasks[p][i], contents.routerMasks[i], kindRouter, i);

    for (int i = 0; i < contents.numFilterChannels; ++i)
        take (snapshot.fileFilterChannels[p][i], device.filterChannels[p][i], contents.filterChannels[i], kindChannelFilter, i);

    for (int i = 0; i < contents.numFilterStatus; ++i)
        take (snapshot.fileFilterStatus[p][i], device.filterStatus[p][i], contents.filterStatus[i], kindMessageFilter, i);

    for (int m = 0; m < contents.numMappers; ++m)
    {
        snapshot.fileMapperRecords[p][m] = contents.mappers[m];
        bool mapperChanged = false;

        // All six words are compared, and the record counts as changed when any of them differs.
        for (int w = 0; w < 6; ++w)
        {
            const auto value = contents.mappers[m].getWord (w);

            if (device.mapperRecords[p][m].getWord (w) != value)
            {
                device.mapperRecords[p][m].setWord (w, value);
                mapperChanged = true;
            }
        }

        if (mapperChanged)
            changed (kindMapper, m);
    }

    if (contents.hasPresetSetting)
    {
        // The word is the product's; its bits 0-4 keep naming the preset loaded.
        snapshot.filePresetSetting = contents.presetSetting;
        // A file word 0x25 loaded into preset 3 gives 0x23: bit 5 comes from the file, and bits
        // 0-4 become 3.
        const auto word = (contents.presetSetting & ~0x1Fu) | (juce::uint32) p;

        if (device.presetSetting != word)
        {
            device.presetSetting = word;
            changed (kindPresetSetting, 0);
        }
    }

    if (contents.hasTrsType)
        take (snapshot.fileTrsType, device.trsType[p], contents.trsType, kindTrsType, 0);

    if (contents.hasSync24)
        take (snapshot.fileSync24, device.sync24[p], contents.sync24, kindSync24, 0);

    if (contents.hasPowerDown)
        take (snapshot.filePowerDown, device.powerDown[p], contents.powerDown, kindPowerDown, 0);

    // The snapshot's single preset-setting, TRS, sync24 and power-down values are tagged as
    // belonging to preset p.
    snapshot.sharedWordsPreset = p;

    records.linkFile (p, source, PresetFileRecords::getShownFileName (source), device.serialText, false, fileBytes);

    // A new name goes first, then the changed kinds in their order.
    if (result.hasChanged (kindPresetName))
        result.firstKind = kindPresetName;

    // The loop runs only while firstKind is unset, so a name change keeps priority; otherwise the
    // lowest-numbered changed kind wins.
    for (int kind = 0; kind < PendingRequests::numKinds && result.firstKind < 0; ++kind)
        if (result.hasChanged (kind))
            result.firstKind = kind;

    if (contents.oldMapperFormat)
        result.saveDialogTitle = formatUpdateTitle;

    // Only the first changed kind goes to sendWhenFree; the other changed items stay marked in
    // PendingRequests.
    if (! send)
        marks.takeBack();
    else if (result.firstKind >= 0)
        device.sendWhenFree (result.firstKind);

    return result;
}
