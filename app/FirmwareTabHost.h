#pragma once

class FirmwareUpgradeController;
class FirmwareDownloads;

/** What the Firmware tab asks of the window that holds it, besides what every tab asks of its host
    (EditorHost): the upgrade it starts, and the downloads that bring a firmware. */
class FirmwareTabHost
{
public:
    virtual ~FirmwareTabHost() = default;

    virtual FirmwareUpgradeController& getFirmwareUpgrade() = 0;
    virtual FirmwareDownloads& getFirmwareDownloads() = 0;
};
