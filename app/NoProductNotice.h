#pragma once

#include "device/MidiPortSystem.h"

/** What the window says while it serves no product. The status line tells a computer whose MIDI
    system could not be opened (no port can be listed, so no product can be found) from one where
    the search simply finds no product; the information line says that no device is connected.
*/
struct NoProductNotice
{
    static constexpr const char* searching = "Searching USB connected device...";
    static constexpr const char* midiNotOpened = "Error: MIDI could not be opened";
    static constexpr const char* noDevice = "Information: No device connected";

    /** The status line's text after a listing of the ports in which no product was found. */
    static const char* statusText (const MidiPortSystem::Listing& ports) noexcept;
};
