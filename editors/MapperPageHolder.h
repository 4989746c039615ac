#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "editors/MapperObject.h"

class Mapper;

/** The content of one numbered tab of the "MIDI Mapper" tab: it holds the page of its mapper slot
    once that page has been built, and tells the tab when it comes into view, so that the page is
    built, or brought up to date, only when the user is about to see it.

    It also keeps what its page has missed while out of view: a record that changed in the device
    model, devices reported on the host ports, or choices (ports, firmware) that changed with the
    product.
*/
class MapperPageHolder : public juce::Component
{
public:
    MapperPageHolder (Mapper& owner, int slot);
    ~MapperPageHolder() override;

    void visibilityChanged() override;
    void resized() override;

    /** Its tab is in front, in a window on the desktop: the page, if built, is what the user sees
        (a minimised window counts, since it shows the page again without telling anyone). */
    bool isInView() const;

    /** The page, or null while it has not been built. */
    MapperObject* getPage() const noexcept   { return page.get(); }
    /** Takes the built page and shows it. */
    void setPage (std::unique_ptr<MapperObject> newPage);

    const int slot;
    /** The page shows an older record than the device model's. */
    bool recordOutOfDate = false;
    /** The product reported other devices on its host ports than the page's input list names. */
    bool hostNamesOutOfDate = false;
    /** The page's lists were made for another product, firmware or port names (the record then
        has to be shown again as well). */
    bool choicesOutOfDate = false;

private:
    Mapper& owner;
    std::unique_ptr<MapperObject> page;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MapperPageHolder)
};
