#include "app/QuitSequence.h"
#include "app/FirmwareUpgradeController.h"
#include "app/FirmwareDownloads.h"
#include "app/StatusLine.h"
#include "app/WindowViews.h"
#include "ui/BoxPresenter.h"
#include "ui/EditorHost.h"
#include "settings/Presets.h"
#include "device/MidiController.h"
#include "device/DeviceClock.h"

namespace
{
    void quitNow()
    {
        juce::JUCEApplicationBase::quit();
    }
}

void QuitSequence::begin()
{
    // The tool is already on its way out, or asks about it: a second press changes nothing.
    if (stage != Stage::idle)
        return;

    lostAtStart = ChainDrain::getLostCount();
    quitDuringUpgradeAccepted = false;

    // An upgrade still waiting for the settings to be written does not start while the tool goes:
    // the road writes them. The upgrade the user asked for (by "Start upgrade" or in a firmware
    // offer) starts once the user stays; a download under way runs on, and what it brings waits
    // for the same answer.
    firmwareUpgrade.suspendPendingStart();

    if (firmwareUpgrade.isUnderWay())
        askAboutUpgrade();
    else
        startWriting();
}

void QuitSequence::askAboutUpgrade()
{
    stage = Stage::askingAboutUpgrade;
    juce::WeakReference<QuitSequence> safeThis (this);

    // Escape, and Return as the box opens, let the upgrade finish; the box goes once the upgrade
    // is over.
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    guard.stillApplies = [safeThis] { return safeThis != nullptr && safeThis->firmwareUpgrade.isUnderWay(); };

    host.getBoxPresenter().show (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (TRANS (upgradeBoxTitle))
                                .withMessage (TRANS (upgradeBoxText))
                                .withButton (TRANS (quitAnywayButton))
                                .withButton (TRANS (letUpgradeFinishButton)),
                            guard,
                            [safeThis] (int result)
    {
        auto* owner = safeThis.get();

        if (owner == nullptr)
            return;

        auto& sequence = *owner;

        // The upgrade ended before the user answered: the close is carried out, or the user is
        // told why the tool stays.
        if (result == BoxPresenter::withdrawnResult)
            return sequence.upgradeEndedUnanswered();

        // The second button and Escape let the upgrade finish, and the tool stays.
        if (result != 1)
            return sequence.stayOpen();

        sequence.quitDuringUpgradeAccepted = true;

        // Nothing more is written into a product that programs or restarts: the files are
        // offered, and nothing is sent.
        if (owner->firmwareUpgrade.isUnderWay())
            sequence.offerPresetFiles();
        else
            sequence.startWriting();
    });
}

void QuitSequence::upgradeEndedUnanswered()
{
    // The image is in: nothing holds the close the user asked for any more.
    if (firmwareUpgrade.hasSucceeded())
        return startWriting();

    // The product may need another upgrade before it works: the tool does not go without a word.
    stayOpen();
    host.getBoxPresenter().show (juce::MessageBoxOptions()
                                     .withIconType (juce::MessageBoxIconType::WarningIcon)
                                     .withTitle (TRANS (upgradeEndedTitle))
                                     .withMessage (TRANS (upgradeFailedText))
                                     .withButton (TRANS ("OK")));
}

void QuitSequence::startWriting()
{
    stage = Stage::writing;
    juce::WeakReference<QuitSequence> safeThis (this);

    drain.start ([safeThis] (ChainDrain::Outcome outcome)
    {
        auto* owner = safeThis.get();

        if (owner == nullptr)
            return quitNow();

        auto& sequence = *owner;
        using Reason = UnwrittenEditsBox::Reason;

        // The product's loss was told to the road (productLost), which goes on from there.
        if (outcome == ChainDrain::Outcome::productLost)
            return;

        const auto lost = ChainDrain::describeLostEdits (sequence.lostAtStart);

        // A product that did not take an edit is never passed over, nor is an edit lost on the way.
        if (outcome == ChainDrain::Outcome::notWritten)
            sequence.askAboutUnwritten (ChainDrain::lastFailureWasRefusal() ? Reason::refused : Reason::noAnswer,
                                        sequence.drain.describeHeldEdits(), lost);
        else if (! lost.isEmpty())
            sequence.askAboutUnwritten (Reason::dropped, {}, lost);
        else
            sequence.offerPresetFiles();
    });

    // The window shows what is written meanwhile.
    if (drain.isRunning())
        status.setStatusText (writingStatus);
}

void QuitSequence::productLost (const juce::StringArray& heldEdits)
{
    if (stage != Stage::writing && stage != Stage::askingAboutUnwritten)
        return;

    drain.cancel();
    const auto lost = ChainDrain::describeLostEdits (lostAtStart);

    // The road goes on once the product's reset has run.
    juce::WeakReference<QuitSequence> safeThis (this);
    juce::MessageManager::callAsync ([safeThis, heldEdits, lost]
    {
        if (auto* owner = safeThis.get())
        {
            auto& sequence = *owner;

            if (heldEdits.isEmpty() && lost.isEmpty())
                sequence.offerPresetFiles();
            else
                sequence.askAboutUnwritten (UnwrittenEditsBox::Reason::disconnected, heldEdits, lost);
        }
    });
}

void QuitSequence::askAboutUnwritten (UnwrittenEditsBox::Reason reason, const juce::StringArray& held,
                                      const juce::StringArray& lost)
{
    stage = Stage::askingAboutUnwritten;
    const int question = ++unwrittenQuestion;
    juce::WeakReference<QuitSequence> safeThis (this);
    const bool asksAboutHeld = ! held.isEmpty() && reason != UnwrittenEditsBox::Reason::disconnected
                                && reason != UnwrittenEditsBox::Reason::dropped;

    // Escape, and Return as the box opens, keep the tool running. A box about held edits goes once
    // they are written after all (the road then goes on), or once the product is gone (another box
    // then tells of that).
    BoxPresenter::Guard guard;
    guard.safeButton = 1;

    if (asksAboutHeld)
        guard.stillApplies = []
        {
            auto* device = MidiController::getInstance();
            return device != nullptr && device->isProductKnown() && device->hasHeldEdits();
        };

    host.getBoxPresenter().show (UnwrittenEditsBox::options (UnwrittenEditsBox::Road::quit, reason, held, lost), guard,
                            [safeThis, question] (int result)
    {
        auto* owner = safeThis.get();

        if (owner == nullptr)
            return;

        auto& sequence = *owner;

        // The road went on meanwhile: another box asks now.
        if (sequence.stage != Stage::askingAboutUnwritten || question != sequence.unwrittenQuestion)
            return;

        if (result == 0)
            return sequence.stayOpen();

        if (result == BoxPresenter::withdrawnResult)
        {
            // Written after all: the road goes on. A product that is gone is told of by productLost.
            if (auto* device = MidiController::getInstance(); device != nullptr && device->isProductKnown())
                sequence.startWriting();

            return;
        }

        // Quit anyway: what is still held is let go.
        if (auto* device = MidiController::getInstance())
            device->letHeldEditsGo();

        sequence.offerPresetFiles();
    });
}

void QuitSequence::offerPresetFiles()
{
    stage = Stage::offeringFiles;
    juce::WeakReference<QuitSequence> safeThis (this);

    auto carryOn = [safeThis]
    {
        if (auto* owner = safeThis.get())
            owner->closeConnectionAndQuit();
        else
            quitNow();
    };

    auto stay = [safeThis]
    {
        if (auto* owner = safeThis.get())
            owner->stayOpen();
    };

    if (auto* presets = window.getPresets())
        presets->confirmSaveOnQuit (carryOn, stay);
    else
        carryOn();
}

void QuitSequence::closeConnectionAndQuit()
{
    // An upgrade began meanwhile: the tool does not go while the product is programmed, unless the
    // user says so.
    if (firmwareUpgrade.isUnderWay() && ! quitDuringUpgradeAccepted)
        return askAboutUpgrade();

    stage = Stage::closing;
    auto* device = MidiController::getInstance();

    // Nothing went out (no product, a bootloader, an upgrade under way, a product that does not
    // answer): nothing to wait for.
    if (device == nullptr || device->closeConnection() != SYSX_OK)
        return quitNow();

    // The close-connection request goes out last; the product gets half a second before the tool goes.
    DeviceClock::get().callAfter (closeDelayMs, [] { quitNow(); });
}

void QuitSequence::stayOpen()
{
    drain.cancel();
    stage = Stage::idle;
    quitDuringUpgradeAccepted = false;

    // What the user asked for before or during the road goes on now.
    firmwareUpgrade.resumeSuspendedStart();
    downloads.releaseHeldFirmwareMessages();
}
