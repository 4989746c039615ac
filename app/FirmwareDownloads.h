#pragma once

#include <juce_core/juce_core.h>

/** The catalogue and firmware downloads, as the upgrade, the quit road and the Firmware tab use them. */
class FirmwareDownloads
{
public:
    virtual ~FirmwareDownloads() = default;

    /** Fetches the firmware catalogue (mode 0) or a firmware file (mode 1) for this product code. */
    virtual void startFileDownload (int productCode, const juce::String& address, int mode) = 0;
    /** The address of the firmware catalogue. */
    virtual juce::String getCatalogueAddress() const = 0;
    /** Asks a catalogue or firmware download still under way to end, without waiting for it. */
    virtual void cancelFileDownload() = 0;
    /** The user stayed: what the firmware downloads brought while the tool was on its way out is
        handled now, in its order. */
    virtual void releaseHeldFirmwareMessages() = 0;
};
