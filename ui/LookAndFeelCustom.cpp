/*
 * Draws the application's own look on top of LookAndFeel_V3: combo boxes, labels, tabs, toggles,
 * buttons, text fields, group outlines and alert boxes. Label, toggle and group-title fonts scale
 * with the top-level window's height divided by the device's baseContentHeight, held between fixed
 * limits, and fall back to fixed sizes when there is no device or that height is under 1. Tab
 * drawing reaches the Settings and Mapper pages through ownerComponent (an EditorHost) to pick a
 * style and to read the current preset's mapper record. Buttons that draw a focus ring record it
 * in focusDrawnProperty, and construction grows the glyph cache once per process.
 */
#include "ui/LookAndFeelCustom.h"
#include "ui/EditorHost.h"
#include "ui/GlyphCacheReserve.h"
#include "device/MidiController.h"

namespace
{
    const juce::Colour orange          (0xffeb663e);
    const juce::Colour orangeHover     (0xb0eb663e);
    const juce::Colour darkGrey        (0xff505050);
    const juce::Colour lightGrey       (0xffc0c0c0);
    const juce::Colour disabledGrey    (0xb0a0a0a0);
    const juce::Colour mapperMarkGreen (0xff00fe00);

    constexpr float maxFontHeight = 14.5f;
    constexpr float minLabelFontHeight = 11.0f;
    constexpr float minToggleFontHeight = 12.0f;

    // Returns 0 when there is no MidiController instance; every caller treats a value below 1 as
    // "no scaling" and uses fixed font sizes instead.
    float getMainContentHeight()
    {
        if (auto* device = MidiController::getInstance())
            return device->baseContentHeight;

        return 0.0f;
    }

    /** How many lines of the given font fit into a height; at least one. */
    int getNumLines (float height, const juce::Font& font)
    {
        // juce::Font keeps its height above zero.
        return juce::jmax (1, (int) (height / font.getHeight()));
    }

    juce::Font makePlainFont (const juce::String& typefaceName, float height)
    {
        return juce::Font (typefaceName, height, juce::Font::plain);
    }
}

//==============================================================================
const juce::Colour LookAndFeelCustom::focusColour (0xff1e88e5);
const juce::Identifier LookAndFeelCustom::focusDrawnProperty ("focusDrawn");

// Reducing the area by one pixel keeps the 2-pixel stroke wholly inside the area instead of half
// of it being clipped at the edges.
void LookAndFeelCustom::drawFocusRing (juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour (focusColour);
    g.drawRoundedRectangle (area.reduced (1.0f), 3.0f, 2.0f);
}

// Drawing and marking happen together, so the property is set only on buttons that actually showed
// the ring; nothing in this file clears it.
void LookAndFeelCustom::drawFocusRingOn (juce::Graphics& g, juce::Button& button)
{
    drawFocusRing (g, button.getLocalBounds().toFloat());
    button.getProperties().set (focusDrawnProperty, true);
}

//==============================================================================
LookAndFeelCustom::LookAndFeelCustom()
{
    // Set on the look and feel itself, so every tooltip window that uses it takes these colours.
    setColour (juce::TooltipWindow::backgroundColourId, juce::Colour (0xfefefefe));
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0xffeb663e));
    setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff303030));

    // The glyphs of a whole page stay cached from one frame to the next.
    GlyphCacheReserve::reserveForApplication();
}

LookAndFeelCustom::~LookAndFeelCustom() = default;

//==============================================================================
juce::String LookAndFeelCustom::getArialTypefaceName()
{
    // The lambda runs only on the first call, so the system's typeface list is scanned once rather
    // than on every tab or toggle paint.
    static const juce::String name = []
    {
        const auto available = juce::Font::findAllTypefaceNames();

        for (auto* candidate : { "Arial", "Liberation Sans" })
            if (available.contains (candidate))
                return juce::String (candidate);

        return juce::Font::getDefaultSansSerifFontName();
    }();

    return name;
}

// Example: a top-level window 900 high with mainHeight 600 gives 1.5. A mainHeight below 1 returns
// 1, which avoids dividing by zero or a near-zero height.
float LookAndFeelCustom::getFontScale (const juce::Component& component, float mainHeight)
{
    if (mainHeight < 1.0f)
        return 1.0f;

    return (float) component.getTopLevelComponent()->getHeight() / mainHeight;
}

//==============================================================================
int LookAndFeelCustom::getDefaultScrollbarWidth()
{
    // A 5-pixel scrollbar everywhere this look and feel is used.
    return 5;
}

juce::Colour LookAndFeelCustom::getLabelTextColour (juce::Component& component)
{
    // A colour set on the component itself wins over both fallbacks below.
    if (component.isColourSpecified (juce::Label::textColourId))
        return component.findColour (juce::Label::textColourId);

    // A file dialog is light: its captions ("file:") take the dark text of its file name box.
    if (component.findParentComponentOfClass<juce::FileBrowserComponent>() != nullptr)
        return component.findColour (juce::FileBrowserComponent::filenameBoxTextColourId);

    return juce::Colours::white;
}

juce::Font LookAndFeelCustom::getPopupMenuFont()
{
    // A fixed 15-pixel font that does not follow the window's scaling.
    return juce::Font (15.0f, juce::Font::plain);
}

//==============================================================================
void LookAndFeelCustom::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown,
                                      int buttonX, int buttonY, int buttonW, int buttonH,
                                      juce::ComboBox& box)
{
    // isEnabled() is false as well when the parent is disabled.
    const auto enabled = box.isEnabled();
    const juce::Rectangle<float> area (0.0f, 0.0f, (float) width, (float) height);

    // Light grey when enabled, translucent grey when disabled; a corner size of 0 makes these
    // plain rectangles.
    g.setColour (enabled ? lightGrey : disabledGrey);
    g.fillRoundedRectangle (area, 0.0f);

    g.setColour (darkGrey);
    // A 2-pixel dark outline, then a vertical line that separates the arrow button from the text.
    g.drawRoundedRectangle (area, 0.0f, 2.0f);
    g.drawLine ((float) buttonX, (float) buttonY, (float) buttonX, (float) (buttonY + buttonH));

    // The arrow is inset a fifth of the button width at each side and a quarter of its height top
    // and bottom. Example: a 20x20 button gives points (buttonX+4, 5), (buttonX+10, 15) and
    // (buttonX+16, 5): a downward triangle.
    const auto tx = buttonW / 5;
    const auto ty = buttonH / 4;

    juce::Path arrow;
    arrow.addTriangle ((float) (buttonX + tx),           (float) ty,
                       (float) (buttonX + buttonW / 2),  (float) (buttonH - ty),
                       (float) (buttonX + buttonW - tx), (float) ty);

    // Pressed shows orange, and hover shows the translucent orange only while enabled; otherwise
    // the arrow is dark grey.
    if (isButtonDown)
        g.setColour (orange);
    else if (enabled && box.isMouseOver (false))
        g.setColour (orangeHover);
    else
        g.setColour (darkGrey);

    g.fillPath (arrow);

    // A box whose text is typed into shows the focus around its text instead.
    if (box.hasKeyboardFocus (false))
        drawFocusRing (g, area);
}

juce::Font LookAndFeelCustom::getComboBoxFont (juce::ComboBox& box)
{
    // At most 14 pixels and less on a shorter box, narrowed to 90% width so longer item names fit.
    return juce::Font (juce::jmin (14.0f, (float) box.getHeight()), juce::Font::plain)
               .withHorizontalScale (0.9f);
}

//==============================================================================
juce::Font LookAndFeelCustom::getLabelFont (juce::Label& label)
{
    // Labels that bring no text colour of their own draw white text.
    label.setColour (juce::Label::textColourId, getLabelTextColour (label));

    const auto mainHeight = getMainContentHeight();
    const auto ownFont = label.getFont();

    // Without a usable main height, the label keeps its own font unchanged.
    if (mainHeight < 1.0f)
        return ownFont;

    // Example: a scale of 1.5 on a 12-pixel font gives 18, held to 14.5, while a scale of 0.8
    // gives 9.6, raised to 11. The result is always plain weight, whatever the label's own style.
    const auto height = juce::jlimit (minLabelFontHeight, maxFontHeight,
                                      getFontScale (label, mainHeight) * ownFont.getHeight());
    return juce::Font (height, juce::Font::plain);
}

//==============================================================================
int LookAndFeelCustom::getTabButtonBestWidth (juce::TabBarButton& button, int tabDepth)
{
    auto& bar = button.getTabbedButtonBar();
    const auto numTabs = bar.getNumTabs();

    // With no tabs the base class decides; otherwise each tab gets an equal share of the bar, e.g.
    // 600 pixels over 4 tabs gives 150 each.
    if (numTabs <= 0)
        return LookAndFeel_V3::getTabButtonBestWidth (button, tabDepth);

    return bar.getWidth() / numTabs;
}

void LookAndFeelCustom::drawTabButton (juce::TabBarButton& button, juce::Graphics& g,
                                       bool /*isMouseOver*/, bool /*isMouseDown*/)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();
    auto& bar = button.getTabbedButtonBar();

    // Decided from where the bar sits in the component tree, so this is false whenever
    // ownerComponent is unset or is not an EditorHost.
    const auto onSettingsBar = isTabBarOfPage (bar, getSettingsPage());

    // The font is 85% of the tab height, capped at 14.5; e.g. a 16-high tab gets 13.6. numLines
    // lets a long caption wrap onto as many lines as fit.
    const auto font = makePlainFont (getArialTypefaceName(), juce::jmin (maxFontHeight, (float) h * 0.85f));
    const auto numLines = getNumLines ((float) h, font);
    // Starts one pixel in from the left and stops one pixel short of the bottom, leaving a gap
    // beside neighbouring tabs and above the content.
    const juce::Rectangle<float> background (1.0f, 0.0f, (float) (w - 1), (float) (h - 1));

    juce::Colour textColour;

    // Settings sub-panel tabs draw no box, and the selected one only turns its text orange. All
    // other bars fill dark grey with white text when selected, and light grey with black text when
    // not.
    if (button.getToggleState())
    {
        if (onSettingsBar)
        {
            textColour = orange;
        }
        else
        {
            g.setColour (darkGrey);
            g.fillRect (background);
            textColour = juce::Colours::white;
        }
    }
    else
    {
        if (onSettingsBar)
        {
            textColour = juce::Colours::white;
        }
        else
        {
            g.setColour (lightGrey);
            g.fillRect (background);
            textColour = juce::Colour (0xff000000);
        }
    }

    g.setColour (textColour);
    g.setFont (font);
    // A minimum horizontal scale of 1.0 means the caption is never squeezed sideways to fit.
    g.drawFittedText (button.getButtonText(), 0, 0, w, h, juce::Justification::centred, numLines, 1.0f);

    // Only on Mapper page tabs: a small green ring near the top right, sized from the tab's
    // height, marks a tab whose slot has an input for the current preset.
    if (isTabBarOfPage (bar, getMapperPage()) && mapperHasInputSelected (button))
    {
        const auto markSize = (float) h * 0.1481481493f;
        g.setColour (mapperMarkGreen);
        g.drawRoundedRectangle ((float) w - (float) w * 0.2448979616f, (float) h * 0.2222222239f,
                                markSize, markSize, markSize, markSize);
    }
}

const juce::Identifier LookAndFeelCustom::mapperSlotProperty ("mapperSlot");

juce::Component* LookAndFeelCustom::getSettingsPage() const
{
    // A null owner, or one that is not an EditorHost (widgets carrying their own instance), yields
    // null, and that turns the special tab styles off.
    if (auto* host = dynamic_cast<EditorHost*> (ownerComponent.getComponent()))
        return host->getSettingsPage();

    return nullptr;
}

juce::Component* LookAndFeelCustom::getMapperPage() const
{
    if (auto* host = dynamic_cast<EditorHost*> (ownerComponent.getComponent()))
        return host->getMapperPage();

    return nullptr;
}

bool LookAndFeelCustom::isTabBarOfPage (const juce::TabbedButtonBar& bar, const juce::Component* page)
{
    // No page means no match, so a null from getSettingsPage or getMapperPage leaves the bar in
    // the plain style.
    if (page == nullptr)
        return false;

    // The page's own tabbed component sits directly on the page and holds the bar.
    auto* tabs = dynamic_cast<juce::TabbedComponent*> (bar.getParentComponent());
    return tabs != nullptr && tabs->getParentComponent() == page;
}

int LookAndFeelCustom::getMapperSlotOfTab (juce::TabbedComponent& mapperTabs, int tabIndex) const
{
    // Contents that never set the property give -1, as does a missing content; -1 then fails the
    // slot range check in mapperHasInputSelected.
    if (auto* content = mapperTabs.getTabContentComponent (tabIndex))
        return content->getProperties().getWithDefault (mapperSlotProperty, -1);

    return -1;
}

bool LookAndFeelCustom::mapperHasInputSelected (juce::TabBarButton& button) const
{
    auto& bar = button.getTabbedButtonBar();
    auto* tabs = dynamic_cast<juce::TabbedComponent*> (bar.getParentComponent());
    auto* device = MidiController::getInstance();

    if (tabs == nullptr || device == nullptr)
        return false;

    // Finds the button's index by comparing pointers from the last tab down; a button not found in
    // its bar ends at -1 and gets no mark.
    int index = bar.getNumTabs() - 1;

    while (index >= 0 && bar.getTabButton (index) != &button)
        --index;

    if (index < 0)
        return false;

    // The current preset comes from five bits of the preset setting word; read only inside the table.
    const auto preset = (int) device->currentPreset;
    const auto slot = getMapperSlotOfTab (*tabs, index);

    // Both indices are checked before mapperRecords is indexed, so an out-of-range preset or slot
    // shows no mark instead of reading past the table.
    if (! juce::isPositiveAndBelow (preset, MidiController::numPresetRows)
        || ! juce::isPositiveAndBelow (slot, MidiController::numMapperSlots))
        return false;

    const auto& record = device->mapperRecords[preset][slot];
    // A slot counts as having an input when either cfg3 or cfg4 is non-zero.
    return record.cfg3 != 0 || record.cfg4 != 0;
}

//==============================================================================
void LookAndFeelCustom::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button,
                                          bool /*shouldDrawButtonAsHighlighted*/, bool /*shouldDrawButtonAsDown*/)
{
    const auto w = button.getWidth();
    const auto h = button.getHeight();

    // isEnabled() is false as well when the parent is disabled.
    const auto alpha = button.isEnabled() ? 1.0f : 0.4f;
    // The tick box is 6 pixels shorter than the button but never under 8; e.g. a 20-high button
    // gives a 14-pixel box.
    const auto tickSize = juce::jmax (8, h - 6);

    const auto textColour = button.isColourSpecified (juce::ToggleButton::textColourId)
                                ? button.findColour (juce::ToggleButton::textColourId)
                                : juce::Colours::white;

    const auto mainHeight = getMainContentHeight();
    auto fontHeight = maxFontHeight;

    if (mainHeight >= 1.0f)
    {
        // 80% of the scaled box size, at least 12 and at most 14.5; e.g. a scale of 1.2 with a
        // 14-pixel box gives 13.44. Without a usable main height it stays at 14.5.
        fontHeight = juce::jmax (minToggleFontHeight, getFontScale (button, mainHeight) * (float) tickSize * 0.8f);

        if (fontHeight > maxFontHeight)
            fontHeight = maxFontHeight;
    }

    const auto font = makePlainFont (getArialTypefaceName(), fontHeight);

    g.setColour (textColour.withMultipliedAlpha (alpha));
    g.setFont (font);
    // The text starts 4 pixels right of the box; jmax keeps the width from going negative on
    // buttons narrower than the box.
    g.drawFittedText (button.getButtonText(),
                      tickSize + 4, 0, juce::jmax (0, w - tickSize - 4), h,
                      juce::Justification::centredLeft, getNumLines ((float) h, font), 1.0f);

    g.setColour (juce::Colours::white);
    // A 1-pixel white frame starting 2 pixels down; the tick inside is inset 2 pixels, filled
    // light grey, then painted orange over that when on.
    g.drawRect (juce::Rectangle<float> (0.0f, 2.0f, (float) tickSize, (float) tickSize), 1.0f);

    const juce::Rectangle<float> tick (2.0f, 4.0f, (float) (tickSize - 4), (float) (tickSize - 4));
    g.setColour (lightGrey.withMultipliedAlpha (alpha));
    g.fillRect (tick);

    if (button.getToggleState())
    {
        g.setColour (orange.withMultipliedAlpha (alpha));
        g.fillRect (tick);
    }

    // The ring covers the whole button, text included, not just the tick box.
    if (button.hasKeyboardFocus (false))
        drawFocusRingOn (g, button);
}

//==============================================================================
void LookAndFeelCustom::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    // The base class draws the button as usual, and the ring goes on top when it has focus.
    LookAndFeel_V3::drawButtonBackground (g, button, backgroundColour, shouldDrawButtonAsHighlighted, shouldDrawButtonAsDown);

    if (button.hasKeyboardFocus (false))
        drawFocusRingOn (g, button);
}

void LookAndFeelCustom::drawImageButton (juce::Graphics& g, juce::Image* image, int imageX, int imageY, int imageW, int imageH,
                                         const juce::Colour& overlayColour, float imageOpacity, juce::ImageButton& button)
{
    LookAndFeel_V3::drawImageButton (g, image, imageX, imageY, imageW, imageH, overlayColour, imageOpacity, button);

    if (button.hasKeyboardFocus (false))
        drawFocusRingOn (g, button);
}

void LookAndFeelCustom::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A text that can only be read and copied shows its focus too.
    if (editor.isEnabled() && editor.hasKeyboardFocus (true))
        drawFocusRing (g, { (float) width, (float) height });
    else
        LookAndFeel_V3::drawTextEditorOutline (g, width, height, editor);
}

//==============================================================================
void LookAndFeelCustom::drawGroupComponentOutline (juce::Graphics& g, int width, int height,
                                                   const juce::String& text, const juce::Justification& position,
                                                   juce::GroupComponent& group)
{
    // textH is the height of the strip the title is drawn in; cs is the corner radius before it is
    // limited below.
    const auto textH = 13.0f;
    const auto indent = 3.0f;
    const auto textEdgeGap = 4.0f;
    auto cs = 5.0f;

    const auto mainHeight = getMainContentHeight();
    const auto fontHeight = mainHeight < 1.0f ? maxFontHeight
                                              : juce::jlimit (minLabelFontHeight, maxFontHeight,
                                                              getFontScale (group, mainHeight) * 13.0f);
    const juce::Font f (fontHeight, juce::Font::plain);

    const auto x = indent;
    // The outline's top edge runs 3 pixels above the font's ascent, so it passes through the
    // title's height.
    const auto y = f.getAscent() - 3.0f;
    const auto w = juce::jmax (0.0f, (float) width - x * 2.0f);
    const auto h = juce::jmax (0.0f, (float) height - y - indent);
    // Corners shrink on small groups: a 10-pixel-wide group leaves w at 4, which limits cs to 2.
    cs = juce::jmin (cs, w * 0.5f, h * 0.5f);
    const auto cs2 = 2.0f * cs;

    // The gap is the text width plus 4 pixels on each side, held to what fits between the two top
    // corners; an empty title gives 0, so the top edge closes.
    const auto textW = text.isEmpty() ? 0.0f
                                      : juce::jlimit (0.0f,
                                                      juce::jmax (0.0f, w - cs2 - textEdgeGap * 2.0f),
                                                      (float) f.getStringWidth (text) + textEdgeGap * 2.0f);
    auto textX = cs + textEdgeGap;

    // Left is the default at cs+4; centred splits the room left between the corners; right mirrors
    // the left case.
    if (position.testFlags (juce::Justification::horizontallyCentred))
        textX = cs + (w - cs2 - textW) * 0.5f;
    else if (position.testFlags (juce::Justification::right))
        textX = w - cs - textW - textEdgeGap;

    // The path starts just right of the title gap, runs clockwise round all four corners and ends
    // at the gap's left, leaving the title on an open stretch of the top edge.
    juce::Path p;
    p.startNewSubPath (x + textX + textW, y);
    p.lineTo (x + w - cs, y);

    p.addArc (x + w - cs2, y, cs2, cs2, 0.0f, juce::MathConstants<float>::halfPi);
    p.lineTo (x + w, y + h - cs);

    p.addArc (x + w - cs2, y + h - cs2, cs2, cs2, juce::MathConstants<float>::halfPi, juce::MathConstants<float>::pi);
    p.lineTo (x + cs, y + h);

    p.addArc (x, y + h - cs2, cs2, cs2, juce::MathConstants<float>::pi, juce::MathConstants<float>::pi * 1.5f);
    p.lineTo (x, y + cs);

    p.addArc (x, y, cs2, cs2, juce::MathConstants<float>::pi * 1.5f, juce::MathConstants<float>::twoPi);
    p.lineTo (x + textX, y);

    // isEnabled() is false as well when the parent is disabled.
    const auto alpha = group.isEnabled() ? 1.0f : 0.5f;

    g.setColour (group.findColour (juce::GroupComponent::outlineColourId).withMultipliedAlpha (alpha));
    g.strokePath (p, juce::PathStrokeType (2.0f));

    g.setColour (group.findColour (juce::GroupComponent::textColourId).withMultipliedAlpha (alpha));
    g.setFont (f);
    // Drawn from y 0 across the gap's width; the final true shortens a title that does not fit
    // with an ellipsis.
    g.drawText (text,
                juce::roundToInt (x + textX), 0,
                juce::roundToInt (textW), juce::roundToInt (textH),
                juce::Justification::centred, true);
}

//==============================================================================
juce::Rectangle<int> LookAndFeelCustom::getAlertIconArea (juce::Rectangle<int> textArea, int boxHeight)
{
    // The icon is at most 56 pixels square and sits 4 pixels below the text top, ending 16 pixels
    // before the text area's start plus alertIconSpace. Example: text at (20, 10) in a 200-high
    // box gives top 14, size 56 and left 20+80-16-56 = 28. A short box shrinks the icon to keep
    // equal margins, never below 0.
    constexpr int largest = 56, gapToText = 16;
    const int top = textArea.getY() + 4;
    const int size = juce::jmax (0, juce::jmin (largest, boxHeight - 2 * top));
    return { textArea.getX() + alertIconSpace - gapToText - size, top, size, size };
}

void LookAndFeelCustom::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                      juce::TextLayout& textLayout)
{
    g.fillAll (alert.findColour (juce::AlertWindow::backgroundColourId));
    // Stays 0 without an icon, so the text then uses the full text area.
    int iconSpaceUsed = 0;

    if (alert.getAlertType() != juce::MessageBoxIconType::NoIcon)
    {
        // The framework's shapes and colours, drawn whole within the box.
        const auto iconRect = getAlertIconArea (textArea, alert.getHeight()).toFloat();
        juce::Path icon;
        juce::uint32 colour;
        char character;

        if (alert.getAlertType() == juce::MessageBoxIconType::WarningIcon)
        {
            colour = 0x55ff5555;
            character = '!';
            icon.addTriangle (iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                              iconRect.getX(), iconRect.getBottom());
            icon = icon.createPathWithRoundedCorners (5.0f);
        }
        else
        {
            colour = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 0x605555ffu : 0x40b69900u;
            character = alert.getAlertType() == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
            icon.addEllipse (iconRect);
        }

        // The sign is cut out of the shape, in its lower part for the triangle.
        const auto signArea = character == '!' ? iconRect.withTrimmedTop (iconRect.getHeight() * 0.3f) : iconRect;
        juce::GlyphArrangement glyphs;
        // A bold font at 80% of the sign area's height, fitted and centred in it.
        glyphs.addFittedText (juce::Font (signArea.getHeight() * 0.8f, juce::Font::bold),
                              juce::String::charToString ((juce::juce_wchar) (juce::uint8) character),
                              signArea.getX(), signArea.getY(), signArea.getWidth(), signArea.getHeight(),
                              juce::Justification::centred, false);
        // The glyph outline is added to the shape, and turning non-zero winding off fills by
        // even-odd, so the sign becomes a hole showing the background.
        glyphs.createPath (icon);
        icon.setUsingNonZeroWinding (false);

        g.setColour (juce::Colour (colour));
        g.fillPath (icon);
        iconSpaceUsed = alertIconSpace;
    }

    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The text moves right only by the icon space actually used.
    textLayout.draw (g, textArea.withTrimmedLeft (iconSpaceUsed).toFloat());

    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    // A 1-pixel outline round the whole box, drawn last so it lies over the background.
    g.drawRect (0, 0, alert.getWidth(), alert.getHeight());
}
