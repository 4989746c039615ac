#pragma once

/** The kind byte of reads and writes, and the index of the pending lists. */
enum SettingKind
{
    kindRouter          = 0,
    kindChannelFilter   = 1,
    kindMessageFilter   = 2,
    kindMapper          = 3,
    kindPresetSetting   = 4,
    kindTrsType         = 5,
    kindSync24          = 6,
    kindPresetName      = 7,
    kindUsbDevicePorts  = 8,
    kindPortReservation = 9,
    kindPowerDown       = 10,
    kindVelocityCurve   = 11,
    kindLfo             = 12,
    kindUsbProductName  = 13
};
