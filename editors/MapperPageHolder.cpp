#include "editors/MapperPageHolder.h"
#include "editors/Mapper.h"
#include "ui/LookAndFeelCustom.h"

MapperPageHolder::MapperPageHolder (Mapper& ownerTab, int pageSlot) : slot (pageSlot), owner (ownerTab)
{
    // The look and feel marks the tab of a mapper that has an input selected.
    getProperties().set (LookAndFeelCustom::mapperSlotProperty, slot);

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

bool MapperPageHolder::isInView() const
{
    for (auto* c = static_cast<const juce::Component*> (this); c != nullptr; c = c->getParentComponent())
        if (! c->isVisible())
            return false;

    return getPeer() != nullptr;
}

void MapperPageHolder::visibilityChanged()
{
    // Its tab was chosen: with the Mapper tab in front the page is about to be seen.
    if (isInView())
        owner.showPage (slot);
}

void MapperPageHolder::resized()
{
    if (page != nullptr)
        page->setBounds (getLocalBounds());
}
