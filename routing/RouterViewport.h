#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The router tab's view of the routing grid. It keeps the place the user scrolled to: the grid is
    rebuilt whenever the product's data change, and a rebuild may leave it shorter for a while (a
    device's rows go while the product reports its devices again after a write of their cables).
    Once the grid reaches that far again, the view is back where the user left it.
*/
class RouterViewport : public juce::Viewport
{
public:
    using juce::Viewport::Viewport;

    /** While one lives, the grid's changes of size move the view but not the place kept; as the
        last one goes, the view goes back to the place kept, as far as the grid now reaches. */
    class Rebuild
    {
    public:
        explicit Rebuild (RouterViewport* viewportToKeep);
        ~Rebuild();

    private:
        juce::Component::SafePointer<RouterViewport> viewport;

        JUCE_DECLARE_NON_COPYABLE (Rebuild)
    };

    /** Scrolls the grid so that its row at y is at the top, as far as the grid scrolls, and keeps
        that place. */
    void scrollTo (int y);

    void visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea) override;

private:
    /** The top of the view the user chose (scrolled to, or opened the reservation view at). */
    int keptPlace = 0;
    int rebuilds = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RouterViewport)
};
