/*
 * Tests the LFO tab component built on its own inside WiredDeviceFixture: its state at
 * construction, where its buttons, label and pages sit, when its label appears, what each
 * LfoObject page holds, and that a reset writes nothing. Each test calls build() to get a fresh
 * Lfo, then reads it through the ComponentSearch helpers, device(), the recorded sent messages and
 * ui.statusTexts. Device state set before build() is what the new tab sees while it is
 * constructed.
 */
#include "support/headless/DeviceTestSupport.h"
#include "support/headless/MessagePump.h"
#include "support/app/ComponentSearch.h"
#include "editors/Lfo.h"
#include "editors/LfoObject.h"
#include "editors/LfoDrawComponent.h"

using namespace ComponentSearch;

/** The LFO tab on its own: the main component builds it and removes it again at once. */
class LfoTab : public WiredDeviceFixture
{
protected:
    // The tab is released first, so no Lfo outlives the fixture state torn down after it.
    void TearDown() override
    {
        lfo = nullptr;
        WiredDeviceFixture::TearDown();
    }

    // Each call destroys any earlier tab through the unique_ptr, which lets the firmware test
    // build one tab per case.
    void build()  { lfo = std::make_unique<Lfo> (nullptr); }

    // Takes the first TabbedComponent child of the tab, so build() must have run first.
    juce::TabbedComponent& pages()  { return *childrenOfType<juce::TabbedComponent> (*lfo)[0]; }

    std::unique_ptr<Lfo> lfo;
};

TEST_F (LfoTab, BuildsFourDisabledPagesWithPageOneChosen)
{
    build();

    EXPECT_EQ (lfo->getName(), "Lfo");
    // A Rectangle given only width and height sits at 0,0, so this checks the position as well as
    // the size.
    EXPECT_EQ (lfo->getBounds(), juce::Rectangle<int> (800, 448));
    EXPECT_EQ (pages().getTabNames(), juce::StringArray ({ "1", "2", "3", "4" }));
    EXPECT_EQ (pages().getCurrentTabIndex(), 0);
    EXPECT_FALSE (pages().isEnabled());

    for (auto* name : { "buttonResetAll", "buttonResetCurrent" })
        EXPECT_FALSE (childNamed<juce::TextButton> (*lfo, name).isEnabled()) << name;

    // Checks every page up to Lfo::numPages: its lfoIndex matches its tab, and all its children
    // are built.
    for (int i = 0; i < Lfo::numPages; ++i)
    {
        auto* page = lfo->getPage (i);
        ASSERT_NE (page, nullptr);
        EXPECT_EQ (page->lfoIndex, i);
        EXPECT_EQ (page->getName(), "LfoObject");
        EXPECT_EQ (page->getNumChildComponents(), LfoObject::numChildren);
    }

    EXPECT_FALSE (lfo->getPage (0)->isEnabled()) << "the page shown lies in the disabled tabs";

    // At 800 x 448: the buttons 160 x 24 at (192, 16) and (448, 16), the pages from y 72, 376 high.
    EXPECT_EQ (childNamed<juce::TextButton> (*lfo, "buttonResetAll").getBounds(), juce::Rectangle<int> (192, 16, 160, 24));
    EXPECT_EQ (childNamed<juce::TextButton> (*lfo, "buttonResetCurrent").getBounds(), juce::Rectangle<int> (448, 16, 160, 24));
    EXPECT_EQ (pages().getBounds(), juce::Rectangle<int> (0, 72, 800, 376));
    EXPECT_EQ (pages().getTabBarDepth(), 30);
    // The label at y 41 sits just below the buttons, which end at 16 + 24 = 40, and above the
    // pages at y 72.
    EXPECT_EQ (childNamed<juce::Label> (*lfo, "new label").getY(), 41);
}

TEST_F (LfoTab, FirmwareWarningShowsOnlyBetween01And415)
{
    struct Case { float firmware; bool shown; };

    // 0.0 and 4.205 keep the label hidden; 3.905 and 4.105 show it.
    for (auto c : { Case { 0.0f, false }, Case { 4.205f, false }, Case { 3.905f, true }, Case { 4.105f, true } })
    {
        // Set before build(), because the visibility checked is the one the new tab takes while it
        // is constructed.
        device().hostFirmwareVersion = c.firmware;
        build();
        EXPECT_EQ (childNamed<juce::Label> (*lfo, "new label").isVisible(), c.shown) << c.firmware;
    }
}

TEST_F (LfoTab, PageHoldsItsListsSlidersAndValueLabels)
{
    build();
    auto& page = *lfo->getPage (0);
    auto lists = childrenOfType<juce::ComboBox> (page);
    ASSERT_EQ (lists.size(), 8);

    juce::StringArray itemCounts, emptyTexts;
    for (auto* list : lists)
    {
        itemCounts.add (juce::String (list->getNumItems()));
        emptyTexts.add (list->getTextWhenNothingSelected());
        EXPECT_EQ (list->getSelectedId(), 0);
    }

    // Trigger message, trigger channel, sync mode, waveform, generated message, generated channel,
    // number, trigger input.
    EXPECT_EQ (itemCounts.joinIntoString (" "), "0 0 0 4 0 16 0 0");
    // Positions 1, 5 and 6 have no text for no choice, so they show empty entries here.
    EXPECT_EQ (emptyTexts.joinIntoString ("|"), "Select...||Select...|Select...|Select...|||Select...");
    // Position 3, the waveform list, is filled at construction with 4 items, the last of them
    // "Random".
    EXPECT_EQ (lists[3]->getItemText (3), "Random");
    EXPECT_EQ (lists[5]->getItemText (15), "16");

    auto sliders = childrenOfType<juce::Slider> (page);
    ASSERT_EQ (sliders.size(), 3);
    for (auto* slider : sliders)
        EXPECT_EQ (slider->getValue(), 0.0);
    EXPECT_EQ (sliders[2]->getMaximum(), 255.0) << "frequency";

    juce::StringArray values;
    for (int index : { 21, 23, 24 })
        values.add (dynamic_cast<juce::Label*> (page.getChild (index))->getText());
    EXPECT_EQ (values.joinIntoString (" "), "63 63 -");

    // Moving a slider changes no label.
    sliders[0]->setValue (100.0, juce::sendNotificationSync);
    // The synchronous notification means any slider listener has already run, yet the label still
    // reads "63".
    EXPECT_EQ (dynamic_cast<juce::Label*> (page.getChild (21))->getText(), "63");

    EXPECT_EQ (findAllOfType<LfoDrawComponent> (page).size(), 1);
}

TEST_F (LfoTab, PageLayoutAtItsBuiltSize)
{
    build();
    auto& page = *lfo->getPage (0);
    page.setSize (800, 316);

    const juce::Rectangle<int> expected[LfoObject::numChildren] = {
        { 376, 208, 411, 95 }, { 14, 56, 168, 248 }, { 552, 56, 232, 144 }, { 26, 203, 95, 21 },
        { 26, 141, 122, 20 }, { 30, 163, 140, 24 }, { 30, 226, 64, 24 }, { 296, 12, 140, 24 },
        { 193, 56, 168, 248 }, { 204, 141, 80, 20 }, { 203, 191, 70, 20 }, { 203, 244, 78, 20 },
        { 204, 79, 126, 20 }, { 208, 102, 140, 24 }, { 564, 84, 208, 104 }, { 28, 264, 136, 24 },
        { 384, 231, 70, 24 }, { 384, 251, 70, 24 }, { 384, 270, 78, 24 }, { 22, 13, 150, 24 },
        { 201, 214, 150, 24 }, { 294, 192, 54, 20 }, { 201, 267, 150, 24 }, { 294, 245, 54, 20 },
        { 273, 141, 75, 22 }, { 201, 162, 152, 24 }, { 373, 57, 168, 143 }, { 383, 137, 71, 22 },
        { 383, 79, 122, 21 }, { 387, 102, 140, 25 }, { 387, 160, 51, 25 }, { 458, 137, 71, 23 },
        { 462, 160, 64, 26 }, { 32, 79, 122, 21 }, { 32, 102, 140, 25 }, { 200, 13, 88, 22 }
    };

    // The message counts children from 1, so "child 1" is index 0.
    for (int i = 0; i < LfoObject::numChildren; ++i)
        EXPECT_EQ (page.getChild (i)->getBounds(), expected[i]) << "child " << i + 1;
}

TEST_F (LfoTab, ResetSendsNothingAndLeavesNoMark)
{
    connectProduct (productGavrel, 4.205f);

    for (bool selectedOnly : { false, true })
    {
        build();
        // Page 2 is chosen so that a selected-only reset would concern a page other than the
        // first.
        pages().setCurrentTabIndex (2);
        lfo->resetLfos (selectedOnly);
        // Runs the posted messages, so anything the reset queued has taken effect before the
        // checks.
        MessagePump::runWaiting();

        EXPECT_FALSE (device().pendingRequests.hasAny (kindLfo)) << selectedOnly;
        EXPECT_TRUE (sent->isEmpty()) << selectedOnly;
        EXPECT_EQ (device().waitingForReply, 0) << selectedOnly;
        EXPECT_FALSE (ui.statusTexts.contains ("Writing LFO settings...")) << "nothing is written";
    }
}
