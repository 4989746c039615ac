/*
 * Computes the routing grid's layout: every row's top, the hub headings, the notices and the group
 * headings, plus the names and tooltips of all shown ports, for one device and grid width. compute
 * names the ports first. It then stacks the product's own ports from firstRowY, adding group gaps.
 * Next comes the hub pass, which places occupied host slots under one heading per hub port in
 * getHubVisitOrder's order, followed by any occupied slots left over and the notices. The input
 * and output columns advance on separate cursors, so they may end at different heights. The
 * helpers read the host records, with inputs at 0..a-1 and outputs at a..2a-1.
 */
#include "routing/RouterGridLayout.h"
#include "ui/ProductReading.h"
#include "device/ProductTables.h"

namespace
{
    // A record index outside the used records counts as empty too, so such a slot is never placed.
    bool isEmptyRecord (const MidiController& device, int record)
    {
        return ! juce::isPositiveAndBelow (record, MidiController::numUsedHostRecords)
            || device.usbHostDevices()[record].deviceHandle == -1;
    }

    // With these two codes the grid shows no group gaps and no host-slot section.
    bool hasNoGroups (int productCode)
    {
        return productCode == productNone || productCode == productUpgradeMode;
    }

    const juce::String notAvailable ("Not available on this product");
}

juce::Point<int> RouterGridLayout::getIconSize (int group) noexcept
{
    switch (group)
    {
        case usbDeviceGroup: return { 31, 16 };
        case bluetoothGroup: return { 15, 24 };
        case midiGroup:      return { 23, 32 };
        default:             return { 31, 16 };
    }
}

//==============================================================================
bool RouterGridLayout::isSlotOnHubPort (const MidiController& device, int record, juce::uint8 hubId, juce::uint8 hubPort)
{
    // 0xFF marks a record with no hub; a record index is only checked against numUsbHostRecords.
    if (hubId == 0xFF || ! juce::isPositiveAndBelow (record, MidiController::numUsbHostRecords))
        return false;

    const auto& r = device.usbHostDevices()[record];
    return r.hubId == hubId && r.hubPort == hubPort;
}

int RouterGridLayout::getHubPortCount (const MidiController& device, juce::uint8 hubId)
{
    if (hubId == 0xFF || ! ProductTables::isHostCode (device.productCode))
        return 0;

    // Scans both the input and the output records (2 * a); the first record that names the hub
    // supplies the port count.
    for (int i = 0; i < 2 * device.getNumUsbHostPorts(); ++i)
        if (device.usbHostDevices()[i].hubId == hubId)
            return device.usbHostDevices()[i].hubPortCount;

    return 0;
}

juce::uint8 RouterGridLayout::getNthHubId (const MidiController& device, int n)
{
    if (! ProductTables::isHostCode (device.productCode))
        return 0xFF;

    // Only a change of hub starts a new count, and records with no device are skipped. Records
    // naming hubs 1, 1, 2, 1 give hub 1 for n = 0, hub 2 for n = 1 and hub 1 again for n = 2.
    juce::uint8 last = 0xFF;
    int count = 0;

    for (int i = 0; i < 2 * device.getNumUsbHostPorts(); ++i)
    {
        const auto& r = device.usbHostDevices()[i];

        if (r.deviceHandle == -1 || r.hubId == 0xFF || r.hubId == last)
            continue;

        last = r.hubId;

        if (++count == n + 1)
            return r.hubId;
    }

    return 0xFF;
}

bool RouterGridLayout::isBuiltInHub (const MidiController& device, juce::uint8 hubId)
{
    // Only hub 1 can be built in, and only when the product row has the feature and the hub
    // reports exactly the row's port count.
    if (hubId != 1)
        return false;

    const auto* row = ProductTables::hostRowOf (device.productCode);
    return row != nullptr && row->has (ProductTables::Feature::builtInHub)
        && getHubPortCount (device, hubId) == row->builtInHubPorts;
}

int RouterGridLayout::getPortGroupGap (const MidiController& device, int portIndex)
{
    if (hasNoGroups (device.productCode))
        return 0;

    const int a = device.getNumUsbHostPorts();

    // A gap opens the host section (index 0) and the first port after the USB-C virtual ports (a +
    // c).
    if (portIndex == 0 || portIndex == a + device.getNumUsbVirtualPorts())
        return groupGap;

    // The wireless port sits in a group of its own.
    const int wirelessOffset = device.getWirelessModulePortOffset (device.productCode, true);

    // Example: a = 8 and offset 3 put a gap above port 11 (the wireless port) and above port 12,
    // the one after it.
    if (wirelessOffset >= 0 && (portIndex == a + wirelessOffset || portIndex == a + wirelessOffset + 1))
        return groupGap;

    return 0;
}

juce::Array<juce::uint8> RouterGridLayout::getHubVisitOrder (const MidiController& device)
{
    // Hub ids in the order their runs appear; a hub can be listed more than once here.
    juce::Array<juce::uint8> met;

    for (int n = 0; n < MidiController::numUsedHostRecords; ++n)
    {
        const auto hub = getNthHubId (device, n);

        if (hub == 0xFF)
            break;

        met.add (hub);
    }

    // The visit order is rotated to start at the built-in hub's first appearance, or at 0 when
    // there is none. With met = [2, 1, 3] and hub 1 built in, the visit order is 1, 3, 2.
    int start = 0;

    for (int n = 0; n < met.size(); ++n)
    {
        if (isBuiltInHub (device, met[n]))
        {
            start = n;
            break;
        }
    }

    juce::Array<juce::uint8> order;

    for (int step = 0; step < met.size(); ++step)
    {
        const auto hub = met[(start + step) % met.size()];

        // contains drops the repeated runs, and hubs with no ports are dropped because they would
        // give no heading.
        if (! order.contains (hub) && getHubPortCount (device, hub) > 0)
            order.add (hub);
    }

    return order;
}

//==============================================================================
RouterGridLayout RouterGridLayout::compute (MidiController& device, int gridWidth)
{
    RouterGridLayout layout;
    const int code = device.productCode;
    const bool known = ProductTables::isHostCode (code);
    const int w = gridWidth;

    // Without a product (or with only its bootloader or device core) there are no ports to show.
    const int a = device.getNumUsbHostPorts();
    const int b = device.getNumLocalPorts();

    layout.hostPorts = a;
    layout.localPorts = b;
    // The count is capped so that every per-port array below stays in bounds.
    const int ports = juce::jmin (a + b, portSlotCapacity);

    // Every name uses the same getPortName flags. Rows pass appendCable as true; hub headings pass
    // false and no tooltip.
    auto name = [&device] (int index, const char* direction, juce::String* tooltip, bool appendCable)
    {
        return device.getPortName (index, direction, tooltip, true, false, false, appendCable, true, true);
    };

    for (int i = 0; i < ports; ++i)
    {
        layout.inputNames[i] = name (i, "In", &layout.inputTooltips[i], true);
        layout.outputNames[i] = name (i, "Out", &layout.outputTooltips[i], true);

        // The routing table has no place for these ports of the two largest products.
        if (known && i >= MidiController::numRouterRows)
            layout.inputTooltips[i] = notAvailable;

        if (known && i >= 32)
            layout.outputTooltips[i] = notAvailable;
    }

    // Separate cursors: a slot with only an input, or only an output, moves just one column down.
    int yIn = firstRowY, yOut = firstRowY;

    // The product's own ports.
    for (int r = a; r < ports; ++r)
    {
        const int gap = getPortGroupGap (device, r);
        yIn += gap;
        yOut += gap;
        layout.inputs[r] = { true, yIn };
        layout.outputs[r] = { true, yOut };
        // Only the product's own ports get pencil buttons; host slots never do.
        layout.nameButtonShown[r] = true;
        yIn += rowPitch;
        yOut += rowPitch;
    }

    // The host slots that a device occupies.
    const int gap = getPortGroupGap (device, 0);
    yIn += gap;
    yOut += gap;

    // Each call puts one row at the cursor and counts it; the counts later choose between the two
    // notices.
    auto placeHostInput = [&] (int slot)
    {
        layout.inputs[slot] = { true, yIn };
        yIn += rowPitch;
        ++layout.shownHostInputs;
    };

    auto placeHostOutput = [&] (int slot)
    {
        layout.outputs[slot] = { true, yOut };
        yOut += rowPitch;
        ++layout.shownHostOutputs;
    };

    if (known)
    {
        for (auto hub : getHubVisitOrder (device))
        {
            const int portCount = getHubPortCount (device, hub);
            const bool builtIn = isBuiltInHub (device, hub);

            for (int p = 1; p <= portCount; ++p)
            {
                juce::Array<int> ins, outs;

                // Rows are indexed by slot, so an output record a + s is stored as slot s.
                for (int s = 0; s < a; ++s)
                {
                    if (isSlotOnHubPort (device, s, hub, (juce::uint8) p))      ins.add (s);
                    if (isSlotOnHubPort (device, a + s, hub, (juce::uint8) p))  outs.add (s);
                }

                // Example: p = 2 of 4 gives "2/4]", so a heading reads "<name> [Hub 2/4]", or
                // "<name> [In 2/4]" under the built-in hub.
                const auto portText = juce::String::formatted ("%d/%d]", p, portCount);

                // The heading is named after the first slot, with no cable suffix. Once
                // hubHeadingCapacity headings exist, further hub ports place nothing here, and
                // their occupied slots fall through to the loop below.
                if (! ins.isEmpty() && layout.hubHeadingsIn.size() < hubHeadingCapacity)
                {
                    layout.hubHeadingsIn.add ({ name (ins[0], "In", nullptr, false) + (builtIn ? " [In " : " [Hub ") + portText, yIn });
                    yIn += hubHeadingPitch;

                    for (auto s : ins)
                        placeHostInput (s);
                }

                if (! outs.isEmpty() && layout.hubHeadingsOut.size() < hubHeadingCapacity)
                {
                    layout.hubHeadingsOut.add ({ name (outs[0], "Out", nullptr, false) + (builtIn ? " [Out " : " [Hub ") + portText, yOut });
                    yOut += hubHeadingPitch;

                    for (auto s : outs)
                        placeHostOutput (s);
                }
            }
        }
    }

    // True when the hub pass placed any slot in either column.
    const bool hubPassPlaced = layout.shownHostInputs > 0 || layout.shownHostOutputs > 0;

    if (! hasNoGroups (code))
    {
        // Without hubs the occupied slots are listed in order; with hubs, the occupied slots that
        // no hub heading took (a device on the host port itself) follow the hubs.
        if (! hubPassPlaced)
        {
            // With no hub heading above them, the plain slot list starts 4 px lower.
            yIn += 4;
            yOut += 4;
        }

        for (int s = 0; s < a; ++s)
        {
            // Slots already shown under a hub heading are skipped, so no slot is placed twice.
            if (! layout.inputs[s].shown && ! isEmptyRecord (device, s))
                placeHostInput (s);

            if (! layout.outputs[s].shown && ! isEmptyRecord (device, a + s))
                placeHostOutput (s);
        }

        // While the product is read, its host slots are not known yet: the notice says so.
        const juce::String notice = ProductReading::isUnderWay (device) ? ProductReading::notice : noDeviceNotice;

        // Each column shows either the no-device notice (no host row) or the count of free slots.
        // Example: a = 8 with 3 inputs shown reads "Available host In ports: 5".
        if (layout.shownHostInputs == 0)
        {
            layout.noDeviceIn = { true, { inputX, yIn, inputWidth, noticeHeight }, notice };
            yIn += noticeHeight;
        }

        if (layout.shownHostOutputs == 0)
        {
            layout.noDeviceOut = { true, { outputX (w), yOut, outputWidth, noticeHeight }, notice };
            yOut += noticeHeight;
        }

        if (layout.shownHostInputs > 0)
        {
            layout.availableIn = { true, { inputX, yIn, inputWidth, noticeHeight },
                                   juce::String::formatted ("Available host In ports: %d", a - layout.shownHostInputs) };
            yIn += noticeHeight;
        }

        if (layout.shownHostOutputs > 0)
        {
            layout.availableOut = { true, { outputX (w), yOut, inputWidth, noticeHeight },
                                    juce::String::formatted ("Available host Out ports: %d", a - layout.shownHostOutputs) };
            yOut += noticeHeight;
        }
    }

    // The height is the end of the longer column.
    layout.height = juce::jmax (yIn, yOut);

    // The group headings, 32 px above the first row of their group; the notices under the host
    // heading and the count lines at the foot of the grid.
    if (known)
    {
        const int c = device.getNumUsbVirtualPorts();
        const bool wireless = ProductTables::hostHas (code, ProductTables::Feature::wirelessModule);
        // The MIDI ports are the local ports minus the USB-C ones and the wireless port: b = 12, c
        // = 4 with a module gives m = 7.
        const int m = b - c - (wireless ? 1 : 0);
        const int usbDeviceY = 24;
        // With c = 4: 24 + 12 + 128 + 28 = 192. Adding a module puts midiY at 268, and with m = 7
        // hostY becomes 268 + 44 + 224 = 536.
        const int bluetoothY = usbDeviceY + rowHeight / 2 + rowPitch * c + 28;
        const int midiY = bluetoothY + (wireless ? 76 : 0);
        const int hostY = midiY + groupGap + rowPitch * m;
        const int ys[numGroups] = { usbDeviceY, bluetoothY, midiY, hostY };
        const bool shown[numGroups] = { c > 0, wireless, m > 0, a > 0 };

        for (int g = 0; g < numGroups; ++g)
        {
            const auto icon = getIconSize (g);
            const int centreY = ys[g] + rowHeight / 2;
            // The USB and MIDI output icons sit 2 px further left than their input counterparts.
            const int outputIconShift = (g == usbDeviceGroup || g == midiGroup) ? 2 : 0;

            layout.inputGroups[g] = { shown[g], { inputX + icon.x, ys[g], headingWidth, rowHeight },
                                      { inputX + icon.x / 2, centreY } };
            layout.outputGroups[g] = { shown[g], { outputX (w) + icon.x, ys[g], headingWidth, rowHeight },
                                       { outputX (w) - outputIconShift + icon.x / 2, centreY } };
        }

        layout.usbCHost = ProductTables::hostHas (code, ProductTables::Feature::usbCHostPorts);
        // For a known product these bounds replace the stacked ones: the no-device notices sit one
        // pitch under the host heading, and the counts sit at the foot of the grid. Their shown
        // flags and texts stay as set above.
        layout.noDeviceIn.bounds = { inputX, hostY + rowPitch, inputWidth, noticeHeight };
        layout.noDeviceOut.bounds = { outputX (w), hostY + rowPitch, outputWidth, noticeHeight };
        layout.availableIn.bounds = { inputX, layout.height - noticeHeight, inputWidth, noticeHeight };
        layout.availableOut.bounds = { outputX (w), layout.height - noticeHeight, inputWidth, noticeHeight };
    }

    return layout;
}
