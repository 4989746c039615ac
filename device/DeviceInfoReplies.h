#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "device/DeviceTypes.h"
#include "device/DeviceTimer.h"
#include "device/TableSizes.h"

class DeviceEvents;
class DeviceUserInterface;

/** The product's identity and information replies: the identity of the core that answers, the
    wireless module, the records of the devices on its host ports, the descriptor dump, the
    product's own reset of its settings and its USB errors.

    It takes each reply (already known to be an information reply), checks its length and sum
    before it stores anything, and keeps the identity, firmware texts, serial and host records in
    the device model's fields. It keeps the schedules of its own: the one look at the hub after a
    host port was emptied, the end of a descriptor dump, and the device report due a while after
    the first attached device. What the connection road does with an identity or a module answer
    is the device object's.
*/
class DeviceInfoReplies
{
public:
    /** The device model's fields the replies read and fill. */
    struct Model
    {
        const juce::int32& productCode;
        const juce::int32& deviceMode;
        float& hostFirmwareVersion;
        juce::String& hostFirmwareText;
        const juce::uint8& hostFirmwareBeta;
        float& deviceFirmwareVersion;
        juce::String& deviceFirmwareText;
        const juce::uint8& deviceFirmwareBeta;
        juce::String& productName;
        juce::uint32 (&serialWords)[3];
        juce::String& serialText;
        juce::int32& wirelessModule;
        UsbHostDevice (&hostDevices)[TableSizes::numUsbHostRecords];
        const UsbDevicePortMask (&portMasks)[TableSizes::numUsbDevicePortMasks];
        const PortReservation (&portReservations)[TableSizes::numPortReservations];
        juce::uint8& descriptorDumpActive;
        juce::uint8& reportScheduled;
        DeviceEvents* const& events;
        DeviceUserInterface* const& userInterface;
    };

    /** What the replies start in the device object. */
    struct Link
    {
        /** Posts a status text, information text or alert (the message types of DeviceTypes). */
        std::function<void (int type, const juce::String& text)> post;
        std::function<void (int code)> setProductCode;
        /** A checked identity reply in this ring slot: the connection road goes on from it. */
        std::function<void (int slot)> identityAnswered;
        /** The wireless module was named (wirelessModule holds it): the settings are read. */
        std::function<void()> moduleAnswered;
        /** The product reset its settings: the model's are the tool's defaults again. */
        std::function<void()> settingsReset;
    };

    DeviceInfoReplies (Model model, Link link);

    /** The version number of "%1d.%1d": the text read as a number plus 0.005. */
    static float firmwareVersionFromDigits (int major, int minor);
    static juce::String firmwareTextFromDigits (int major, int minor);

    /** Takes an information reply of ring slot slot: SYSX_OK, or why it was not taken. */
    int parse (int slot, const juce::uint8* reply, int length);
    /** Stores the identity a checked identity reply gives and posts the information line: 1 when
        the application answered, 0 when the bootloader did. */
    int takeIdentity (const juce::uint8* reply);
    /** Posts the information line again, once everything it shows is known. */
    void postDeviceInfo();
    /** The information line up to "Serial: ": name, device firmware, the host firmware when wanted, beta marks. */
    juce::String deviceInfoHeading (const juce::String& name, bool withHostLine, const juce::String& hostVersion) const;
    /** The host record at index is empty again (an index past the records is let be). */
    void clearHostDevice (int index);
    bool hasUnusedVirtualCables() const;
    bool mayReorderOnBoot() const;
    /** The device report scheduled is dropped: a lost product takes it with it. */
    void dropScheduledReport();

private:
    int parseHostDeviceRecord (const juce::uint8* reply, int length);
    int parseDescriptorReply (const juce::uint8* reply, int length);
    void startScheduledDeviceReport();
    int getNumUsbHostPorts() const;
    void showAlert (const juce::String& text, bool warningOnceOnly);
    /** Runs the action after the delay unless one is already waiting under that flag; the action
        runs only while this object lives. */
    void scheduleOnce (bool DeviceInfoReplies::* scheduled, int delayMs, std::function<void()> action);

    Model m;
    Link link;

    /** The device report of a connection, due a while after its first attached device. */
    DeviceTimer deviceReportTimer { [this] { startScheduledDeviceReport(); } };
    /** A look at the hub, and the end of a descriptor dump, are scheduled once at a time. */
    bool hubNoticeScheduled = false, dumpEndScheduled = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DeviceInfoReplies)
};
