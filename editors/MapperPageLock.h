#pragma once

class MidiController;

/** When a mapper page may be edited.

    A page is edited once the product's application answered and its mapper is read, while the
    tab is idle, and also while the tab is busy with nothing but writes of mappers. Those writes
    are the page's own edits going out a second after the last one: the page stays as it is
    meanwhile, so that a list the user opens in that second is not shut by the page going
    disabled and enabled again around the write. An edit made while a write of its mapper is out
    is kept and written after it (the device keeps a newer edit's mark across the older write's
    acknowledgement). Reads of mappers and a change of preset lock the page.
*/
struct MapperPageLock
{
    /** tabMode is the tab's EditorMode. */
    static bool isEditable (const MidiController& device, int tabMode, int slot);

    /** True when the chain's work on the mapper tab's kinds is writes of mappers, and only that. */
    static bool onlyMapperWritesGoOn (const MidiController& device);
};
