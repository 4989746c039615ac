#include "ui/ProductReading.h"
#include "device/MidiController.h"
#include "device/ProductTables.h"

bool ProductReading::isUnderWay (const MidiController& device)
{
    if (! device.isProductKnown() || device.isHeldByUpgrade())
        return false;

    if (device.getConnectionProgress().fullReadRunning)
        return true;

    // The identity (and the wireless module's) answer starts the read.
    if (device.isRequestOut (SYSX_TYPE_INFO, SYSX_CMD_IDENTITY) || device.isRequestOut (SYSX_TYPE_INFO, SYSX_CMD_MODULE_INFO))
        return true;

    // A device core that answered is checked and then left for its host core, which is read.
    return ProductTables::isDeviceCode (device.productCode) && device.deviceMode == 1;
}

bool ProductReading::isProductFound (const MidiController& device)
{
    return device.isProductKnown() && device.deviceMode != 0 && ! device.isHeldByUpgrade();
}

bool ProductReading::isSettingAwaited (const MidiController& device, int kind)
{
    if (! isProductFound (device) || device.isKnown (kind, 0))
        return false;

    // Until the host core has answered, what its firmware reads is not known.
    if (! ProductTables::isHostCode (device.productCode) || device.hostFirmwareVersion <= 0.0f)
        return true;

    return device.hasSettingsFirmware() && device.getReadItemCount (kind) > 0;
}
