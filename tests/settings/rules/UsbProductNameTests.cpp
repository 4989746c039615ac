/*
 * Tests the name rules shared by the USB product name and preset names, the packing of the USB
 * name into six 32-bit words, default and current names for each model and firmware, the editor's
 * buttons and state, and writes of the name to the device core. The plain fixture has its model,
 * mode and firmware fields set directly; the wired fixture also records what is sent, so the write
 * tests check both sent messages and stored words. Many cases depend on whether the name counts as
 * read from the product: knowEveryItem marks it read and forgetAll clears that.
 */
#include "support/headless/DeviceTestSupport.h"
#include "settings/UsbProductName.h"
#include "settings/PresetName.h"

namespace
{
    float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    // Takes a pointer and a count rather than a fixed array, so the one helper serves the six
    // words of the USB name.
    juce::String wordsHex (const juce::uint32* words, int count)
    {
        juce::StringArray texts;
        for (int w = 0; w < count; ++w)
            texts.add (juce::String::toHexString (words[w]).paddedLeft ('0', 8).toUpperCase());
        return texts.joinIntoString (" ");
    }

    juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }
}

TEST (NameCharacterRule, WarningsAndTheCharacterThatIsTakenBack)
{
    // plain is the result of isPlainAsciiName; valid, warning and correctedText come from
    // checkTypedName with the given maximum length.
    struct Case { juce::String text; int maxLength; bool plain, valid; const char* warning; juce::String corrected; };

    const juce::String twentyFour ("ABCDEFGHIJKLMNOPQRSTUVWX");
    // The empty text is plain but invalid, with no warning, while DEL, percent and tilde pass. A
    // refused character takes back the last character typed rather than the refused one, so a/b
    // becomes a/. Text that is too long is cut to the maximum, and when a text is both too long
    // and refused, as with twenty-four characters and a question mark, the length warning wins.
    const Case cases[] = {
        { "",                     24, true,  false, "",                            "" },
        { "Norrim-Pro",           24, true,  true,  "",                            "Norrim-Pro" },
        { "Live 100% ~ok",        16, true,  true,  "",                            "Live 100% ~ok" },
        { "del\x7F",              24, true,  true,  "",                            "del\x7F" },
        { "ab/",                  24, false, false, "Please use only ASCII chars", "ab" },
        { "a/b",                  24, false, false, "Please use only ASCII chars", "a/" },
        { utf8 ("Caf\xc3\xa9"),   24, false, false, "Please use only ASCII chars", "Caf" },
        { "tab\t",                24, false, false, "Please use only ASCII chars", "tab" },
        { twentyFour,             24, true,  true,  "",                            twentyFour },
        { twentyFour + "Y",       24, true,  false, "Please use 24 chars max",     twentyFour },
        { twentyFour + "?",       24, false, false, "Please use 24 chars max",     twentyFour },
        { "ABCDEFGHIJKLMNOPQ",    16, true,  false, "Please use 16 chars max",     "ABCDEFGHIJKLMNOP" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.toStdString());
        EXPECT_EQ (isPlainAsciiName (c.text), c.plain);

        const auto check = checkTypedName (c.text, c.maxLength);
        EXPECT_EQ (check.valid, c.valid);
        EXPECT_EQ (check.warning, c.warning);
        EXPECT_EQ (check.correctedText, c.corrected);
    }

    // These ten printable characters are refused with the same warning by the plain-name check, by
    // the USB name check and by the preset name check alike.
    for (auto* refused : { "\"", "*", "+", "/", ":", "<", ">", "?", "\\", "|" })
    {
        SCOPED_TRACE (refused);
        EXPECT_FALSE (isPlainAsciiName (juce::String ("Name") + refused));
        EXPECT_EQ (UsbProductName::checkTypedText (juce::String ("Name") + refused).warning, "Please use only ASCII chars");
        EXPECT_EQ (PresetName::check (juce::String ("Name") + refused).warning, "Please use only ASCII chars");
    }
}

TEST (UsbProductNamePacking, TwentyFourCharactersInSixWords)
{
    struct Case { juce::String name; const char* words; juce::String unpacked; };
    // Unlike preset names, the USB name keeps each character as a whole byte, so the accented name
    // reads back unchanged; characters past the twenty-fourth are dropped.
    const Case cases[] = {
        { "Norrim-Pro",                 "4E6F7272 696D2D50 726F0000 00000000 00000000 00000000", "Norrim-Pro" },
        { "ABCDEFGHIJKLMNOPQRSTUVWX",   "41424344 45464748 494A4B4C 4D4E4F50 51525354 55565758", "ABCDEFGHIJKLMNOPQRSTUVWX" },
        { "ABCDEFGHIJKLMNOPQRSTUVWXYZ", "41424344 45464748 494A4B4C 4D4E4F50 51525354 55565758", "ABCDEFGHIJKLMNOPQRSTUVWX" },
        { utf8 ("\xc3\xa9t\xc3\xa9"),   "E974E900 00000000 00000000 00000000 00000000 00000000", utf8 ("\xc3\xa9t\xc3\xa9") },
        { "",                           "00000000 00000000 00000000 00000000 00000000 00000000", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name.toStdString());
        // The starting words 1 to 6 show that pack zeroes every word the name leaves unfilled.
        juce::uint32 words[6] = { 1, 2, 3, 4, 5, 6 };
        UsbProductName::pack (c.name, words);
        EXPECT_EQ (wordsHex (words, 6), c.words);
        EXPECT_EQ (UsbProductName::unpack (words), c.unpacked);
    }

    // A stored name ends at its first zero byte.
    juce::uint32 stored[6] = { 0x4D794E00, 0x41414141, 0, 0, 0, 0 };
    EXPECT_EQ (UsbProductName::unpack (stored), "MyN");
}

using UsbProductNames = DeviceFixture;

TEST_F (UsbProductNames, DefaultAndCurrentNames)
{
    struct Case { const char* name; juce::String model; int deviceMode; float host, deviceCore; juce::String stored;
                  const char* defaultName; const char* currentName; };

    // The default is the model name with its space replaced by a hyphen, for known models spelled
    // in the same case only. A stored name becomes current only from device core 6.95 on.
    // Bootloader mode or host firmware 0.0 gives neither a default nor a current name, even with a
    // name stored.
    const Case cases[] = {
        { "each model",              "Calder Pro", 1, version (4, 5), version (7, 1), "",        "Calder-Pro", "Calder-Pro" },
        { "Dorvin",                  "Dorvin BC",  1, version (4, 5), version (7, 1), "",        "Dorvin-BC",  "Dorvin-BC" },
        { "Norrim",                  "Norrim Pro", 1, version (4, 5), version (7, 1), "",        "Norrim-Pro", "Norrim-Pro" },
        { "a stored name",           "Jorvek Pro", 1, version (4, 5), version (7, 1), "Stage B", "Jorvek-Pro", "Stage B" },
        { "stored below device 6.95", "Jorvek Pro", 1, version (4, 5), version (6, 9), "Stage B", "Jorvek-Pro", "Jorvek-Pro" },
        { "an unknown model",        "Jorvek-Pro", 1, version (4, 5), version (7, 1), "",        "",           "" },
        { "case counts",             "norrim pro", 1, version (4, 5), version (7, 1), "",        "",           "" },
        { "bootloader",              "Calder Pro", 0, version (4, 5), version (7, 1), "",        "",           "" },
        { "host firmware 0.0",       "Calder Pro", 1, version (0, 0), version (7, 1), "Stage B", "",           "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().productName = c.model;
        device().deviceMode = c.deviceMode;
        device().hostFirmwareVersion = c.host;
        device().deviceFirmwareVersion = c.deviceCore;
        // Packing the case's stored name, even an empty one, clears the words left by the previous
        // case in the shared fixture.
        UsbProductName::pack (c.stored, device().usbProductName);

        EXPECT_EQ (getDefaultUsbProductName (device()), c.defaultName);
        EXPECT_EQ (getCurrentUsbProductName (device()), c.currentName);
    }
}

TEST_F (UsbProductNames, ApplyAndResetFollowTheTextAndTheStoredName)
{
    struct Case { const char* name; float deviceCore; juce::String model, stored, text; bool apply, reset; const char* warning;
                  bool nameRead = true; };

    // Apply needs a valid text that differs from the current name; reset needs the text or the
    // current name to differ from the default. Both stay off with no product name, below device
    // core 6.95 or with the name not read, and then no warning is given either.
    const Case cases[] = {
        { "the default, nothing stored",        version (7, 1), "Jorvek Pro", "",        "Jorvek-Pro", false, false, "" },
        { "a new name",                          version (7, 1), "Jorvek Pro", "",        "Stage B",    true,  true,  "" },
        { "the stored name shown",               version (7, 1), "Jorvek Pro", "Stage B", "Stage B",    false, true,  "" },
        { "the default over a stored name",      version (7, 1), "Jorvek Pro", "Stage B", "Jorvek-Pro", true,  true,  "" },
        { "stored name equals the default",      version (7, 1), "Jorvek Pro", "Jorvek-Pro", "Jorvek-Pro", false, false, "" },
        { "empty editor",                        version (7, 1), "Jorvek Pro", "",        "",           false, true,  "" },
        { "a failing text",                      version (7, 1), "Jorvek Pro", "",        "Stage/B",    false, true,  "Please use only ASCII chars" },
        { "25 characters",                       version (7, 1), "Jorvek Pro", "",        "ABCDEFGHIJKLMNOPQRSTUVWXY", false, true, "Please use 24 chars max" },
        { "no product name",                     version (7, 1), "",           "",        "Stage B",    false, false, "" },
        { "device core below 6.95",              version (6, 9), "Jorvek Pro", "",        "Stage B",    false, false, "" },
        // A name not read (the product did not answer) is neither reset nor replaced.
        { "the name not read",                   version (7, 1), "Jorvek Pro", "",        "Jorvek-Pro", false, false, "", false },
        { "a new name, the name not read",       version (7, 1), "Jorvek Pro", "",        "Stage B",    false, false, "", false },
        { "a failing text, the name not read",   version (7, 1), "Jorvek Pro", "",        "Stage/B",    false, false, "", false },
    };

    connectProduct (productJorvek, version (4, 5));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        device().deviceFirmwareVersion = c.deviceCore;
        device().productName = c.model;
        UsbProductName::pack (c.stored, device().usbProductName);

        // knowEveryItem marks the name as read from the product; forgetAll makes it unread, as
        // when the product gave no answer.
        if (c.nameRead)
            knowEveryItem (device());
        else
            device().knowledge.forgetAll();

        const auto buttons = UsbProductName::getButtons (device(), c.text);
        EXPECT_EQ (buttons.applyEnabled, c.apply);
        EXPECT_EQ (buttons.resetEnabled, c.reset);
        EXPECT_EQ (buttons.warning, c.warning);
    }
}

TEST_F (UsbProductNames, EditorIsGreyedOutBelowDeviceFirmware695)
{
    connectProduct (productJorvek, version (4, 5), version (6, 9));
    // With device core 6.9 the editor is disabled and drawn at alpha 0.4, and its tooltip ends
    // with the upgrade notice.
    auto state = UsbProductName::getEditorState (device(), editorIdle);
    EXPECT_FALSE (state.enabled);
    EXPECT_FLOAT_EQ (state.alpha, 0.4f);
    EXPECT_TRUE (state.tooltip.endsWith ("Connected device firmware must be upgraded to a higher version to enable this feature"));

    // From 6.95 on, once the name is read.
    device().deviceFirmwareVersion = version (7, 1);
    // The newer firmware alone does not enable the editor; the name must also have been read.
    state = UsbProductName::getEditorState (device(), editorIdle);
    EXPECT_FALSE (state.enabled);
    knowEveryItem (device());
    state = UsbProductName::getEditorState (device(), editorIdle);
    EXPECT_TRUE (state.enabled);
    EXPECT_FLOAT_EQ (state.alpha, 1.0f);
    EXPECT_TRUE (state.tooltip.startsWith ("Use this editor to change the USB string name"));

    // A busy editor is disabled and greyed even when firmware and knowledge allow editing.
    state = UsbProductName::getEditorState (device(), editorBusy);
    EXPECT_FALSE (state.enabled);
    EXPECT_FLOAT_EQ (state.alpha, 0.4f);
}

//==============================================================================
using UsbProductNameWrites = WiredDeviceFixture;

TEST_F (UsbProductNameWrites, TheNameGoesToTheDeviceCore)
{
    connectProduct (productJorvek, version (4, 5), version (7, 1));
    knowEveryItem (device());   // the name stands for a name read
    device().productName = "Jorvek Pro";

    ASSERT_TRUE (UsbProductName::store (device(), "Stage B"));
    ASSERT_EQ (sent->size(), 1);
    // Only the start of the message is compared here; the name itself is checked through the words
    // in the model.
    EXPECT_TRUE (lastSentHex().startsWith ("F0 00 4B 1D 0F 27 03 0D 06 00"));
    // The model holds the packed name as soon as store returns, so the current name already shows
    // Stage B.
    EXPECT_EQ (wordsHex (device().usbProductName, 6), "53746167 65204200 00000000 00000000 00000000 00000000");
    EXPECT_EQ (getCurrentUsbProductName (device()), "Stage B");

    // Reset on a model without a default name writes six zero words.
    device().awaitedReply = {};
    device().productName = "Prototype";
    // Prototype has no default name, so storing the empty default sends the whole message: the
    // same start, six groups of four zero bytes, then the two final bytes.
    ASSERT_TRUE (UsbProductName::store (device(), getDefaultUsbProductName (device())));
    EXPECT_EQ (lastSentHex(), "F0 00 4B 1D 0F 27 03 0D 06 00 " + juce::String::repeatedString ("00 00 00 00 00 ", 6) + "16 F7");
}

TEST_F (UsbProductNameWrites, ARefusedWriteKeepsOnlyTheWords)
{
    struct Case { const char* name; int product; float deviceCore; int deviceMode, upgradeStep; };
    // Each case blocks the write in a different way: device core below 6.95, bootloader mode, an
    // upgrade step in progress, or the device-core product itself.
    const Case cases[] = {
        { "device core 6.9",  productJorvek, version (6, 9), 1, 0 },
        { "bootloader",       productJorvek, version (7, 1), 0, 0 },
        { "upgrading",        productJorvek, version (7, 1), 1, 2 },
        { "a device core",    productJorvekDevice, version (7, 1), 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        connectProduct (c.product, version (4, 5), c.deviceCore);
        device().deviceMode = c.deviceMode;
        device().upgradeStep = c.upgradeStep;

        // store returns false and sends nothing, yet the words are still packed into the model,
        // and no request for the name is left pending.
        EXPECT_FALSE (UsbProductName::store (device(), "Stage B"));
        EXPECT_EQ (UsbProductName::unpack (device().usbProductName), "Stage B");
        EXPECT_FALSE (device().pendingRequests.isPending (kindUsbProductName, 0));
        EXPECT_TRUE (sent->isEmpty());
    }
}
