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

QuitSequence::QuitSequence (MainComponent& owner) : main (owner) {}

QuitSequence::~QuitSequence()
{
    stopTimer();
}

void QuitSequence::begin()
{
    // The tool is already on its way out, or asks about it: a second press changes nothing.
    if (stage != Stage::idle)
        return;

    if (main.firmwareUpgrade.isUnderWay())
        askAboutUpgrade();
    else
        startWriting();
}

void QuitSequence::askAboutUpgrade()
{
    stage = Stage::askingAboutUpgrade;
    juce::Component::SafePointer<MainComponent> safeMain (&main);

    main.boxPresenter.show (juce::MessageBoxOptions()
                                .withIconType (juce::MessageBoxIconType::WarningIcon)
                                .withTitle (TRANS (upgradeBoxTitle))
                                .withMessage (TRANS (upgradeBoxText))
                                .withButton (TRANS (quitAnywayButton))
                                .withButton (TRANS (letUpgradeFinishButton)),
                            [safeMain] (int result)
    {
        auto* owner = safeMain.getComponent();

        if (owner == nullptr)
            return;

        auto& sequence = owner->quitSequence;

        // The second button, and the escape key, let the upgrade finish.
        if (result == 0)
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
    lastPortCheck = DeviceClock::get().getMilliseconds();

    if (chainHasEnded())
        return offerPresetFiles();

    main.setStatusText (writingStatus);
    startTimer (pollIntervalMs);
}

void QuitSequence::timerCallback()
{
    if (stage != Stage::writing)
        return stopTimer();

    if (chainHasEnded())
    {
        stopTimer();
        offerPresetFiles();
    }
}

bool QuitSequence::chainHasEnded()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return true;

    // Edits made while the tool waits are written too, instead of waiting for their debounce.
    main.flushEditorEdits();

    if (device->isAwaitingReply())
    {
        const auto now = DeviceClock::get().getMilliseconds();

        if (now - lastPortCheck < portCheckIntervalMs)
            return false;

        lastPortCheck = now;

        // The monitor only notices a lost product once no reply is awaited; the reply timeout
        // would keep the tool waiting for an answer that cannot come.
        if (! productPortIsGone())
            return false;

        main.onDeviceDisconnected();
        return true;
    }

    if (device->sendPending())
        return false;

    // The end of a full read sends one more command, whose answer is waited for as well.
    return ! device->isAwaitingReply();
}

bool QuitSequence::productPortIsGone() const
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || device->inputIdentifier.isEmpty())
        return false;

    for (auto& input : MidiPortSystem::get().getAvailableInputs())
        if (input.identifier == device->inputIdentifier)
            return false;

    return true;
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
    stopTimer();
    stage = Stage::idle;
}
