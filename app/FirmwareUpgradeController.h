#pragma once

#include "app/ChainDrain.h"
#include "app/UnwrittenEditsBox.h"

#include <juce_core/juce_core.h>
#include <utility>

class MainComponent;

/** Starts a firmware upgrade and reports its end.

    An upgrade restarts a running product into its bootloader first (the monitor then finds the
    bootloader and the upgrade goes on from its identity reply), or programs a bootloader at once.
    Nothing starts while an image is being programmed, and an image goes only into the core it was
    made for (or the one it was accepted for).
*/
class FirmwareUpgradeController
{
public:
    /** How long the restarted product is given to come back as its bootloader. */
    static constexpr int restartWaitMs = 2000;

    explicit FirmwareUpgradeController (MainComponent& owner) : main (owner) {}

    void startFirmwareUpgrade();
    void reportUpgradeResult (int code);

    /** The one gate: true while an image is being programmed (a step is out, under way or paused). */
    static bool programmingRuns();

    /** True while an upgrade holds the product: it is programmed, or it was told to restart into
        its bootloader and has not been connected again since. Quitting now would leave it there. */
    bool isUnderWay() const;

    /** The product was lost: a paused upgrade ends, an upgrade waiting to restart it does not start,
        and an image accepted for it is no longer accepted. */
    void productLost();
    /** An upgrade that waits for the settings to be written before the restart is not started. */
    void cancelPendingStart();
    /** True from the press until the product is restarted, while the edits it held are written
        (or the user is asked about those it did not take). */
    bool isStartPending() const noexcept  { return startPending; }

    static constexpr const char* writingStatus = "Writing settings before the upgrade...";

    /** The user asked for an upgrade that goes on once the product answers as its bootloader. */
    bool upgradeRequested = false;
    /** The user asked to restore the official firmware; the next catalogue answer offers it. */
    bool restoreRequested = false;
    /** The image loaded is a firmware the user accepted in an offer (downloaded for it), not one
        loaded by hand. */
    bool imageFromOffer = false;

    /** The status line when "Start upgrade" comes while the tool is on its way out. */
    static constexpr const char* closingStatus = "Error: The tool is closing, the upgrade was not started";

private:
    /** Refuses the upgrade: an "Error" box and the status line. */
    void refuse (const juce::String& text);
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
        product had the time to re-enumerate. True when the restart request went out. */
    bool restartIntoBootloader();
    /** The end of the restart wait: the search finds the bootloader from now on. */
    void restartWaitEnded();

    MainComponent& main;
    /** True from the restart request until the search starts again. */
    bool restartWaiting = false;
    /** The restarted product was connected by hand: automatic detection takes over after the wait. */
    bool automaticAfterRestart = false;
    /** Waits for the edits to be written, and the line to be free, before the restart. */
    ChainDrain drainBeforeRestart { main, ChainDrain::Waits::forEditsAndLine };
    /** See isStartPending. */
    bool startPending = false;
    /** The account's count of lost edits at the press: what is lost after it is named. */
    size_t lostAtStart = 0;

    JUCE_DECLARE_NON_COPYABLE (FirmwareUpgradeController)
};
