#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The box "Settings not written", which names the edits a road would leave unwritten and says only
    what the tool will do with them.

    The edits held are written once the device answers, if the user stays; the edits lost will not
    be written, whatever the user answers. The road decides the buttons: quitting or upgrading
    anyway, or cancelling; with no road, the box only tells.
*/
namespace UnwrittenEditsBox
{
    /** Why the edits are not written. */
    enum class Reason
    {
        noAnswer,       ///< the device does not answer
        refused,        ///< the device refused them (or answered spoilt)
        disconnected,   ///< the device is gone
        dropped         ///< they could no longer reach the device (its preset changed, their setting was never read)
    };

    /** The road that asks. */
    enum class Road
    {
        quit,       ///< "Quit anyway" or "Cancel"
        upgrade,    ///< "Upgrade anyway" or "Cancel"
        none        ///< one button: the box only tells
    };

    constexpr const char* title = "Settings not written";
    constexpr const char* quitAnywayButton = "Quit anyway";
    constexpr const char* upgradeAnywayButton = "Upgrade anyway";
    constexpr const char* cancelButton = "Cancel";

    /** The text of the box: why, the edits held, the edits lost, and the question of the road. */
    juce::String message (Road road, Reason reason, const juce::StringArray& held, const juce::StringArray& lost);

    /** The whole box: a warning with the road's buttons, the one that changes nothing ("Cancel")
        last. */
    juce::MessageBoxOptions options (Road road, Reason reason, const juce::StringArray& held, const juce::StringArray& lost);
}
