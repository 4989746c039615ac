/*
 * Reads the information replies a product sends: identity, module, host-port records, descriptor
 * dump lines, reset notices and USB errors. It turns them into model fields, texts posted through
 * the post function, events, and timers of the current connection. parse checks each reply's end
 * and checksum before anything is stored, and tells the caller through Answer what the reply was.
 * For identity it only checks and reports, while takeIdentity reads the contents. Host records
 * fill the connection's hostDevices table and start the device report and the hub look.
 * hasUnusedVirtualCables and mayReorderOnBoot read that table with the model's masks and
 * reservations.
 */
#include "device/DeviceInfoReplies.h"
#include "device/DeviceClock.h"
#include "device/DeviceEvents.h"
#include "device/DeviceUserInterface.h"
#include "device/ProductTables.h"
#include "device/SysexFormat.h"

using namespace SysexFormat;

namespace
{
    using Timer = DeviceConnection::Timer;
    using ProductTables::isDeviceCoreId;
    using ProductTables::modelNameOfId;

    /** The product code of the processor id an identity reply names: 0xFF keeps the current code,
        an id no core has is taken as it stands. */
    int productCodeOfProcessorId (int processorId, int currentCode)
    {
        if (processorId == 0xFF)
            return currentCode;

        const int code = ProductTables::codeOfIdByte (processorId);
        return code != 0 ? code : processorId;
    }

    // Names the product when only its bootloader answered. A host code uses its own port name, a
    // device code uses the port name of the code numProducts below it, and any other code asks the
    // user to choose.
    juce::String bootloaderName (int code)
    {
        if (ProductTables::isHostCode (code))
            return "Kelmora " + ProductTables::modelPortName (code) + " Bootloader";

        if (ProductTables::isDeviceCode (code))
            return "Kelmora " + ProductTables::modelPortName (code - ProductTables::numProducts) + "-DEV Bootloader";

        return "Unknown product ! Please select one in Settings panel";
    }

    // Turns the error number of a USB error report into the alert text. A number not listed gives
    // an empty text, and parse then posts nothing.
    juce::String usbErrorText (int code)
    {
        switch (code)
        {
            case 0: case 1: case 6: case 7:
                return "The connected device cannot be recognized\n\nYou can try to connect it through a USB hub to see if this helps";
            case 2:
                return "A memory alloction occured while connecting a new device\n\nPlease report this information to Kelmora support";
            case 3: case 8:
                return "An error occured while getting configuration descriptor of the connected device\n\nPlease report this information to Kelmora support";
            case 4: case 9:
                return "An error occured while setting configuration descriptor of the connected device\n\nPlease report this information to Kelmora support";
            case 5: case 10:
                return "An error occured while parsing configuration descriptor of the connected device\n\nPlease report this information to Kelmora support";
            default:
                return {};
        }
    }

    // Prints each value as two hex digits followed by a comma. With breakLines, a newline goes
    // before every tenth value after the first, so for 12 values it falls before the eleventh.
    juce::String hexText (const juce::Array<int>& values, bool breakLines)
    {
        juce::String text;

        for (int i = 0; i < values.size(); ++i)
        {
            if (breakLines && i > 0 && i % 10 == 0)
                text << "\n";

            text << juce::String::formatted ("0x%02X, ", values[i]);
        }

        return text;
    }
}

float DeviceInfoReplies::firmwareVersionFromDigits (int major, int minor)
{
    // Example: major 3 and minor 2 give the text 3.2, which becomes 3.205. So a test such as >
    // 3.15f reads it as newer, and 3.1 (3.105) as older, well clear of float rounding at the
    // boundary.
    auto asFloat = (float) firmwareTextFromDigits (major, minor).getDoubleValue();
    return (float) ((double) asFloat + 0.005);
}

juce::String DeviceInfoReplies::firmwareTextFromDigits (int major, int minor)
{
    return juce::String::formatted ("%1d.%1d", major, minor);
}

// m is what every method here reads and fills. postMessage takes a message type and a text, and
// every alert and info text goes out through it.
DeviceInfoReplies::DeviceInfoReplies (Model model, std::function<void (int, const juce::String&)> postMessage)
    : m (model), post (std::move (postMessage))
{
}

// Gives 0 when productCode has no host row, and that turns off both host-record checks below.
int DeviceInfoReplies::getNumUsbHostPorts() const
{
    const auto* row = ProductTables::hostRowOf (m.productCode);
    return row != nullptr ? row->hostPorts : 0;
}

void DeviceInfoReplies::showAlert (const juce::String& text, bool warningOnceOnly)
{
    post (warningOnceOnly ? warningOnce : infoAlert, text);
}

int DeviceInfoReplies::parse (const juce::uint8* reply, int length, Answer& answer)
{
    const int kind = reply[7];
    // Set first, so that every error return leaves answer at notice.
    answer = Answer::notice;

    switch (kind)
    {
        case SYSX_CMD_IDENTITY:
        {
            if (! endsAt (reply, length, 30))
                return SYSX_END_MISSING;

            if (! checksumMatches (reply, 30))
                return SYSX_CHECKSUM_ERROR;

            answer = Answer::identity;
            return SYSX_OK;
        }

        case SYSX_CMD_MODULE_INFO:
            if (! endsAt (reply, length, 13))
                return SYSX_END_MISSING;

            if (! checksumMatches (reply, 13))
                return SYSX_CHECKSUM_ERROR;

            // The module byte is stored here, before the caller acts on Answer::module.
            m.wirelessModule = nibblePair (reply + 9);
            answer = Answer::module;
            return SYSX_OK;

        case SYSX_INFO_USB_HOST_DEVICE:
            return parseHostDeviceRecord (reply, length);

        case SYSX_INFO_DEVICE_DESCRIPTOR:
        case SYSX_INFO_CONFIG_DESCRIPTOR:
        case SYSX_INFO_VENDOR_STRING:
        case SYSX_INFO_PRODUCT_STRING:
        case SYSX_INFO_TEXT:
            return parseDescriptorReply (reply, length);

        case SYSX_INFO_DEVICE_RESET:
            if (! endsAt (reply, length, 10))
                return SYSX_END_MISSING;

            if (! checksumMatches (reply, 10))
                return SYSX_CHECKSUM_ERROR;

            answer = Answer::productReset;
            return SYSX_OK;

        case SYSX_INFO_USB_ERROR:
        {
            if (! endsAt (reply, length, 11))
                return SYSX_END_MISSING;

            if (! checksumMatches (reply, 11))
                return SYSX_CHECKSUM_ERROR;

            // Byte 8 is the error number. A number with no text still counts as a good reply.
            auto text = usbErrorText (reply[8]);

            if (text.isNotEmpty())
                post (infoAlert, text);

            return SYSX_OK;
        }

        default:
            return SYSX_UNKNOWN_KIND;
    }
}

// Builds the text that takeIdentity and postDeviceInfo share. It ends with a Serial label, which
// the caller completes with the serial words.
juce::String DeviceInfoReplies::deviceInfoHeading (const juce::String& name, bool withHostLine, const juce::String& hostVersion) const
{
    juce::String info = name;
    info << "\nDevice Firmware: V" << m.deviceFirmwareText;

    if (m.deviceFirmwareBeta != 0)
        info << " (beta)";

    if (withHostLine)
    {
        info << "\nHost Firmware: " << hostVersion;

        if (m.hostFirmwareBeta != 0)
            info << " (beta)";
    }

    return info + "\nSerial: ";
}

// Reads a reply that parse accepted. Byte 5 names the core that answered (0: the bootloader), and
// from offsets 9 and 11 come the version and the processor id. From 13 come three packed 32-bit
// serial words, five bytes apart. It returns 1 when an application answered and 0 for a
// bootloader, with the product code passed out through code.
int DeviceInfoReplies::takeIdentity (const juce::uint8* reply, int& code)
{
    const int idByte = reply[5];
    const bool applicationAnswered = idByte != 0;
    const bool deviceCoreReply = isDeviceCoreId (idByte);

    const auto version = nibblePair (reply + 9);
    // Example: a version byte of 0x32 gives major 3 and minor 2, so the text 3.2 and the version
    // 3.205.
    const int major = (version >> 4) & 0x0F;
    const int minor = version & 0x0F;
    const int processorId = nibblePair (reply + 11);

    auto name = applicationAnswered ? modelNameOfId (idByte) : juce::String();

    m.hostFirmwareText = firmwareTextFromDigits (major, minor);
    m.hostFirmwareVersion = firmwareVersionFromDigits (major, minor);

    code = productCodeOfProcessorId (processorId, m.productCode);

    // The version is always stored as the host firmware. When the processor id is a device core's,
    // it is also stored as the device firmware.
    if (isDeviceCoreId (processorId))
    {
        m.deviceFirmwareText = m.hostFirmwareText;
        m.deviceFirmwareVersion = m.hostFirmwareVersion;
    }

    if (! applicationAnswered)
        name = bootloaderName (code);

    // The host firmware line is left out when the bootloader or a device core answered.
    auto info = deviceInfoHeading (name, applicationAnswered && ! deviceCoreReply,
                                   juce::String::formatted ("V%d.%d", major, minor));

    m.productName = name;

    // Rebuilt from the three words below, each printed as eight hex digits, so a full serial text
    // is 24 characters.
    m.serialText.clear();

    for (int w = 0; w < 3; ++w)
    {
        juce::uint8 sum = 0;
        m.serialWords[w] = unpackValue32 (reply + 13 + 5 * w, sum);
        auto wordText = juce::String::formatted ("%08X", (unsigned) m.serialWords[w]);
        m.serialText << wordText;
        info << wordText;
    }

    post (deviceInfoText, info);
    return applicationAnswered ? 1 : 0;
}

void DeviceInfoReplies::postDeviceInfo()
{
    // Posts nothing until everything is known: name, serial, both firmware texts and a host
    // version of at least 1.0.
    if (m.productName.isEmpty() || m.serialText.isEmpty() || m.deviceFirmwareText.isEmpty()
         || m.hostFirmwareText.isEmpty() || m.hostFirmwareVersion < 1.0f)
        return;

    // The host line is shown only in deviceMode 1 with a code that is not a device code.
    auto info = deviceInfoHeading (m.productName, m.deviceMode == 1 && ! ProductTables::isDeviceCode (m.productCode), m.hostFirmwareText) + m.serialText;
    post (deviceInfoText, info);
}

//==============================================================================
int DeviceInfoReplies::parseHostDeviceRecord (const juce::uint8* reply, int length)
{
    // Byte 9 is the slot. A handle of -1 empties it, and any other handle fills it from a layout
    // chosen by host firmware version. Above 3.15 the record is 58 bytes with the name at 35.
    // Above 2.85 it is 54 bytes with the name at 31. Older records are 49 bytes, and an empty slot
    // is 17 bytes at any version.
    const int index = reply[9];

    // The product sends a record whenever a host port changes, also before the tool knows which
    // product and firmware answer, which decide how many records there are and how they are laid
    // out. A record of before is let go quietly: nothing of it can be told from a broken one.
    if (m.deviceMode != 1 || ! ProductTables::isHostCode (m.productCode))
        return SYSX_OK;

    // Slots run from 0 to twice the host ports minus one, inputs before outputs, and are also
    // capped by the count of used records.
    if (index >= 2 * getNumUsbHostPorts() || index >= TableSizes::numUsedHostRecords)
        return SYSX_OUT_OF_RANGE;

    // The whole reply is checked before anything is stored: a broken record changes nothing.
    if (length < 17)
        return SYSX_END_MISSING;

    juce::uint8 sum = 0;
    // The handle is read first because it decides the expected length. The 17 bytes checked above
    // are enough to hold it.
    const auto handle = (juce::int32) unpackValue32 (reply + 10, sum);
    const bool above315 = m.hostFirmwareVersion > 3.15f;
    const bool above285 = m.hostFirmwareVersion > 2.85f;
    // Example: with host firmware 3.0 and a real handle, above285 holds and above315 does not, so
    // the reply must end at 54.
    const int expectedLength = handle == -1 ? 17 : (above315 ? 58 : (above285 ? 54 : 49));

    if (! endsAt (reply, length, expectedLength))
        return SYSX_END_MISSING;

    if (! checksumMatches (reply, expectedLength))
        return SYSX_CHECKSUM_ERROR;

    // Record lines reach the dump view only while a dump the user asked for is running. Descriptor
    // replies further down are passed on whenever events exist.
    auto dumpLine = [this] (const juce::String& text)
    {
        if (conn().progress.descriptorDumpActive != 0 && m.events != nullptr)
            m.events->dumpTextArrived (text);
    };

    if (handle == -1)
    {
        clearHostDevice (index);

        // One look at the hub a second later covers every slot emptied meanwhile.
        conn().startOnce (Timer::hubLook, DeviceConnection::hubLookDelayMs);

        dumpLine (juce::String::formatted ("\nIdx %d -> No device connected", index));
    }
    else
    {
        // The record is copied, filled and written back. Fields outside this layout keep their
        // earlier values: deviceInstance up to 3.35, and vidPid up to 2.85.
        auto record = hostDevices()[index];
        record.deviceHandle = handle;
        record.hubPort = nibblePair (reply + 15);
        record.hubId = nibblePair (reply + 17);
        record.hubPortCount = nibblePair (reply + 19);

        int namePosition;

        if (above315)
        {
            record.inputCablesUsed = nibblePair (reply + 21);
            record.outputCablesUsed = nibblePair (reply + 23);
            record.inputCables = nibblePair (reply + 25);
            record.outputCables = nibblePair (reply + 27);
            const auto cable = nibblePair (reply + 29);
            // The low nibble is the cable index. The high nibble is read as the instance only
            // above 3.35.
            record.cableIndex = cable & 0x0F;

            if (m.hostFirmwareVersion > 3.35f)
                record.deviceInstance = (cable >> 4) & 0x0F;

            record.inputBufferSize = nibblePair (reply + 31);
            record.outputBufferSize = nibblePair (reply + 33);
            namePosition = 35;
        }
        else
        {
            // In the older layout each count is a single byte, using the low nibble, with outputs
            // before inputs.
            record.outputCablesUsed = reply[21] & 0x0F;
            record.inputCablesUsed = reply[22] & 0x0F;
            record.outputCables = reply[23] & 0x0F;
            record.inputCables = reply[24] & 0x0F;
            record.cableIndex = nibblePair (reply + 25);
            record.inputBufferSize = nibblePair (reply + 27);
            record.outputBufferSize = nibblePair (reply + 29);
            namePosition = 31;
        }

        // Sixteen name bytes, always ended by a zero in the seventeenth place.
        memcpy (record.name, reply + namePosition, 16);
        record.name[16] = 0;

        if (above285)
        {
            juce::uint8 vidSum = 0;
            record.vidPid = (juce::int32) unpackValue32 (reply + namePosition + 16, vidSum);
        }

        hostDevices()[index] = record;

        // %0X adds no padding, so the vid/pid and the buffer size print with as many hex digits as
        // they need.
        auto line = juce::String::formatted ("Idx %d -> vid/pid=%0X epSize %0X CN In used %d CN In real %d CN Out used %d CN Out real %d ",
                                             index, (unsigned) record.vidPid, (unsigned) record.outputBufferSize,
                                             (int) record.inputCablesUsed, (int) record.inputCables,
                                             (int) record.outputCablesUsed, (int) record.outputCables)
                  + record.getName();

        dumpLine ("\n" + line);

        // Posted as warningOnce each time a filled record leaves some hub's ports out of order.
        if (mayReorderOnBoot())
            showAlert ("Your connected USB-MIDI devices may be enumerated in a different order upon next boot, routing may be affected. Please use the port reservation function to lock the order of the ports to avoid any unexpected routing", true);
    }

    // Told for emptied and filled slots alike, after the table has changed.
    if (m.events != nullptr)
        m.events->hostRecordChanged (index);

    // Records that arrive meanwhile are reported by the same start.
    if (handle != -1)
        conn().startOnce (Timer::deviceReport, DeviceConnection::deviceReportDelayMs);

    return SYSX_OK;
}

void DeviceInfoReplies::startScheduledDeviceReport()
{
    // Does nothing while no user interface is set.
    if (m.userInterface != nullptr)
        m.userInterface->startDeviceReport();
}

bool DeviceInfoReplies::isReportScheduled() const
{
    return conn().isRunning (Timer::deviceReport);
}

void DeviceInfoReplies::lookAtTheHub()
{
    // Advises reconnecting the hub only when hasUnusedVirtualCables holds.
    if (hasUnusedVirtualCables())
        post (warningOnce, "Please disconnect and reconnect the USB hub to your " + m.productName
            + "\n\nOne of the connected devices was not using all its USB virtual cables, but after your disconnected another device there is some room to connect missing virtual cables");
}

int DeviceInfoReplies::parseDescriptorReply (const juce::uint8* reply, int length)
{
    // Byte 8 is the payload length in bytes, two to each value, and the reply is 12 bytes longer.
    // Example: 36 gives 18 values and a reply of 48.
    const int kind = reply[7];
    const int byteCount = reply[8];
    const int expectedLength = byteCount + 12;

    if (! endsAt (reply, length, expectedLength))
        return SYSX_END_MISSING;

    if (! checksumMatches (reply, expectedLength))
        return SYSX_CHECKSUM_ERROR;

    juce::Array<int> values;

    // With an odd byteCount, the last byte is left out.
    for (int i = 0; i + 1 < byteCount; i += 2)
        values.add (nibblePair (reply + 10 + i));

    auto append = [this] (const juce::String& text)
    {
        if (m.events != nullptr)
            m.events->dumpTextArrived (text);
    };

    switch (kind)
    {
        case SYSX_INFO_DEVICE_DESCRIPTOR:
        {
            append ("\n\nDevice descriptor:\n\n" + hexText (values, true) + "\n\nConfiguration descriptor:\n\n");

            if (m.events != nullptr)
                m.events->deviceDescriptorArrived();

            // The dump ends a while after its first device descriptor.
            conn().startOnce (Timer::dumpEnd, DeviceConnection::dumpEndDelayMs);
            break;
        }

        case SYSX_INFO_CONFIG_DESCRIPTOR:
            // These lines continue the block the device descriptor began. A newline is added when
            // the last row came out full (a count that is a multiple of ten, zero included).
            append (hexText (values, true) + (values.size() % 10 == 0 ? "\n" : ""));
            break;

        default:
        {
            juce::String characters;

            // Each value becomes one character, from its low byte.
            for (auto v : values)
                characters += juce::String::charToString ((juce::juce_wchar) (juce::uint8) v);

            const char* heading = kind == SYSX_INFO_VENDOR_STRING ? "\nVendor String: "
                                : kind == SYSX_INFO_PRODUCT_STRING ? "\n\nProduct String: "
                                                                   : "\nInfo: ";
            append (heading + characters + "\n");
            break;
        }
    }

    // Editors are turned on after every descriptor reply of any kind.
    if (m.userInterface != nullptr)
        m.userInterface->setEditorsEnabled (true);

    return SYSX_OK;
}

//==============================================================================
bool DeviceInfoReplies::hasUnusedVirtualCables() const
{
    // Looks only at the input slots. It skips empty ones and those with hubId 0xFF, and each of
    // those lowers counted below hostPorts.
    const int hostPorts = getNumUsbHostPorts();

    if (hostPorts == 0)
        return false;

    int counted = 0;
    bool mismatch = false;

    for (int i = 0; i < hostPorts; ++i)
    {
        const auto& record = hostDevices()[i];

        if (record.deviceHandle == -1 || record.hubId == 0xFF)
            continue;

        ++counted;

        // After the first mismatch, later records are only counted.
        if (mismatch)
            continue;

        int disabledIn = 0, disabledOut = 0;

        if (m.hostFirmwareVersion > 2.85f)
        {
            // Without a matching entry, all 32 bits stay set and nothing counts as disabled. Bits
            // 0 to 15 are outputs and bits 16 to 31 are inputs. Example: 0xFFFE7FFF clears bits 15
            // and 16, so one output and one input are disabled.
            juce::uint32 mask = 0xFFFFFFFFu;

            for (const auto& entry : m.portMasks)
            {
                if (entry.vidPid != -1 && entry.vidPid == record.vidPid)
                {
                    mask = entry.mask;
                    break;
                }
            }

            for (int bit = 0; bit < 16; ++bit)
            {
                if ((mask & (1u << bit)) == 0)         ++disabledOut;
                if ((mask & (1u << (bit + 16))) == 0)  ++disabledIn;
            }
        }

        // Example: 4 input cables, 2 used and 1 disabled add up to 3, not 4, so this is a
        // mismatch.
        if (record.inputCables != record.inputCablesUsed + disabledIn
             || record.outputCables != record.outputCablesUsed + disabledOut)
            mismatch = true;
    }

    // True only when some slot is counted, some slot is not, and a mismatch was found.
    return counted > 0 && counted < hostPorts && mismatch;
}

bool DeviceInfoReplies::mayReorderOnBoot() const
{
    const int hostPorts = getNumUsbHostPorts();

    // Above 3.05, any reservation with a vid/pid means the order is locked, so there is no
    // warning.
    if (m.hostFirmwareVersion > 3.05f)
        for (int i = 0; i < juce::jmin (2 * hostPorts, TableSizes::numPortReservations); ++i)
            if (m.portReservations[i].vidPid != -1)
                return false;

    // Within one hub, the product enumerates its ports in order: a lower hub port after a higher one may move on the next boot.
    auto outOfOrder = [this] (int first, int last, bool& anyBehindHub)
    {
        constexpr int maxHubs = 8;
        int hubIds[maxHubs];
        int lastPort[maxHubs];
        int numHubs = 0;
        anyBehindHub = false;

        for (int i = first; i < last; ++i)
        {
            const auto& record = hostDevices()[i];

            if (record.deviceHandle == -1 || record.hubId == 0xFF)
                continue;

            anyBehindHub = true;
            int hub = 0;

            // Linear search of the hubs seen so far in this range. The first record of a hub only
            // sets its last port.
            while (hub < numHubs && hubIds[hub] != record.hubId)
                ++hub;

            if (hub == numHubs)
            {
                if (numHubs == maxHubs)
                    continue;   // further hubs are not considered

                hubIds[numHubs] = record.hubId;
                lastPort[numHubs] = record.hubPort;
                ++numHubs;
                continue;
            }

            // Example: ports 3 and then 1 on the same hub give true.
            if (record.hubPort < lastPort[hub])
                return true;

            lastPort[hub] = record.hubPort;
        }

        return false;
    };

    bool anyBehindHub = false;

    if (outOfOrder (0, hostPorts, anyBehindHub))
        return true;

    // The output slots are looked at only when some input device sits behind a hub.
    if (! anyBehindHub)
        return false;

    // The output range is capped by the used record count, just as the slot index is.
    return outOfOrder (hostPorts, juce::jmin (2 * hostPorts, TableSizes::numUsedHostRecords), anyBehindHub);
}

void DeviceInfoReplies::clearHostDevice (int index)
{
    // Indices outside the table are ignored.
    if (juce::isPositiveAndBelow (index, TableSizes::numUsbHostRecords))
        hostDevices()[index].clear();
}

