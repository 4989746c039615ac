#include "editors/MapperPageHolder.h"
#include "editors/Mapper.h"

MapperPageHolder::MapperPageHolder (Mapper& ownerTab, int pageSlot) : slot (pageSlot), owner (ownerTab)
{
    setName ("MapperPageHolder");
}

MapperPageHolder::~MapperPageHolder() = default;

void MapperPageHolder::setPage (std::unique_ptr<MapperObject> newPage)
{
    page = std::move (newPage);

    if (page != nullptr)
    {
        page->setBounds (getLocalBounds());
        addAndMakeVisible (*page);
    }
}

void MapperPageHolder::visibilityChanged()
{
    // Its tab was chosen: with the Mapper tab on screen the page is about to be seen.
    if (isShowing())
        owner.showPage (slot);
}

void MapperPageHolder::resized()
{
    if (page != nullptr)
        page->setBounds (getLocalBounds());
}
