#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The application's look: dark windows with white label texts, grey combo boxes,
    flat tabs, square orange toggle boxes, group outlines, and label, toggle and
    group fonts that follow the main window's height.

    The control that holds the keyboard focus shows it, as on a desktop: a blue ring
    inside a button (of a box, of a page, an image button or a toggle), a blue outline
    around a list or a text field. Return lands where the ring is.

    The window that holds the editors (an EditorHost) owns one instance, makes it
    the default look and feel and sets ownerComponent to itself; through it the tab
    drawing recognises the Settings page's sub-panel tabs and the Mapper page's
    mapper tabs, whose contents name their mapper slot in the property
    mapperSlotProperty. A few widgets
    derive from this class to carry their own instance; those leave ownerComponent
    unset and draw every tab bar in the plain style.
*/
class LookAndFeelCustom : public juce::LookAndFeel_V3
{
public:
    LookAndFeelCustom();
    ~LookAndFeelCustom() override;

    //==============================================================================
    int getDefaultScrollbarWidth() override;

    /** The label's own text colour when one is set on it, else white. */
    virtual juce::Colour getLabelTextColour (juce::Component& component);

    juce::Font getPopupMenuFont() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;

    juce::Font getLabelFont (juce::Label&) override;

    int getTabButtonBestWidth (juce::TabBarButton&, int tabDepth) override;
    void drawTabButton (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&,
                           bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;
    void drawImageButton (juce::Graphics&, juce::Image*, int imageX, int imageY, int imageW, int imageH,
                          const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawGroupComponentOutline (juce::Graphics&, int width, int height, const juce::String& text,
                                    const juce::Justification&, juce::GroupComponent&) override;

    /** A box with its icon drawn whole inside the space the box leaves it, left of the text. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                       juce::TextLayout&) override;

    /** Where a box's icon lies, inside the box: within the space left of the text. */
    static juce::Rectangle<int> getAlertIconArea (juce::Rectangle<int> textArea, int boxHeight);
    /** The width the box leaves its icon, left of the text (as the framework lays the box out). */
    static constexpr int alertIconSpace = 80;

    //==============================================================================
    /** The colour of the keyboard focus. */
    static const juce::Colour focusColour;

    /** The ring that marks the control with the keyboard focus, drawn inside the area. */
    static void drawFocusRing (juce::Graphics&, juce::Rectangle<float> area);

    /** Set on a button's properties once its focus ring was drawn: a guarded box lets Return press
        a risky button only then, and clears it when its focus moves; so do the risky controls of a
        page (RiskyControls). */
    static const juce::Identifier focusDrawnProperty;

    //==============================================================================
    /** "Arial" when the system has it, else a metric-compatible face, else the default sans-serif. */
    static juce::String getArialTypefaceName();

    /** The scale of the fonts: the height of the component's top-level parent divided by
        the main window's first height. Only meaningful while that height is at least 1. */
    static float getFontScale (const juce::Component& component, float mainHeight);

    /** The window that holds the editors (an EditorHost); set by it after it built its tabs. */
    juce::Component::SafePointer<juce::Component> ownerComponent;

    /** The property in which a tab content of the Mapper page names its mapper slot. */
    static const juce::Identifier mapperSlotProperty;

protected:
    /** The Settings page (whose sub-panel tabs draw in their own style), or null. */
    virtual juce::Component* getSettingsPage() const;
    /** The Mapper page (whose tabs carry the "input selected" mark), or null. */
    virtual juce::Component* getMapperPage() const;
    /** The mapper slot shown by a tab of the Mapper page's tabs, or -1 when that tab has no mapper page. */
    virtual int getMapperSlotOfTab (juce::TabbedComponent& mapperTabs, int tabIndex) const;

private:
    /** The focus ring on a button, noted in focusDrawnProperty. */
    static void drawFocusRingOn (juce::Graphics&, juce::Button&);
    static bool isTabBarOfPage (const juce::TabbedButtonBar&, const juce::Component* page);
    bool mapperHasInputSelected (juce::TabBarButton&) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LookAndFeelCustom)
};
