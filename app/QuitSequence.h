#pragma once

#include "app/ChainDrain.h"
#include "app/QuitQuestion.h"
#include "app/UnwrittenEditsBox.h"

class WindowViews;
class StatusLine;
class EditorHost;
class FirmwareUpgradeController;
class FirmwareDownloads;

/** The road from the close button, or the system's request to quit, to the end of the tool.

    First the edits the editors still hold are sent, and the request chain is let run until no edit
    is held, bounded by its own reply timeouts, while the window keeps running and shows what is
    written; reads still waiting do not hold the quit. A product lost meanwhile ends the wait at once.
    An edit the product leaves unwritten (it does not answer, refuses it, or is gone) stops the road
    with a box that names it: the user quits anyway, or cancels and the tool keeps the edit and
    writes it once the product answers. Then the preset files are offered for saving (where presets
    differ from their files), the product is told that the tool goes away, and the tool quits half a
    second later, or at once when nothing was sent.

    While a firmware upgrade runs nothing is sent: a box tells that quitting now leaves the product
    in its bootloader and lets the user quit anyway or let the upgrade finish. The road never quits
    while firmware is programmed unless the user said so in that box. An upgrade that ends before
    the user answered takes the box away: once the image is in, the close goes on; after a failure
    the tool stays, and another box says so.

    What the user asked for stays asked for until the tool really quits: a firmware download runs on
    while the road is under way, and what it brings (the firmware, or an offer) waits; an upgrade
    ("Start upgrade", or a downloaded firmware) that waited for the settings to be written waits
    too. Once the user stays, that upgrade starts; when the tool quits, it is dropped, and no
    bootloader takes its image. "Start upgrade" pressed meanwhile is refused, and the status line
    says why.

    A press while the road is under way does nothing; the road ends in the quit, or back where it
    started when the user chooses to stay.
*/
class QuitSequence : public QuitQuestion
{
public:
    /** The time the product gets after the close-connection request, before the tool goes. */
    static constexpr int closeDelayMs = 500;

    static constexpr const char* writingStatus = "Writing settings before closing...";
    static constexpr const char* upgradeBoxTitle = "Firmware upgrade running";
    static constexpr const char* upgradeBoxText = "Quitting now leaves the product in its bootloader, with its firmware "
                                                  "only partly written: it will not work until an upgrade has finished.\n\n"
                                                  "Quit anyway, or let the upgrade finish?";
    static constexpr const char* letUpgradeFinishButton = "Let the upgrade finish";
    /** The box when the upgrade failed before the user answered the box above: the tool stays. */
    static constexpr const char* upgradeEndedTitle = "Firmware upgrade ended";
    static constexpr const char* upgradeFailedText = "The firmware upgrade did not succeed, so the tool stays open: the status "
                                                     "line tells what went wrong.\n\nClose the window again to quit.";
    static constexpr const char* quitAnywayButton = UnwrittenEditsBox::quitAnywayButton;
    static constexpr const char* cancelButton = UnwrittenEditsBox::cancelButton;

    /** Given the window's views, its status line and boxes, the upgrade and the downloads. */
    QuitSequence (WindowViews& views, StatusLine& statusLine, EditorHost& editorHost, FirmwareUpgradeController& upgrade,
                  FirmwareDownloads& firmwareDownloads)
        : window (views), status (statusLine), host (editorHost), firmwareUpgrade (upgrade), downloads (firmwareDownloads)
    {}

    /** The close button or the system's request: starts the road, unless it is already under way. */
    void begin();

    /** True from begin() until the user chose to stay (or for good once the quit was asked for). */
    bool isUnderWay() const noexcept override  { return stage != Stage::idle; }

    /** True while the road writes the edits or asks about those the product left unwritten: its box
        tells of a product that did not answer. */
    bool asksAboutEdits() const noexcept  { return stage == Stage::writing || stage == Stage::askingAboutUnwritten; }

    /** The product is being let go (its reset follows): the edits it still held, by name, will not be
        written. The road tells the user before it goes on, if it was writing or asking about them. */
    void productLost (const juce::StringArray& heldEdits);

private:
    enum class Stage { idle, askingAboutUpgrade, writing, askingAboutUnwritten, offeringFiles, closing };

    void askAboutUpgrade();
    /** The upgrade's box went because the upgrade ended before the user answered it. */
    void upgradeEndedUnanswered();
    void startWriting();
    void askAboutUnwritten (UnwrittenEditsBox::Reason reason, const juce::StringArray& held, const juce::StringArray& lost);
    void offerPresetFiles();
    void closeConnectionAndQuit();
    void stayOpen();

    WindowViews& window;
    StatusLine& status;
    EditorHost& host;
    FirmwareUpgradeController& firmwareUpgrade;
    FirmwareDownloads& downloads;
    Stage stage = Stage::idle;
    ChainDrain drain { window, ChainDrain::Waits::forEdits };
    /** The account's count of lost edits when the road began: what is lost after it is named. */
    size_t lostAtStart = 0;
    /** Counts the boxes about unwritten edits: an answer counts only for the box last shown. */
    int unwrittenQuestion = 0;
    /** The user chose to quit although an upgrade holds the product. */
    bool quitDuringUpgradeAccepted = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (QuitSequence)
    JUCE_DECLARE_NON_COPYABLE (QuitSequence)
};
