/*
 * Works out, from the device model, the line segments the routing grid draws for the current
 * preset and the outputs ticked for the selected input, and compares two such results to find what
 * to repaint. compute walks inputs, then outputs within each input, so its lines come out ordered
 * by the pair (input, output). changedArea relies on that order to walk the two lists in one merge
 * pass.
 */
#include "routing/RouteLines.h"

RouteLines RouteLines::compute (const MidiController& device, const RouterGridLayout& layout, int gridWidth,
                                int selectedInput, bool reservationViewOpen)
{
    RouteLines result;

    // An empty result: no lines and no ticks.
    if (reservationViewOpen || device.productCode == productNone || device.productCode == productUpgradeMode)
        return result;

    const int a = device.getNumUsbHostPorts();
    const int ports = device.getNumUsbHostPorts() + device.getNumLocalPorts();
    const int inputs = juce::jmin (ports, MidiController::numRouterRows, RouterGridLayout::portSlotCapacity);
    // Outputs stop at 32 so that 1u << j stays within the bits of an unsigned int.
    const int outputs = juce::jmin (ports, 32);
    const int wirelessOffset = device.getWirelessModulePortOffset (device.productCode, true);
    // The wireless port's index lies after the host ports: with 4 host ports and an offset of 2 it
    // is 6; -1 when the product has none.
    const int wireless = wirelessOffset >= 0 ? a + wirelessOffset : -1;
    const bool wirelessAbsent = device.wirelessModule == 0;
    const auto* rows = device.routerMasks[device.currentPreset & 0x0F];
    const float endX = (float) RouterGridLayout::outputX (gridWidth);

    // A host-port record whose deviceHandle is -1 is empty; input i uses record i and output j
    // uses record a + j, for indices below a.
    auto emptyRecord = [&device] (int record) { return device.usbHostDevices()[record].deviceHandle == -1; };

    for (int i = 0; i < inputs; ++i)
    {
        // A row not read from the product holds the tool's defaults, not its routes: none is drawn.
        if ((i < a && emptyRecord (i)) || ! device.isKnown (kindRouter, i))
            continue;

        for (int j = 0; j < outputs; ++j)
        {
            if ((j < a && emptyRecord (a + j)) || (rows[i] & (1u << j)) == 0)
                continue;

            const bool selected = i == selectedInput;

            // The tick is set before the row-position check, so an output is ticked even when its
            // line cannot be drawn.
            if (selected)
                result.ticked[j] = true;

            const int yIn = layout.inputs[i].centreY();
            const int yOut = layout.outputs[j].centreY();

            // A centre of 0 is taken as a row not laid out, and no line is drawn for it.
            if (yIn == 0 || yOut == 0)
                continue;

            Line line;
            line.input = i;
            line.output = j;
            line.line = { (float) RouterGridLayout::lineStartX, (float) yIn, endX, (float) yOut };

            // Lines of the selected input are drawn fully opaque and 2 px thick, except those
            // touching the wireless port while no wireless module is present, which keep 0.25 and
            // 1 px.
            if (selected && ! (wirelessAbsent && (i == wireless || j == wireless)))
            {
                line.opacity = 1.0f;
                line.thickness = 2.0f;
            }

            result.lines.push_back (line);
        }
    }

    return result;
}

bool RouteLines::Line::operator== (const Line& other) const noexcept
{
    return input == other.input && output == other.output && line == other.line
            && opacity == other.opacity && thickness == other.thickness;
}

juce::Rectangle<int> RouteLines::Line::getArea() const
{
    // Expanded by the thickness rounded up plus 1: a 2 px line gains 3 px on each side.
    return juce::Rectangle<float> (line.getStart(), line.getEnd()).getSmallestIntegerContainer()
                                                                     .expanded ((int) std::ceil (thickness) + 1);
}

juce::Rectangle<int> RouteLines::changedArea (const RouteLines& before, const RouteLines& after)
{
    juce::Rectangle<int> area;
    // The first area is taken as it is, because a union with the empty rectangle at the origin
    // would stretch the area to the origin.
    auto add = [&area] (const Line& l) { area = area.isEmpty() ? l.getArea() : area.getUnion (l.getArea()); };
    auto order = [] (const Line& l) { return std::make_pair (l.input, l.output); };

    size_t b = 0, a = 0;

    while (b < before.lines.size() || a < after.lines.size())
    {
        // A pair only in before (a line that goes) or only in after (one that appears) adds its
        // area; a pair in both adds both areas only when the lines differ. Example: before
        // (0,1),(2,3) and after (0,1),(1,0): (0,1) is equal and skipped, (1,0) is added from
        // after, then (2,3) from before.
        if (a == after.lines.size() || (b < before.lines.size() && order (before.lines[b]) < order (after.lines[a])))
        {
            add (before.lines[b++]);
        }
        else if (b == before.lines.size() || order (after.lines[a]) < order (before.lines[b]))
        {
            add (after.lines[a++]);
        }
        else
        {
            if (! (before.lines[b] == after.lines[a]))
            {
                add (before.lines[b]);
                add (after.lines[a]);
            }

            ++a;
            ++b;
        }
    }

    return area;
}
