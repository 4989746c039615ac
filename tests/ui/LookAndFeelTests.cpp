/*
 * Tests of the application's look, each painting a component into an image and reading chosen
 * pixels against expected colours within a small per-channel tolerance. Toggle ticks, combo boxes,
 * tab bars, the mapper tab's green mark, label fonts, the typeface fallback and alert box icons
 * are covered. The MidiController singleton is shared state: its main-window height, current
 * preset and mapper records are changed for a test and put back after it. PagesLookAndFeel lets a
 * test page pass for the Settings or Mapper page, so the look takes the drawing path it keeps for
 * those pages.
 */
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/LookAndFeelCustom.h"
#include "device/MidiController.h"

namespace
{
    /** Sets the device object's main-window height for one test and restores it. */
    struct ScopedMainHeight
    {
        // The old height is kept before the new one is written, so the destructor can restore it;
        // the device is one shared instance, and a height left behind would change the fonts of
        // every later test.
        explicit ScopedMainHeight (float height)
        {
            auto* device = MidiController::getInstance();
            saved = device->baseContentHeight;
            device->baseContentHeight = height;
        }

        ~ScopedMainHeight() { MidiController::getInstance()->baseContentHeight = saved; }

        float saved = 0.0f;
    };

    // Paints the component and its children into a transparent image of its size, so any pixel
    // nothing draws on keeps alpha 0; the tab test for the Settings page relies on that.
    juce::Image render (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, true);
        return image;
    }

    ::testing::AssertionResult coloursMatch (juce::Colour actual, juce::Colour expected, int tolerance = 2)
    {
        // Each channel may differ by up to the tolerance to allow for antialiasing and blending:
        // with the default of 2, a red of 0xe9 against 0xeb matches and 0xe8 does not.
        const auto near = [tolerance] (int a, int b) { return std::abs (a - b) <= tolerance; };

        if (near (actual.getAlpha(), expected.getAlpha()) && near (actual.getRed(), expected.getRed())
            && near (actual.getGreen(), expected.getGreen()) && near (actual.getBlue(), expected.getBlue()))
            return ::testing::AssertionSuccess();

        // The failure names both colours so a wrong shade shows in the test output.
        return ::testing::AssertionFailure() << "got " << actual.toDisplayString (true)
                                             << ", expected " << expected.toDisplayString (true);
    }

    /** Stands in for the main component: hands out a Settings page and a Mapper page. */
    class PagesLookAndFeel : public LookAndFeelCustom
    {
    public:
        // Null pointers match no page, so the look draws its plain bars; a test points one of them
        // at its own page.
        juce::Component* settingsPage = nullptr;
        juce::Component* mapperPage = nullptr;

    protected:
        juce::Component* getSettingsPage() const override { return settingsPage; }
        juce::Component* getMapperPage() const override   { return mapperPage; }

        // Tab i shows mapper slot i.
        int getMapperSlotOfTab (juce::TabbedComponent&, int tabIndex) const override { return tabIndex; }
    };

    /** A page holding a tabbed component of two tabs, the first one in front. */
    struct TabbedPage : public juce::Component
    {
        // The tab bar and content fill the whole 200 x 60 page, so the tab buttons share its
        // width.
        TabbedPage()
        {
            setSize (200, 60);
            tabs.setBounds (getLocalBounds());
            addAndMakeVisible (tabs);
        }

        void addTab (const juce::String& name, juce::Component* content)
        {
            // Passing true hands the content to the tabbed component, which deletes it; the tests'
            // new components are owned there.
            tabs.addTab (name, juce::Colours::transparentBlack, content, true);
        }

        juce::TabbedComponent tabs { juce::TabbedButtonBar::TabsAtTop };
    };
}

//==============================================================================
class LookAndFeelToggle : public ::testing::Test
{
protected:
    // The look is set on the parent only; the toggle finds it through its parent.
    void SetUp() override
    {
        parent.setSize (200, 30);
        parent.addAndMakeVisible (toggle);
        toggle.setBounds (0, 0, 200, 30);
        toggle.setButtonText ("Toggle");
        parent.setLookAndFeel (&lookAndFeel);
    }

    void TearDown() override { parent.setLookAndFeel (nullptr); }

    // The inner tick square is (2, 4, d - 4, d - 4) with d = 24 here.
    juce::Colour tickColour() { return render (parent).getPixelAt (12, 14); }
    // The leftmost column crosses the tick box's frame, unlike the inner square read by
    // tickColour.
    juce::Colour frameColour() { return render (parent).getPixelAt (0, 14); }

    // Declared first, so the height of 600 is set before the look is built and restored only after
    // the look is gone.
    ScopedMainHeight mainHeight { 600.0f };
    LookAndFeelCustom lookAndFeel;
    juce::Component parent;
    juce::ToggleButton toggle;
};

TEST_F (LookAndFeelToggle, TickFillsOrangeWhenOnAndGreyWhenOff)
{
    // A toggle starts off, so the tick square is grey before any state is set.
    EXPECT_TRUE (coloursMatch (tickColour(), juce::Colour (0xffc0c0c0)));

    toggle.setToggleState (true, juce::dontSendNotification);
    EXPECT_TRUE (coloursMatch (tickColour(), juce::Colour (0xffeb663e)));
    EXPECT_TRUE (coloursMatch (frameColour(), juce::Colours::white));
}

TEST_F (LookAndFeelToggle, DisabledParentDrawsTickAt40PercentAndKeepsFrame)
{
    // Disabling the parent disables the toggle; the tick keeps its grey colour but at 40% alpha,
    // while the frame stays fully white.
    parent.setEnabled (false);

    const auto tick = tickColour();
    EXPECT_NEAR (tick.getFloatAlpha(), 0.4f, 0.02f);
    EXPECT_TRUE (coloursMatch (tick.withAlpha (1.0f), juce::Colour (0xffc0c0c0)));
    EXPECT_TRUE (coloursMatch (frameColour(), juce::Colours::white));
}

//==============================================================================
TEST (LookAndFeelComboBox, BackgroundAndArrowFollowStateAndPress)
{
    // Each case gives the parent's enabled state, whether the box is pressed, and the expected
    // background and arrow colours.
    struct Case { bool parentEnabled, down; juce::uint32 background, arrow; };

    for (auto c : { Case { true,  false, 0xffc0c0c0, 0xff505050 },
                    Case { true,  true,  0xffc0c0c0, 0xffeb663e },
                    Case { false, false, 0xb0a0a0a0, 0xff505050 } })
    {
        LookAndFeelCustom lookAndFeel;
        juce::Component parent;
        juce::ComboBox box;
        parent.addAndMakeVisible (box);
        box.setBounds (0, 0, 100, 24);
        // A disabled parent turns the background translucent (alpha 0xb0) and darker, while the
        // arrow keeps its colour.
        parent.setEnabled (c.parentEnabled);

        juce::Image image (juce::Image::ARGB, 100, 24, true);
        {
            juce::Graphics g (image);
            // The button area is 24 x 24 at x 76, so (40, 12) falls in the text area and (88, 10)
            // on the arrow.
            lookAndFeel.drawComboBox (g, 100, 24, c.down, 76, 0, 24, 24, box);
        }

        EXPECT_TRUE (coloursMatch (image.getPixelAt (40, 12), juce::Colour (c.background))) << c.down;
        // The arrow's edge pixels are antialiased, so only the colour is compared, with alpha
        // forced opaque.
        EXPECT_TRUE (coloursMatch (image.getPixelAt (88, 10).withAlpha ((juce::uint8) 255), juce::Colour (c.arrow))) << c.down;
    }
}

//==============================================================================
TEST (LookAndFeelTabs, PlainBarFillsFrontDarkAndOthersLight)
{
    LookAndFeelCustom lookAndFeel;
    TabbedPage page;
    page.setLookAndFeel (&lookAndFeel);
    page.addTab ("One", new juce::Component());
    page.addTab ("Two", new juce::Component());
    page.tabs.setCurrentTabIndex (0);

    auto& bar = page.tabs.getTabbedButtonBar();
    // Two tabs each take half the bar's width.
    EXPECT_EQ (lookAndFeel.getTabButtonBestWidth (*bar.getTabButton (0), bar.getHeight()), bar.getWidth() / 2);

    const auto image = render (page);
    auto* front = bar.getTabButton (0);
    auto* back = bar.getTabButton (1);
    // The front tab fills dark grey, the one behind it light grey; x + 3 keeps the sample off the
    // tab's edge.
    EXPECT_TRUE (coloursMatch (image.getPixelAt (front->getX() + 3, 2), juce::Colour (0xff505050)));
    EXPECT_TRUE (coloursMatch (image.getPixelAt (back->getX() + 3, 2), juce::Colour (0xffc0c0c0)));

    // The look is taken off before it and the page go out of scope.
    page.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTabs, SettingsSubPanelBarDrawsNoBackground)
{
    PagesLookAndFeel lookAndFeel;
    TabbedPage page;
    // Pointing the Settings page at this page makes the look treat its bar as a sub-panel bar.
    lookAndFeel.settingsPage = &page;
    page.setLookAndFeel (&lookAndFeel);
    page.addTab ("One", new juce::Component());
    page.addTab ("Two", new juce::Component());
    page.tabs.setCurrentTabIndex (0);

    const auto image = render (page);
    auto& bar = page.tabs.getTabbedButtonBar();
    // Alpha 0 on both tabs means the bar drew nothing there over the transparent image.
    EXPECT_EQ (image.getPixelAt (bar.getTabButton (0)->getX() + 3, 2).getAlpha(), 0);
    EXPECT_EQ (image.getPixelAt (bar.getTabButton (1)->getX() + 3, 2).getAlpha(), 0);

    page.setLookAndFeel (nullptr);
}

TEST (LookAndFeelTabs, MapperTabShowsGreenMarkOnlyWithAnInputSelected)
{
    auto* device = MidiController::getInstance();
    // The preset and the record of preset 0, slot 1 are saved so the test can put them back.
    const auto savedPreset = device->currentPreset;
    const auto savedRecord = device->mapperRecords[0][1];

    PagesLookAndFeel lookAndFeel;
    TabbedPage page;
    lookAndFeel.mapperPage = &page;
    page.setLookAndFeel (&lookAndFeel);
    page.addTab ("1", new juce::Component());
    page.addTab ("2", new juce::Component());
    page.tabs.setCurrentTabIndex (0);

    auto* tab = page.tabs.getTabbedButtonBar().getTabButton (1);
    // The mark's spot is derived from the tab's size: for a 100 x 30 tab, x is round(100 - 24.48 +
    // 2.22) = 78 and y is round(30 x 0.296) = 9 from the tab's corner.
    const auto markX = tab->getX() + juce::roundToInt (tab->getWidth() - tab->getWidth() * 0.2448979616f
                                                       + tab->getHeight() * 0.074f);
    const auto markY = tab->getY() + juce::roundToInt (tab->getHeight() * (0.2222222239f + 0.074f));
    const juce::Colour green (0xff00fe00);

    device->currentPreset = 0;
    // Tab 1 maps to slot 1 through getMapperSlotOfTab; with both fields zero no input is selected
    // and no green is drawn, while cfg4 = 1 below makes the mark appear.
    device->mapperRecords[0][1].cfg3 = 0;
    device->mapperRecords[0][1].cfg4 = 0;
    EXPECT_FALSE (coloursMatch (render (page).getPixelAt (markX, markY), green));

    device->mapperRecords[0][1].cfg4 = 1;
    EXPECT_TRUE (coloursMatch (render (page).getPixelAt (markX, markY), green));

    // A preset number beyond the table reads nothing and draws no mark.
    device->currentPreset = 31;
    EXPECT_FALSE (coloursMatch (render (page).getPixelAt (markX, markY), green));

    device->currentPreset = savedPreset;
    device->mapperRecords[0][1] = savedRecord;
    page.setLookAndFeel (nullptr);
}

//==============================================================================
TEST (LookAndFeelFonts, LabelFontFollowsWindowHeightWithinLimits)
{
    ScopedMainHeight mainHeight { 600.0f };
    LookAndFeelCustom lookAndFeel;
    juce::Component window;
    juce::Label label;
    window.addAndMakeVisible (label);
    label.setFont (juce::Font (15.0f));

    struct Case { int windowHeight; float expected; };

    // At a window height of 600 the label font is 14.5 whatever the label's own 15; at 490 it
    // shrinks to 12.25, at 300 it stops at 11, and at 1200 it stays at 14.5.
    for (auto c : { Case { 600, 14.5f }, Case { 490, 12.25f }, Case { 300, 11.0f }, Case { 1200, 14.5f } })
    {
        window.setSize (800, c.windowHeight);
        EXPECT_NEAR (lookAndFeel.getLabelFont (label).getHeight(), c.expected, 0.01f) << c.windowHeight;
    }
}

TEST (LookAndFeelFonts, LabelKeepsOwnFontWithoutMainHeight)
{
    // With no main height the look keeps the label's own 17-point font.
    ScopedMainHeight mainHeight { 0.0f };
    LookAndFeelCustom lookAndFeel;
    juce::Label label;
    label.setFont (juce::Font (17.0f));
    label.setSize (100, 20);

    EXPECT_FLOAT_EQ (lookAndFeel.getLabelFont (label).getHeight(), 17.0f);
}

TEST (LookAndFeelFonts, LabelsWithoutOwnColourDrawWhite)
{
    LookAndFeelCustom lookAndFeel;
    juce::Label plain, coloured;
    coloured.setColour (juce::Label::textColourId, juce::Colour (0xffff7f50));

    // The colour is read after getLabelFont, since that call gives white to a label without its
    // own text colour and leaves a set colour alone.
    lookAndFeel.getLabelFont (plain);
    lookAndFeel.getLabelFont (coloured);

    EXPECT_EQ (plain.findColour (juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ (coloured.findColour (juce::Label::textColourId), juce::Colour (0xffff7f50));
}

TEST (LookAndFeelFonts, NamedFaceFallsBackToMetricCompatibleThenDefault)
{
    const auto installed = juce::Font::findAllTypefaceNames();
    // Arial if installed, else Liberation Sans, else the default sans-serif face.
    const auto expected = installed.contains ("Arial")           ? juce::String ("Arial")
                        : installed.contains ("Liberation Sans") ? juce::String ("Liberation Sans")
                                                                 : juce::Font::getDefaultSansSerifFontName();

    EXPECT_EQ (LookAndFeelCustom::getArialTypefaceName(), expected);
}

// Each kind of box draws its icon whole, inside the box and left of its text, whatever the length
// of its text: no pixel of it lies on the box's edge or beyond the space the box leaves it.
TEST (LookAndFeel, EveryBoxDrawsItsIconWholeWithinTheBox)
{
    LookAndFeelCustom lookAndFeel;
    // Repeated twelve times so the box has to grow well beyond its short-text size.
    const juce::String longText = juce::String::repeatedString ("The device did not answer: these settings were not written. ", 12);

    for (auto icon : { juce::MessageBoxIconType::InfoIcon, juce::MessageBoxIconType::QuestionIcon, juce::MessageBoxIconType::WarningIcon })
    {
        for (const auto& text : { juce::String ("No answer"), longText })
        {
            SCOPED_TRACE ("icon " + juce::String ((int) icon) + ", text of " + juce::String (text.length()));
            // The box is owned here and drawn with the same look it was created by.
            std::unique_ptr<juce::AlertWindow> box (lookAndFeel.createAlertWindow ("Info", text, "OK", {}, {}, icon, 1, nullptr));
            ASSERT_NE (box, nullptr);
            box->setLookAndFeel (&lookAndFeel);
            const auto image = render (*box);
            box->setLookAndFeel (nullptr);

            // The background, from a corner inside the outline; the icon is what differs from it left of the text.
            const auto background = image.getPixelAt (2, image.getHeight() - 3);
            // The scan runs from x 1 to just left of the text and skips the outermost rows, so the
            // outline does not count as icon.
            const int textLeft = 10 + LookAndFeelCustom::alertIconSpace;
            juce::Rectangle<int> icon;

            // The icon's extent is the bounding box of every pixel differing from the background
            // by more than 6 in any channel.
            for (int y = 1; y < image.getHeight() - 1; ++y)
                for (int x = 1; x < textLeft; ++x)
                    if (! coloursMatch (image.getPixelAt (x, y), background, 6))
                        icon = icon.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : icon.getUnion ({ x, y, 1, 1 });

            // A whole icon is at least 40 pixels each way and keeps a margin of 4 from the box's
            // edges and from the text.
            EXPECT_GE (icon.getWidth(), 40) << "no whole icon drawn: " << icon.toString();
            EXPECT_GE (icon.getHeight(), 40) << icon.toString();
            EXPECT_GE (icon.getX(), 4) << "the icon is cut at the box's left edge: " << icon.toString();
            EXPECT_GE (icon.getY(), 4) << "the icon is cut at the box's top edge: " << icon.toString();
            EXPECT_LE (icon.getRight(), textLeft - 4) << icon.toString();
            EXPECT_LE (icon.getBottom(), image.getHeight() - 4) << icon.toString();
        }
    }
}
