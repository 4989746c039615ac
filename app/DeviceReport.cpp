/*
 * Builds the JSON report of the USB host devices a product holds, and keeps track of which devices
 * its report server has already accepted. takeSnapshot copies what the report needs from the
 * device object. hasOccupiedHostPorts says whether any report is worth sending, and buildReport or
 * buildBody turn the snapshot into JSON while filling the list of reported vidPids. recordAccepted
 * adds the server's accepted list to the connection's reportedDevices, so later reports leave
 * those devices out.
 */
#include "app/DeviceReport.h"
#include "app/WebEndpoints.h"
#include "device/MidiController.h"

juce::String DeviceReport::toHex (juce::uint32 value)
{
    return juce::String::toHexString ((juce::int64) value);
}

DeviceReport::Snapshot DeviceReport::takeSnapshot (const MidiController& device, const juce::String& applicationVersion)
{
    Snapshot snapshot;
    snapshot.productCode = device.productCode;
    // Each host port has two records, so the port count is capped at half the records kept. A
    // device claiming more ports cannot make the loop read past the records.
    snapshot.numHostPorts = juce::jlimit (0, MidiController::numUsbHostRecords / 2, device.getNumUsbHostPorts());

    for (int i = 0; i < 2 * snapshot.numHostPorts; ++i)
        snapshot.records.add (device.usbHostDevices()[i]);

    snapshot.reportedDevices = device.getConnectionProgress().reportedDevices;
    snapshot.applicationVersion = applicationVersion;
    snapshot.deviceFirmwareText = device.deviceFirmwareText;
    snapshot.hostFirmwareText = device.hostFirmwareText;
    snapshot.serialText = device.serialText;
    snapshot.productName = device.productName;
    return snapshot;
}

bool DeviceReport::hasOccupiedHostPorts (const Snapshot& snapshot)
{
    // A bootloader or an absent product has no host devices worth reporting.
    if (snapshot.productCode == productUpgradeMode || snapshot.productCode == productNone)
        return false;

    for (auto& record : snapshot.records)
        if (record.deviceHandle != -1)
            return true;

    return false;
}

juce::var DeviceReport::buildReport (const Snapshot& snapshot, juce::Array<juce::int32>& reportedVidPids)
{
    // The out list is cleared first and ends up holding the reported vidPids in report order.
    reportedVidPids.clearQuick();

    juce::Array<juce::var> devices;

    for (auto& record : snapshot.records)
    {
        const auto vidPid = record.vidPid;

        // A vidPid of 0 or -1 is skipped, and so is one already in this report or already accepted
        // during this connection. Two records of the same device therefore give one entry.
        if (vidPid == 0 || vidPid == -1 || reportedVidPids.contains (vidPid)
             || snapshot.reportedDevices.contains (vidPid))
            continue;

        reportedVidPids.add (vidPid);

        auto device = std::make_unique<juce::DynamicObject>();
        device->setProperty ("Type", "Midi");
        device->setProperty ("Name", record.getName());
        device->setProperty ("VidPid", toHex ((juce::uint32) vidPid));
        device->setProperty ("HubId", toHex (record.hubId));
        device->setProperty ("NbIns", toHex (record.inputCables));
        device->setProperty ("NbOuts", toHex (record.outputCables));
        devices.add (juce::var (device.release()));
    }

    auto report = std::make_unique<juce::DynamicObject>();
    report->setProperty ("SwVer", snapshot.applicationVersion);
    report->setProperty ("FwVerDev", snapshot.deviceFirmwareText);
    report->setProperty ("FwVerHost", snapshot.hostFirmwareText);
    report->setProperty ("Serial", snapshot.serialText);
    report->setProperty ("Product", snapshot.productName);
    report->setProperty ("Devices", devices);
    report->setProperty ("Platform", WebEndpoints::platformName);
    return juce::var (report.release());
}

juce::String DeviceReport::buildBody (const Snapshot& snapshot, juce::Array<juce::int32>& reportedVidPids)
{
    return juce::JSON::toString (buildReport (snapshot, reportedVidPids));
}

void DeviceReport::recordAccepted (MidiController& device, const juce::String& serialText,
                                   const juce::Array<juce::int32>& accepted)
{
    // The acceptance applies only if the same product, matched by serial, is still known. An
    // answer that arrives after another product connected is dropped.
    if (! device.isProductKnown() || device.serialText != serialText)
        return;

    for (auto vidPid : accepted)
        device.getConnectionProgress().reportedDevices.addIfNotAlreadyThere (vidPid);
}
