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
        no special character) and be limited to 16 chars", "Error: Cannot create output file". */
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
    };

    /** The files of the presets to write back at quit (modified, with a file; none while only a
        bootloader answers). Each file keeps the preset's own name: it is a file the user loaded
        or saved, so its name is not held to the rule for names the tool makes. */
    static std::vector<QuitFile> prepareQuitFiles (const MidiController& device, const PresetFileRecords& records);

    /** Writes a prepared file; returns the error, empty on success. Changes no record. */
    static juce::String writeQuitFile (const QuitFile& file);
};
