#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include "app/FirmwareVersionInfo.h"
#include "app/AppVersionInfo.h"
#include "app/FirmwareOfferOwner.h"
#include "app/FirmwareDownloads.h"
#include "device/ClockTimer.h"

class EditorHost;
class WindowViews;
class StatusLine;
class QuitQuestion;
class FirmwareUpgradeController;
class AppVersionCheckThread;
class FileDownloadThread;
class SendDevicesToKelmoraServerThread;
class InstallerDownload;
class AsyncMessageCallBacks;

/** Everything that talks to the maker's web endpoints: the three worker threads, the installer
    download, the messages the workers post and the two offers they lead to. */
class WebUpdates : public FirmwareDownloads
{
public:
    /** Given the window that hears the workers' messages, its boxes, views and status line, the quit
        road's question and the upgrade. */
    WebUpdates (const juce::MessageListener& messageTarget, EditorHost& editorHost, WindowViews& views, StatusLine& statusLine,
                QuitQuestion& quit, FirmwareUpgradeController& upgrade);
    ~WebUpdates() override;

    /** Stops and deletes every worker, each waited for (the main component's shut-down). */
    void stopWorkers();

    juce::String getVersionListAddress() const;
    juce::String getCatalogueAddress() const override;
    juce::String getReportAddress() const;

    void startVersionCheck (const juce::String& url);
    /** Starts the version check once the main component has drawn its first frame, so that neither
        the check's thread nor its connection competes with the window's first appearance; should
        the component never be drawn (no window), the check starts a second after this call. */
    void startVersionCheckAfterFirstFrame (const juce::String& url);
    /** The main component drew a frame. */
    void frameDrawn();
    void startFileDownload (int productCode, const juce::String& address, int mode) override;
    /** Asks a catalogue or firmware download still under way to end, without waiting for it. */
    void cancelFileDownload() override;
    void startDeviceReport();

    /** A message a worker posted to the main component. What a firmware worker brings while the
        tool is on its way out is kept until the user stays (see releaseHeldFirmwareMessages). */
    void handleWorkerMessage (const juce::Message& message);
    /** The user stayed: what the firmware workers brought meanwhile is handled now, in its order,
        as if it had just arrived. */
    void releaseHeldFirmwareMessages() override;

    void showAppUpdateDialog (const AppVersionInfo& info);
    void downloadAppUpdate (const juce::String& url);
    /** Offers a catalogue entry for the product served now. */
    void showFirmwareUpdateDialog (const FirmwareVersionInfo& info);
    /** Offers a catalogue entry fetched for this product: only while it is still served. */
    void showFirmwareUpdateDialog (const FirmwareVersionInfo& info, const FirmwareOfferOwner& owner);
    /** A firmware offer, or what was fetched for it, still applies: its product, core and mode are
        served, and no upgrade is being started or run. */
    bool offerApplies (const FirmwareOfferOwner& owner) const;

    std::unique_ptr<FileDownloadThread> fileDownloadThread;
    std::unique_ptr<AppVersionCheckThread> appVersionCheckThread;
    std::unique_ptr<SendDevicesToKelmoraServerThread> reportThread;
    std::unique_ptr<InstallerDownload> installerDownload;

private:
    static bool isFirmwareMessage (int type);
    /** The version check waiting for the first frame, if it still waits. */
    void startWaitingVersionCheck();
    void showInstallerError();

    /** Starts a version check still waiting for the first frame, a while after start (on the
        device clock, as every timer of the tool). */
    struct LatestVersionCheckStart : public ClockTimer
    {
        explicit LatestVersionCheckStart (WebUpdates& updates) : owner (updates) {}
        void timerCallback() override   { stopTimer(); owner.startWaitingVersionCheck(); }
        WebUpdates& owner;
    };

    const juce::MessageListener& target;
    EditorHost& host;
    WindowViews& window;
    StatusLine& status;
    QuitQuestion& quitRoad;
    FirmwareUpgradeController& firmwareUpgrade;
    /** Firmware messages that arrived while the quit road was under way, oldest first. */
    std::vector<std::unique_ptr<AsyncMessageCallBacks>> heldFirmwareMessages;
    juce::String waitingVersionCheckUrl;
    bool versionCheckWaits = false;
    LatestVersionCheckStart latestVersionCheckStart { *this };

    JUCE_DECLARE_WEAK_REFERENCEABLE (WebUpdates)
    JUCE_DECLARE_NON_COPYABLE (WebUpdates)
};
