#include "routing/RouterViewport.h"

RouterViewport::Rebuild::Rebuild (RouterViewport* viewportToKeep) : viewport (viewportToKeep)
{
    if (viewportToKeep != nullptr)
        ++viewportToKeep->rebuilds;
}

RouterViewport::Rebuild::~Rebuild()
{
    if (auto* v = viewport.getComponent())
    {
        // Moved back while still rebuilding: the move keeps the place even where the grid is
        // still too short to reach it.
        if (v->rebuilds == 1)
            v->setViewPosition (v->getViewPositionX(), v->keptPlace);

        --v->rebuilds;
    }
}

void RouterViewport::scrollTo (int y)
{
    setViewPosition (getViewPositionX(), y);
    keptPlace = getViewPositionY();
}

void RouterViewport::visibleAreaChanged (const juce::Rectangle<int>& newVisibleArea)
{
    if (rebuilds == 0)
        keptPlace = newVisibleArea.getY();
}
