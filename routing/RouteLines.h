#pragma once

#include "routing/RouterGridLayout.h"

/** The routes of the current preset as the grid draws them: one line per route between shown
    rows, and the outputs ticked for the selected input. Worked out whenever the routing, the
    rows or the selection change; painting only draws the result.
*/
struct RouteLines
{
    static constexpr juce::uint32 routeColour = 0xffffa500;

    struct Line
    {
        int input = -1, output = -1;
        juce::Line<float> line;
        float opacity = 0.25f;
        float thickness = 1.0f;

        bool operator== (const Line& other) const noexcept;
        /** The pixels the line covers when drawn. */
        juce::Rectangle<int> getArea() const;
    };

    std::vector<Line> lines;
    /** Outputs routed from the selected input. */
    bool ticked[RouterGridLayout::portSlotCapacity] = {};

    /** selectedInput -1: none. Nothing is drawn or ticked while the reservation view is open,
        without a product, or in firmware-upgrade mode; nor from an input whose row of the current
        preset was not read from the product. */
    static RouteLines compute (const MidiController& device, const RouterGridLayout& layout, int gridWidth,
                               int selectedInput, bool reservationViewOpen);

    /** The area to repaint when the grid goes from drawing before to drawing after: the lines
        that appear, go or change. Empty when both draw the same. Both are in input, then output
        order, as compute gives them. */
    static juce::Rectangle<int> changedArea (const RouteLines& before, const RouteLines& after);
};
