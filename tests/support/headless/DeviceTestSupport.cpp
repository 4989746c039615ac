/*
 * Test support built around the single MidiController instance. resetDeviceForTest stops its
 * timer, closes its ports and clears its product, flags and tables. DeviceFixture::SetUp runs
 * pending messages, resets the device and hooks a RecordingUserInterface to it; TearDown resets it
 * again if it still exists, removes any virtual clock and runs what is left. makeReply and
 * makeReplyFromBytes build checksummed replies. WiredDeviceFixture records what the device sends
 * into the shared sent array, and deliver primes the awaited-reply state from a reply's header
 * before passing it to receiveMidi.
 */
#include "support/headless/DeviceTestSupport.h"
#include "support/headless/MessagePump.h"
#include "sim/VirtualDeviceClock.h"

void knowEveryItem (MidiController& d)
{
    // Marks every (kind, preset, item) combination as known, so tests of writes see every value as
    // if it had been read.
    for (int kind = 0; kind < ItemKnowledge::numKinds; ++kind)
        for (int preset = 0; preset < ItemKnowledge::numPresets; ++preset)
            for (int item = 0; item < ItemKnowledge::numItems; ++item)
                d.knowledge.setKnown (kind, preset, item, true);
}

void resetDeviceForTest (MidiController& d)
{
    // The timer and both ports are shut before any field is cleared, so no tick or incoming
    // message acts on the device while it is only half reset.
    d.stopTimer();
    d.closeInput();
    d.closeOutput();
    // The recorder is a fixture member that dies with its test, so the pointer is dropped here
    // rather than left to the next test.
    d.userInterface = nullptr;
    d.setProductCode (productNone);
    d.resetDeviceState();
    d.endFirmwareProgramming();
    d.upgradeInProgress = 0;
    d.manualConnect = 0;
    d.getConnectionProgress().presetChanged = 0;
    d.deviceFirmwareBeta = 0;
    d.hostFirmwareBeta = 0;
    d.inputIdentifier.clear();
    d.outputIdentifier.clear();
    d.setAcceptedInput ({});
    d.firmwareImageSize = 0;
    d.firmwareImageProductId = 255;
    d.firmwareImageAcceptance = {};
    d.warningShown = 0;
    d.infoShown = 0;
    std::fill (std::begin (d.firmwareImage), std::end (d.firmwareImage), (juce::uint8) 0xFF);

    // Each preset row gets its router masks, filters, mapper records (default-constructed), name
    // words and per-preset flags cleared.
    for (int p = 0; p < MidiController::numPresetRows; ++p)
    {
        for (auto& row : d.routerMasks[p])      row = 0;
        for (auto& entry : d.filterChannels[p]) entry = 0;
        for (auto& entry : d.filterStatus[p])   entry = 0;
        for (auto& mapper : d.mapperRecords[p]) mapper = MapperRecord();
        for (auto& word : d.presetNames[p])     word = 0;
        d.trsType[p] = d.sync24[p] = d.powerDown[p] = 0;
    }

    // These tables reset to their own non-zero defaults, with -1 in the first field, rather than
    // to zero.
    for (auto& entry : d.usbDevicePortMasks) entry = { -1, 0xFFFFFFFFu };
    for (auto& entry : d.portReservations)   entry = { -1, 0x007F };
    for (auto& curve : d.userCurves)         for (auto& w : curve) w = 0;
    for (auto& w : d.usbProductName)         w = 0;
}

void DeviceFixture::SetUp()
{
    // Drop whatever an earlier test left queued (replies, status texts).
    MessagePump::runWaiting();
    // A fatal assertion ends SetUp here, so the reset and the recorder hookup never touch a null
    // instance, and gtest skips the test body.
    ASSERT_NE (MidiController::getInstance(), nullptr) << "the device object was deleted by an earlier test in this process";
    // The reset comes before the recorder is attached because the reset sets userInterface to
    // null.
    resetDeviceForTest (device());
    device().userInterface = &ui;
}

void DeviceFixture::TearDown()
{
    // A test that built a main component has seen the device object deleted with it.
    if (auto* d = MidiController::getInstance())
        resetDeviceForTest (*d);

    // Back to real time; what still waited on the virtual clock is dropped with it.
    DeviceClock::install (nullptr);
    // Runs the messages posted during teardown so they cannot reach the next test.
    MessagePump::runWaiting();
}

juce::uint32 deviceClockNow()
{
    // Truncated to 32 bits, so the value wraps after 2^32 ms, about 49.7 days.
    return (juce::uint32) DeviceClock::get().getMilliseconds();
}

std::shared_ptr<VirtualDeviceClock> DeviceFixture::useVirtualTime()
{
    // One clock for the whole test: the timers started on it so far keep their deadlines.
    if (auto installed = VirtualDeviceClock::getInstalled())
        return installed;

    // A new clock is made only when none is installed, so a second call in the same test returns
    // the first clock.
    auto clock = std::make_shared<VirtualDeviceClock>();
    DeviceClock::install (clock);
    return clock;
}

void DeviceFixture::connectProduct (int code, float hostFirmware, float deviceFirmware)
{
    device().setProductCode (code);
    device().deviceMode = 1;
    device().hostFirmwareVersion = hostFirmware;
    // Formats with one decimal place, so the default 7.105f gives the text "7.1" while the float
    // keeps 7.105.
    device().hostFirmwareText = juce::String (hostFirmware, 1);
    device().deviceFirmwareVersion = deviceFirmware;
    device().deviceFirmwareText = juce::String (deviceFirmware, 1);
    device().serialText = "000000010000000200000003";
    device().knowledge.forgetAll();   // an identification knows none of the product's settings
}

bool DeviceFixture::pumpUntil (std::function<bool()> predicate, int timeoutMs)
{
    return MessagePump::runUntil (predicate, timeoutMs);
}

bool DeviceFixture::pumpUntilWithTheClockStill (std::function<bool()> predicate, int timeoutMs)
{
    return MessagePump::runUntilWithTheClockStill (predicate, timeoutMs);
}

void DeviceFixture::pump (int milliseconds)
{
    MessagePump::runFor (milliseconds);
}

juce::String hexBytes (const juce::uint8* data, int size)
{
    juce::StringArray parts;

    // Each byte becomes two upper-case hex digits, so 0x0F gives "0F", and the results are joined
    // by single spaces.
    for (int i = 0; i < size; ++i)
        parts.add (juce::String::toHexString ((int) data[i]).paddedLeft ('0', 2).toUpperCase());

    return parts.joinIntoString (" ");
}

juce::String hexBytes (const juce::MidiMessage& message)
{
    return hexBytes (message.getRawData(), message.getRawDataSize());
}

std::vector<juce::uint8> packed32 (juce::uint32 value)
{
    // The vector is sized to 5 bytes before packValue32 writes through data(); packed16 does the
    // same with 3 bytes.
    std::vector<juce::uint8> bytes (5);
    packValue32 (value, bytes.data());
    return bytes;
}

std::vector<juce::uint8> packed16 (juce::uint16 value)
{
    std::vector<juce::uint8> bytes (3);
    packValue16 (value, bytes.data());
    return bytes;
}

juce::MidiMessage makeReplyFromBytes (int idByte, int type, int kind, const std::vector<juce::uint8>& body, bool goodChecksum)
{
    // Eight header bytes: byte 5 is the id, byte 6 is the type with 0x40 set, and byte 7 is the
    // kind.
    std::vector<juce::uint8> bytes { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, (juce::uint8) idByte, (juce::uint8) (0x40 | type), (juce::uint8) kind };
    bytes.insert (bytes.end(), body.begin(), body.end());
    // The checksum is given start index 6 and the length so far, before the checksum byte and F7
    // are appended.
    auto checksum = sysexChecksum (bytes.data(), 6, (int) bytes.size());
    // A bad checksum is the good one plus one, masked to 7 bits, so it always differs: 0x7F
    // becomes 0x00.
    bytes.push_back (goodChecksum ? checksum : (juce::uint8) ((checksum + 1) & 0x7F));
    bytes.push_back (0xF7);
    return juce::MidiMessage (bytes.data(), (int) bytes.size());
}

juce::MidiMessage makeReply (int idByte, int type, int kind, std::initializer_list<int> body, bool goodChecksum)
{
    std::vector<juce::uint8> bytes;
    for (auto b : body)
        bytes.push_back ((juce::uint8) b);
    return makeReplyFromBytes (idByte, type, kind, bytes, goodChecksum);
}

void WiredDeviceFixture::SetUp()
{
    DeviceFixture::SetUp();
    // The recording output shares the fixture's sent array, and the accepted input is the same id
    // that deliverUnsolicited passes to receiveMidi.
    device().midiOutput = std::make_unique<RecordingOutput> (sent);
    device().setAcceptedInput (inputId);
}

void WiredDeviceFixture::deliver (const juce::MidiMessage& reply)
{
    const auto* bytes = reply.getRawData();

    // Ten bytes is the shortest reply makeReply builds (8 header bytes, checksum, F7), and byte 9
    // is read below.
    if (reply.getRawDataSize() >= 10)
    {
        auto& awaited = device().awaitedReply;
        awaited.core = bytes[5];
        // The low nibble drops the 0x40 that makeReplyFromBytes set on the type byte.
        awaited.type = bytes[6] & 0x0F;
        awaited.kind = bytes[7];
        // For reads and writes, byte 9 is the second body byte, the item; other types wait for
        // item -1.
        awaited.item = (awaited.type == SYSX_TYPE_READ || awaited.type == SYSX_TYPE_WRITE) ? bytes[9] : -1;
        // Takes the current generation from pendingRequests so the reply matches the request now
        // pending for that kind and item.
        awaited.generation = device().pendingRequests.getGeneration (awaited.kind, awaited.item);
        awaited.answered = false;
        device().waitingForReply = 1;
    }

    deliverUnsolicited (reply);
}

void WiredDeviceFixture::deliverUnsolicited (const juce::MidiMessage& message)
{
    device().receiveMidi (inputId, message);
    // Runs the message-thread work that receiveMidi posted before the test checks the result.
    MessagePump::runWaiting();
}

juce::StringArray WiredDeviceFixture::sentHex() const
{
    juce::StringArray result;
    for (auto& m : *sent)
        result.add (hexBytes (m));
    return result;
}
