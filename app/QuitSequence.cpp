#include "app/QuitSequence.h"
#include "app/MainComponent.h"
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

    // An upgrade still waiting for the settings to be written does not start: the tool goes.
    main.firmwareUpgrade.cancelPendingStart();

    if (main.firmwareUpgrade.isUnderWay())
        askAboutUpgrade();
    else
        startWriting();
}

void QuitSequence::askAboutUpgrade()
{
    stage = Stage::askingAboutUpgrade;
    juce::Component::SafePointer<MainComponent> safeMain (&main);

    // Escape, and Return as the box opens, let the upgrade finish; the box goes once the upgrade
    // is over.
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    guard.stillApplies = [safeMain] { return safeMain != nullptr && safeMain->firmwareUpgrade.isUnderWay(); };

    main.boxPresenter.show (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (TRANS (upgradeBoxTitle))
                                .withMessage (TRANS (upgradeBoxText))
                                .withButton (TRANS (quitAnywayButton))
                                .withButton (TRANS (letUpgradeFinishButton)),
                            guard,
                            [safeMain] (int result)
    {
        auto* owner = safeMain.getComponent();

        if (owner == nullptr)
            return;

        auto& sequence = owner->quitSequence;

        // The second button and Escape let the upgrade finish; once it has finished the
        // question is gone, and the tool stays where the user left it.
        if (result != 1)
            return sequence.stayOpen();

        // Nothing more is written into a product that programs or restarts: the files are
        // offered, and nothing is sent.
        if (owner->firmwareUpgrade.isUnderWay())
            sequence.offerPresetFiles();
        else
            sequence.startWriting();
    });
}

void QuitSequence::startWriting()
{
    stage = Stage::writing;
    juce::Component::SafePointer<MainComponent> safeMain (&main);

    drain.start ([safeMain] (ChainDrain::Outcome outcome)
    {
        auto* owner = safeMain.getComponent();

        if (owner == nullptr)
            return quitNow();

        // A lost product has nothing more to hear; a product that did not answer is never passed over.
        if (outcome == ChainDrain::Outcome::answerLost)
            owner->quitSequence.askAboutUnwritten();
        else
            owner->quitSequence.offerPresetFiles();
    });

    // The window shows what is written meanwhile.
    if (drain.isRunning())
        main.setStatusText (writingStatus);
}

void QuitSequence::askAboutUnwritten()
{
    const auto unwritten = drain.describeUnwrittenEdits();

    // Only a command went unanswered: nothing the user edited is missing.
    if (unwritten.isEmpty())
        return offerPresetFiles();

    stage = Stage::askingAboutUnwritten;
    juce::Component::SafePointer<MainComponent> safeMain (&main);

    // Escape, and Return as the box opens, keep the tool running. Once everything named was
    // written after all, the question is gone and the road goes on.
    BoxPresenter::Guard guard;
    guard.safeButton = 1;
    guard.stillApplies = [safeMain] { return safeMain != nullptr && ! safeMain->quitSequence.drain.describeUnwrittenEdits().isEmpty(); };

    main.boxPresenter.show (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (TRANS (notWrittenBoxTitle))
                                .withMessage (TRANS (notWrittenBoxText) + "\n\n" + unwritten.joinIntoString ("\n")
                                              + "\n\n" + TRANS (notWrittenBoxQuestion))
                                .withButton (TRANS (quitAnywayButton))
                                .withButton (TRANS (cancelButton)),
                            guard,
                            [safeMain] (int result)
    {
        if (auto* owner = safeMain.getComponent())
        {
            if (result == 0)
                owner->quitSequence.stayOpen();
            else if (result == BoxPresenter::withdrawnResult)
                owner->quitSequence.startWriting();
            else
                owner->quitSequence.offerPresetFiles();
        }
    });
}

void QuitSequence::offerPresetFiles()
{
    stage = Stage::offeringFiles;
    juce::Component::SafePointer<MainComponent> safeMain (&main);

    auto carryOn = [safeMain]
    {
        if (auto* owner = safeMain.getComponent())
            owner->quitSequence.closeConnectionAndQuit();
        else
            quitNow();
    };

    auto stay = [safeMain]
    {
        if (auto* owner = safeMain.getComponent())
            owner->quitSequence.stayOpen();
    };

    if (auto* presets = main.getPresets())
        presets->confirmSaveOnQuit (carryOn, stay);
    else
        carryOn();
}

void QuitSequence::closeConnectionAndQuit()
{
    stage = Stage::closing;
    auto* device = MidiController::getInstance();

    // Nothing went out (no product, a bootloader, an upgrade under way): nothing to wait for.
    if (device == nullptr || device->closeConnection() != SYSX_OK)
        return quitNow();

    // The close-connection request goes out last; the product gets half a second before the tool goes.
    DeviceClock::get().callAfter (closeDelayMs, [] { quitNow(); });
}

void QuitSequence::stayOpen()
{
    drain.cancel();
    stage = Stage::idle;
}
