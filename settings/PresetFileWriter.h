#pragma once

#include "settings/PresetFileRecords.h"

#include <vector>

/** Writes one preset of the device model into a preset file.

    The file is one JSON object with the keys "ProductID", "Product", "Firmware",
    "Software", "Serial", "PresetName", "Router" (36 rows), "FilterChannels" and
    "FilterStatus" (72 entries each), "Mapper" (one object per mapper slot of the
    product), then "PresetSetting", "TrsType", "Sync-24" and "Power-Down" where the
    product and its firmware have them. Settings values are upper-case hexadecimal
    texts without leading zeros.
*/
struct PresetFileWriter
{
    struct Result
    {
        /** Empty on success, else the error to show. */
        juce::String error;
        /** On a refused file name, the name warning for the preset bar (empty for an empty name). */
        juce::String nameWarning;
        /** The preset name taken from the file name. */
        juce::String presetName;
        /** The preset got that name: its selector item and, while selected, the selector text take it. */
        bool presetRenamed = false;
    };

    /** The file's text for a preset of the device model (negative or above 15: the current one), named presetName. */
    static juce::String createText (const MidiController& device, int preset, const juce::String& presetName);

    /** Writes the preset (negative or above 15: the current one) into the local file at the URL,
        named after the file. The file is written as every user file is (UserFileWriter): through
        a link to the file it points at, refused when it is read-only, and replaced only once the
        new text was written in full. On success the preset's file records and the snapshot take
        what was written, and the preset is renamed after the file when its name differs (from
        host firmware 2.75 the new name is written to the product too). On failure nothing changes.
        An empty URL does nothing. Errors: "Error: The file name must contain only ASCII (no accent,
        no special character) and be limited to 16 chars", then those of UserFileWriter::write
        ("Error: Cannot create output file" with its reason, or the readers' error for a name
        that stands for one that is not UTF-8). */
    static Result save (MidiController& device, PresetFileRecords& records, const juce::URL& target, int preset);

    /** A preset file to write back at quit. Its text is made when the question is asked, so that
        it holds what the user was asked about, whatever becomes of the device model and of the
        preset bar's records before the answer. */
    struct QuitFile
    {
        int preset = 0;
        juce::URL target;
        /** The file as an error names it: its full path, or the URL's file name. */
        juce::String shownName;
        juce::String text;
        /** The serial of the product whose preset the text holds. */
        juce::String serial;

        /** Another preset that was saved into the file, or loaded from it, after this preset was. */
        struct LaterUse
        {
            int preset = 0;
            bool saved = false;
        };

        /** The other presets that used the file since this preset did, in the order they did, each
        once (at its last use), also those that took another file since. */
        std::vector<LaterUse> laterUses;
        /** The file no longer holds what the last of these presets saved into it or loaded from
            it: it was changed on the disk. */
        bool changedOnDisk = false;

        /** The file still holds what this preset last saved into it or loaded from it: writing it
            loses nothing of another preset's or of the disk's. */
        bool holdsThisPresetsLastUse() const noexcept  { return laterUses.empty() && ! changedOnDisk; }
    };

    /** The files of the presets to write back at quit (modified, with a file; none while only a
        bootloader answers), in preset order. Each file names its preset as the product holds it
        (from host firmware above 2.75), or, below, by the name of the preset's file, or else by
        that file's name. A name the reader would refuse is not written: the file then carries an
        empty name, which a load leaves as the preset's name was, so that the file loads back as
        it was written. Each file also tells what became of it since its preset last used it: the
        presets that were saved into it or loaded from it later, and whether it changed on the
        disk (a local file is read for that; one that is gone holds nothing to lose). */
    static std::vector<QuitFile> prepareQuitFiles (const MidiController& device, const PresetFileRecords& records);

    /** The name a quit file gives its preset (see prepareQuitFiles). */
    static juce::String getQuitFileName (const MidiController& device, const PresetFileRecords& records, int preset);

    /** The first file that several of the quit files would write (two presets loaded from or
        saved to it, both changed since): their indexes in files, in preset order. Empty when each
        file is written once. */
    static std::vector<size_t> findSharedFile (const std::vector<QuitFile>& files);

    /** True when two quit files write one file: the same local file (see UserFileWriter::isSameFile),
        or the same URL. */
    static bool writeTheSameFile (const QuitFile& a, const QuitFile& b);

    /** Writes a prepared file; returns the error, empty on success. Changes no record. */
    static juce::String writeQuitFile (const QuitFile& file);

    /** The same, and once the file is written, it becomes the preset's file as a save makes it
        (while the records are still those of the file's product): a later quit of a tool that
        stayed open finds in it what this preset saved, not a change on the disk. */
    static juce::String writeQuitFile (const QuitFile& file, PresetFileRecords& records);

private:
    /** Notes what became of the file since its preset last saved into it or loaded from it. */
    static void noteUsesSince (const PresetFileRecords& records, QuitFile& file);
};
