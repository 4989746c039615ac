#pragma once

#include <juce_events/juce_events.h>
#include "device/ClockTimer.h"

class MainComponent;

/** The road from the close button, or the system's request to quit, to the end of the tool.

    First the edits the editors still hold are marked and sent, and the request chain is let run
    to its end, bounded by its own reply timeouts, while the window keeps running and shows what
    is written. A product lost meanwhile ends the wait at once. Then the preset files are offered
    for saving (where presets differ from their files), the product is told that the tool goes
    away, and the tool quits half a second later, or at once when nothing was sent.

    While a firmware upgrade runs nothing is sent: a box tells that quitting now leaves the
    product in its bootloader and lets the user quit anyway or let the upgrade finish.

    A press while the road is under way does nothing; the road ends in the quit, or back where it
    started when the user chooses to stay.
*/
class QuitSequence : private ClockTimer
{
public:
    /** How often the end of the chain is looked for. */
    static constexpr int pollIntervalMs = 20;
    /** How often, while a reply is awaited, the product's port is looked for. */
    static constexpr int portCheckIntervalMs = 200;
    /** The time the product gets after the close-connection request, before the tool goes. */
    static constexpr int closeDelayMs = 500;

    static constexpr const char* writingStatus = "Writing settings before closing...";
    static constexpr const char* upgradeBoxTitle = "Firmware upgrade running";
    static constexpr const char* upgradeBoxText = "Quitting now leaves the product in its bootloader, with its firmware "
                                                  "only partly written: it will not work until an upgrade has finished.\n\n"
                                                  "Quit anyway, or let the upgrade finish?";
    static constexpr const char* letUpgradeFinishButton = "Let the upgrade finish";
    static constexpr const char* quitAnywayButton = "Quit anyway";

    explicit QuitSequence (MainComponent& owner);
    ~QuitSequence() override;

    /** The close button or the system's request: starts the road, unless it is already under way. */
    void begin();

    /** True from begin() until the user chose to stay (or for good once the quit was asked for). */
    bool isUnderWay() const noexcept  { return stage != Stage::idle; }

private:
    enum class Stage { idle, askingAboutUpgrade, writing, offeringFiles, closing };

    void timerCallback() override;

    void askAboutUpgrade();
    void startWriting();
    /** True once nothing is awaited and nothing more goes out, or once the product is gone. */
    bool chainHasEnded();
    /** True when the ports of the served product are no longer there. */
    bool productPortIsGone() const;
    void offerPresetFiles();
    void closeConnectionAndQuit();
    void stayOpen();

    MainComponent& main;
    Stage stage = Stage::idle;
    double lastPortCheck = 0.0;   // on the device clock

    JUCE_DECLARE_NON_COPYABLE (QuitSequence)
};
