#pragma once

#include <juce_core/juce_core.h>

class MidiController;

/** The product a firmware offer is about: its serial, the core that answered (its product code),
    the mode it answered in (1 application, 0 bootloader) and the connection it answered on.

    The catalogue download, the offer and the firmware file fetched for it all carry their owner.
    Each applies only while that very product, core and mode is connected and no upgrade is being
    programmed or restarted for: a box about a product goes with it, and its answer never acts on
    another product.
*/
struct FirmwareOfferOwner
{
    int productCode = -1;   ///< -1: no product (never applies)
    int deviceMode = -1;
    juce::String serial;
    /** The connection's id: an answer that comes once it has ended applies to no other. */
    int connection = 0;

    /** The product, core and mode the device object serves now (message thread). */
    static FirmwareOfferOwner of (const MidiController& device);

    /** True while the device object serves this product, core and mode, and programs nothing nor
        restarts for an upgrade. */
    bool isServedBy (const MidiController& device) const;

    bool operator== (const FirmwareOfferOwner& other) const noexcept
    {
        return productCode == other.productCode && deviceMode == other.deviceMode && serial == other.serial
            && connection == other.connection;
    }

    bool operator!= (const FirmwareOfferOwner& other) const noexcept  { return ! operator== (other); }
};
