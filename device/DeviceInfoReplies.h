#pragma once

#include <juce_core/juce_core.h>

#include <functional>

#include "device/DeviceTypes.h"
#include "device/DeviceConnection.h"
#include "device/TableSizes.h"

#include <memory>

class DeviceEvents;
class DeviceUserInterface;

/** The product's identity and information replies: the identity of the core that answers, the
    wireless module, the records of the devices on its host ports, the descriptor dump, the
    product's own reset of its settings and its USB errors.

    It takes each reply (already known to be an information reply), checks its length and sum
    before it stores anything, and keeps the identity, firmware texts and serial in the device
    model's fields and the host records in the connection's. It starts the connection's looks: the
    one look at the hub after a host port was emptied, the end of a descriptor dump, and the device
    report due a while after the first attached device; the device object calls it back for them
    when they are due. It tells what an answer was (parse); what the connection road does with an
    identity, a module or a reset of the product is the device object's.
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
        /** The connection of the moment, whose host records these are. */
        const std::unique_ptr<DeviceConnection>& connection;
        const UsbDevicePortMask (&portMasks)[TableSizes::numUsbDevicePortMasks];
        const PortReservation (&portReservations)[TableSizes::numPortReservations];
        DeviceEvents* const& events;
        DeviceUserInterface* const& userInterface;
    };

    /** What a reply taken was, for the connection road to go on from. */
    enum class Answer
    {
        notice,         ///< a host record, a piece of a dump, a USB error: nothing more to do
        identity,       ///< a checked identity reply: takeIdentity stores it
        module,         ///< the wireless module was named (wirelessModule holds it)
        productReset    ///< the product reset its settings
    };

    /** post: posts a status text, information text or alert (the message types of DeviceTypes). */
    DeviceInfoReplies (Model model, std::function<void (int type, const juce::String& text)> post);

    /** The version number of "%1d.%1d": the text read as a number plus 0.005. */
    static float firmwareVersionFromDigits (int major, int minor);
    static juce::String firmwareTextFromDigits (int major, int minor);

    /** Takes an information reply: SYSX_OK, or why it was not taken; answer tells what it was. */
    int parse (const juce::uint8* reply, int length, Answer& answer);
    /** Stores the identity a checked identity reply gives and posts the information line: 1 when
        the application answered, 0 when the bootloader did. code is the product code it names. */
    int takeIdentity (const juce::uint8* reply, int& code);
    /** Posts the information line again, once everything it shows is known. */
    void postDeviceInfo();
    /** The information line up to "Serial: ": name, device firmware, the host firmware when wanted, beta marks. */
    juce::String deviceInfoHeading (const juce::String& name, bool withHostLine, const juce::String& hostVersion) const;
    /** The host record at index is empty again (an index past the records is let be). */
    void clearHostDevice (int index);
    bool hasUnusedVirtualCables() const;
    bool mayReorderOnBoot() const;
    /** A device report is due for the connection's attached devices. */
    bool isReportScheduled() const;

    // The connection's looks, when they are due
    /** A second after a host port was emptied: the user is told when the hub has room for cables
        a device could not use. */
    void lookAtTheHub();
    /** Five seconds after the first attached device: the report of the devices starts. */
    void startScheduledDeviceReport();
    /** Three seconds after a dump's device descriptor: the dump has ended. */
    void endDump()  { conn().progress.descriptorDumpActive = 0; }

private:
    DeviceConnection& conn() const noexcept  { return *m.connection; }
    UsbHostDevice* hostDevices() const noexcept  { return m.connection->hostDevices; }
    int parseHostDeviceRecord (const juce::uint8* reply, int length);
    int parseDescriptorReply (const juce::uint8* reply, int length);
    int getNumUsbHostPorts() const;
    void showAlert (const juce::String& text, bool warningOnceOnly);

    Model m;
    std::function<void (int type, const juce::String& text)> post;
};
