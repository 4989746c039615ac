#include "editors/UserCurveEdits.h"
#include "device/MidiController.h"

bool UserCurveEdits::isEditingAvailable (float hostFirmware)
{
    return ! (hostFirmware > 0.1f && hostFirmware < firstCurveFirmware);
}

bool UserCurveEdits::canWriteCurves (float hostFirmware)
{
    return hostFirmware >= firstCurveFirmware;
}

int UserCurveEdits::initialSelection (const MidiController& device)
{
    return device.getNumVelocityCurves() > 0 && isEditingAvailable (device.hostFirmwareVersion) ? 0 : -1;
}

bool UserCurveEdits::isCurve (const MidiController& device, int curve)
{
    return juce::isPositiveAndBelow (curve, device.getNumVelocityCurves());
}

bool UserCurveEdits::isKnownCurve (const MidiController& device, int curve)
{
    return isCurve (device, curve) && device.isKnown (kindVelocityCurve, curve);
}

bool UserCurveEdits::markEditedCurve (MidiController& device, int curve)
{
    if (! isCurve (device, curve) || ! canWriteCurves (device.hostFirmwareVersion))
        return false;

    // A curve drawn back to what the product holds (or will hold, once the write that is out
    // arrives) needs no write: one still waiting for it is taken back.
    const auto& productCurve = device.isCurveWriteOut (curve) ? device.getConnectionProgress().curveOut : device.productCurves[curve];

    if (std::equal (std::begin (device.userCurves[curve]), std::end (device.userCurves[curve]), productCurve)
         && device.isKnown (kindVelocityCurve, curve))
    {
        if (device.pendingRequests.isWrite (kindVelocityCurve, curve) && ! device.isCurveWriteOut (curve))
            device.pendingRequests.clear (kindVelocityCurve, curve);

        return false;
    }

    device.markForWrite (kindVelocityCurve, curve);
    return true;
}

bool UserCurveEdits::hasWaitingCurveWrite (const MidiController& device)
{
    constexpr int noItem = 0xFF;
    return device.pendingRequests.firstItem (kindVelocityCurve, true) != noItem;
}

void UserCurveEdits::resetCurves (MidiController& device, int curve, bool thisCurveOnly)
{
    if (thisCurveOnly)
        resetUserCurve (device.userCurves, curve, device.getNumVelocityCurves());
    else
        resetAllUserCurves (device.userCurves, device.getNumVelocityCurves());
}

bool UserCurveEdits::markAllCurves (MidiController& device, int resetCurve)
{
    const auto count = device.getNumVelocityCurves();

    if (count == 0 || ! canWriteCurves (device.hostFirmwareVersion))
        return false;

    // A curve put back to its factory shape is a whole new value; the others go out only as the
    // product gave them (one never read is read instead).
    for (int curve = 0; curve < count; ++curve)
    {
        if (resetCurve < 0 || curve == resetCurve)
            device.markWholeValueForWrite (kindVelocityCurve, curve);
        else
            device.markForWrite (kindVelocityCurve, curve);
    }

    return true;
}
