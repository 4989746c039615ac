#pragma once

#include "support/app/SimTestSupport.h"
#include "device/EditNames.h"
#include "routing/RouterMidi.h"

/** An edit the user made, the name the tool gives it, and whether the product holds it. */
struct NotedEdit
{
    juce::String name;
    std::function<bool (const SimulatedProduct&)> onProduct;
};

/** A route clicked in the grid as the user clicks it, when the grid lets the user: the input, then
    the output, with settle run after each click. The edit is noted with the value the product is to
    hold. False when the row can't be edited now. */
inline bool clickRouteAndNote (RouterListMidi& grid, MidiController& device, int row, int output,
                               std::vector<NotedEdit>& edits, const std::function<void()>& settle)
{
    if (grid.inputButtons[row] == nullptr || grid.outputToggles[output] == nullptr || ! grid.inputButtons[row]->isEnabled())
        return false;

    grid.inputButtons[row]->triggerClick();
    settle();

    if (! grid.outputToggles[output]->isEnabled())
        return false;

    grid.outputToggles[output]->triggerClick();
    settle();

    const int preset = device.currentPreset;
    const auto value = device.routerMasks[preset][row];
    edits.push_back ({ EditNames::describe (device, kindRouter, preset, row),
                       [preset, row, value] (const SimulatedProduct& p) { return p.getSettings().routerMasks[preset][row] == value; } });
    return true;
}
