#include <gtest/gtest.h>
#include <unistd.h>
#include "device/MidiPortSystem.h"
#include "sim/SimulatedMidiPortSystem.h"

// A listing of the ports says whether the computer's MIDI system could be opened at all: a search
// that finds no product tells the user so only when it knows why.

// The operating system's ports, as this computer has them. The framework lists nothing, and says
// nothing more, when the ALSA sequencer can't be opened (no /dev/snd/seq, or no right to it).
TEST (MidiPortSystemListing, TheComputersListingSaysWhetherItsMidiSystemOpened)
{
    JuceMidiPortSystem system;
    const auto listing = system.listPorts();
    const bool sequencerReachable = ::access ("/dev/snd/seq", R_OK | W_OK) == 0;

    EXPECT_EQ (listing.systemOpened, sequencerReachable);

    if (! sequencerReachable)
    {
        EXPECT_TRUE (listing.inputs.isEmpty());
        EXPECT_TRUE (listing.outputs.isEmpty());
    }
}

// A listing with ports is proof that the system opened; only one that found none asks.
TEST (MidiPortSystemListing, AnEmptyListingTellsAClosedSystemFromNoProduct)
{
    struct Case { const char* name; bool systemOpens, plugged; int ports; bool opened; };
    const Case cases[] = {
        { "a product plugged in",      true,  true,  1, true },
        { "nothing plugged in",        true,  false, 0, true },
        { "the system does not open",  false, true,  0, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SimulatedMidiPortSystem system;
        SimulatedProduct::Config config;
        config.productCode = productJorvek;
        auto product = system.addProduct (config, c.plugged);
        system.setSystemOpens (c.systemOpens);

        const auto listing = system.listPorts();
        EXPECT_EQ (listing.inputs.size(), c.ports);
        EXPECT_EQ (listing.outputs.size(), c.ports);
        EXPECT_EQ (listing.systemOpened, c.opened);
        EXPECT_EQ (system.openOutput (product->getOutputInfo().identifier) != nullptr, c.ports > 0);
    }
}
