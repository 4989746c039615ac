/*
 * Tests SimulatedProduct's answers to the tool's SysEx requests, together with the port system
 * that carries them. Requests are built here as a fixed head, id, type and kind, then count, item
 * and packed values, a checksum and F7. Replies are read back at fixed positions. handleRequest is
 * called directly for the request rules, settings, identity, host records, flash programming and
 * spoiling switches. The port tests go through SimulatedMidiPortSystem instead: the product
 * answers on its own thread with optional delays, re-enumerates on restart, and drops traffic when
 * unplugged or when opening is made to fail.
 */
#include <gtest/gtest.h>

#include "sim/SimulatedMidiPortSystem.h"
#include "support/headless/MessagePump.h"

namespace
{
    using Bytes = std::vector<int>;

    // Ids of the Jorvek's host core and device core; requests for settings go to one or the other.
    constexpr int jorvekHost = 38;
    constexpr int jorvekDevice = 39;

    juce::MemoryBlock sysex (int id, int type, int kind, const Bytes& body = {})
    {
        std::vector<juce::uint8> bytes { 0xF0, 0x00, 0x4B, 0x1D, 0x0F, (juce::uint8) id, (juce::uint8) type, (juce::uint8) kind };

        for (auto b : body)
            bytes.push_back ((juce::uint8) b);

        // The checksum is taken before F7 is appended, over the length reached at that point.
        bytes.push_back (sysexChecksum (bytes.data(), 6, (int) bytes.size()));
        bytes.push_back (0xF7);
        return { bytes.data(), bytes.size() };
    }

    // Packs a 32-bit value into the five bytes packValue32 writes.
    Bytes packed32 (juce::uint32 value)
    {
        juce::uint8 bytes[5];
        packValue32 (value, bytes);
        return { bytes, bytes + 5 };
    }

    // The 16-bit form takes three bytes.
    Bytes packed16 (juce::uint16 value)
    {
        juce::uint8 bytes[3];
        packValue16 (value, bytes);
        return { bytes, bytes + 3 };
    }

    Bytes join (std::initializer_list<Bytes> parts)
    {
        Bytes all;

        for (auto& part : parts)
            all.insert (all.end(), part.begin(), part.end());

        return all;
    }

    // Concatenates the five-byte form of each value in order.
    Bytes words (std::initializer_list<juce::uint32> values)
    {
        Bytes all;

        for (auto v : values)
            all = join ({ all, packed32 (v) });

        return all;
    }

    Bytes bytesOf (const juce::MemoryBlock& block)
    {
        auto* data = static_cast<const juce::uint8*> (block.getData());
        return { data, data + block.getSize() };
    }

    const juce::uint8* dataOf (const juce::MemoryBlock& block)
    {
        return static_cast<const juce::uint8*> (block.getData());
    }

    // Unpacks the five-byte value starting at position. The running sum that unpackValue32 updates
    // is not used here.
    juce::uint32 valueAt (const juce::MemoryBlock& block, int position)
    {
        juce::uint8 sum = 0;
        return unpackValue32 (dataOf (block) + position, sum);
    }

    // Ten bytes is the shortest message: eight header bytes, the checksum and F7. The byte before
    // F7 must equal the checksum from position 6 over the rest.
    bool hasValidChecksum (const juce::MemoryBlock& block)
    {
        auto* b = dataOf (block);
        auto n = (int) block.getSize();
        return n >= 10 && b[0] == 0xF0 && b[n - 1] == 0xF7 && b[n - 2] == sysexChecksum (b, 6, n - 2);
    }

    SimulatedProduct::Config jorvekConfig (int hostMajor = 4, int hostMinor = 6)
    {
        SimulatedProduct::Config config;
        config.productCode = productJorvek;
        config.hostFirmware = { hostMajor, hostMinor };
        // Firmware versions and serial words that the identity test reads back from replies.
        config.deviceFirmware = { 7, 1 };
        config.bootloaderFirmware = { 1, 2 };
        config.serial[0] = 0x01234567;
        config.serial[1] = 0x89ABCDEF;
        config.serial[2] = 0xFEDCBA98;
        return config;
    }

    /** The status byte of a programming acknowledgement (-1 when the answer is not one). */
    int programmingStatus (SimulatedProduct& product, const juce::MemoryBlock& request)
    {
        // Accepts only a single 11-byte reply with a valid checksum. Its type byte must be 0x44
        // and its kind must echo the request's kind; the status is byte 8, and any other answer
        // gives -1.
        auto replies = product.handleRequest (request);

        if (replies.size() != 1 || replies[0].getSize() != 11 || ! hasValidChecksum (replies[0]))
            return -1;

        auto* reply = dataOf (replies.getReference (0));
        return (reply[6] == 0x44 && reply[7] == dataOf (request)[7]) ? reply[8] : -1;
    }

    juce::MemoryBlock writeBlockRequest (int id, const std::vector<juce::uint32>& blockWords)
    {
        // The body is the word count, then each word in its five-byte form.
        Bytes body { (int) blockWords.size() };

        for (auto w : blockWords)
            body = join ({ body, packed32 (w) });

        return sysex (id, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_WRITE, body);
    }

    /** Collects what an opened input receives, from whatever thread delivers it. */
    struct ReceivedMessages
    {
        SimulatedMidiPortSystem::Receiver receiver()
        {
            return [this] (const juce::String& source, const juce::MidiMessage& message)
            {
                const std::lock_guard<std::mutex> sl (lock);
                sources.add (source);
                messages.add ({ message.getRawData(), (size_t) message.getRawDataSize() });
                // Stays true once any delivery has come on the message thread, so one call there
                // is enough to fail the check.
                onMessageThread = onMessageThread || juce::MessageManager::getInstance()->isThisTheMessageThread();
            };
        }

        juce::Array<juce::MemoryBlock> get()
        {
            const std::lock_guard<std::mutex> sl (lock);
            return messages;
        }

        std::mutex lock;
        juce::StringArray sources;
        juce::Array<juce::MemoryBlock> messages;
        bool onMessageThread = false;
    };

    juce::MidiMessage midiOf (const juce::MemoryBlock& block)
    {
        return { block.getData(), (int) block.getSize() };
    }
}

//==============================================================================
TEST (SimulatedProductRequests, AnswersNothingToAnInvalidRequest)
{
    SimulatedProduct product (jorvekConfig());

    auto identity = sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY);
    // The unchanged identity request is answered, so each empty result below comes from that
    // case's single change.
    ASSERT_EQ (1, product.handleRequest (identity).size());

    // The block is taken by value, so the shared identity request stays intact.
    auto withByte = [] (juce::MemoryBlock block, int position, int value)
    {
        static_cast<juce::uint8*> (block.getData())[position] = (juce::uint8) value;
        return block;
    };

    auto withoutLastByte = [] (juce::MemoryBlock block)
    {
        block.setSize (block.getSize() - 1);
        return block;
    };

    // The identity request has no body, so byte 8 is its checksum and byte 9 its F7; the "wrong
    // checksum" case overwrites byte 8.
    const struct { const char* what; juce::MemoryBlock request; } cases[] =
    {
        { "first byte not F0",                    withByte (identity, 0, 0xF1) },
        { "other manufacturer",                   withByte (identity, 2, 0x4C) },
        { "byte 4 not 0F",                        withByte (identity, 4, 0x0E) },
        { "another product's id",                 sysex (42, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY) },
        { "bootloader id while the application runs", sysex (0, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY) },
        { "type 5",                               sysex (jorvekHost, 5, 0) },
        { "reply type",                           sysex (jorvekHost, 0x41, 0) },
        { "unknown command kind",                 sysex (jorvekHost, SYSX_TYPE_COMMAND, 4) },
        { "unknown information kind",             sysex (jorvekHost, SYSX_TYPE_INFO, 2) },
        { "one byte too many",                    sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, { 0 }) },
        { "missing F7",                           withoutLastByte (identity) },
        { "wrong checksum",                       withByte (identity, 8, 0x7F) },
        { "data byte above 7F",                   sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 0x80 }) },
        { "read with the wrong count",            sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 2, 0 }) },
        { "read of kind 12",                      sysex (jorvekHost, SYSX_TYPE_READ, kindLfo, { 1, 0 }) },
        { "read of kind 14",                      sysex (jorvekHost, SYSX_TYPE_READ, 14, { 1, 0 }) },
        { "write one byte short",                 sysex (jorvekHost, SYSX_TYPE_WRITE, kindRouter, { 1, 0, 1, 2, 3, 4 }) },
        { "channel filter written as 32 bits",   sysex (jorvekHost, SYSX_TYPE_WRITE, kindChannelFilter, join ({ { 1, 0 }, packed32 (1) })) },
        { "USB product name to the host core",    sysex (jorvekHost, SYSX_TYPE_READ, kindUsbProductName, { 6, 0 }) },
        { "router read to the device core",       sysex (jorvekDevice, SYSX_TYPE_READ, kindRouter, { 1, 0 }) },
        { "Sync-24 on a product without it",      sysex (jorvekHost, SYSX_TYPE_READ, kindSync24, { 1, 0 }) },
        { "programming while the application runs", sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_START) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_TRUE (product.handleRequest (c.request).isEmpty());
    }
}

TEST (SimulatedProductRequests, CommandsAreAcknowledged)
{
    SimulatedProduct product (jorvekConfig());

    auto settings = product.getSettings();
    settings.routerMasks[0][0] = 0xABCD;
    product.setSettings (settings);

    // Row 0 of preset 0 is changed first so the reset can be seen clearing it.
    auto reset = product.handleRequest (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_FACTORY_RESET));
    ASSERT_EQ (1, reset.size());
    // A command acknowledgement echoes the kind with type 0x40 and a single status byte 0.
    EXPECT_EQ (bytesOf (sysex (jorvekHost, 0x40, SYSX_CMD_FACTORY_RESET, { 0 })), bytesOf (reset[0]));
    EXPECT_EQ (0u, product.getSettings().routerMasks[0][0]);
    EXPECT_EQ (0x50726573u, product.getSettings().presetNames[0][0]);   // "Pres"
    EXPECT_EQ (0x65742036u, product.getSettings().presetNames[5][1]);   // "et 6"

    auto endOfRead = product.handleRequest (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ));
    ASSERT_EQ (1, endOfRead.size());
    EXPECT_EQ (bytesOf (sysex (jorvekHost, 0x40, SYSX_CMD_END_OF_READ, { 0 })), bytesOf (endOfRead[0]));

    // The dump: the acknowledgement, then the descriptors and strings (86 configuration bytes in two pieces).
    auto dump = product.handleRequest (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_DESCRIPTOR_DUMP));
    // The acknowledgement plus six replies. Byte 7 of each reply is its kind and byte 8 its
    // payload length, so each reply is that length plus 12 bytes.
    ASSERT_EQ (7, dump.size());
    EXPECT_EQ (11u, dump[0].getSize());
    const int dumpKinds[] = { 3, 4, 4, 6, 7, 8 };

    for (int i = 0; i < 6; ++i)
    {
        auto* reply = dataOf (dump.getReference (i + 1));
        EXPECT_EQ (dumpKinds[i], reply[7]);
        EXPECT_EQ ((size_t) reply[8] + 12, dump[i + 1].getSize());
        EXPECT_TRUE (hasValidChecksum (dump[i + 1]));
    }

    // nibblePair reads the two bytes at offset 10 as one value.
    EXPECT_EQ (0x12, nibblePair (dataOf (dump[1]) + 10));   // device descriptor length byte
    EXPECT_EQ ('K', nibblePair (dataOf (dump[4]) + 10));    // "Kelmora"

    // Closing the connection gets no reply and, unlike a restart, asks for no re-enumeration.
    EXPECT_TRUE (product.handleRequest (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_CLOSE_CONNECTION)).isEmpty());
    EXPECT_FALSE (product.takeReenumerationRequest());
}

//==============================================================================
TEST (SimulatedProductSettings, ReadGivesBackWhatWasWritten)
{
    // Each case writes and then reads one item. The host firmware version chooses the layout: on
    // 3.3 the reservation ends in one byte, on 4.6 in a 16-bit cable field. The USB product name
    // goes to the device core, since the host core does not answer it.
    const struct { const char* what; int hostMajor, hostMinor, id, kind, count, item; Bytes payload; } cases[] =
    {
        { "router, last row",          4, 6, jorvekHost, kindRouter,          1, 29, packed32 (0x80000001) },
        { "channel filter, last output", 4, 6, jorvekHost, kindChannelFilter, 1, 59, packed16 (0xFFFF) },
        { "message filter",            4, 6, jorvekHost, kindMessageFilter,   1, 40, packed32 (0x0003FFFF) },
        { "mapper 24 from 4.5",        4, 6, jorvekHost, kindMapper,          6, 23, words ({ 1, 2, 3, 0x5A000187, 5, 0xFFFFFFFF }) },
        { "preset setting",            4, 6, jorvekHost, kindPresetSetting,   1, 0,  packed32 (0x01004302) },
        { "TRS types",                 4, 6, jorvekHost, kindTrsType,         1, 0,  packed32 (0x00018000) },
        { "power-down",                4, 6, jorvekHost, kindPowerDown,       1, 0,  packed32 (0x000000F2) },
        { "preset name",               4, 6, jorvekHost, kindPresetName,      4, 5,  words ({ 0x4C697665, 0x20536574, 0, 0 }) },
        { "USB device port mask",      4, 6, jorvekHost, kindUsbDevicePorts,  2, 15, words ({ 0x12345678, 0xFFFE0003 }) },
        { "reservation, 16-bit cable", 4, 6, jorvekHost, kindPortReservation, 2, 31, join ({ packed32 (0x0FFF0001), packed16 (0x0102) }) },
        { "reservation, one byte",     3, 3, jorvekHost, kindPortReservation, 2, 0,  join ({ packed32 (0x0FFF0001), { 0x05 } }) },
        { "user curve",                4, 6, jorvekHost, kindVelocityCurve,   32, 3, words ({ 0x7F7F7F7F, 0x01020304, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                                        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7C7D7E7F }) },
        { "USB product name",          4, 6, jorvekDevice, kindUsbProductName, 6, 0, words ({ 0x4D792047, 0x65617200, 0, 0, 0, 0 }) },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SimulatedProduct product (jorvekConfig (c.hostMajor, c.hostMinor));
        const Bytes countAndItem { c.count, c.item };

        auto ack = product.handleRequest (sysex (c.id, SYSX_TYPE_WRITE, c.kind, join ({ countAndItem, c.payload })));
        ASSERT_EQ (1, ack.size());
        // A write acknowledgement has type 0x43 and carries only the count and item, not the
        // values.
        EXPECT_EQ (bytesOf (sysex (c.id, 0x43, c.kind, countAndItem)), bytesOf (ack[0]));

        // A read reply is laid out exactly as the write request.
        auto reply = product.handleRequest (sysex (c.id, SYSX_TYPE_READ, c.kind, countAndItem));
        ASSERT_EQ (1, reply.size());
        EXPECT_EQ (bytesOf (sysex (c.id, 0x42, c.kind, join ({ countAndItem, c.payload }))), bytesOf (reply[0]));
    }
}

TEST (SimulatedProductSettings, PerPresetKindsUseTheCurrentPreset)
{
    SimulatedProduct product (jorvekConfig());
    auto writeRouterRow = [&] (juce::uint32 mask) { product.handleRequest (sysex (jorvekHost, SYSX_TYPE_WRITE, kindRouter, join ({ { 1, 3 }, packed32 (mask) }))); };
    // The value sits at position 10, after eight header bytes, the count and the item.
    auto readRouterRow = [&] { return valueAt (product.handleRequest (sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 3 }))[0], 10); };

    writeRouterRow (0x11);
    // The low byte of the preset word selects the preset, so 0x4302 makes preset 2 current and
    // later per-preset writes go there.
    product.handleRequest (sysex (jorvekHost, SYSX_TYPE_WRITE, kindPresetSetting, join ({ { 1, 0 }, packed32 (0x4302) })));
    EXPECT_EQ (2, product.getCurrentPreset());
    writeRouterRow (0x22);

    EXPECT_EQ (0x11u, product.getSettings().routerMasks[0][3]);
    EXPECT_EQ (0x22u, product.getSettings().routerMasks[2][3]);
    EXPECT_EQ (0x22u, readRouterRow());

    // A preset the product does not have (Jorvek: 6) keeps the current one.
    product.handleRequest (sysex (jorvekHost, SYSX_TYPE_WRITE, kindPresetSetting, join ({ { 1, 0 }, packed32 (0x4307) })));
    EXPECT_EQ (2, product.getCurrentPreset());
}

TEST (SimulatedProductSettings, PresetChangedOnTheProductIsReportedOnce)
{
    SimulatedProduct product (jorvekConfig());
    auto readPresetWord = [&] { return valueAt (product.handleRequest (sysex (jorvekHost, SYSX_TYPE_READ, kindPresetSetting, { 1, 0 }))[0], 10); };

    EXPECT_EQ (0x4300u, readPresetWord());

    product.changePresetOnProduct (4);
    // The first read after a change made on the product carries the top bit set; the second read
    // shows it cleared, so the change is reported once.
    EXPECT_EQ (0x80004304u, readPresetWord());
    EXPECT_EQ (0x4304u, readPresetWord());
}

TEST (SimulatedProductSettings, ItemsBeyondTheProductAreAnsweredOnlyWhenSwitchedOn)
{
    SimulatedProduct jorvek (jorvekConfig());
    const auto readRow30 = sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 30 });
    const auto writeRow30 = sysex (jorvekHost, SYSX_TYPE_WRITE, kindRouter, join ({ { 1, 30 }, packed32 (7) }));

    // Row 30 and preset-name item 6 lie beyond the Jorvek's rows and presets, so neither read nor
    // write is answered.
    EXPECT_TRUE (jorvek.handleRequest (readRow30).isEmpty());
    EXPECT_TRUE (jorvek.handleRequest (writeRow30).isEmpty());
    EXPECT_TRUE (jorvek.handleRequest (sysex (jorvekHost, SYSX_TYPE_READ, kindPresetName, { 4, 6 })).isEmpty());

    SimulatedProduct::Faults faults;
    faults.answerOutOfRange = true;
    jorvek.setFaults (faults);

    // With answerOutOfRange the write is acknowledged, yet the read answers item 30 with value 0,
    // so the write was not stored.
    EXPECT_EQ (1, jorvek.handleRequest (writeRow30).size());
    auto reply = jorvek.handleRequest (readRow30);
    ASSERT_EQ (1, reply.size());
    EXPECT_EQ (30, dataOf (reply[0])[9]);
    EXPECT_EQ (0u, valueAt (reply[0], 10));

    // The largest product has 44 inputs: rows beyond the tool's 36 are its own.
    auto norrimConfig = jorvekConfig();
    norrimConfig.productCode = productNorrim;
    SimulatedProduct norrim (norrimConfig);
    // Id 42 addresses the Norrim here. Rows 0 to 43 exist, so row 43 keeps its value and row 44 is
    // not answered.
    norrim.handleRequest (sysex (42, SYSX_TYPE_WRITE, kindRouter, join ({ { 1, 43 }, packed32 (9) })));
    EXPECT_EQ (9u, valueAt (norrim.handleRequest (sysex (42, SYSX_TYPE_READ, kindRouter, { 1, 43 }))[0], 10));
    EXPECT_TRUE (norrim.handleRequest (sysex (42, SYSX_TYPE_READ, kindRouter, { 1, 44 })).isEmpty());
}

//==============================================================================
TEST (SimulatedProductIdentity, EachCoreAndTheBootloaderAnswer)
{
    struct Expected { int idByte, major, minor, processorId; };

    auto identityOf = [] (SimulatedProduct& product, int id) -> Expected
    {
        auto replies = product.handleRequest (sysex (id, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY));

        // An identity reply is 30 bytes. Anything else yields -1 in every field, so the comparison
        // fails.
        if (replies.size() != 1 || replies[0].getSize() != 30 || ! hasValidChecksum (replies[0]))
            return { -1, -1, -1, -1 };

        auto* reply = dataOf (replies.getReference (0));
        EXPECT_EQ (0x41, reply[6]);
        EXPECT_EQ (0x01234567u, valueAt (replies[0], 13));
        EXPECT_EQ (0x89ABCDEFu, valueAt (replies[0], 18));
        EXPECT_EQ (0xFEDCBA98u, valueAt (replies[0], 23));
        // Major and minor come from the high and low nibble of the value at 9; the processor id
        // comes from 11.
        const auto version = nibblePair (reply + 9);
        return { reply[5], version >> 4, version & 0x0F, nibblePair (reply + 11) };
    };

    auto same = [] (Expected a, Expected b)
    {
        return a.idByte == b.idByte && a.major == b.major && a.minor == b.minor && a.processorId == b.processorId;
    };

    SimulatedProduct product (jorvekConfig());
    EXPECT_TRUE (same ({ 38, 4, 6, 38 }, identityOf (product, jorvekHost)));
    EXPECT_TRUE (same ({ 39, 7, 1, 39 }, identityOf (product, jorvekDevice)));

    // Restarted by the device core: the bootloader programs the device core.
    EXPECT_TRUE (product.handleRequest (sysex (jorvekDevice, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER)).isEmpty());
    EXPECT_TRUE (product.isBootloaderRunning());
    EXPECT_TRUE (same ({ 0, 1, 2, 39 }, identityOf (product, 0)));
    EXPECT_TRUE (same ({ 0, 1, 2, 39 }, identityOf (product, jorvekHost)));

    auto config = jorvekConfig();
    config.startInBootloader = true;
    SimulatedProduct startedInBootloader (config);
    // Started in the bootloader, it reports the host core's processor id 38.
    EXPECT_TRUE (same ({ 0, 1, 2, 38 }, identityOf (startedInBootloader, 0)));

    // bootloaderProcessorId overrides the reported processor id.
    config.bootloaderProcessorId = 0xFF;
    SimulatedProduct anonymousBootloader (config);
    EXPECT_TRUE (same ({ 0, 1, 2, 0xFF }, identityOf (anonymousBootloader, 0)));
}

TEST (SimulatedProductIdentity, OnlyTheDorvinAnswersTheModuleQuery)
{
    auto config = jorvekConfig();
    config.productCode = productDorvin;
    config.wirelessModule = 0x2A;
    SimulatedProduct dorvin (config);

    // Id 31 addresses the Dorvin. Its 13-byte reply carries the configured module byte at 9.
    auto replies = dorvin.handleRequest (sysex (31, SYSX_TYPE_INFO, SYSX_CMD_MODULE_INFO));
    ASSERT_EQ (1, replies.size());
    EXPECT_EQ (13u, replies[0].getSize());
    EXPECT_EQ (0x2A, nibblePair (dataOf (replies[0]) + 9));
    EXPECT_TRUE (hasValidChecksum (replies[0]));

    SimulatedProduct jorvek (jorvekConfig());
    EXPECT_TRUE (jorvek.handleRequest (sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_MODULE_INFO)).isEmpty());
}

//==============================================================================
TEST (SimulatedProductHostRecords, RecordLayoutFollowsTheHostFirmware)
{
    // Record length by host firmware: 49 bytes up to 2.8, 54 from 2.9, 58 from 3.2. From 3.4 the
    // second identical device reports instance 1.
    const struct { int major, minor; size_t length; int instanceOfSecondDevice; } cases[] =
    {
        { 2, 8, 49, 0 },
        { 2, 9, 54, 0 },
        { 3, 1, 54, 0 },
        { 3, 2, 58, 0 },
        { 3, 4, 58, 1 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.major) + "." + juce::String (c.minor));
        SimulatedProduct product (jorvekConfig (c.major, c.minor));

        SimulatedProduct::UsbDeviceSpec spec;
        spec.vidPid = 0x0FFF0042;
        spec.name = "Pad Controller";

        int firstHandle = 0;
        auto first = product.attachUsbDevice (spec, &firstHandle);
        auto second = product.attachUsbDevice (spec);

        // One input slot and one output slot each: inputs are records 0.., outputs 16.. on the Jorvek.
        ASSERT_EQ (2, first.size());
        ASSERT_EQ (2, second.size());
        EXPECT_EQ (0, dataOf (first[0])[9]);
        EXPECT_EQ (16, dataOf (first[1])[9]);
        EXPECT_EQ (1, dataOf (second[0])[9]);

        for (auto& record : { first[0], second[1] })
        {
            EXPECT_EQ (c.length, record.getSize());
            EXPECT_TRUE (hasValidChecksum (record));
        }

        // The record carries the device handle returned through firstHandle at position 10.
        EXPECT_EQ ((juce::uint32) firstHandle, valueAt (first[0], 10));

        if (c.length == 58)
        {
            // In the 58-byte layout the vid/pid word is at 51 and the name starts at 35; shorter
            // layouts start the name at 31.
            EXPECT_EQ (0x0FFF0042u, valueAt (first[0], 51));
            EXPECT_EQ ('P', dataOf (first[0])[35]);
            EXPECT_EQ (c.instanceOfSecondDevice, nibblePair (dataOf (second[0]) + 29) >> 4);
        }
        else
        {
            EXPECT_EQ ('P', dataOf (first[0])[31]);
        }

        // Detaching clears both records, each sent as a 17-byte record with handle 0xFFFFFFFF.
        auto detached = product.detachUsbDevice (firstHandle);
        ASSERT_EQ (2, detached.size());
        EXPECT_EQ (17u, detached[0].getSize());
        EXPECT_EQ (0xFFFFFFFFu, valueAt (detached[0], 10));
        EXPECT_TRUE (hasValidChecksum (detached[0]));
    }
}

TEST (SimulatedProductHostRecords, RecordsAreSentAgainAfterEndOfReadAndPortWrites)
{
    SimulatedProduct product (jorvekConfig());

    // Two output cables: they reach the product on host inputs 1 and 2.
    SimulatedProduct::UsbDeviceSpec spec;
    spec.vidPid = 0x0FFF0042;
    spec.inputCables = 0;
    spec.outputCables = 2;
    spec.hubId = 1;
    spec.hubPort = 2;
    product.attachUsbDevice (spec);

    // Records 0 and 1 hold cables 0 and 1, and output record 16 stays free with handle -1.
    EXPECT_EQ (2, product.getHostRecord (0).outputCablesUsed);
    EXPECT_EQ (1, product.getHostRecord (1).cableIndex);
    EXPECT_EQ (-1, product.getHostRecord (16).deviceHandle);

    auto endOfRead = product.handleRequest (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ));
    // End of read re-sends the occupied records, 0 and 1, after the acknowledgement.
    ASSERT_EQ (3, endOfRead.size());
    EXPECT_EQ (0, dataOf (endOfRead[1])[9]);
    EXPECT_EQ (1, dataOf (endOfRead[2])[9]);

    // Disabling output cable 2 (mask bit 1) frees its slot: the acknowledgement, then slots 0 and 1.
    auto write = product.handleRequest (sysex (jorvekHost, SYSX_TYPE_WRITE, kindUsbDevicePorts,
                                               join ({ { 2, 0 }, words ({ 0x0FFF0042, 0xFFFFFFFD }) })));
    // The mask 0xFFFFFFFD clears bit 1. The replies are a 12-byte acknowledgement, record 0
    // re-sent in full at 58 bytes, and record 1 freed at 17 bytes.
    ASSERT_EQ (3, write.size());
    EXPECT_EQ (12u, write[0].getSize());
    EXPECT_EQ (58u, write[1].getSize());
    EXPECT_EQ (17u, write[2].getSize());
    EXPECT_EQ (1, product.getHostRecord (0).outputCablesUsed);
    EXPECT_EQ (-1, product.getHostRecord (1).deviceHandle);

    // Reserving input slot 5 for the device's first cable moves that cable there.
    write = product.handleRequest (sysex (jorvekHost, SYSX_TYPE_WRITE, kindPortReservation,
                                          join ({ { 2, 5 }, packed32 (0x0FFF0042), packed16 (0x0000) })));
    // Reserving slot 5 moves cable 0 from record 0 to record 5. The result is three messages
    // again, here checked only by count.
    EXPECT_EQ (3, write.size());
    EXPECT_EQ (-1, product.getHostRecord (0).deviceHandle);
    EXPECT_EQ (0, product.getHostRecord (5).cableIndex);

    auto notice = product.makeDeviceResetNotice();
    // Both notices are sent unasked with type 0x41; the USB error carries its code as a single
    // byte.
    EXPECT_EQ (bytesOf (sysex (jorvekHost, 0x41, SYSX_INFO_DEVICE_RESET)), bytesOf (notice));
    EXPECT_EQ (bytesOf (sysex (jorvekHost, 0x41, SYSX_INFO_USB_ERROR, { 3 })), bytesOf (product.makeUsbError (3)));
}

//==============================================================================
TEST (SimulatedProductProgramming, ImageIsProgrammedIntoFlash)
{
    SimulatedProduct product (jorvekConfig());

    EXPECT_TRUE (product.handleRequest (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER)).isEmpty());
    // The re-enumeration request is consumed by the first take, so the second returns false.
    EXPECT_TRUE (product.takeReenumerationRequest());
    EXPECT_FALSE (product.takeReenumerationRequest());
    EXPECT_EQ (juce::String ("Jorvek-Pro Pellion Upg"), product.getInputPortName());
    EXPECT_EQ (0x3000u, product.getFlashStart());
    EXPECT_EQ (0x78000u, product.getFlashEnd());

    // A 300-byte image in two blocks; the tool pads the last block with FF words.
    std::vector<juce::uint8> image (512, 0xFF);

    for (int i = 0; i < 300; ++i)
        image[(size_t) i] = (juce::uint8) (i * 7 + 1);

    EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_START)));
    EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_ERASE)));

    for (juce::uint32 block = 0; block < 2; ++block)
    {
        std::vector<juce::uint32> blockWords;

        for (size_t k = 0; k < 64; ++k)
        {
            auto* b = image.data() + 256 * block + 4 * k;
            // Words are assembled little-endian, so b[0] becomes the lowest byte.
            blockWords.push_back ((juce::uint32) b[0] | (juce::uint32) b[1] << 8 | (juce::uint32) b[2] << 16 | (juce::uint32) b[3] << 24);
        }

        // After the bootloader's identity the tool addresses the upgraded core by its id.
        EXPECT_EQ (0, programmingStatus (product, sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_SET_ADDRESS, packed32 (0x3000 + 256 * block))));
        EXPECT_EQ (0, programmingStatus (product, writeBlockRequest (jorvekHost, blockWords)));
    }

    EXPECT_EQ (0, programmingStatus (product, sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_FINISH_SUCCESS)));

    EXPECT_EQ (juce::MemoryBlock (image.data(), image.size()), product.readFlash (0x3000, 512));
    // Erase leaves FF beyond the image, while 0x2FFF lies below the flash range and stays 0.
    EXPECT_EQ (0xFF, dataOf (product.readFlash (0x3200, 1))[0]);   // erased
    EXPECT_EQ (0x00, dataOf (product.readFlash (0x2FFF, 1))[0]);   // below the range: untouched

    // The last block of the range can be written, nothing beyond it.
    const std::vector<juce::uint32> zeros (64, 0);
    // 0x77F00 + 256 = 0x78000 ends exactly at the flash end and is accepted; starting at 0x77F04
    // would overrun by 4 bytes, so it is refused with statusAddressOutOfRange.
    EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_SET_ADDRESS, packed32 (0x77F00))));
    EXPECT_EQ (0, programmingStatus (product, writeBlockRequest (0, zeros)));
    EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_SET_ADDRESS, packed32 (0x77F04))));
    EXPECT_EQ (SimulatedProduct::statusAddressOutOfRange, programmingStatus (product, writeBlockRequest (0, zeros)));
    // 0x77FFF holds the zero from the accepted block.
    EXPECT_EQ (0x00, dataOf (product.readFlash (0x77FFF, 1))[0]);

    // Leaving the bootloader installs version 4.7 and restores the application port name while the
    // flash is kept.
    product.leaveBootloader ({ 4, 7 });
    EXPECT_FALSE (product.isBootloaderRunning());
    EXPECT_EQ (47, product.getHostFirmware().tenths());
    EXPECT_EQ (juce::String ("Jorvek-Pro MIDI 1"), product.getInputPortName());
    EXPECT_EQ (juce::MemoryBlock (image.data(), image.size()), product.readFlash (0x3000, 512));
}

TEST (SimulatedProductProgramming, ChosenStepFailsWithItsStatus)
{
    auto config = jorvekConfig();
    config.startInBootloader = true;
    SimulatedProduct product (config);

    // Counting writes from one, the second write fails with 0x05: block 0 gets 0, block 1 gets
    // 0x05, block 2 gets 0.
    product.failProgrammingStep (SYSX_CMD_ICSP_WRITE, 2, 0x05);

    EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_ERASE)));

    const std::vector<juce::uint32> zeros (64, 0);
    const int expected[] = { 0, 0x05, 0 };

    for (juce::uint32 block = 0; block < 3; ++block)
    {
        EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_SET_ADDRESS, packed32 (0x3000 + 256 * block))));
        EXPECT_EQ (expected[block], programmingStatus (product, writeBlockRequest (0, zeros)));
    }

    EXPECT_EQ (0x00, dataOf (product.readFlash (0x3000, 1))[0]);
    EXPECT_EQ (0xFF, dataOf (product.readFlash (0x3100, 1))[0]);   // the failed write changed nothing
    EXPECT_EQ (0x00, dataOf (product.readFlash (0x3200, 1))[0]);

    // With a count of 0, both erases below fail with 0x11 until clearProgrammingFailures. The zero
    // written at 0x3000 survives, so a failed erase erases nothing.
    product.failProgrammingStep (SYSX_CMD_ICSP_ERASE, 0, 0x11);
    EXPECT_EQ (0x11, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_ERASE)));
    EXPECT_EQ (0x11, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_ERASE)));
    EXPECT_EQ (0x00, dataOf (product.readFlash (0x3000, 1))[0]);

    product.clearProgrammingFailures();
    EXPECT_EQ (0, programmingStatus (product, sysex (0, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_ERASE)));

    // The bootloader keeps no settings.
    EXPECT_TRUE (product.handleRequest (sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 0 })).isEmpty());
}

//==============================================================================
TEST (SimulatedProductFaults, SwitchesSpoilTheAnswer)
{
    const auto request = sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ);
    SimulatedProduct::UsbDeviceSpec spec;

    SimulatedProduct reference (jorvekConfig());
    reference.attachUsbDevice (spec);
    // With one device attached, end of read gives the acknowledgement and two records. Each switch
    // below spoils only the first message.
    const auto good = reference.handleRequest (request);
    ASSERT_EQ (3, good.size());

    auto spoiled = [&] (auto setSwitch)
    {
        SimulatedProduct product (jorvekConfig());
        product.attachUsbDevice (spec);
        SimulatedProduct::Faults faults;
        setSwitch (faults);
        product.setFaults (faults);
        return product.handleRequest (request);
    };

    EXPECT_TRUE (spoiled ([] (auto& f) { f.silent = true; }).isEmpty());

    auto corrupt = spoiled ([] (auto& f) { f.corruptChecksum = true; });
    ASSERT_EQ (3, corrupt.size());
    EXPECT_EQ (good[0].getSize(), corrupt[0].getSize());
    EXPECT_FALSE (hasValidChecksum (corrupt[0]));
    // Only the acknowledgement's checksum is spoiled; the records after it are unchanged.
    EXPECT_EQ (good[1], corrupt[1]);   // what follows the answer stays intact

    auto truncated = spoiled ([] (auto& f) { f.truncateReplies = true; });
    ASSERT_EQ (3, truncated.size());
    // Truncation removes one byte, and the shortened reply still ends in F7.
    EXPECT_EQ (good[0].getSize() - 1, truncated[0].getSize());
    EXPECT_EQ (0xF7, dataOf (truncated[0])[truncated[0].getSize() - 1]);

    auto wrongKind = spoiled ([] (auto& f) { f.wrongKind = true; });
    // wrongKind raises the kind by one yet keeps the checksum valid, so only the kind check can
    // catch it.
    EXPECT_EQ (SYSX_CMD_END_OF_READ + 1, dataOf (wrongKind[0])[7]);
    EXPECT_TRUE (hasValidChecksum (wrongKind[0]));
}

//==============================================================================
TEST (SimulatedProductPorts, AnswersOnItsOwnThreadAndLogsBothWays)
{
    auto system = std::make_shared<SimulatedMidiPortSystem>();
    auto product = system->addProduct (jorvekConfig());

    auto inputs = system->getAvailableInputs();
    auto outputs = system->getAvailableOutputs();
    ASSERT_EQ (1, inputs.size());
    ASSERT_EQ (1, outputs.size());
    EXPECT_EQ (juce::String ("Jorvek-Pro MIDI 1"), inputs[0].name);
    EXPECT_EQ (juce::String ("Jorvek-Pro MIDI 1"), outputs[0].name);
    // Input and output share the product's name but have different identifiers.
    EXPECT_NE (inputs[0].identifier, outputs[0].identifier);

    ReceivedMessages received;
    auto input = system->openInputWithReceiver (inputs[0].identifier, received.receiver());
    auto output = system->openOutput (outputs[0].identifier);
    ASSERT_NE (nullptr, input);
    ASSERT_NE (nullptr, output);
    input->start();

    // With 50 ms per answer, the two answered requests take at least 100 ms.
    product->setReplyDelay (50);
    const auto identity = sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY);
    const auto read = sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 0 });
    const auto started = juce::Time::getMillisecondCounter();
    output->sendMessageNow (midiOf (identity));
    output->sendMessageNow (midiOf (read));
    output->sendMessageNow (juce::MidiMessage (0xFE));   // a keep-alive byte: logged, not answered
    ASSERT_TRUE (product->waitUntilIdle (5000));
    EXPECT_GE (juce::Time::getMillisecondCounter() - started, 100u);

    auto messages = received.get();
    // The 30-byte identity reply and the 17-byte read reply; 0xFE gets nothing.
    ASSERT_EQ (2, messages.size());
    EXPECT_EQ (30u, messages[0].getSize());
    EXPECT_EQ (17u, messages[1].getSize());
    EXPECT_EQ (inputs[0].identifier, received.sources[0]);
    // Delivery comes from the product's own thread, never the message thread.
    EXPECT_FALSE (received.onMessageThread);

    auto log = product->getReceivedMessages();
    ASSERT_EQ (3, log.size());
    EXPECT_EQ (identity, log[0]);
    EXPECT_EQ (read, log[1]);
    EXPECT_EQ (Bytes { 0xFE }, bytesOf (log[2]));
    // The product's log of sent messages matches exactly what the input received.
    EXPECT_EQ (messages, product->getSentMessages());

    // Unsolicited messages reach the input too; a stopped input receives nothing.
    product->setReplyDelay (0);
    product->attachUsbDevice ({});
    ASSERT_TRUE (product->waitUntilIdle (5000));
    // Attaching a device sends two unsolicited records, bringing the count to 4.
    EXPECT_EQ (4, received.get().size());

    input->stop();
    product->sendDeviceResetNotice();
    ASSERT_TRUE (product->waitUntilIdle (5000));
    EXPECT_EQ (4, received.get().size());
    // The notice is sent and logged, making 5, but the stopped input does not receive it.
    EXPECT_EQ (5, product->getSentMessages().size());
}

// Whoever watches a demo sees each request that reaches the product before its answer, and every
// message the product sends, named by its head; a request lost on its way is not seen.
TEST (SimulatedProductPorts, TellsWhoWatchesOfEachRequestBeforeItsAnswer)
{
    auto system = std::make_shared<SimulatedMidiPortSystem>();
    // Created unplugged, so both watchers are set before plugIn and see every message.
    auto product = system->addProduct (jorvekConfig(), false);

    std::mutex lock;
    juce::StringArray seen;
    product->onRequestReceived = [&] (const juce::MemoryBlock& m) { const std::lock_guard<std::mutex> sl (lock); seen.add ("in " + SimulatedProduct::describeMessage (m)); };
    product->onMessageSent = [&] (const juce::MemoryBlock& m) { const std::lock_guard<std::mutex> sl (lock); seen.add ("out " + SimulatedProduct::describeMessage (m)); };
    product->plugIn();

    ReceivedMessages received;
    auto input = system->openInputWithReceiver (system->getAvailableInputs()[0].identifier, received.receiver());
    auto output = system->openOutput (system->getAvailableOutputs()[0].identifier);
    ASSERT_NE (nullptr, input);
    ASSERT_NE (nullptr, output);
    input->start();

    // One at a time, each answered before the next goes.
    auto send = [&] (const juce::MidiMessage& message)
    {
        output->sendMessageNow (message);
        // Waiting for idle after each send keeps the order of "in" and "out" entries fixed.
        return product->waitUntilIdle (5000);
    };

    ASSERT_TRUE (send (midiOf (sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 3 }))));
    ASSERT_TRUE (send (midiOf (sysex (jorvekHost, SYSX_TYPE_WRITE, kindPresetSetting, join ({ { 1, 0 }, packed32 (0x4301) })))));
    // Index 0 makes the very next request, the read of row 4, the lost one; it appears neither as
    // "in" nor as "out".
    product->injectFaultOnce (SimulatedProductRunner::FaultOnTheWay::loseRequest, 0);
    ASSERT_TRUE (send (midiOf (sysex (jorvekHost, SYSX_TYPE_READ, kindRouter, { 1, 4 }))));
    ASSERT_TRUE (send (juce::MidiMessage (0xFE)));

    const std::lock_guard<std::mutex> sl (lock);
    // 0xFE is seen coming in as "other" and gets no answer.
    EXPECT_EQ (seen.joinIntoString (" | "),
               "in read kind 0 item 3 | out read kind 0 item 3 | in write kind 4 item 0 | out write kind 4 item 0 | in other");

    // The bytes as they go: a read answer of the host core (0x40 | read) and an identity request.
    EXPECT_EQ (SimulatedProduct::describeMessage (sysex (jorvekHost, 0x42, kindUsbDevicePorts, { 1, 7, 0 })), "read kind 8 item 7");
    EXPECT_EQ (SimulatedProduct::describeMessage (sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY, { 0, 0 })), "info kind 0 item 0");
    EXPECT_EQ (SimulatedProduct::describeMessage (sysex (jorvekHost, 5, 0, { 0, 0 })), "other");
    // An empty block is named "other".
    EXPECT_EQ (SimulatedProduct::describeMessage ({}), "other");
}

TEST (SimulatedProductPorts, RestartReenumeratesAsBootloaderAndBack)
{
    auto system = std::make_shared<SimulatedMidiPortSystem>();
    auto config = jorvekConfig();
    // A 200 ms re-enumeration delay leaves time to observe the unplugged state.
    config.reenumerationDelayMs = 200;
    auto product = system->addProduct (config);

    const auto oldInput = system->getAvailableInputs()[0];
    const auto oldOutput = system->getAvailableOutputs()[0];
    ReceivedMessages received;
    auto input = system->openInputWithReceiver (oldInput.identifier, received.receiver());
    auto output = system->openOutput (oldOutput.identifier);
    input->start();

    output->sendMessageNow (midiOf (sysex (jorvekHost, SYSX_TYPE_COMMAND, SYSX_CMD_RESTART_BOOTLOADER)));

    // The message pump is run while waiting, because the unplug is seen through it.
    EXPECT_TRUE (MessagePump::runUntil ([&product] { return ! product->isPluggedIn(); }, 5000));
    EXPECT_TRUE (system->getAvailableInputs().isEmpty());
    // The old output identifier can no longer be opened.
    EXPECT_EQ (nullptr, system->openOutput (oldOutput.identifier));

    // waitUntilIdle returns only after the replug as bootloader.
    ASSERT_TRUE (product->waitUntilIdle (5000));
    ASSERT_TRUE (product->isPluggedIn());

    const auto bootInput = system->getAvailableInputs()[0];
    const auto bootOutput = system->getAvailableOutputs()[0];
    EXPECT_EQ (juce::String ("Jorvek-Pro Pellion Upg"), bootInput.name);
    EXPECT_NE (oldInput.identifier, bootInput.identifier);
    EXPECT_NE (oldOutput.identifier, bootOutput.identifier);

    // The ports opened before the restart are dead.
    output->sendMessageNow (midiOf (sysex (0, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)));
    ASSERT_TRUE (product->waitUntilIdle (5000));
    // Ports opened before the restart stay dead, so nothing reaches the old input.
    EXPECT_TRUE (received.get().isEmpty());
    EXPECT_EQ (1, product->getReceivedMessages().size());

    input = system->openInputWithReceiver (bootInput.identifier, received.receiver());
    output = system->openOutput (bootOutput.identifier);
    input->start();

    const juce::MemoryBlock steps[] =
    {
        sysex (0, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY),
        sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_START),
        sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_ERASE),
        sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_SET_ADDRESS, packed32 (0x3000)),
        writeBlockRequest (jorvekHost, std::vector<juce::uint32> (64, 0x11223344)),
        sysex (jorvekHost, SYSX_TYPE_ICSP, SYSX_CMD_ICSP_FINISH_SUCCESS),
    };

    for (auto& step : steps)
        output->sendMessageNow (midiOf (step));

    ASSERT_TRUE (product->waitUntilIdle (5000));
    auto replies = received.get();
    ASSERT_EQ (6, replies.size());
    // The bootloader answers with id 0 and reports processor id 38, the host core's.
    EXPECT_EQ (0, dataOf (replies[0])[5]);
    EXPECT_EQ (jorvekHost, nibblePair (dataOf (replies[0]) + 11));

    // Each programming acknowledgement has status 0 at byte 8.
    for (int i = 1; i < 6; ++i)
        EXPECT_EQ (0, dataOf (replies[i])[8]);

    // 0x30FC is the last word of the block, so the word 0x11223344 appears there in little-endian
    // order.
    EXPECT_EQ (Bytes ({ 0x44, 0x33, 0x22, 0x11 }), bytesOf (product->getProduct().readFlash (0x30FC, 4)));

    product->replugAsApplication ({ 4, 7 });
    ASSERT_TRUE (product->waitUntilIdle (5000));
    EXPECT_EQ (juce::String ("Jorvek-Pro MIDI 1"), system->getAvailableInputs()[0].name);

    auto identity = product->getProduct().handleRequest (sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY));
    // After replugging as application 4.7, the identity reports 0x47.
    EXPECT_EQ (0x47, nibblePair (dataOf (identity[0]) + 9));
}

TEST (SimulatedProductPorts, OpeningFailsWhenToldOrUnplugged)
{
    auto system = std::make_shared<SimulatedMidiPortSystem>();

    auto norrimConfig = jorvekConfig();
    norrimConfig.productCode = productNorrim;
    norrimConfig.inputPortName = "[NM] Port 1";
    auto jorvek = system->addProduct (jorvekConfig());
    auto norrim = system->addProduct (norrimConfig);

    auto inputs = system->getAvailableInputs();
    ASSERT_EQ (2, inputs.size());
    EXPECT_EQ (juce::String ("Jorvek-Pro MIDI 1"), inputs[0].name);
    EXPECT_EQ (juce::String ("[NM] Port 1"), inputs[1].name);
    EXPECT_EQ (juce::String ("[NM] Port 1"), system->getAvailableOutputs()[1].name);

    ReceivedMessages received;
    // Failure to open an input is set by the port's name.
    system->setInputOpenFails ("[NM] Port 1", true);
    EXPECT_EQ (nullptr, system->openInputWithReceiver (inputs[1].identifier, received.receiver()));
    system->setInputOpenFails ("[NM] Port 1", false);
    EXPECT_NE (nullptr, system->openInputWithReceiver (inputs[1].identifier, received.receiver()));

    const auto jorvekOutput = system->getAvailableOutputs()[0].identifier;
    // Failure to open an output is set by its identifier.
    system->setOutputOpenFails (jorvekOutput, true);
    EXPECT_EQ (nullptr, system->openOutput (jorvekOutput));
    system->setOutputOpenFails (jorvekOutput, false);

    auto input = system->openInputWithReceiver (inputs[0].identifier, received.receiver());
    auto output = system->openOutput (jorvekOutput);
    ASSERT_NE (nullptr, output);
    input->start();

    // Unplugged while open: the output drops requests, nothing is delivered, the ports are gone.
    jorvek->unplug();
    output->sendMessageNow (midiOf (sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)));
    jorvek->attachUsbDevice ({});
    ASSERT_TRUE (jorvek->waitUntilIdle (5000));
    EXPECT_TRUE (received.get().isEmpty());
    EXPECT_TRUE (jorvek->getReceivedMessages().isEmpty());
    EXPECT_EQ (1, system->getAvailableInputs().size());
    EXPECT_EQ (nullptr, system->openInputWithReceiver (inputs[0].identifier, received.receiver()));

    // Plugged in again: new identifiers, the old ports stay dead.
    jorvek->plugIn();
    EXPECT_EQ (2, system->getAvailableInputs().size());
    EXPECT_NE (inputs[0].identifier, jorvek->getInputInfo().identifier);
    output->sendMessageNow (midiOf (sysex (jorvekHost, SYSX_TYPE_INFO, SYSX_CMD_IDENTITY)));
    ASSERT_TRUE (jorvek->waitUntilIdle (5000));
    EXPECT_TRUE (received.get().isEmpty());

    // Removing the Norrim leaves only the Jorvek's input.
    system->removeProduct (norrim);
    EXPECT_EQ (1, system->getAvailableInputs().size());
}
