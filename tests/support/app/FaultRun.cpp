/*
 * Drives a simulated product through the application's main component to test how reading, preset
 * changes and firmware programming behave when one request or answer is spoiled. SetUp installs
 * simulated MIDI ports, a recording main component and an EventsRecorder that snapshots the model
 * at each settings reset, and addProduct picks the product and the extent of its tables. Each road
 * (startReadRoad, startPresetChangeRoad, startFlashRoad) first runs one pass without a fault and
 * returns how many counted requests it took, or 0 after reporting a failure. The matching
 * run...Case injects one fault at one request index, pumps the virtual clock until the tool
 * recovers, checks the model, the product and what the user was shown, and returns problem texts.
 * Cases reuse the product the road or the previous case left, and each case ends in the state its
 * road's next case starts from.
 */
#include "support/app/FaultRun.h"
#include "support/headless/ChainTestSupport.h"
#include "support/headless/MessagePump.h"
#include "app/Upgrader.h"
#include "app/WebEndpoints.h"

// The exact status text that marks a finished upgrade; successShown and the flash cases look for
// it among the status lines.
const juce::String FaultRunFixture::successText { "Firmware upgrade finished with SUCCESS, please disconnect the device" };

namespace
{
    /** The monitor ticks once a second in the application; here every few milliseconds, yet slower than
        the 10 ms in which the reset of a lost product follows the tick that found it lost. */

    constexpr juce::uint32 calderHostFlashStart = 0x3000, calderHostFlashEnd = 0x40000;
    // Flash range for the image, 0x3000 up to but not including 0x40000: 0x3D000 bytes, so 249856
    // image bytes. The id byte sits at offset 4 of the image, and loadImage requires the device to
    // report it as the image's product id.
    constexpr juce::uint8 calderHostId = 34;

    // showsNoDevice requires the info label to hold exactly this text, together with connection
    // state 0.
    const juce::String noDeviceText { "Information: No device connected" };
    // bootloaderIdle requires this status line to have been shown since the last clearRecords.
    const juce::String bootloaderConnectedText { "Bootloader connected" };
    // After a replug in a flash case, this status line tells that the product came back as its
    // bootloader.
    const juce::String bootloaderFoundText { "Kelmora Saffrel Bootloader found" };
    // checkReadAfterFault counts any status line starting with this prefix as the user being told
    // of the fault.
    const juce::String settingsErrorPrefix { "Error while reading/writing settings errorCode: " };

    /** Settings, command and programming requests: what the injected faults count. */
    bool isCountedRequest (const juce::MemoryBlock& block)
    {
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());
        // A message counts only if it has at least 10 bytes, starts with the SysEx start byte
        // 0xF0, and the low nibble of byte 6 (its message type) is not the info type. Byte 6 is
        // read only after the size check has passed, because && stops at the first false.
        return block.getSize() >= 10 && bytes[0] == 0xF0 && (bytes[6] & 0x0F) != SYSX_TYPE_INFO;
    }

    // Counts the counted requests among every message the runner received since its logs were last
    // cleared. The default type of -1 counts all of them; any other type keeps only those whose
    // byte 6 has that type in its low nibble.
    int countRequests (SimulatedProductRunner& runner, int type = -1)
    {
        int count = 0;

        for (auto& block : runner.getReceivedMessages())
            if (isCountedRequest (block) && (type < 0 || (static_cast<const juce::uint8*> (block.getData())[6] & 0x0F) == type))
                ++count;

        return count;
    }

    /** Appends one Intel HEX record (with its line break) to a text. */
    void appendHexRecord (std::string& text, int type, juce::uint32 address, const juce::uint8* data, int size)
    {
        // Each byte is written as two uppercase hex digits, high nibble first.
        static constexpr char digits[] = "0123456789ABCDEF";
        auto appendByte = [&text] (int value)
        {
            text += digits[(value >> 4) & 0x0F];
            text += digits[value & 0x0F];
        };

        text += ':';
        appendByte (size);
        // Only the low 16 bits of the address go into the record; makeImage supplies the upper 16
        // bits through type 04 records.
        appendByte ((int) (address >> 8) & 0xFF);
        appendByte ((int) address & 0xFF);
        appendByte (type);
        // The checksum covers the length, both address bytes, the type and every data byte. For a
        // type 04 record with two zero bytes at address 0, the sum is 2+0+0+4+0+0 = 6, and (-6) &
        // 0xFF = 0xFA gives ":020000040000FA".
        int sum = size + (int) ((address >> 8) & 0xFF) + (int) (address & 0xFF) + type;

        for (int i = 0; i < size; ++i)
        {
            appendByte (data[i]);
            sum += data[i];
        }

        // The two's complement of the sum makes all the bytes of the record add up to zero modulo
        // 256.
        appendByte ((-sum) & 0xFF);
        text += '\n';
    }

    // Builds a short excerpt of the status log for failure texts: the last lastCount lines, oldest
    // first, separated by " | ".
    juce::String joined (const std::vector<RecordingMainComponent::Line>& lines, int lastCount)
    {
        juce::StringArray texts;

        // The start index avoids unsigned underflow. With 3 lines and lastCount 5 it starts at 0
        // and joins all 3; with 8 lines it starts at 3.
        for (size_t i = lines.size() > (size_t) lastCount ? lines.size() - (size_t) lastCount : 0; i < lines.size(); ++i)
            texts.add (lines[i].text);

        return texts.joinIntoString (" | ");
    }
}

//==============================================================================
/** Passes every event on to the application's own hub, and keeps the model's tables as a product's
    identification leaves them, just before its settings are read. */
class FaultRunFixture::EventsRecorder : public DeviceEvents
{
public:
    // inner may be null. Then every event is dropped, except that settingsReset still calls
    // afterReset.
    EventsRecorder (DeviceEvents* applicationEvents, std::function<void()> afterReset)
        : inner (applicationEvents), onReset (std::move (afterReset)) {}

    // Each of these notifications only forwards to the application's hub; only settingsReset adds
    // behaviour.
    void requestGoingOut (int type, int kind) override            { if (inner != nullptr) inner->requestGoingOut (type, kind); }
    void itemAnswered (int type, int kind, int item) override      { if (inner != nullptr) inner->itemAnswered (type, kind, item); }
    void chainEnded (bool fullRead) override                       { if (inner != nullptr) inner->chainEnded (fullRead); }
    void identityArriving() override                               { if (inner != nullptr) inner->identityArriving(); }
    void hostRecordChanged (int index) override                    { if (inner != nullptr) inner->hostRecordChanged (index); }
    void dumpTextArrived (const juce::String& text) override       { if (inner != nullptr) inner->dumpTextArrived (text); }
    void deviceDescriptorArrived() override                        { if (inner != nullptr) inner->deviceDescriptorArrived(); }

    void settingsReset() override
    {
        if (inner != nullptr)
            inner->settingsReset();

        // Runs after the application's own handler, so the snapshot taken here sees the model as
        // the application's reset left it.
        onReset();
    }

    // Public and const so that TearDown can hand the original hub back to the device before the
    // recorder is destroyed.
    DeviceEvents* const inner;

private:
    std::function<void()> onReset;
};

//==============================================================================
const std::vector<std::pair<FaultRunFixture::Fault, const char*>>& FaultRunFixture::allFaults()
{
    // Built once on the first call, as a function-local static. It pairs each of the six faults
    // with the short name used to label it.
    static const std::vector<std::pair<Fault, const char*>> faults {
        { Fault::dropAnswer,        "dropped" },
        { Fault::corruptAnswerByte, "corrupted" },
        { Fault::truncateAnswer,    "truncated" },
        { Fault::delayAnswer,       "late" },
        { Fault::unplugWhileOut,    "unplugged" },
        { Fault::loseRequest,       "requestLost" }
    };

    return faults;
}

// Chooses which request indexes of a road get a fault. everyIndex keeps all of them. Otherwise it
// keeps the first 10, the last 10, and in every block of spacing indexes the first stepLength.
// With roadLength 100, spacing 20 and stepLength 2 it keeps 0–9, 20, 21, 40, 41, 60, 61, 80, 81
// and 90–99. A roadLength of 0 gives an empty list.
std::vector<int> FaultRunFixture::indexesToRun (int roadLength, int spacing, int stepLength, bool everyIndex)
{
    std::vector<int> indexes;

    for (int i = 0; i < roadLength; ++i)
        if (everyIndex || i < 10 || i >= roadLength - 10 || i % spacing < stepLength)
            indexes.push_back (i);

    return indexes;
}

//==============================================================================
FaultRunFixture::FaultRunFixture() = default;
// Defined in this file, where EventsRecorder is a complete type, so the member that owns the
// recorder can be destroyed here.
FaultRunFixture::~FaultRunFixture() = default;

// The simulated port system is installed before the main component is built, so any ports the
// component opens come from the simulation.
void FaultRunFixture::SetUp()
{
    DeviceFixture::SetUp();
    ports = std::make_shared<SimulatedMidiPortSystem>();
    MidiPortSystem::install (ports);

    main = std::make_unique<RecordingMainComponent>();
    // Message boxes never open. Their title and message are joined into one text and passed with
    // the answer callback to readBox, which records them.
    main->boxPresenter.showBox = [this] (const juce::MessageBoxOptions& options, std::function<void (int)> answer)
    {
        main->readBox (options.getTitle() + ": " + options.getMessage(), options, std::move (answer));
    };

    // The firmware catalogue check after each identification fails at once.
    main->propertiesFile->setValue (WebEndpoints::catalogueServerKey, "http://127.0.0.1:9");

    // Timers are moved to the virtual clock before any timer-driven work starts, so pumpUntil can
    // advance time without real waiting.
    useVirtualTime();

    // The recorder wraps the device's current hub. At every settings reset it stores the model's
    // tables in modelBeforeRead, which the read checks compare with the values the product sent.
    eventsRecorder = std::make_unique<EventsRecorder> (device().events, [this] { modelBeforeRead = SettingsCells::ofModel (device()); });
    device().events = eventsRecorder.get();
}

void FaultRunFixture::TearDown()
{
    // The device's hub pointer must be restored before the recorder is freed below, or the device
    // would keep a pointer to a destroyed object.
    if (auto* d = MidiController::getInstance(); d != nullptr && eventsRecorder != nullptr)
        d->events = eventsRecorder->inner;

    // The main component goes first, while the simulated ports are still installed, so closing its
    // ports still reaches the simulation.
    main = nullptr;     // deletes the device object, which closes its ports
    eventsRecorder = nullptr;
    runner = nullptr;
    MidiPortSystem::install (nullptr);
    ports = nullptr;

    // Only makeImage sets imageFile, so the file is deleted only in flash tests.
    if (imageFile != juce::File())
        imageFile.deleteFile();

    DeviceFixture::TearDown();
}

void FaultRunFixture::addProduct (int productCode, bool plugIn)
{
    auto config = productConfig (productCode);
    // A short re-enumeration delay keeps each plug-in quick on the virtual clock.
    config.reenumerationDelayMs = 5;
    // Replaces any earlier runner. Every helper here works on this latest product.
    runner = ports->addProduct (config, plugIn);

    // Host firmware 4.6 has every kind a full read fetches; the tables hold 36 router rows and 72 filter entries.
    if (productCode == productNorrim)
        extent = { 44, 24, 24, 12, true, true, true };
    else
        extent = { 11, 8, 16, 4, false, false, false };
}

// Mirrors the tool's reply waits: 12000 ms for an erase and 4000 ms otherwise. The cases delay a
// late answer by twice this plus 50 ms, so 8050 ms, or 24050 ms for an erase.
int FaultRunFixture::replyTimeoutMs (bool erase)
{
    return erase ? 12000 : 4000;
}

//==============================================================================
bool FaultRunFixture::letLateAnswerCome()
{
    // Pumps until the runner reports itself idle without waiting, within waitLimitMs. Then
    // runWaiting handles the messages already queued, so the late answer's effects are in place on
    // return.
    if (! pumpUntil ([this] { return runner->waitUntilIdle (0); }, waitLimitMs))
        return false;

    MessagePump::runWaiting();
    return true;
}

bool FaultRunFixture::tickUntil (std::function<bool()> predicate, int timeoutMs)
{
    // The connection monitor ticks on the virtual clock, as every timer of the tool does.
    return pumpUntil (std::move (predicate), timeoutMs);
}

// Both the monitor's state and the label must agree. A state of 0 with a stale label does not
// count as disconnected.
bool FaultRunFixture::showsNoDevice() const
{
    return main->connectionMonitor.connectionState == 0 && main->infoLabel->getText() == noDeviceText;
}

// Builds diagnostic text for failure messages. It starts with ": ", so callers append it directly
// to their message.
juce::String FaultRunFixture::whatIsShown() const
{
    auto& d = *MidiController::getInstance();
    return ": connection state " + juce::String (main->connectionMonitor.connectionState) + ", \"" + main->infoLabel->getText() + "\", "
         + joined (main->statusLines, 5) + "; device: end of reading sent " + juce::String ((int) d.getConnectionProgress().readCompleteSent)
         + ", full read running " + juce::String ((int) d.getConnectionProgress().fullReadRunning) + ", everything known "
         + juce::String ((int) d.isEverythingKnown()) + ", work " + juce::String ((int) d.hasAnyWork())
         + ", paused " + juce::String ((int) d.isRecoveryPaused()) + ", unanswered " + juce::String ((int) d.isInLostAnswerEpisode());
}

bool FaultRunFixture::unplugAndWaitForDisconnect()
{
    // The product may already be gone, for example after an unplugWhileOut fault, so it is
    // unplugged only if it is still plugged in.
    if (runner->isPluggedIn())
        runner->unplug();

    return tickUntil ([this] { return showsNoDevice(); });
}

bool FaultRunFixture::applicationReadEnded() const
{
    auto& d = *MidiController::getInstance();
    // A finished read requires a connection that is not in upgrade mode, device mode 1, no full
    // read running, exactly one end-of-reading sent, no reply awaited, no pending kind (0xFF), and
    // a status label of "-". All of these must hold at once.
    return main->connectionMonitor.connectionState > 0 && main->connectionMonitor.connectionState != productUpgradeMode && d.deviceMode == 1
        && ! d.getConnectionProgress().fullReadRunning && d.getConnectionProgress().readCompleteSent == 1 && d.waitingForReply == 0
        && d.getFirstPendingKind() == 0xFF && main->statusLabel->getText() == "-";
}

bool FaultRunFixture::bootloaderIdle() const
{
    auto& d = *MidiController::getInstance();
    // The bootloader is idle when the connection is in upgrade mode, the device is in mode 0,
    // nothing is being programmed or awaited, and the bootloader status was shown.
    return main->connectionMonitor.connectionState == productUpgradeMode && d.deviceMode == 0 && ! d.isProgrammingFirmware()
        && d.waitingForReply == 0 && main->statusWasShown (bootloaderConnectedText);
}

bool FaultRunFixture::programmingOver() const
{
    auto& d = *MidiController::getInstance();
    const auto status = main->statusLabel->getText();
    // True for success and for failure alike. Only the start of the status text tells which, and
    // successShown separates them.
    return ! d.isProgrammingFirmware() && d.waitingForReply == 0
        && (status.startsWith ("Firmware upgrade finished") || status.startsWith ("Communication error:"));
}

bool FaultRunFixture::successShown() const
{
    return main->statusWasShown (successText);
}

juce::String FaultRunFixture::upgradeEndShown() const
{
    // Searches from the newest status line backwards, so the latest end of an upgrade wins. An
    // empty string means no upgrade ended since the last clearRecords.
    for (auto it = main->statusLines.rbegin(); it != main->statusLines.rend(); ++it)
        if (it->text.startsWith ("Firmware upgrade finished") || it->text.startsWith ("Communication error:"))
            return it->text;

    return {};
}

int FaultRunFixture::countRequestsOfKind (int programmingKind) const
{
    int count = 0;

    for (auto& block : runner->getReceivedMessages())
    {
        const auto* bytes = static_cast<const juce::uint8*> (block.getData());

        // A programming request is a counted request of the ICSP type whose byte 7 equals the
        // given kind.
        if (isCountedRequest (block) && (bytes[6] & 0x0F) == SYSX_TYPE_ICSP && bytes[7] == programmingKind)
            ++count;
    }

    return count;
}

// Clears every record and the runner's logs, so later counts and statusWasShown checks only see
// what happens afterwards.
void FaultRunFixture::clearRecords()
{
    main->statusLines.clear();
    main->infoLines.clear();
    main->deviceAlerts.clear();
    main->boxes.clear();
    runner->clearLogs();
}

//==============================================================================
void FaultRunFixture::makeImage()
{
    // The whole programmable range of the Calder's host core: its product id marker first, then bytes
    // that differ from block to block, so that a block written in the wrong place shows.
    const auto size = calderHostFlashEnd - calderHostFlashStart;
    // The first 12 bytes form a fixed header, with calderHostId at offset 4, where loadImage
    // expects the product id.
    image = { 0xC0, 0xDE, 0xFA, 0xCE, calderHostId, 0x01, 0x02, 0x03, 0xC0, 0xDE, 0xFA, 0xCE };

    // The remaining bytes are computed from their offset, so neighbouring blocks differ.
    for (auto i = (juce::uint32) image.size(); i < size; ++i)
        image.push_back ((juce::uint8) ((i * 2654435761u) >> 24));

    std::string text;
    // This starting value matches the upper 16 bits of no address in range, so a type 04 record
    // always comes before the first data record. At 0x3000 that record carries 0000, and crossing
    // 0x10000 emits another one carrying 0001.
    juce::uint32 upper = 0xFFFFFFFFu;

    // Data records of 32 bytes each. The range size, 0x3D000, is a multiple of 32, so jmin only
    // shortens a record if the range changes.
    for (juce::uint32 offset = 0; offset < size; offset += 32)
    {
        const auto address = calderHostFlashStart + offset;

        if ((address >> 16) != upper)
        {
            upper = address >> 16;
            const juce::uint8 upperBytes[] = { (juce::uint8) (upper >> 8), (juce::uint8) upper };
            appendHexRecord (text, 0x04, 0, upperBytes, 2);
        }

        appendHexRecord (text, 0x00, address, image.data() + offset, (int) juce::jmin (32u, size - offset));
    }

    // The end-of-file record that closes the image.
    text += ":00000001FF\n";
    // Written to the user's home directory and removed again in TearDown.
    imageFile = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("calder-host-full.hex");
    imageFile.replaceWithData (text.data(), text.size());
}

bool FaultRunFixture::loadImage()
{
    // The image is loaded through the upgrader tab, as a user would load it. Success is judged by
    // the size and product id the device stored, not by the call.
    main->getUpgrader()->loadFirmwareFile (juce::URL (imageFile).toString (false));
    return device().firmwareImageSize == image.size() && device().firmwareImageProductId == calderHostId;
}

bool FaultRunFixture::pressStartUpgrade()
{
    auto& tab = *main->getUpgrader();

    // A disabled button means the upgrade cannot start, so the method reports false and does not
    // click.
    if (! tab.startUpgradeButton->isEnabled())
        return false;

    tab.buttonClicked (tab.startUpgradeButton.get());
    return true;
}

juce::String FaultRunFixture::compareFlashWithImage() const
{
    // Reads back exactly as many bytes as the image holds, starting at the start of the flash
    // range.
    const auto flash = runner->getProduct().readFlash (calderHostFlashStart, (int) image.size());

    if (flash.getSize() != image.size())
        return "the flash holds " + juce::String ((int) flash.getSize()) + " bytes of the image's " + juce::String ((int) image.size());

    const auto* bytes = static_cast<const juce::uint8*> (flash.getData());
    int differing = 0, first = -1;

    for (size_t i = 0; i < image.size(); ++i)
    {
        if (bytes[i] != image[i])
        {
            if (first < 0)
                first = (int) i;

            ++differing;
        }
    }

    // An empty string means the flash matches. Otherwise the text gives the count of differing
    // bytes and the address of the first one: bytes differing at offsets 0x100 and 0x101 give 2
    // bytes, the first at 3100.
    if (differing == 0)
        return {};

    return juce::String::formatted ("the flash differs from the image in %d bytes, the first at address %X", differing,
                                    (unsigned) (calderHostFlashStart + (juce::uint32) first));
}

//==============================================================================
int FaultRunFixture::startReadRoad (int productCode)
{
    // The product is added unplugged, so its settings are in place before the tool first sees it.
    addProduct (productCode, false);
    const int storePreset = 1;
    const auto store = ChainTest::patternedStore (storePreset);
    runner->getProduct().setSettings (store);
    clearRecords();
    runner->plugIn();

    if (! tickUntil ([this] { return applicationReadEnded(); }))
    {
        ADD_FAILURE() << "the read without a fault did not end: " << joined (main->statusLines, 5);
        return 0;
    }

    // Both checks must pass: the model must equal the product's store, and every value must have
    // been sent rather than left over from modelBeforeRead.
    auto problems = SettingsCells::findDifferences (device(), store, storePreset, extent);
    problems.addArray (SettingsCells::findValuesNotSent (device(), modelBeforeRead, store, storePreset, extent));

    if (! problems.isEmpty())
    {
        ADD_FAILURE() << "the read without a fault: " << problems.joinIntoString ("\n");
        return 0;
    }

    // Counted before unplugging, so the count covers only the clean read started after
    // clearRecords.
    const int requests = countRequests (*runner);

    if (! unplugAndWaitForDisconnect())
    {
        ADD_FAILURE() << "the tool did not notice the unplugged product";
        return 0;
    }

    return requests;
}

// Judges one read case after recovery: what the user was told, how many alert boxes appeared,
// whether the model matches the store and was sent in full, and that nothing was written.
juce::StringArray FaultRunFixture::checkReadAfterFault (const SimulatedProduct::Settings& store, int storePreset, Fault fault)
{
    juce::StringArray problems;
    auto& d = device();

    const bool timeoutShown = main->statusWasShown (ChainTest::timeoutStatus);
    const bool errorShown = std::any_of (main->statusLines.begin(), main->statusLines.end(),
                                         [] (auto& line) { return line.text.startsWith (settingsErrorPrefix); });

    // A fault that the answer survives (its id byte, which no check covers) shows nothing.
    if (fault != Fault::corruptAnswerByte && ! (timeoutShown || errorShown))
        problems.add ("the fault went by without a word to the user: " + joined (main->statusLines, 5));

    // One lost answer may raise at most one alert box.
    if (main->deviceAlerts.size() > 1)
        problems.add (juce::String (main->deviceAlerts.size()) + " boxes for one lost answer");

    // The tool read again what the fault lost: it holds the product's every value.
    for (auto& p : SettingsCells::findDifferences (d, store, storePreset, extent))
        problems.add ("after the recovery " + p);

    problems.addArray (SettingsCells::findValuesNotSent (d, modelBeforeRead, store, storePreset, extent));

    // A read must not write. Both write requests that went out and writes the product carried out
    // are reported.
    for (auto& block : runner->getReceivedMessages())
        if (isCountedRequest (block) && (static_cast<const juce::uint8*> (block.getData())[6] & 0x0F) == SYSX_TYPE_WRITE)
            problems.add ("a write went out: " + ChainTest::describe (block));

    if (! runner->getProduct().getAppliedWrites().isEmpty())
        problems.add ("the product carried out a write");

    return problems;
}

bool FaultRunFixture::recoveredFromFault()
{
    auto& d = device();
    // Recovery means the read has ended and, in addition, everything is known, no work remains,
    // recovery is not paused and no lost-answer episode is open.
    return applicationReadEnded() && d.isEverythingKnown() && ! d.hasAnyWork() && ! d.isRecoveryPaused()
        && ! d.isInLostAnswerEpisode();
}

juce::StringArray FaultRunFixture::runReadCase (Fault fault, int index)
{
    auto& d = device();
    auto& product = runner->getProduct();
    // The preset cycles with the index. With 8 presets, index 11 uses preset 3.
    const int storePreset = index % extent.presets;
    const auto store = ChainTest::patternedStore (storePreset);

    product.setSettings (store);
    product.clearAppliedWrites();
    clearRecords();
    // The fault fires once, at request index. A late answer is held for 8050 ms, beyond two full
    // reply waits.
    runner->injectFaultOnce (fault, index, 2 * replyTimeoutMs (false) + 50);
    runner->plugIn();

    // Stops early if the road never got as far as the chosen request.
    if (! tickUntil ([this] { return runner->faultWasInjected(); }))
        return { "the read never reached the request: " + joined (main->statusLines, 5) };

    juce::StringArray problems;
    // Adds a last problem and returns a copy of the list, so an early return keeps the problems
    // found before it.
    auto stop = [&problems] (const juce::String& problem) { problems.add (problem); return problems; };

    // The connection monitor looks at the product every second, inside the reply waits as well.
    if (fault == Fault::unplugWhileOut)
    {
        // The monitor finds the product gone, also inside the reply wait: its silence is not
        // reported as an unanswered request.
        if (! tickUntil ([this] { return showsNoDevice(); }))
            return stop ("the tool never showed the product gone" + whatIsShown());

        // After an unplug, neither the timeout status nor any alert box may appear.
        if (main->statusWasShown (ChainTest::timeoutStatus) || ! main->deviceAlerts.isEmpty())
            problems.add ("the silence of an unplugged product was reported as a timeout: " + main->deviceAlerts.joinIntoString (" | "));
    }
    else
    {
        // The tool asks again what the fault lost, after a pause, until it holds every setting; a
        // late answer comes meanwhile and must not spoil anything.
        if (! tickUntil ([this] { return recoveredFromFault(); }))
            return stop ("the tool did not come back from the fault by itself: " + whatIsShown());

        // For a late answer, the tool must already have recovered, then take the answer, and then
        // settle again.
        if (fault == Fault::delayAnswer && (! letLateAnswerCome() || ! tickUntil ([this] { return recoveredFromFault(); })))
            return stop ("the tool did not come back after the late answer: " + whatIsShown());

        problems.addArray (checkReadAfterFault (store, storePreset, fault));

        // The product must be seen as gone before the replug below, so that the replug starts a
        // fresh connection.
        if (! unplugAndWaitForDisconnect())
            return stop ("the tool never showed the product gone" + whatIsShown());
    }

    // The user replugs the product; the tool reads it in full.
    clearRecords();
    runner->plugIn();

    if (! tickUntil ([this] { return applicationReadEnded(); }))
        return stop ("after the replug the full read did not end: " + joined (main->statusLines, 5));

    for (auto& p : SettingsCells::findDifferences (d, store, storePreset, extent))
        problems.add ("after the replug " + p);

    // Neither write requests nor carried-out writes are allowed during the second read.
    if (countRequests (*runner, SYSX_TYPE_WRITE) != 0 || ! product.getAppliedWrites().isEmpty())
        problems.add ("the read after the replug wrote to the product");

    if (! unplugAndWaitForDisconnect())
        problems.add ("the tool never showed the product gone after the second read" + whatIsShown());

    return problems;
}

//==============================================================================
bool FaultRunFixture::presetChangeSettled()
{
    auto& d = device();
    // Settled means nothing is awaited, everything is known, no work is left, and the device's
    // preset equals the product's.
    return d.waitingForReply == 0 && d.isEverythingKnown() && ! d.hasAnyWork()
        && (int) d.currentPreset == runner->getProduct().getCurrentPreset();
}

int FaultRunFixture::startPresetChangeRoad()
{
    addProduct (productCalder, false);
    // The Calder starts with the settings of preset 0. Unlike the read road, it stays connected
    // for the cases that follow.
    runner->getProduct().setSettings (ChainTest::patternedStore (0));
    clearRecords();
    runner->plugIn();

    if (! tickUntil ([this] { return applicationReadEnded() && presetChangeSettled(); }))
    {
        ADD_FAILURE() << "the Calder was not read: " << joined (main->statusLines, 5);
        return 0;
    }

    clearRecords();
    // Moves to the next preset, wrapping around: with 8 presets, preset 7 goes to 0.
    main->getPresets()->setActivePreset ((device().currentPreset + 1) % extent.presets);

    if (! tickUntil ([this] { return presetChangeSettled() && main->getPresets()->getActivePreset() == (int) device().currentPreset; }))
    {
        ADD_FAILURE() << "the preset change without a fault did not end: " << joined (main->statusLines, 5);
        return 0;
    }

    const auto store = runner->getProduct().getSettings();
    const auto problems = SettingsCells::findDifferences (device(), store, runner->getProduct().getCurrentPreset(), extent);

    if (! problems.isEmpty())
    {
        ADD_FAILURE() << "the preset change without a fault: " << problems.joinIntoString ("\n");
        return 0;
    }

    // Records were cleared before the change, so the count covers only the preset change.
    return countRequests (*runner);
}

juce::StringArray FaultRunFixture::runPresetChangeCase (Fault fault, int index)
{
    auto& d = device();
    auto& product = runner->getProduct();
    const auto storeBefore = product.getSettings();
    // The same next-preset rule as the road, so each case changes the preset again.
    const int chosen = (product.getCurrentPreset() + 1) % extent.presets;
    constexpr int editedRow = 0;
    // Only entries added after this size count as naming this case's edit.
    const auto lostBefore = d.getEditsNotWritten().size();

    clearRecords();
    product.clearAppliedWrites();
    // 8050 ms, as in the read cases.
    runner->injectFaultOnce (fault, index, 2 * replyTimeoutMs (false) + 50);
    main->getPresets()->setActivePreset (chosen);

    if (! tickUntil ([this] { return runner->faultWasInjected(); }))
        return { "the preset change never reached the request: " + joined (main->statusLines, 5) };

    // Right after the fault a control that missed it clicks a route of the preset the tool shows:
    // the grid's debounce ends inside the reply wait, and the monitor keeps looking every second.
    juce::StringArray problems;

    // The edit is made only while the device is in application mode and knows the product.
    if (d.deviceMode == 1 && d.isProductKnown())
    {
        auto& grid = *main->getRouter()->getRouterList();
        // Any pending rebuild of the grid is done first, so the row's buttons exist.
        grid.rebuildIfScheduled();

        if (grid.inputButtons[editedRow] == nullptr)
            return problems.add ("the routing grid has no row to edit"), problems;

        grid.inputButtons[editedRow]->setToggleState (true, juce::dontSendNotification);
        grid.toggleRoute (0);
    }

    if (fault == Fault::unplugWhileOut)
    {
        if (! tickUntil ([this] { return showsNoDevice(); }))
            return problems.add ("the tool never showed the product gone" + whatIsShown()), problems;

        // After an unplug, the product is plugged straight back in and must be read in full again.
        runner->plugIn();

        if (! tickUntil ([this] { return applicationReadEnded(); }))
            return problems.add ("after the replug the full read did not end: " + joined (main->statusLines, 5)), problems;
    }
    else if (fault == Fault::delayAnswer && ! letLateAnswerCome())
    {
        problems.add ("the late answer never came");
    }

    // The grid's debounce has ended too: no edit is held back.
    auto& grid = *main->getRouter()->getRouterList();

    // The grid's timer must have stopped as well, so its debounced edit has either gone out or
    // been given up before the checks.
    if (! tickUntil ([this, &d, &grid] { return presetChangeSettled() && ! d.isInLostAnswerEpisode() && ! grid.isTimerRunning(); }))
        return problems.add ("the tool did not come back to the product's preset: " + whatIsShown()), problems;

    // The product holds the preset change and at most the one edit, made on a row it had sent; an
    // edit that did not reach it is named to the user.
    const int productPreset = product.getCurrentPreset();
    bool editWritten = false;

    for (auto& w : product.getAppliedWrites())
    {
        const bool presetChange = w.kind == kindPresetSetting;
        // The edit is a router write of row 0 with one value: the mask stored before the change,
        // with bit 0 flipped. A mask of 0x06 becomes 0x07.
        const bool theEdit = w.kind == kindRouter && w.item == editedRow && w.values.size() == 1
                          && w.values[0] == (storeBefore.routerMasks[w.preset][editedRow] ^ 1u);
        editWritten = editWritten || theEdit;

        if (! presetChange && ! theEdit)
            problems.add ("the product carried out a write of a value it did not send: " + SimulatedProduct::describe (w));
    }

    const auto& notWritten = d.getEditsNotWritten();
    // After an unplug, the edit need not be named. jmin keeps the start inside the list if it has
    // shrunk.
    const bool editNamed = fault == Fault::unplugWhileOut
                        || std::any_of (notWritten.begin() + (std::ptrdiff_t) juce::jmin (lostBefore, notWritten.size()), notWritten.end(),
                                        [] (const MidiController::EditRef& e) { return e.kind == kindRouter && e.item == editedRow; });

    if (! editWritten && ! editNamed)
        problems.add ("the edit was neither written nor named as not written: " + whatIsShown());

    if (main->deviceAlerts.size() > 1)
        problems.add (juce::String (main->deviceAlerts.size()) + " boxes for one lost answer");

    for (auto& p : SettingsCells::findDifferences (d, product.getSettings(), productPreset, extent))
        problems.add ("after the change " + p);

    if (main->getPresets()->getActivePreset() != productPreset)
        problems.add ("the preset bar shows preset " + juce::String (main->getPresets()->getActivePreset() + 1)
                      + ", the product is on " + juce::String (productPreset + 1));

    return problems;
}

//==============================================================================
int FaultRunFixture::startFlashRoad()
{
    // The Calder is plugged in at once and read as an application before the upgrade tab is used.
    addProduct (productCalder, true);
    makeImage();

    if (! tickUntil ([this] { return applicationReadEnded(); }))
    {
        ADD_FAILURE() << "the Calder was not read: " << joined (main->statusLines, 5);
        return 0;
    }

    main->getUpgrader()->manualUpdateToggle->setToggleState (true, juce::sendNotificationSync);

    // Unplugs the product, plugs it in with true, waits for the idle bootloader and loads the
    // image. Both the start and the end of the road use it.
    auto bringBackBootloader = [this]
    {
        if (! unplugAndWaitForDisconnect())
            return false;

        clearRecords();
        runner->plugIn (true);
        return tickUntil ([this] { return bootloaderIdle(); }) && loadImage();
    };

    if (! bringBackBootloader())
    {
        ADD_FAILURE() << "the bootloader did not come, or the image was refused: " << joined (main->statusLines, 5);
        return 0;
    }

    clearRecords();

    // A clean programming pass must end with the success text, and the flash must equal the image.
    if (! pressStartUpgrade() || ! pumpUntil ([this] { return programmingOver(); }, waitLimitMs) || ! successShown())
    {
        ADD_FAILURE() << "the image was not programmed without a fault: " << joined (main->statusLines, 5);
        return 0;
    }

    if (auto difference = compareFlashWithImage(); difference.isNotEmpty())
    {
        ADD_FAILURE() << difference;
        return 0;
    }

    // Counts only programming requests, as the index of each flash case refers to one of them.
    const int requests = countRequests (*runner, SYSX_TYPE_ICSP);

    if (! bringBackBootloader())
    {
        ADD_FAILURE() << "the bootloader did not come back: " << joined (main->statusLines, 5);
        return 0;
    }

    return requests;
}

juce::StringArray FaultRunFixture::runFlashCase (Fault fault, int index)
{
    juce::StringArray problems;
    auto stop = [&problems] (const juce::String& problem) { problems.add (problem); return problems; };
    auto& d = device();
    auto& product = runner->getProduct();

    clearRecords();
    // The request at index 1 is given the erase wait, so a late answer there comes after 24050 ms
    // instead of 8050.
    runner->injectFaultOnce (fault, index, 2 * replyTimeoutMs (index == 1) + 50);

    if (! pressStartUpgrade())
        return { "\"Start upgrade\" is not enabled with the bootloader connected and the image loaded" };

    // Waits until the fault has been applied and programming has ended, whether it succeeded or
    // failed.
    if (! pumpUntil ([this] { return runner->faultWasInjected() && programmingOver(); }, waitLimitMs))
        return { "programming never ended: " + joined (main->statusLines, 5) };

    if (fault == Fault::delayAnswer)
    {
        // The late answer comes now, and moves nothing on.
        const auto requestsBefore = runner->getReceivedMessages().size();

        if (! letLateAnswerCome())
            problems.add ("the late answer never came");

        if (runner->getReceivedMessages().size() != requestsBefore)
            problems.add ("the late answer sent another request");
    }

    const bool success = successShown();

    if (success)
    {
        // Only an answer whose fault no check can see (its id byte) goes through, and then the flash
        // must hold the whole image.
        if (auto difference = compareFlashWithImage(); difference.isNotEmpty() || ! product.flashHoldsImage())
            problems.add ("SUCCESS was shown, but " + (difference.isNotEmpty() ? difference : juce::String ("the flash holds no image")));
    }
    else
    {
        if (upgradeEndShown().isEmpty())
            problems.add ("the failure was not shown: " + joined (main->statusLines, 5));

        // After a failure, the loaded image must stay, for the restore.
        if (d.firmwareImageSize != image.size())
            problems.add ("the image was not kept after the failure");
    }

    if (d.isProgrammingFirmware())
        problems.add ("programming still counts as running");

    // The user replugs the product: it comes back as its bootloader unless the flash holds a whole image.
    if (! unplugAndWaitForDisconnect())
        return stop ("the tool never showed the product gone" + whatIsShown());

    // Taken before the replug, because the product's answer to the replug depends on whether its
    // flash holds a whole image.
    const bool flashIntact = product.flashHoldsImage();
    clearRecords();
    runner->plugIn();

    // After the replug, the tool may finish on its own, wait in the bootloader, or start the
    // application.
    if (! tickUntil ([this] { return successShown() || bootloaderIdle() || applicationReadEnded(); }))
        return stop ("after the replug the tool found nothing: " + joined (main->statusLines, 5));

    if (! successShown() && upgradeEndShown().isNotEmpty())
        return stop ("the restore the tool went on with by itself failed: " + upgradeEndShown());

    // The bootloader status must appear exactly when the flash is not intact, so equality of the
    // two means a mismatch.
    if (main->statusWasShown (bootloaderFoundText) == flashIntact)
        problems.add (flashIntact ? "the product came back as its bootloader although its flash holds an image"
                                  : "the product did not come back as its bootloader");

    if (! success)
    {
        // The restore: the tool goes on by itself with the image still loaded, or the user presses "Start upgrade".
        const bool restartsApplication = applicationReadEnded();

        // Start upgrade is pressed only if success has not been shown yet and the tool is idle in
        // the bootloader or has finished reading the application.
        if (! successShown() && (bootloaderIdle() || restartsApplication) && ! pressStartUpgrade())
            return stop ("\"Start upgrade\" is not enabled after the replug");

        if (! tickUntil ([this] { return successShown() || programmingOver(); }))
            return stop ("the restore did not end: " + joined (main->statusLines, 5));

        if (! successShown())
            return stop ("the restore failed: " + upgradeEndShown());
    }

    if (auto difference = compareFlashWithImage(); difference.isNotEmpty())
        problems.add ("after the restore " + difference);

    if (! product.flashHoldsImage())
        problems.add ("after the restore the flash holds no image");

    // Replugged once more, the product starts its application again.
    if (! unplugAndWaitForDisconnect())
        return stop ("the tool never showed the restored product gone" + whatIsShown());

    clearRecords();
    runner->plugIn();

    // The product must run its application here, not its bootloader.
    if (! tickUntil ([this] { return applicationReadEnded(); }) || product.isBootloaderRunning())
        return stop ("the application did not start after the restore: " + joined (main->statusLines, 5));

    // Back to the bootloader, with the image loaded again, for the next case.
    if (! unplugAndWaitForDisconnect())
        return stop ("the tool never showed the application gone" + whatIsShown());

    clearRecords();
    // Plugged in with true, like bringBackBootloader, so the next case starts in the idle
    // bootloader with the image loaded.
    runner->plugIn (true);

    if (! tickUntil ([this] { return bootloaderIdle(); }) || ! loadImage())
        problems.add ("the bootloader did not come back with the image loaded: " + joined (main->statusLines, 5));

    return problems;
}
