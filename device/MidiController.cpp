/*
 * Keeps the process-wide device object as a lazily created singleton guarded by a static lock, and
 * sets up its first connection. It also restores the model's product fields and preset names to
 * their defaults, and keeps the USB device port-mask table. Port names and counts are handed to
 * PortNames, built from the product fields and the current connection's host records; a
 * per-product custom name from the user interface can replace the generated one.
 */
#include "device/MidiController.h"
#include "device/PortNames.h"

namespace
{
    /** What the port names are made from. */
    PortNames::Product portsOf (const MidiController& device)
    {
        return { device.productCode, device.hostFirmwareVersion, device.wirelessModule, device.usbHostDevices() };
    }
}

std::atomic<MidiController*> MidiController::instance { nullptr };
bool MidiController::instanceWasDeleted = false;
bool MidiController::creatingInstance = false;

juce::CriticalSection& MidiController::getSingletonLock()
{
    static juce::CriticalSection lock;
    return lock;
}

// Fast path without the lock; the check is repeated under the lock, so two threads racing here
// construct at most one object.
MidiController* MidiController::getInstance()
{
    if (auto* existing = instance.load())
        return existing;

    const juce::ScopedLock sl (getSingletonLock());

    // creatingInstance makes a getInstance call made from inside the constructor return null
    // instead of recursing. instanceWasDeleted keeps a deleted instance from ever being created
    // again.
    if (instance.load() == nullptr && ! instanceWasDeleted && ! creatingInstance)
    {
        creatingInstance = true;
        auto* created = new MidiController();
        creatingInstance = false;
        instance.store (created);
    }

    return instance.load();
}

void MidiController::deleteInstance()
{
    const juce::ScopedLock sl (getSingletonLock());

    // The pointer is cleared before the object is torn down: nobody reaches it half-deleted.
    if (auto* old = instance.exchange (nullptr))
    {
        instanceWasDeleted = true;
        delete old;
    }
}

namespace
{
    // An empty system-exclusive message, just the start and end bytes, so preparedRequest holds a
    // valid sysex before any request is built.
    const juce::uint8 emptySysex[] = { 0xF0, 0xF7 };
}

MidiController::MidiController()
    : preparedRequest (emptySysex, (int) sizeof (emptySysex), 0.0)
{
    preparedRequest.setTimeStamp (0);
    manualConnect = 0;
    replyRingWriteIndex = 0;
    // The connection must exist before resetDeviceState, which ends it through endConnection and
    // dereferences it.
    makeConnection (0);
    resetDeviceState();
    warningShown = 0;
    upgradeInProgress = 0;
}

MidiController::~MidiController()
{
    stopTimer();
    closeInput();
    closeOutput();

    auto* self = this;

    // Clears the pointer only if it still names this object, as when it is deleted without
    // deleteInstance; after deleteInstance the exchange finds null and changes nothing.
    if (instance.compare_exchange_strong (self, nullptr))
        instanceWasDeleted = true;
}

//==============================================================================
static void writeDefaultPresetName (juce::uint32* words, int preset)
{
    for (int w = 0; w < 4; ++w)
        words[w] = 0;

    auto name = "Preset " + juce::String (preset + 1);

    // Packs up to 16 characters, four per word, with the first in the top byte. For preset 0,
    // "Preset 1" gives words[0] "Pres", words[1] "et 1", and words 2 and 3 zero.
    for (int i = 0; i < juce::jmin (16, name.length()); ++i)
        words[i / 4] |= ((juce::uint32) name[i] & 0xFF) << (24 - 8 * (i % 4));
}

void MidiController::forgetProduct()
{
    resetPresetNames();
    productCode = productNone;
    deviceMode = 255;
    wirelessModule = 0;
    hostFirmwareVersion = 0.0f;
    productName.clear();
    serialText.clear();
    hostFirmwareText.clear();
    std::fill (std::begin (presetModified), std::end (presetModified), (juce::uint8) 0);
    userCurvesRead = 0;
    knowledge.forgetAll();
    unwrittenEdits.forget();
    deviceFirmwareText.clear();
    deviceFirmwareVersion = 0.0f;
}

void MidiController::resetPresetNames()
{
    presetSetting = 0x4300;
    // The low five bits of the setting give the preset: 0x4300 & 0x1F is 0, so the first preset is
    // current.
    currentPreset = (juce::uint8) (presetSetting & 0x1F);

    // Only a product's host core has presets (none otherwise).
    for (int p = 0; p < getNumPresets(); ++p)
        writeDefaultPresetName (presetNames[p], p);
}

void MidiController::resetEditorsToDefaults()
{
    // The model's settings are the tool's own defaults now, not the product's.
    knowledge.forgetAll();

    if (events != nullptr)
        events->settingsReset();
}

// True only when the table changed: a matching entry got a new mask, or a free entry (vidPid -1)
// was taken when allowNew is set. False for an unchanged mask or a full table.
bool MidiController::setUsbDevicePortMask (juce::int32 vidPid, juce::uint32 mask, bool allowNew)
{
    for (auto& entry : usbDevicePortMasks)
    {
        if (entry.vidPid == vidPid)
        {
            if (entry.mask == mask)
                return false;

            entry.mask = mask;
            return true;
        }
    }

    if (allowNew)
    {
        for (auto& entry : usbDevicePortMasks)
        {
            if (entry.vidPid == -1)
            {
                entry.vidPid = vidPid;
                entry.mask = mask;
                return true;
            }
        }
    }

    return false;
}

int MidiController::countDeviceInstances (juce::int32 vidPid) const
{
    return PortNames::countDeviceInstances (portsOf (*this), vidPid);
}

//==============================================================================
juce::String MidiController::getPortName (int index, const juce::String& direction, juce::String* tooltip,
                                          bool includeAbsentWireless, bool shortNames, bool markNotInstalled,
                                          bool appendCable, bool appendInstance, bool useCustomName)
{
    if (useCustomName && serialText.isNotEmpty())
    {
        auto plainDirection = direction.removeCharacters ("\r\n");
        // The generated name, with line breaks removed from direction, is the lookup key under the
        // serial and the fallback when no custom name is set.
        auto generated = getPortName (index, plainDirection, tooltip, includeAbsentWireless, shortNames,
                                      markNotInstalled, appendCable, appendInstance, false);

        if (userInterface != nullptr)
        {
            auto custom = userInterface->getDeviceProperty (serialText, generated);

            if (custom.isNotEmpty())
                return custom;
        }

        return generated;
    }

    return PortNames::name (portsOf (*this), index, direction, tooltip,
                            { includeAbsentWireless, shortNames, markNotInstalled, appendCable, appendInstance });
}

int MidiController::getWirelessModulePortOffset (int code, bool includeAbsent) const
{
    return PortNames::wirelessModulePortOffset (portsOf (*this), code, includeAbsent);
}
