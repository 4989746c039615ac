/*
 * Records the product code, mode, serial and connection id a device serves, and compares them to
 * decide whether an offer still applies.
 */
#include "app/FirmwareOfferOwner.h"
#include "device/MidiController.h"

FirmwareOfferOwner FirmwareOfferOwner::of (const MidiController& device)
{
    FirmwareOfferOwner owner;

    // Nothing answered yet: the offer belongs to no product.
    if (device.productCode == productNone || (device.deviceMode != 0 && device.deviceMode != 1))
        return owner;

    owner.productCode = device.productCode;
    owner.deviceMode = device.deviceMode;
    owner.serial = device.serialText;
    owner.connection = device.getConnection().getId();
    return owner;
}

bool FirmwareOfferOwner::isServedBy (const MidiController& device) const
{
    // The productCode check rejects the empty owner, which would otherwise equal of() for an
    // unanswered device.
    return productCode >= 0 && of (device) == *this
        && ! device.isHeldByUpgrade();
}
