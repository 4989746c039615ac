#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** How the editors' panels look: dark panels with white captions, light-grey group outlines, coral
    buttons and lines, lists whose text sits on the left. Every panel takes its colours, fonts,
    captions and groups from here. */
namespace PanelStyle
{
    const juce::Colour panelBackground (0xff323e44);
    const juce::Colour groupOutline (0xffc4c4c4);
    /** The main tabs and the sub-panel tabs. */
    const juce::Colour tabColour (0xffd3d3d3);
    const juce::Colour pageTabColour (0xff555555);
    /** Buttons, route lines and marks. */
    const juce::Colour accent (0xffff7f50);
    /** The grey of a notice in place of a panel's content. */
    const juce::Colour noticeColour (0xff8e989b);

    /** The panels' plain font. */
    inline juce::Font regularFont (float height)
    {
        return juce::Font (height, juce::Font::plain).withTypefaceStyle ("Regular");
    }

    /** A group with its caption at the left, drawn white on the dark panel. */
    inline void styleGroup (juce::GroupComponent& group, const juce::String& text)
    {
        group.setName ("new group");
        group.setText (text);
        group.setTextLabelPosition (juce::Justification::centredLeft);
        group.setColour (juce::GroupComponent::outlineColourId, groupOutline);
        group.setColour (juce::GroupComponent::textColourId, juce::Colours::white);
    }

    /** A caption that can't be edited; its text is drawn white unless a colour is given. */
    inline void styleLabel (juce::Label& label, const juce::String& name, const juce::String& text, float fontHeight,
                            juce::Justification justification = juce::Justification::centredLeft)
    {
        label.setName (name);
        label.setText (text, juce::dontSendNotification);
        label.setFont (regularFont (fontHeight));
        label.setJustificationType (justification);
        label.setEditable (false, false, false);
        label.setColour (juce::TextEditor::textColourId, juce::Colours::black);
        label.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    }

    /** A text button in the panels' colour. */
    inline void styleButton (juce::TextButton& button, const juce::String& name, const juce::String& text,
                             const juce::String& tooltip)
    {
        button.setName (name);
        button.setButtonText (text);
        button.setTooltip (tooltip);
        button.setColour (juce::TextButton::buttonColourId, accent);
    }

    /** A list the user chooses from, never types into. */
    inline void styleList (juce::ComboBox& list, const juce::String& nothingSelected, const juce::String& noChoices,
                           const juce::String& tooltip)
    {
        list.setEditableText (false);
        list.setJustificationType (juce::Justification::centredLeft);
        list.setTextWhenNothingSelected (nothingSelected);
        list.setTextWhenNoChoicesAvailable (noChoices);
        list.setTooltip (tooltip);
    }

    /** A caption made for a panel (see styleLabel). */
    inline std::unique_ptr<juce::Label> makeLabel (const juce::String& name, const juce::String& text, float fontHeight,
                                                   juce::Justification justification = juce::Justification::centredLeft)
    {
        auto label = std::make_unique<juce::Label>();
        styleLabel (*label, name, text, fontHeight, justification);
        return label;
    }

    /** A group made for a panel (see styleGroup). */
    inline std::unique_ptr<juce::GroupComponent> makeGroup (const juce::String& text)
    {
        auto group = std::make_unique<juce::GroupComponent>();
        styleGroup (*group, text);
        return group;
    }
}
