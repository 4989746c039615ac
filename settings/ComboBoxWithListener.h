#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "ui/LookAndFeelCustom.h"

class Presets;

/** The preset selector: a combo box whose text can be edited to rename the active preset.

    It is the combo box's look and feel, so that it hands the combo box a text label it
    listens to; while that label's editor is open, every typed character is checked
    against the name rule.
*/
class ComboBoxWithListener : public juce::Component,
                             public LookAndFeelCustom,
                             public juce::TextEditor::Listener,
                             public juce::Label::Listener,
                             public juce::ComboBox::Listener
{
public:
    explicit ComboBoxWithListener (Presets& owner);
    ~ComboBoxWithListener() override;

    // juce::Component
    void resized() override;

    // LookAndFeelCustom
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    /** The list shows each preset's number before its name (PresetSelectorRules::getListText). */
    void drawPopupMenuItemWithOptions (juce::Graphics&, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item&, const juce::PopupMenu::Options&) override;
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&) override;

    // juce::TextEditor::Listener
    void textEditorTextChanged (juce::TextEditor&) override;

    // juce::Label::Listener
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override {}

    // juce::ComboBox::Listener
    void comboBoxChanged (juce::ComboBox*) override;

    /** True for a name of 1 to 16 characters that passes the name rule; a failing name that is not
        empty shows its warning in the preset bar for 2000 ms. */
    bool isValidPresetName (const juce::String& name);

    /** Makes the box stand for the item at this index (its preset) and show this text, without
        notification. The box is set by the item, never by its text: presets may share a name, and
        the list ticks, and a choice of a line acts on, the item the box stands for. */
    void showItem (int itemIndex, const juce::String& text);
    /** The index of the item the box stands for, whatever text it shows (-1 none). */
    int getShownItem();

    juce::ComboBox comboBox;

private:
    Presets& presets;
    /** The combo box's text label, which this look and feel made last. */
    juce::Component::SafePointer<juce::Label> textBox;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboBoxWithListener)
};
