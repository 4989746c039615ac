#pragma once

#include "app/ChainDrain.h"
#include "app/UnwrittenEditsBox.h"

#include <juce_core/juce_core.h>
#include <utility>

class WindowViews;
class StatusLine;
class EditorHost;
class ConnectionMonitor;
class QuitQuestion;
class FirmwareDownloads;

/** The road from "Start upgrade" (or a firmware the user accepted in an offer, once it is
    downloaded) to the product programmed and the user asked to unplug it.

    The press asks for an upgrade: the request stands until a bootloader takes the image, or the
    road drops it (a refusal, a cancel, a product that did not restart or was lost before it was
    restarted, the tool quitting); a drop the user did not answer for is told. Nothing
    starts while the tool is on its way out (the status line says why), while an image is being
    programmed, or while the road is already under way; the product, the MIDI ports and a loaded
    image are checked, and an image goes only into the core it was made for (or the one it was
    accepted for). A catalogue or firmware download still under way is cancelled.

    A product that answers as its bootloader is programmed at once. A running product first has its
    edits written: what the editors and the chain still hold goes out, and the line is let free
    (writing edits). An edit the product leaves unwritten stops the road with a box that names it:
    the user upgrades anyway, or cancels and the edits are written once the product answers. Then
    the pending requests are cleared and the product is told to restart into its bootloader, while
    the editors are locked and the monitor rests (restarting). After two seconds the ports are
    looked at until the product has left them or its bootloader's are there, at most ten seconds
    from the restart: a product that stays where it was is named, the request is dropped and the
    search connects it again. Otherwise the search starts again and finds the bootloader (waiting
    for the bootloader); once it answers, the image is programmed step by step (programming), and
    the result is shown: on success the image is let go, and the user is asked to unplug the
    product. A product connected by hand is watched by automatic detection from the restart on.

    A bootloader that answers while no request stands, or with no image loaded, gets the firmware
    catalogue fetched for it. The product lost ends a paused programming and a start that waits for
    the edits (the status line says so), and the acceptance of an image for it.

    The close button while the start waits for the edits holds the start: it goes on if the user
    stays, and goes with the tool otherwise.
*/
class FirmwareUpgradeController
{
public:
    /** Where the road stands. Programming and the bootloader's search are told by the device too:
        see isUnderWay. */
    enum class Stage
    {
        idle,                   ///< nothing is under way (a request may stand)
        writingEdits,           ///< the edits the product holds are written before the restart
        restarting,             ///< the restart request went out: the product leaves its ports
        waitingForBootloader,   ///< the search runs again and waits for the bootloader to answer
        programming             ///< the image goes into the bootloader
    };

    /** How long the restarted product is given at least before its bootloader is looked for. */
    static constexpr int restartWaitMs = 2000;
    /** After that the ports are looked at this often, until the product has left its ports or its
        bootloader's are there, */
    static constexpr int restartLookMs = 200;
    /** but no longer than this from the restart request: the product did not restart. */
    static constexpr int restartLimitMs = 10000;
    /** The box and the status line when the product did not leave its ports within the limit. */
    static constexpr const char* notRestartedText = "The device did not restart in Bootloader mode, the firmware was not upgraded";

    /** Given the window's views, its status line and boxes, the connection monitor, the quit road's
        question and the downloads. */
    FirmwareUpgradeController (WindowViews& views, StatusLine& statusLine, EditorHost& editorHost, ConnectionMonitor& connectionMonitor,
                               QuitQuestion& quit, FirmwareDownloads& firmwareDownloads)
        : window (views), status (statusLine), host (editorHost), monitor (connectionMonitor), quitRoad (quit),
          downloads (firmwareDownloads)
    {}

    /** "Start upgrade" pressed, or a downloaded firmware loaded: the upgrade is asked for and starts. */
    void requestUpgrade();
    /** Starts the upgrade asked for, or goes on with it once the bootloader answers. */
    void startFirmwareUpgrade();
    void reportUpgradeResult (int code);
    /** The product's bootloader answered: the image goes into it when an upgrade was asked for and
        an image is loaded; otherwise the firmware catalogue is fetched for it. */
    void bootloaderAnswered();

    /** True while an upgrade holds the product: it is programmed, or it was told to restart into
        its bootloader and has not answered as its bootloader since. Quitting now would leave it
        there. */
    bool isUnderWay() const;

    /** The product was lost: a paused upgrade ends, and an image accepted for it is no longer
        accepted. An upgrade waiting to restart it does not start, nor does one the quit road holds:
        the status line says so, and no later bootloader takes the image for it. */
    void productLost();
    /** The tool is on its way out while the start waits for the edits to be written: the start
        stops, and no bootloader takes the image meanwhile. It goes on once the user stays
        (resumeSuspendedStart); when the tool quits, it goes with it. */
    void suspendPendingStart();
    /** The user chose to stay: a start that the quit road held goes on. */
    void resumeSuspendedStart();
    /** True from the press until the product is restarted, while the edits it held are written
        (or the user is asked about those it did not take). */
    bool isStartPending() const noexcept  { return stage == Stage::writingEdits; }
    /** The last upgrade that ran got its image into the product: nothing went wrong from the press
        (or the bootloader's answer) to the product's last acknowledgement. */
    bool hasSucceeded() const noexcept  { return succeeded; }

    /** True while an upgrade was asked for that a bootloader has not taken yet. */
    bool isUpgradeRequested() const noexcept  { return upgradeRequested; }
    /** The upgrade asked for is dropped: no later bootloader takes the image unasked. */
    void dropRequest() noexcept  { upgradeRequested = false; }

    /** "Restore official firmware" was asked for: the next catalogue answer offers it. */
    bool isRestoreRequested() const noexcept  { return restoreRequested; }
    void setRestoreRequested (bool requested) noexcept  { restoreRequested = requested; }

    static constexpr const char* writingStatus = "Writing settings before the upgrade...";

    /** The status line when "Start upgrade" comes while the tool is on its way out. */
    static constexpr const char* closingStatus = "Error: The tool is closing, the upgrade was not started";
    /** The status line when the product's ports cannot be opened for the upgrade. */
    static constexpr const char* portsNotOpenedStatus = "Error: cannot open the MIDI ports of the device, the upgrade was not started";
    /** The status line when the product is lost before the upgrade it waited for could start. */
    static constexpr const char* lostBeforeStartStatus = "Error: The device was disconnected, the upgrade was not started";

private:
    /** Refuses the upgrade: an "Error" box and the status line; the request is dropped. */
    void refuse (const juce::String& text);
    /** An upgrade that waits for the settings to be written before the restart is not started. */
    void cancelPendingStart();
    /** Writes what the editors hold and the chain waits to write, then restarts the running product
        into its bootloader: nothing may reach it once it restarts. When the product leaves edits
        unwritten, a box names them: the user upgrades anyway, or cancels and the edits are written
        once the product answers. */
    void writeEditsThenRestart (bool connectedByHand);
    /** The box about edits the product left unwritten before the restart. */
    void askAboutUnwritten (UnwrittenEditsBox::Reason reason, const juce::StringArray& held,
                            const juce::StringArray& lost, bool connectedByHand);
    /** The edits are written, or let go: the product is restarted into its bootloader. */
    void restart (bool connectedByHand);
    /** Restarts the running product into its bootloader; the search for it starts again once the
        product has left its ports. True when the restart request went out. */
    bool restartIntoBootloader();
    /** Looks whether the restarted product has left its ports, or its bootloader is there; looks
        again a little later until the limit, where the user is told that nothing was upgraded. */
    void lookForRestartedProduct();
    void lookForRestartedProductAfter (int milliseconds);
    /** True when the ports the restarted product had are no longer listed, or a bootloader's are. */
    static bool restartedProductHasLeft();
    /** The end of the restart wait: the search finds the bootloader from now on (restarted), or
        connects the product that stayed where it was. */
    void restartWaitEnded (bool restarted);

    WindowViews& window;
    StatusLine& status;
    EditorHost& host;
    ConnectionMonitor& monitor;
    QuitQuestion& quitRoad;
    FirmwareDownloads& downloads;
    Stage stage = Stage::idle;
    /** The user asked for an upgrade that goes on once the product answers as its bootloader. */
    bool upgradeRequested = false;
    /** See isRestoreRequested. */
    bool restoreRequested = false;
    /** The start waited for the edits when the quit road began: it goes on if the user stays. */
    bool startSuspended = false;
    /** See hasSucceeded. */
    bool succeeded = false;
    /** When the restart request went out, on the device clock. */
    double restartSentAt = 0.0;
    /** The restarted product was connected by hand: automatic detection takes over after the wait. */
    bool automaticAfterRestart = false;
    /** Waits for the edits to be written, and the line to be free, before the restart. */
    ChainDrain drainBeforeRestart { window, ChainDrain::Waits::forEditsAndLine };
    /** The account's count of lost edits at the press: what is lost after it is named. */
    size_t lostAtStart = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE (FirmwareUpgradeController)
    JUCE_DECLARE_NON_COPYABLE (FirmwareUpgradeController)
};
