#include "ui/FileDialog.h"
#include "ui/BoxPresenter.h"
#include "ui/LookAndFeelCustom.h"
#include "files/UserFileWriter.h"

namespace
{
    /** Escape, in a text field of the dialog: the field would keep the key, and the dialog stay. */
    class EscapeCancels : public juce::KeyListener
    {
    public:
        explicit EscapeCancels (std::function<void()> cancelDialog) : cancel (std::move (cancelDialog)) {}

        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            if (! key.isKeyCode (juce::KeyPress::escapeKey))
                return false;

            cancel();
            return true;
        }

    private:
        std::function<void()> cancel;
    };

    /** The text of the path list, whose field, once the user edits it, hands Escape to the dialog. */
    class PathText : public juce::Label
    {
    public:
        explicit PathText (juce::KeyListener& escapeKey) : escape (escapeKey) {}

    protected:
        juce::TextEditor* createEditorComponent() override
        {
            auto* editor = juce::Label::createEditorComponent();
            editor->addKeyListener (&escape);
            return editor;
        }

    private:
        juce::KeyListener& escape;
    };

    /** The dialog's look: the application's, with "Cancel" as the safe answer of the question the
        dialog asks before it overwrites a file, and Escape taken from the path list's text field. */
    class DialogLook : public LookAndFeelCustom
    {
    public:
        explicit DialogLook (juce::KeyListener& escapeKey) : escape (escapeKey) {}

        juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                              const juce::String& button2, const juce::String& button3,
                                              juce::MessageBoxIconType iconType, int numButtons,
                                              juce::Component* associatedComponent) override
        {
            auto* box = LookAndFeelCustom::createAlertWindow (title, message, button1, button2, button3, iconType,
                                                              numButtons, associatedComponent);

            // "Overwrite", "Cancel": Escape, and Return as the question opens, keep the file.
            if (box != nullptr && numButtons > 1)
            {
                auto options = juce::MessageBoxOptions().withButton (button1).withButton (button2);

                if (numButtons > 2)
                    options = options.withButton (button3);

                BoxPresenter::applySafeKeys (*box, options, numButtons - 1);
            }

            return box;
        }

        juce::Label* createComboBoxTextBox (juce::ComboBox&) override
        {
            return new PathText (escape);
        }

    private:
        juce::KeyListener& escape;
    };

    int browserFlags (const FileDialog::Request& request)
    {
        if (request.saving)
            return juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                   | juce::FileBrowserComponent::warnAboutOverwriting;

        return juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
               | (request.nameReadOnly ? juce::FileBrowserComponent::filenameBoxIsReadOnly : 0);
    }
}

//==============================================================================
/** The tool's own dialog: the framework's dialog box around a file browser, with the keys a
    person expects (see FileDialog). */
class FileDialog::Window : public std::enable_shared_from_this<Window>
{
public:
    explicit Window (const Request& request)
        : filter (request.pattern, {}, {}),
          browser (browserFlags (request), request.initialFile, &filter, nullptr),
          box (*this, request.title, browser, request.saving)
    {
        box.setLookAndFeel (&look);

        for (auto* child : browser.getChildren())
            if (auto* field = dynamic_cast<juce::TextEditor*> (child))
                nameField = field;

        if (nameField != nullptr)
        {
            nameField->addKeyListener (&escape);

            if (request.saving)
            {
                // A name typed at once replaces the proposed one, and keeps its extension: the
                // file stays one that the dialogs list.
                nameField->setSelectAllWhenFocused (false);
                nameField->setHighlightedRegion (getSelectedNameRange (nameField->getText()));
            }
        }
    }

    ~Window()
    {
        box.exitModalState (0);
        box.setLookAndFeel (nullptr);
    }

    void launch (std::function<void (const juce::URL&)> onFinished)
    {
        finished = std::move (onFinished);
        box.centreWithDefaultSize (nullptr);

        const std::weak_ptr<Window> self (shared_from_this());

        box.enterModalState (true, juce::ModalCallbackFunction::create ([self] (int result)
        {
            if (auto window = self.lock())
                window->modalStateFinished (result);
        }), false);
    }

private:
    class Box : public juce::FileChooserDialogBox
    {
    public:
        Box (Window& owner, const juce::String& title, juce::FileBrowserComponent& browserToShow, bool saving)
            : juce::FileChooserDialogBox (title, {}, browserToShow, saving,
                                          browserToShow.findColour (juce::AlertWindow::backgroundColourId), nullptr),
              window (owner)
        {
        }

        void focusGained (FocusChangeType cause) override
        {
            // In a save dialog the window hands the focus to the file name field, whichever way it
            // gets the keyboard: as it opens on a display without a window manager, or from one.
            if (auto* field = window.nameField.getComponent(); field != nullptr && window.browser.isSaveMode())
                field->grabKeyboardFocus();
            else
                juce::FileChooserDialogBox::focusGained (cause);
        }

        bool keyPressed (const juce::KeyPress& key) override
        {
            // A key that reaches the window itself, not one of its controls: it came before the
            // window had the keyboard, or to a window it blocks. Escape still cancels, and typing
            // goes into the file name field.
            if (key.isKeyCode (juce::KeyPress::escapeKey))
            {
                window.cancel();
                return true;
            }

            auto* field = window.nameField.getComponent();

            if (field != nullptr && window.browser.isSaveMode() && key.getTextCharacter() >= ' ' && ! key.getModifiers().isCommandDown())
            {
                field->grabKeyboardFocus();
                return field->keyPressed (key);
            }

            return juce::FileChooserDialogBox::keyPressed (key);
        }

    private:
        Window& window;
    };

    void cancel()
    {
        if (box.isCurrentlyModal())
            box.exitModalState (0);

        box.setVisible (false);
    }

    void modalStateFinished (int result)
    {
        juce::URL chosen;

        if (result != 0 && browser.getNumSelectedFiles() > 0)
            chosen = juce::URL (browser.getSelectedFile (0));

        box.setVisible (false);

        if (auto onFinished = std::exchange (finished, nullptr))
            onFinished (chosen);
    }

    EscapeCancels escape { [this] { cancel(); } };
    DialogLook look { escape };
    juce::WildcardFileFilter filter;
    juce::FileBrowserComponent browser;
    juce::Component::SafePointer<juce::TextEditor> nameField;
    Box box;
    std::function<void (const juce::URL&)> finished;
};

//==============================================================================
FileDialog::FileDialog (const Request& request, Chosen onChosen)
{
    // The answer comes once the dialog has closed, on a later turn of the message loop: whoever
    // gets it may open the next dialog, which replaces this one.
    auto answer = [alive = std::weak_ptr<bool> (alive), onChosen = std::move (onChosen)] (const juce::URL& chosen)
    {
        juce::MessageManager::callAsync ([alive, onChosen, chosen]
        {
            if (! alive.expired() && onChosen != nullptr)
                onChosen (chosen);
        });
    };

    if (juce::FileChooser::isPlatformDialogAvailable())
    {
        platformChooser = std::make_unique<juce::FileChooser> (request.title, request.initialFile, request.pattern, true);
        platformChooser->launchAsync (browserFlags (request), [answer] (const juce::FileChooser& chooser)
        {
            answer (chooser.getURLResult());
        });
        return;
    }

    window = std::make_shared<Window> (request);
    window->launch (answer);
}

FileDialog::~FileDialog()
{
    alive = nullptr;
    window = nullptr;
    platformChooser = nullptr;
}

juce::Range<int> FileDialog::getSelectedNameRange (const juce::String& fileName)
{
    const int dot = fileName.lastIndexOfChar ('.');
    return { 0, dot > 0 ? dot : fileName.length() };
}

juce::MessageBoxOptions FileDialog::saveFailureBox (const juce::URL& file, const juce::String& error)
{
    return juce::MessageBoxOptions()
               .withIconType (juce::MessageBoxIconType::WarningIcon)
               .withTitle (TRANS ("Error"))
               .withMessage (error + "\n\n" + UserFileWriter::describeLocation (file))
               .withButton (TRANS ("OK"));
}
