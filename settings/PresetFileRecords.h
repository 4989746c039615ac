#pragma once

#include "settings/PresetFileSnapshot.h"

#include <vector>

/** What the preset bar remembers of the preset files: per preset, the file it was last read
    from or written to, and what the files hold. Only a file that was read or written in
    full becomes a preset's file.
*/
struct PresetFileRecords
{
    static constexpr int numPresets = PresetFileSnapshot::numPresets;

    /** Per preset, the URL text of its file ("" none). */
    juce::String presetFileUrls[numPresets];
    /** Per preset, the file name shown for it ("" none). */
    juce::String presetFileNames[numPresets];
    PresetFileSnapshot fileSnapshot;
    /** The serial of the product whose presets the files were read into or written from. */
    juce::String productSerial;

    /** How a preset came to its file, when, and what the file held then: the file is written back
        at quit without a question only while it still holds that. */
    struct FileLink
    {
        bool saved = false;         ///< saved into the file; otherwise loaded from it
        juce::uint64 order = 0;     ///< the links in the order they were made (0: none)
        juce::MemoryBlock content;  ///< the file's bytes as the save wrote them or the load read them
    };

    /** Per preset, its link to its file. */
    FileLink fileLinks[numPresets];

    /** A preset's use of a file: it stays on record when the preset later takes another file. */
    struct FileUse
    {
        juce::String url;
        int preset = 0;
        FileLink link;
    };

    /** Every file a preset of the product saved into or loaded from, the last use of each preset
        and file, in the order made: what became of a file since a preset used it is told from
        these, whichever file each preset took since. */
    std::vector<FileUse> fileUses;

    /** The name a file is shown by: its decoded local file name, else the URL's last path segment. */
    static juce::String getShownFileName (const juce::URL& file);

    /** Forgets which file each preset came from, and every use of a file; the snapshot stays. */
    void forgetFiles();
    /** The preset's file is this one now, for the product with this serial: another product's files
        are forgotten first. saved tells a save from a load, content what the file holds now. */
    void linkFile (int preset, const juce::URL& file, const juce::String& shownName, const juce::String& serial,
                   bool saved, const juce::MemoryBlock& content);
    /** A product was identified: the files stay linked when it is the one they belong to (the same
        product plugged in again, or back after an upgrade), and are forgotten otherwise. */
    void productIdentified (const juce::String& serial);

    /** Recomputes whether the current preset differs from its file, for the name shown in the
        selector. A name that fails the name rule gives false and leaves the preset's modified
        flag as it was; otherwise the flag is set to the result. True means Save is offered. */
    bool checkPresetModified (MidiController& device, const juce::String& nameText) const;

    /** Recomputes, for every preset with a file other than the current one, whether the device
        model's preset differs from its file (named as the product names it): an edit made just
        before another preset was chosen counts at quit too. The shared words are compared only for
        the preset whose file they came from. */
    void checkOtherPresetsModified (MidiController& device) const;

    /** Recomputes whether the current preset differs from its file, named as the product names it
        (a name that a typed name may not hold leaves checkPresetModified without a verdict). */
    void checkCurrentPresetUnderItsProductName (MidiController& device) const;

    /** The presets to write back at quit: modified, with a file, and read from the product. None
        while only a bootloader answers. */
    juce::Array<int> getPresetsToSaveOnQuit (const MidiController& device) const;

private:
    /** The number of links made so far. */
    juce::uint64 linksMade = 0;

    /** Sets the preset's modified flag: whether it differs from its file, named as the product names it. */
    void checkUnderProductName (MidiController& device, int preset, bool compareSharedWords) const;
};
