/*
 * Converts the USB product name between text and the six packed words the product keeps, and
 * derives the editor's state, its Apply and Reset buttons and the queued write from the connected
 * device. pack and unpack handle the word layout. store writes the packed words into the device
 * model before it checks whether the product can take them. getCurrentUsbProductName prefers a
 * non-empty stored name and otherwise falls back to the model's default port name from the product
 * table.
 */
#include "settings/UsbProductName.h"
#include "device/ProductTables.h"

void UsbProductName::pack (const juce::String& name, juce::uint32 (&words)[6])
{
    // Clearing every word first leaves the bytes after a short name at 0. For example, "AB" gives
    // words[0] = 0x41420000 and the other five words 0.
    std::fill (std::begin (words), std::end (words), 0u);

    auto c = name.getCharPointer();

    // The loop stops after 24 characters or at the end of the text, whichever comes first.
    for (int i = 0; i < maxLength && ! c.isEmpty(); ++i)
        words[i / 4] |= ((juce::uint32) c.getAndAdvance() & 0xFF) << (24 - 8 * (i % 4));
}

juce::String UsbProductName::unpack (const juce::uint32 (&words)[6])
{
    juce::String name;

    for (int i = 0; i < maxLength; ++i)
    {
        const auto c = (words[i / 4] >> (24 - 8 * (i % 4))) & 0xFF;

        // A zero byte ends the name, so any bytes after the first zero are never read.
        if (c == 0)
            break;

        name += juce::String::charToString ((juce::juce_wchar) c);
    }

    return name;
}

bool UsbProductName::isSupported (const MidiController& device)
{
    // Both versions are compared as floats, and both limits must be met.
    return device.deviceFirmwareVersion >= 6.95f && device.hostFirmwareVersion >= 0.1f;
}

TypedNameCheck UsbProductName::checkTypedText (const juce::String& text)
{
    return checkTypedName (text, maxLength);
}

UsbProductName::Buttons UsbProductName::getButtons (const MidiController& device, const juce::String& editorText)
{
    Buttons buttons;

    // A name not read is not reset or replaced: the default would stand for the product's own.
    if (! isSupported (device) || ! device.isKnown (kindUsbProductName, 0))
        return buttons;

    // A failing text leaves only Reset, with its warning, whatever the stored name is.
    const auto check = checkTypedText (editorText);

    if (! check.valid)
    {
        buttons.resetEnabled = true;
        buttons.warning = check.warning;
        return buttons;
    }

    // Without a product name there is no default to compare against, so both buttons stay off.
    if (device.productName.isEmpty())
        return buttons;

    const auto defaultName = getDefaultUsbProductName (device);
    const auto currentName = getCurrentUsbProductName (device);

    // When the text, the stored name and the default all agree there is nothing to reset or apply.
    if (editorText == defaultName && currentName == editorText)
        return buttons;

    buttons.resetEnabled = true;
    buttons.applyEnabled = editorText != currentName;
    return buttons;
}

UsbProductName::EditorState UsbProductName::getEditorState (const MidiController& device, int editorMode)
{
    EditorState state;

    if (! isSupported (device))
    {
        state.tooltip = "This editor allows to change the USB string name of the connected device\n\n"
                        "Connected device firmware must be upgraded to a higher version to enable this feature";
        return state;
    }

    // The editor is usable only in device mode 1, with the editor idle and the name already read.
    state.enabled = device.deviceMode == 1 && editorMode == editorIdle && device.isKnown (kindUsbProductName, 0);
    state.alpha = state.enabled ? 1.0f : 0.4f;
    state.tooltip = "Use this editor to change the USB string name of the connected device\n"
                    "Up to 24 characters are allowed\n"
                    "Once updated, you will have to disconnect and reconnect the device to take effect";
    return state;
}

bool UsbProductName::store (MidiController& device, const juce::String& name)
{
    // The words are packed before the writability check, so a refused store still changes the
    // model.
    pack (name, device.usbProductName);

    // The name goes to the device core of a host product running its application.
    const bool writable = isSupported (device) && device.deviceMode != 0 && ! device.isHeldByUpgrade()
                           && device.getDeviceCoreId() != 255;

    if (! writable)
        return false;

    // The item is marked first so that the queued send of this kind finds it pending.
    device.markForWrite (kindUsbProductName, 0);
    device.sendWhenFree (kindUsbProductName);
    return true;
}

juce::String getDefaultUsbProductName (const MidiController& device)
{
    // A bootloader-only device (mode 0) or host firmware below 0.1 has no default name.
    if (device.deviceMode == 0 || device.hostFirmwareVersion < 0.1f)
        return {};

    // The first table row whose model name matches exactly wins.
    for (const auto* row = ProductTables::begin(); row != ProductTables::end(); ++row)
        if (device.productName == row->modelName)
            return row->portName;

    return {};
}

juce::String getCurrentUsbProductName (const MidiController& device)
{
    if (UsbProductName::isSupported (device))
    {
        auto stored = UsbProductName::unpack (device.usbProductName);

        // An all-zero stored name unpacks to empty and falls back to the default.
        if (stored.isNotEmpty())
            return stored;
    }

    return getDefaultUsbProductName (device);
}
