/*
 * Turns one preset of the device model into the JSON text of a preset file, writes it, and keeps
 * the file records and the snapshot in step with what was written. save runs the name check,
 * createText and UserFileWriter::write, then linkFile, takeSnapshot and a rename; it stops at the
 * first failure, so a file that was not written is never recorded. For quit, prepareQuitFiles
 * builds each text up front, and noteUsesSince finds which other presets used the same file
 * afterwards and whether the disk copy still matches the content last recorded for it.
 */
#include "settings/PresetFileWriter.h"
#include "settings/PresetFileContents.h"
#include "settings/PresetName.h"
#include "files/UserFileWriter.h"
#include "files/UserFileReader.h"
#include "settings/PresetFileLoader.h"

#include <algorithm>

namespace
{
    // Key names for the six mapper words, indexed by the word number passed to getWord.
    const char* const mapperWordNames[] = { "inVal1Val2", "outVal1Val2", "cfg1", "cfg2", "cfg3", "cfg4" };

    juce::var hex (juce::uint32 value)
    {
        // toHexString writes no leading zeros, so 255 becomes "FF" and 0 becomes "0".
        return juce::String::toHexString (value).toUpperCase();
    }

    template <typename Word, size_t size>
    juce::var hexArray (const Word (&values)[size])
    {
        juce::Array<juce::var> texts;

        // Every element of the table is written, not only the rows or entries the product uses.
        for (auto value : values)
            texts.add (hex ((juce::uint32) value));

        return texts;
    }

    /** What the file now holds becomes the snapshot of the preset (and the shared words). */
    void takeSnapshot (const MidiController& device, PresetFileSnapshot& snapshot, int preset, const juce::String& presetName)
    {
        // The router and filter tables are copied whole, as createText writes them whole; mappers
        // are copied only up to the product's count, as they are written.
        std::copy (std::begin (device.routerMasks[preset]), std::end (device.routerMasks[preset]), snapshot.fileRouterMasks[preset]);
        std::copy (std::begin (device.filterChannels[preset]), std::end (device.filterChannels[preset]), snapshot.fileFilterChannels[preset]);
        std::copy (std::begin (device.filterStatus[preset]), std::end (device.filterStatus[preset]), snapshot.fileFilterStatus[preset]);

        for (int m = 0; m < PresetFileSnapshot::getNumMappers (device); ++m)
            snapshot.fileMapperRecords[preset][m] = device.mapperRecords[preset][m];

        snapshot.filePresetNames[preset] = presetName;

        // A shared word is taken only when the file carries it, so a file without it leaves the
        // snapshot's earlier value in place.
        if (PresetFileContents::carriesPresetSetting (device))  snapshot.filePresetSetting = device.presetSetting;
        if (PresetFileContents::carriesTrsType (device))        snapshot.fileTrsType = device.trsType[preset];
        if (PresetFileContents::carriesSync24 (device))         snapshot.fileSync24 = device.sync24[preset];
        if (PresetFileContents::carriesPowerDown (device))      snapshot.filePowerDown = device.powerDown[preset];

        snapshot.sharedWordsPreset = preset;
    }
}

juce::String PresetFileWriter::createText (const MidiController& device, int preset, const juce::String& presetName)
{
    // An out-of-range preset falls back to the current one, masked to its low four bits.
    if (! juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets))
        preset = device.currentPreset & 0x0F;

    const juce::DynamicObject::Ptr file (new juce::DynamicObject());

    // The product id byte is padded to two upper-case hex digits, so 5 becomes "05".
    file->setProperty ("ProductID", juce::String::toHexString (device.getProductIdByte()).paddedLeft ('0', 2).toUpperCase());
    file->setProperty ("Product", device.productName);
    // The firmware version is written with one decimal place.
    file->setProperty ("Firmware", juce::String ((double) device.hostFirmwareVersion, 1));
    file->setProperty ("Software", PELLION_APP_VERSION);
    file->setProperty ("Serial", device.serialText);
    file->setProperty ("PresetName", presetName);
    file->setProperty ("Router", hexArray (device.routerMasks[preset]));
    file->setProperty ("FilterChannels", hexArray (device.filterChannels[preset]));
    file->setProperty ("FilterStatus", hexArray (device.filterStatus[preset]));

    juce::Array<juce::var> mappers;

    // One object per mapper the product uses, each with its six words under mapperWordNames.
    for (int m = 0; m < PresetFileSnapshot::getNumMappers (device); ++m)
    {
        const juce::DynamicObject::Ptr mapper (new juce::DynamicObject());

        for (int w = 0; w < 6; ++w)
            mapper->setProperty (mapperWordNames[w], hex (device.mapperRecords[preset][m].getWord (w)));

        mappers.add (juce::var (mapper.get()));
    }

    file->setProperty ("Mapper", mappers);

    // These keys appear under the same conditions that make takeSnapshot record the matching
    // words, so the snapshot matches the file.
    if (PresetFileContents::carriesPresetSetting (device))  file->setProperty ("PresetSetting", hex (device.presetSetting));
    // The signed words are cast to uint32 before hex, so a TRS type of -1 is written as
    // "FFFFFFFF".
    if (PresetFileContents::carriesTrsType (device))        file->setProperty ("TrsType", hex ((juce::uint32) device.trsType[preset]));
    if (PresetFileContents::carriesSync24 (device))         file->setProperty ("Sync-24", hex ((juce::uint32) device.sync24[preset]));
    if (PresetFileContents::carriesPowerDown (device))      file->setProperty ("Power-Down", hex ((juce::uint32) device.powerDown[preset]));

    juce::MemoryOutputStream text;
    // A fixed "\n" line ending makes the text, and the bytes later stored with linkFile,
    // independent of the platform's default.
    text.setNewLineString ("\n");
    juce::JSON::writeToStream (text, juce::var (file.get()));
    return text.toString();
}

PresetFileWriter::Result PresetFileWriter::save (MidiController& device, PresetFileRecords& records, const juce::URL& target, int preset)
{
    Result result;

    if (target.isEmpty())
        return result;

    // The preset index is resolved here too, because linkFile, takeSnapshot and the rename need
    // the same index that createText writes.
    const int p = juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets) ? preset : (device.currentPreset & 0x0F);
    // The preset name is the file name without its extension.
    result.presetName = PresetName::fromFileName (PresetFileRecords::getShownFileName (target));
    const auto nameCheck = PresetName::check (result.presetName);

    // A refused name stops here, before anything is written or recorded.
    if (! nameCheck.valid)
    {
        result.error = "Error: The file name must contain only ASCII (no accent, no special character) and be limited to 16 chars";
        result.nameWarning = nameCheck.warning;
        return result;
    }

    const auto text = createText (device, p, result.presetName);
    // An empty string means success; any other text is the error, returned as it is.
    result.error = UserFileWriter::write (target, text);

    if (result.error.isNotEmpty())
        return result;

    // The file label names the file as a load of it does: its whole file name.
    records.linkFile (p, target, PresetFileRecords::getShownFileName (target), device.serialText, true,
                      juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    // The snapshot is taken only after a successful write, so later comparisons measure changes
    // against what the disk now holds.
    takeSnapshot (device, records.fileSnapshot, p, result.presetName);

    // The preset is renamed only when the product's name differs from the file's name.
    if (PresetName::getDevicePresetName (device, p) != result.presetName)
    {
        PresetName::storeAndSend (device, p, result.presetName);
        result.presetRenamed = true;
    }

    return result;
}

juce::String PresetFileWriter::getQuitFileName (const MidiController& device, const PresetFileRecords& records, int preset)
{
    juce::StringArray names;

    // Above host firmware 2.75 the only candidate is the name the product holds.
    if (device.hostFirmwareVersion > 2.75f)
    {
        names.add (PresetName::getDevicePresetName (device, preset));
    }
    else if (juce::isPositiveAndBelow (preset, PresetFileRecords::numPresets))
    {
        // Below 2.75 the product holds no names: the preset goes by the name of its file.
        names.add (records.fileSnapshot.filePresetNames[preset]);
        // The second candidate is the preset file's own name, without its extension.
        names.add (PresetName::fromFileName (PresetFileRecords::getShownFileName (juce::URL (records.presetFileUrls[preset]))));
    }

    // The first candidate that passes the name check wins; when none does, the file carries an
    // empty name.
    for (auto& name : names)
        if (PresetName::check (name).valid)
            return name;

    return {};
}

std::vector<PresetFileWriter::QuitFile> PresetFileWriter::prepareQuitFiles (const MidiController& device, const PresetFileRecords& records)
{
    std::vector<QuitFile> files;

    for (int p : records.getPresetsToSaveOnQuit (device))
    {
        QuitFile file;
        file.preset = p;
        file.target = juce::URL (records.presetFileUrls[p]);
        file.shownName = UserFileWriter::describeLocation (file.target);
        file.serial = device.serialText;
        // The text is built now, from the device state at the time the question is asked.
        file.text = createText (device, p, getQuitFileName (device, records, p));
        noteUsesSince (records, file);
        files.push_back (file);
    }

    return files;
}

void PresetFileWriter::noteUsesSince (const PresetFileRecords& records, QuitFile& file)
{
    // The preset's own link; its order is the point in time after which other uses count.
    const auto& own = records.fileLinks[file.preset];
    const PresetFileRecords::FileLink* last = &own;

    // Every later use of the file by another preset counts, also of a preset that took another
    // file since: what it saved is in the file all the same. Each preset is named once, at its
    // last use.
    std::vector<const PresetFileRecords::FileUse*> since;

    for (const auto& use : records.fileUses)
    {
        // The order values rank uses in time: a use at or before this preset's own link is
        // skipped, as is any use by this preset itself.
        if (use.preset == file.preset || use.link.order <= own.order)
            continue;

        QuitFile other;
        other.target = juce::URL (use.url);

        // Only uses of the same file count; writeTheSameFile also matches two different URLs that
        // lead to one local file.
        if (! writeTheSameFile (file, other))
            continue;

        since.push_back (&use);

        // last ends as the most recent link to this file, whose recorded content is what the disk
        // should still hold.
        if (use.link.order > last->order)
            last = &use.link;
    }

    std::sort (since.begin(), since.end(), [] (auto* a, auto* b) { return a->link.order < b->link.order; });

    for (auto it = since.begin(); it != since.end(); ++it)
    {
        // Example: uses by presets 3, 5, then 3 again give laterUses of 5 then 3, with preset 3
        // listed once at its second use and carrying that use's saved flag.
        const bool usedAgainLater = std::any_of (std::next (it), since.end(), [it] (auto* later) { return later->preset == (*it)->preset; });

        if (! usedAgainLater)
            file.laterUses.push_back ({ (*it)->preset, (*it)->link.saved });
    }

    // Only a local file can be looked at, and only a local file is written.
    if (! file.target.isLocalFile())
        return;

    // A file larger than the loader takes holds nothing the tool wrote or read: it counts as changed.
    juce::MemoryBlock now;

    // The read is capped at the loader's maximum size, so an oversized file falls to the default
    // case.
    switch (UserFileReader::read (file.target, PresetFileLoader::maxFileSize, now))
    {
        case UserFileReader::Outcome::noFile:   file.changedOnDisk = false; break;
        // A file that was read is unchanged only if its bytes equal the content recorded at its
        // latest use.
        case UserFileReader::Outcome::read:     file.changedOnDisk = now != last->content; break;
        default:                                file.changedOnDisk = true; break;
    }
}

bool PresetFileWriter::writeTheSameFile (const QuitFile& a, const QuitFile& b)
{
    // Two local files are compared as files; any other pair is compared as URL text without its
    // GET parameters.
    if (a.target.isLocalFile() && b.target.isLocalFile())
        return UserFileWriter::isSameFile (a.target.getLocalFile(), b.target.getLocalFile());

    return a.target.toString (false) == b.target.toString (false);
}

std::vector<size_t> PresetFileWriter::findSharedFile (const std::vector<QuitFile>& files)
{
    // Scans from the lowest index, so the group returned starts at the first file that has a
    // partner, followed by its partners in index order.
    for (size_t i = 0; i < files.size(); ++i)
    {
        std::vector<size_t> sharing { i };

        for (size_t j = i + 1; j < files.size(); ++j)
            if (writeTheSameFile (files[i], files[j]))
                sharing.push_back (j);

        if (sharing.size() > 1)
            return sharing;
    }

    return {};
}

juce::String PresetFileWriter::writeQuitFile (const QuitFile& file)
{
    // Writes only; no record changes here.
    return UserFileWriter::write (file.target, file.text);
}

juce::String PresetFileWriter::writeQuitFile (const QuitFile& file, PresetFileRecords& records)
{
    auto error = writeQuitFile (file);

    // The tool's own write: when the tool stays open, a later quit finds the file as this
    // preset left it, not changed on the disk. Records of another product take nothing.
    if (error.isEmpty() && records.productSerial == file.serial)
        records.linkFile (file.preset, file.target, PresetFileRecords::getShownFileName (file.target), file.serial, true,
                          juce::MemoryBlock (file.text.toRawUTF8(), file.text.getNumBytesAsUTF8()));

    return error;
}
