#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

/** A file dialog of the tool: where the user chooses a preset file, a curve file or a firmware
    file to open, or the file to save a preset or a curve into.

    Where the platform has a file dialog of its own, that one is shown. Otherwise the tool shows
    the framework's file browser in a dialog window that behaves as a person expects:
    - a save dialog opens with the keyboard focus in its file name field and the proposed name
      (without its extension) selected, so that a name typed at once replaces it; typed before
      the window has the keyboard, it still lands in the field;
    - saving over a file that exists asks first ("File already exists"), and that question opens
      with the focus on "Cancel": Return and Escape keep the file, only "Overwrite" replaces it;
    - Escape cancels the dialog wherever the keyboard focus is in it, a text field included.

    The dialog answers once, after it has closed, with the chosen file or, when it was cancelled,
    an empty URL. Nothing is called once the dialog object is gone, so an owner's new dialog
    replaces its last one (and its answer) by taking its place.
*/
class FileDialog
{
public:
    struct Request
    {
        juce::String title;
        /** The folder to start in, or, when saving, the file proposed. */
        juce::File initialFile;
        /** The files listed, as "*.pvp". */
        juce::String pattern;
        bool saving = false;
        /** An open dialog whose file name field cannot be typed into: a file is chosen from the list. */
        bool nameReadOnly = false;
    };

    using Chosen = std::function<void (const juce::URL&)>;

    /** Opens the dialog at once. */
    FileDialog (const Request& request, Chosen onChosen);
    ~FileDialog();

    /** The part of a proposed file name that a save dialog selects: the name without its extension
        (all of it when it has none, or when it is only an extension, as ".pvp"). */
    static juce::Range<int> getSelectedNameRange (const juce::String& fileName);

    /** The box a failed save shows: titled "Error", with a warning icon, the error and the file. */
    static juce::MessageBoxOptions saveFailureBox (const juce::URL& file, const juce::String& error);

private:
    class Window;

    std::unique_ptr<juce::FileChooser> platformChooser;
    std::shared_ptr<Window> window;
    std::shared_ptr<bool> alive = std::make_shared<bool> (true);

    JUCE_DECLARE_NON_COPYABLE (FileDialog)
};
