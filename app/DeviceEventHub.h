#pragma once

#include "device/DeviceEvents.h"

class WindowViews;
class MidiController;
class Settings;

/** Tells the editors, the preset bar and the full-settings window what happened on the device side.

    This is the one place that says which of them hears what, and in which order: the order in
    which each reply and each request must bring the views up to date. The main component owns it
    and installs it in the device object.
*/
class DeviceEventHub : public DeviceEvents
{
public:
    explicit DeviceEventHub (WindowViews& views) : window (views) {}

    void requestGoingOut (int type, int kind) override;
    void itemAnswered (int type, int kind, int item) override;
    void chainEnded (bool fullRead) override;
    void settingsReset() override;
    void identityArriving() override;
    void hostRecordChanged (int index) override;
    void connectionEnded() override;
    void dumpTextArrived (const juce::String& text) override;
    void deviceDescriptorArrived() override;
    void replyArriving() override;
    void replyHandled() override;

private:
    /** The editors' enablement is applied again: at once, or once at the end of the reply. */
    void updateEnablement();
    void itemRead (int kind, int item);
    /** A setting the Settings page shows was read: the panel that shows it shows it again. */
    void settingRead (Settings& settings, int kind);
    void presetSettingRead();
    /** The views that show the host slots show the records from first to last again. */
    void showHostSlots (int first, int last);
    MidiController* device() const;

    WindowViews& window;
    bool handlingReply = false, enablementDue = false;

    JUCE_DECLARE_NON_COPYABLE (DeviceEventHub)
};
