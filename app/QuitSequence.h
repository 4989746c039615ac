#pragma once

#include "app/ChainDrain.h"

class MainComponent;

/** The road from the close button, or the system's request to quit, to the end of the tool.

    First the edits the editors still hold are sent, and the request chain is let run to its end,
    bounded by its own reply timeouts, while the window keeps running and shows what is written. A
    product lost meanwhile ends the wait at once. An answer that does not come stops the road with
    a box that names what was not written: the user quits anyway, or cancels and the tool keeps
    asking the product. Then the preset files are offered for saving (where presets differ from
    their files), the product is told that the tool goes away, and the tool quits half a second
    later, or at once when nothing was sent.

    While a firmware upgrade runs nothing is sent: a box tells that quitting now leaves the product
    in its bootloader and lets the user quit anyway or let the upgrade finish.

    A press while the road is under way does nothing; the road ends in the quit, or back where it
    started when the user chooses to stay.
*/
class QuitSequence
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
    static constexpr const char* quitAnywayButton = "Quit anyway";
    static constexpr const char* notWrittenBoxTitle = "Settings not written";
    static constexpr const char* notWrittenBoxText = "The device did not answer: these settings were not written to it.";
    static constexpr const char* notWrittenBoxQuestion = "Quit anyway, or cancel and let the tool write them once the device answers?";
    static constexpr const char* cancelButton = "Cancel";

    explicit QuitSequence (MainComponent& owner) : main (owner) {}

    /** The close button or the system's request: starts the road, unless it is already under way. */
    void begin();

    /** True from begin() until the user chose to stay (or for good once the quit was asked for). */
    bool isUnderWay() const noexcept  { return stage != Stage::idle; }

private:
    enum class Stage { idle, askingAboutUpgrade, writing, askingAboutUnwritten, offeringFiles, closing };

    void askAboutUpgrade();
    void startWriting();
    void askAboutUnwritten();
    void offerPresetFiles();
    void closeConnectionAndQuit();
    void stayOpen();

    MainComponent& main;
    Stage stage = Stage::idle;
    ChainDrain drain { main };

    JUCE_DECLARE_NON_COPYABLE (QuitSequence)
};
