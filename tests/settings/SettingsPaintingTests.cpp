#include "support/headless/DeviceTestSupport.h"
#include "settings/Settings.h"
#include "settings/Presets.h"
#include "ui/LookAndFeelCustom.h"

// The Settings page, its sub-panels and the preset bar cover themselves whole in the panel colour:
// a frame that repaints something inside one of them draws nothing of what lies beneath it (the
// main component, the tabs), and shows the same pixels as when everything beneath was drawn first.

namespace
{
    /** What lies beneath a panel: counts its paints, and paints a colour no panel uses. */
    class Backdrop : public juce::Component
    {
    public:
        void paint (juce::Graphics& g) override
        {
            ++paints;
            g.fillAll (juce::Colours::magenta);
        }

        int paints = 0;
    };

    /** A frame of the backdrop, as the window draws one for a dirty area: clipped to it. */
    juce::Image paintFrame (Backdrop& backdrop, juce::Rectangle<int> dirty)
    {
        juce::Image image (juce::Image::RGB, backdrop.getWidth(), backdrop.getHeight(), true);
        juce::Graphics g (image);
        g.reduceClipRegion (dirty);
        backdrop.paintEntireComponent (g, true);
        return image;
    }

    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }
}

class SettingsPainting : public DeviceFixture
{
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
    }

    void TearDown() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        DeviceFixture::TearDown();
    }

    LookAndFeelCustom lookAndFeel;
};

TEST_F (SettingsPainting, APanelsFrameDrawsNothingBeneathItAndTheSamePixels)
{
    Settings page { nullptr };
    device().setProductCode (productNorrim);
    page.buildDeviceTabs();

    struct Case { const char* name; std::unique_ptr<juce::Component> panel; };
    std::vector<Case> cases;
    cases.push_back ({ "Settings", std::make_unique<Settings> (nullptr) });
    cases.push_back ({ "SettingsPresets", std::make_unique<SettingsPresets>() });
    cases.push_back ({ "SettingsButton", std::make_unique<SettingsButton>() });
    cases.push_back ({ "SettingsTRSTypes", std::make_unique<SettingsTRSTypes> (&page) });
    cases.push_back ({ "SettingsSync24", std::make_unique<SettingsSync24>() });
    cases.push_back ({ "SettingsPowerDown", std::make_unique<SettingsPowerDown>() });
    cases.push_back ({ "SettingsDumpDevDesc", std::make_unique<SettingsDumpDevDesc> (&page) });
    cases.push_back ({ "Presets", std::make_unique<Presets> (nullptr) });

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Backdrop backdrop;
        backdrop.setBounds (0, 0, 820, 560);
        backdrop.addAndMakeVisible (*c.panel);
        c.panel->setBounds (10, 10, 800, 540);

        // What a reply dirties: a control's area, and the whole panel.
        for (auto dirty : { juce::Rectangle<int> (200, 150, 120, 30), c.panel->getBounds() })
        {
            backdrop.paints = 0;
            const auto frame = paintFrame (backdrop, dirty);
            EXPECT_EQ (backdrop.paints, 0) << "what lies beneath was drawn";

            // The frame as it is when everything beneath is drawn first.
            c.panel->setOpaque (false);
            const auto beneathFirst = paintFrame (backdrop, dirty);
            c.panel->setOpaque (true);
            EXPECT_GT (backdrop.paints, 0);
            EXPECT_TRUE (samePixels (frame, beneathFirst)) << "the panel does not cover itself whole";
        }

        backdrop.removeChildComponent (c.panel.get());
    }
}

namespace
{
    /** Notes the areas a component is asked to repaint (it sits on it as its cached image, which the
        framework tells of each repaint; the component paints as before). */
    class DirtyAreas : public juce::CachedComponentImage
    {
    public:
        explicit DirtyAreas (juce::RectangleList<int>& areasToNote) : areas (areasToNote) {}

        void paint (juce::Graphics&) override {}
        bool invalidateAll() override                                 { areas.add ({ 0, 0, 1 << 16, 1 << 16 }); return true; }
        bool invalidate (const juce::Rectangle<int>& area) override   { areas.add (area); return true; }
        void releaseResources() override {}

    private:
        juce::RectangleList<int>& areas;
    };

    /** The areas of a shown component that an action asks to repaint. */
    juce::RectangleList<int> areasDirtiedBy (juce::Component& component, const std::function<void()>& action)
    {
        juce::RectangleList<int> dirty;
        component.setCachedComponentImage (new DirtyAreas (dirty));
        dirty.clear();   // what taking the notes on repainted
        action();
        component.setCachedComponentImage (nullptr);
        return dirty;
    }
}

TEST_F (SettingsPainting, ASecondResetForTheSameProductDirtiesNothing)
{
    Settings page { nullptr };
    page.setBounds (0, 0, 800, 560);
    page.setVisible (true);

    auto resetForProduct = [&page]
    {
        page.buildDeviceTabs();
        page.resetDeviceSettings();
        page.updateEnablement (editorIdle);
    };

    for (int product : { productCalder, productJorvek, productNorrim })
    {
        SCOPED_TRACE (product);
        device().setProductCode (product);
        resetForProduct();

        const auto dirty = areasDirtiedBy (page, resetForProduct);

        juce::String areas;

        for (auto r : dirty)
        {
            areas << r.toString() << " (";

            for (auto* child : page.getChildren())
                if (child->getBounds().intersects (r))
                    areas << child->getName() << "/" << typeid (*child).name() << " ";

            areas << ") ";
        }

        EXPECT_TRUE (dirty.isEmpty()) << areas;
    }
}

// The preset bar's list is filled again and set back to its first preset when the product is
// identified (for each of its cores): for the same product the bar shows the same, and is not
// drawn again.
TEST_F (SettingsPainting, TheSameProductsPresetListFilledAgainDirtiesNothing)
{
    Presets bar { nullptr };
    bar.setBounds (0, 0, 800, 60);
    bar.setVisible (true);

    for (int product : { productCalder, productJorvek, productNorrim })
    {
        SCOPED_TRACE (product);
        device().setProductCode (product);
        bar.fillPresetSelector();
        bar.resetPresetList();
        const auto shown = bar.createComponentSnapshot (bar.getLocalBounds());

        const auto dirty = areasDirtiedBy (bar, [&bar] { bar.fillPresetSelector(); bar.resetPresetList(); });

        EXPECT_TRUE (dirty.isEmpty()) << dirty.getBounds().toString();
        EXPECT_TRUE (samePixels (bar.createComponentSnapshot (bar.getLocalBounds()), shown));
    }
}
