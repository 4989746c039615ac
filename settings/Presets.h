#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/EditorPanel.h"
#include "settings/ComboBoxWithListener.h"
#include "settings/PresetFileWriter.h"
#include "ui/FileDialog.h"

class EditorHost;

/** The preset bar: shows the active preset of the product and lets the user choose another one,
    rename it, load it from a preset file and save it into one. It remembers which file each preset
    was last read from or written to, offers Save while the active preset differs from its file, and
    at quit offers to write changed presets back into their files.
*/
class Presets : public juce::Component,
                public juce::Button::Listener,
                public EditorPanel
{
public:
    explicit Presets (EditorHost* owner);
    ~Presets() override;

    //==============================================================================
    /** Items "Preset 1" to "Preset N" for the product just identified, with their tooltip; sends
        nothing. The preset files stay linked when it is the product they belong to. */
    void fillPresetSelector();
    /** Back to the first preset, its default names and no file shown; sends nothing. */
    void resetPresetList();
    /** Selects the item of a preset without notification and shows its file. */
    void selectPreset (int preset);
    /** The name of a preset as the product holds it (empty unless the host firmware is above 2.75). */
    static void getDevicePresetName (int preset, juce::String& name);
    /** Gives item `preset` of the selector a new text (shown at once when it is selected). */
    void setPresetItemText (int preset, const juce::String& text);
    /** Recomputes whether the active preset differs from its file, for the name shown; enables Save
        when it does (while the bar is enabled). */
    bool checkPresetModified (const juce::String& selectorText);
    /** Enables or disables Load, Save (then by the modified check) and the selector. */
    void setControlsEnabled (bool enabled);
    /** At quit: offers to write the presets that differ from their files ("No", "Yes, save
        file(s)"), then carries on (by default, quits), or to stay open ("Cancel", stayOpen). Each
        file is written once: where several of these presets belong to one file, a box names the
        file and the presets and lets the user choose the preset it holds (or stay open). A file
        that no longer holds what its preset last saved into it or loaded from it (another preset
        was saved into it or loaded from it since, or it changed on the disk) is named with what
        happened, and the user chooses to save the preset into it, keep it as it is, or stay open.
        A file that cannot be written is named with its error in a box that offers to quit anyway (carry
        on) or to stay open. In every box Escape, and Return until the user moves the focus,
        answer "Cancel". */
    void confirmSaveOnQuit (std::function<void()> carryOn = {}, std::function<void()> stayOpen = {});

    static constexpr const char* quitPromptTitle = "Save presets file(s)";
    static constexpr const char* dontSaveButton = "No";
    static constexpr const char* saveFilesButton = "Yes, save file(s)";
    static constexpr const char* saveFailedText = "These preset files could not be saved:";
    static constexpr const char* quitAnywayButton = "Quit anyway";
    static constexpr const char* stayOpenButton = "Cancel";
    static constexpr const char* sharedFileTitle = "One file for several presets";
    static constexpr const char* sharedFileText = "These presets have changed, and each was loaded from or saved to this file:";
    static constexpr const char* sharedFileQuestion = "The file can hold only one of them: choose the preset to save into it. "
                                                      "The changes of the other presets are saved into no file.";
    static constexpr const char* anotherPresetButton = "Another preset";
    static constexpr const char* fileUsedSinceTitle = "Preset file changed since";
    static constexpr const char* fileUsedSinceText = "This preset has changed since it was saved to this file or loaded from it:";
    static constexpr const char* fileUsedSinceHeading = "Since then:";
    static constexpr const char* savedIntoFileSince = "was saved into the file.";
    static constexpr const char* loadedFromFileSince = "was loaded from the file.";
    static constexpr const char* fileChangedOnDisk = "The file was changed on the disk.";
    static constexpr const char* fileUsedSinceQuestion = "Saving the preset into the file replaces what the file holds now. "
                                                         "Keep the file as it is, and the changes of the preset are saved into no file.";
    static constexpr const char* keepFileButton = "Keep the file";

    //==============================================================================
    /** The warning line under the selector; hidden while empty. */
    void showMessage (const juce::String& text);
    /** Shows a name warning for 2000 ms. */
    void showNameWarning (const juce::String& warning);
    /** The preset the selector stands for (the product's current preset, or the one that becomes
        current once the request selecting it goes out). */
    int getActivePreset() const;
    /** Chooses another preset: the edits the editors still hold go out for the preset they were
        made in, then the product is switched (preset setting write). */
    void setActivePreset (int preset);
    /** The file label for a preset, then the modified check. */
    void updateFileLabel (int preset);
    /** Stores a preset's new name and, when it changed, writes it to the product (from host firmware 2.75). */
    void sendPresetName (int preset, const juce::String& name);

    /** Writes a preset into a preset file; returns the error, empty on success. */
    juce::String savePresetFile (const juce::URL& file, int preset);
    /** Reads a preset file into a preset (negative: the active one); with send the changed items are
        written to the product. Returns the error, empty on success. */
    juce::String loadPresetFile (const juce::URL& file, int preset, bool send);

    void chooseFileAndLoad (int preset);
    void chooseFileAndSave (const juce::String& title);

    //==============================================================================
    /** A file dialog the bar asks for. */
    struct FileDialogRequest
    {
        juce::String title;
        juce::File initialFile;
        bool saving = false;
    };

    /** Shows a file dialog and calls back with the chosen file (an empty URL when cancelled).
        The bar's own opens a file chooser; tests replace it to answer the dialog. */
    using FileDialogHook = std::function<void (const FileDialogRequest&, std::function<void (const juce::URL&)>)>;
    FileDialogHook showFileDialog;

    //==============================================================================
    // EditorPanel
    void productLost() override;
    void setEditorMode (EditorMode mode) override
    {
        // Whether Save is active also depends on the preset's values, which edits change at any time.
        if (enablementKey.changes (mode, EditorModes::presetBarKnowledge (MidiController::getInstance())) || mode == editorIdle)
            setControlsEnabled (mode == editorIdle);
    }
    void refreshFromModel() override;

    // juce::Component, juce::Button::Listener
    void paint (juce::Graphics&) override;
    void resized() override;
    void buttonClicked (juce::Button*) override;

    //==============================================================================
    EditorHost* owner;
    /** The last file dialog; a new one replaces it. */
    std::unique_ptr<FileDialog> fileChooser;
    /** Which file each preset was last read from or written to, and what the files hold. */
    PresetFileRecords fileRecords;
    juce::String (&presetFileUrls)[PresetFileRecords::numPresets] = fileRecords.presetFileUrls;
    juce::String (&presetFileNames)[PresetFileRecords::numPresets] = fileRecords.presetFileNames;
    PresetFileSnapshot& fileSnapshot = fileRecords.fileSnapshot;

    ComboBoxWithListener presetSelector { *this };
    juce::TextButton buttonLoadSinglePreset { "buttonLoadSinglePreset" };
    juce::Label fileLabel { "new label", "-\n" };
    juce::Label messageLabel { "new label" };
    juce::ImageButton editNameButton { "new button" };
    juce::TextButton buttonSaveSinglePreset { "buttonSaveSinglePreset" };

private:
    void launchFileChooser (const FileDialogRequest& request, std::function<void (const juce::URL&)> onChosen);
    /** The tool's properties, where the folder of the last preset file is kept; null without a host. */
    juce::PropertiesFile* getProperties() const;
    /** Asks for access to the user's files (desktop systems grant it), then carries on either way. */
    void askForStorageAccess (std::function<void()> then);
    void showErrorBox (const juce::String& text);
    /** A save into the file failed: the file and the error, with a warning icon. */
    void showSaveFailure (const juce::URL& file, const juce::String& error);
    /** "Preset 2", or "Preset 2 (Lead)" when the preset's item shows a name. */
    juce::String describePreset (int preset) const;
    /** The button that chooses a preset in the boxes at quit: "Preset 2". */
    static juce::String presetButton (int preset);
    /** Writes the files offered at quit, each once (asking about a file that several presets
        share), then carries on, or names the files that could not be written. */
    void saveQuitFiles (std::vector<PresetFileWriter::QuitFile> files, std::function<void()> carryOn, std::function<void()> stayOpen);
    /** Asks which of the presets that share a file is saved into it (sharing: their indexes in
        files); the files of the others are left out. */
    void askWhichPresetAFileHolds (std::vector<PresetFileWriter::QuitFile> files, std::vector<size_t> sharing,
                                   std::function<void()> carryOn, std::function<void()> stayOpen);
    /** Asks whether files[index], which no longer holds what its preset last saved into it or
        loaded from it, takes the preset or stays as it is. */
    void askAboutAFileUsedSince (std::vector<PresetFileWriter::QuitFile> files, size_t index,
                                 std::function<void()> carryOn, std::function<void()> stayOpen);

    bool controlsEnabled = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Presets)
};
