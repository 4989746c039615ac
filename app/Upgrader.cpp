/*
 * Firmware tab: choose a HEX file, start the upgrade, switch manual mode and restore official
 * firmware. Enablement follows the editor mode passed in and the MidiController singleton: a
 * locked mode or an image being programmed disables loading and starting. A file, or a downloaded
 * text, is read by a HexFileParser that prepareReader wires to this tab's mismatch box and Start
 * upgrade button. Upgrades and restores go to the FirmwareTabHost found by casting the owner, and
 * file folders are kept in the owner's properties when it is an EditorHost.
 */
#include "app/Upgrader.h"
#include "files/LastFolders.h"
#include "ui/RiskyControls.h"
#include "device/ProductTables.h"
#include "ui/PanelStyle.h"
#include "app/FirmwareTabHost.h"
#include "app/FirmwareUpgradeController.h"
#include "app/FirmwareDownloads.h"
#include "ui/EditorHost.h"
#include "ui/BoxPresenter.h"
#include "app/HexFileParser.h"
#include "device/MidiController.h"

Upgrader::Upgrader (juce::Component* ownerComponent) : owner (ownerComponent)
{
    setName ("Upgrader");

    loadFirmwareButton = std::make_unique<juce::TextButton> ("Load firmware");
    loadFirmwareButton->setTooltip (TRANS ("Click to load a firmware file from your disk"));

    startUpgradeButton = std::make_unique<juce::TextButton> ("Start upgrade");
    startUpgradeButton->setTooltip (TRANS ("Click to start upgrading firmware from a previoulsy loaded file"));

    manualUpdateToggle = std::make_unique<juce::ToggleButton> ("Manual update");
    manualUpdateToggle->setName ("manualUpdate");
    manualUpdateToggle->setTooltip (TRANS ("Check this box to enable upgrading the connected device with a firmware file\n\n"
                                           "The software automatically checks for new firmware, but you may want to use a firmware file provided by Kelmora, as a beta tester"));

    restoreFirmwareButton = std::make_unique<juce::TextButton> ("Restore official firmware");
    restoreFirmwareButton->setTooltip (TRANS ("Click to restore official firmware"));

    manualUpdateGroup = std::make_unique<juce::GroupComponent> ("new group", "Manual update");
    manualUpdateGroup->setColour (juce::GroupComponent::outlineColourId, juce::Colour (0xff8e989b));
    manualUpdateGroup->setColour (juce::GroupComponent::textColourId, PanelStyle::accent);

    // The casts give the initializer list one element type.
    for (juce::Component* child : { (juce::Component*) loadFirmwareButton.get(), (juce::Component*) startUpgradeButton.get(),
                                    (juce::Component*) manualUpdateToggle.get(), (juce::Component*) restoreFirmwareButton.get(),
                                    (juce::Component*) manualUpdateGroup.get() })
        addAndMakeVisible (child);

    for (juce::Button* button : { (juce::Button*) loadFirmwareButton.get(), (juce::Button*) startUpgradeButton.get(),
                                  (juce::Button*) manualUpdateToggle.get(), (juce::Button*) restoreFirmwareButton.get() })
        button->addListener (this);

    // The upgrade erases the product's firmware; the restore downloads and starts one.
    RiskyControls::guard (*startUpgradeButton);
    RiskyControls::guard (*restoreFirmwareButton);

    // resized places children in proportion to this size.
    setSize (800, 448);
    // editorMode starts as editorLocked, so loading, starting and restoring all start disabled.
    updateEnablement (editorLocked);
}

Upgrader::~Upgrader() = default;

FirmwareTabHost* Upgrader::getHost() const
{
    // Null when the owner is not a FirmwareTabHost; the callers then do nothing.
    return dynamic_cast<FirmwareTabHost*> (owner);
}

void Upgrader::prepareReader (HexFileParser& parser)
{
    parser.owner = this;

    // The mismatch box queues with every other box of the application.
    if (auto* host = dynamic_cast<EditorHost*> (owner))
    {
        // The box may be shown after the owner is gone; the SafePointer check makes it a no-op
        // then, and host is the same object as owner.
        juce::Component::SafePointer<juce::Component> safeOwner (owner);

        parser.showMismatchBox = [safeOwner, host] (const BoxPresenter::Guard& guard, std::function<void (int)> onResult)
        {
            if (safeOwner != nullptr)
                host->getBoxPresenter().show (HexFileParser::makeMismatchBoxOptions(), guard, std::move (onResult));
        };
    }

    juce::Component::SafePointer<Upgrader> safeThis (this);

    // The component argument is ignored; the SafePointer covers a tab deleted before the parser
    // calls back.
    parser.enableStartUpgrade = [safeThis] (juce::Component&)
    {
        if (auto* tab = safeThis.getComponent())
            tab->startUpgradeButton->setEnabled (true);
    };
}

void Upgrader::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void Upgrader::resized()
{
    const int w = getWidth(), h = getHeight();
    auto r = [] (double v) { return juce::roundToInt (v); };

    // With w = 800 and h = 448: width round(150) = 150, x = 400 - 150 - 20 = 230, y = round(96.01)
    // = 96, height 24; Start upgrade mirrors it at x = 420.
    loadFirmwareButton->setBounds (w / 2 - r (0.1875 * w) - 20, r (0.2143 * h), r (0.1875 * w), r (0.0536 * h));
    startUpgradeButton->setBounds (w / 2 + 20, r (0.2143 * h), r (0.1875 * w), r (0.0536 * h));
    manualUpdateToggle->setBounds (w / 2 - 61, r (0.1161 * h) - 12, 123, 24);
    // Centred: width round(224) = 224, x = 400 - 112 = 288, y = 176 at the default size.
    restoreFirmwareButton->setBounds (w / 2 - r (0.28 * w) / 2, r (0.3929 * h), r (0.28 * w), r (0.0536 * h));
    manualUpdateGroup->setBounds (r (0.24 * w), r (0.0357 * h), r (0.52 * w), r (0.2812 * h));

    // Heights are clamped to 18..24; at h = 600 the computed 32 becomes 24.
    for (auto* button : { loadFirmwareButton.get(), startUpgradeButton.get(), restoreFirmwareButton.get() })
        button->setSize (button->getWidth(), juce::jlimit (18, 24, button->getHeight()));
}

void Upgrader::buttonClicked (juce::Button* button)
{
    if (button == loadFirmwareButton.get())
    {
        chooseFirmwareFile();
    }
    else if (button == startUpgradeButton.get())
    {
        auto* device = MidiController::getInstance();

        // Nothing is requested without a host or while an image is being programmed.
        if (auto* host = getHost(); host != nullptr && ! (device != nullptr && device->isProgrammingFirmware()))
            host->getFirmwareUpgrade().requestUpgrade();
    }
    else if (button == manualUpdateToggle.get())
    {
        // The box only shows or hides what the editor mode allows.
        updateUpgradeButtons (editorMode);
    }
    else if (button == restoreFirmwareButton.get())
    {
        restoreOfficialFirmware();
    }
}

void Upgrader::updateUpgradeButtons (int mode)
{
    // Kept so the toggle's own clicks reapply the last mode.
    editorMode = mode;

    auto* device = MidiController::getInstance();
    const bool manual = manualUpdateToggle->getToggleState();
    const bool locked = mode == editorLocked || (device != nullptr && device->isProgrammingFirmware());

    loadFirmwareButton->setEnabled (manual && ! locked);
    // Start also needs an image already read into the device object.
    startUpgradeButton->setEnabled (manual && ! locked && device != nullptr && device->firmwareImageSize > 0);
}

void Upgrader::updateEnablement (int mode)
{
    auto* device = MidiController::getInstance();
    // Restore needs a known product and exactly the idle mode; any other mode disables it.
    updateRestoreButton (device != nullptr && device->productCode != productNone && mode == editorIdle);
    updateUpgradeButtons (mode);
}

void Upgrader::updateRestoreButton (bool enable)
{
    auto* device = MidiController::getInstance();
    const bool deviceBeta = device != nullptr && device->deviceFirmwareBeta != 0;
    const bool hostBeta = device != nullptr && device->hostFirmwareBeta != 0;

    // When both sides run beta firmware, the Device text wins.
    if (enable && deviceBeta)
        restoreFirmwareButton->setButtonText ("Restore official Device firmware");
    else if (enable && hostBeta)
        restoreFirmwareButton->setButtonText ("Restore official Host firmware");
    else
        restoreFirmwareButton->setButtonText ("Restore official firmware");

    // Disabled unless one side runs beta firmware, even with enable true.
    restoreFirmwareButton->setEnabled (enable && (deviceBeta || hostBeta));
}

void Upgrader::chooseFirmwareFile()
{
    // Desktop platforms grant file access at once; the dialog opens either way.
    FileDialog::Request dialog;
    dialog.title = "Choose a firmware Hex file...";
    dialog.initialFile = LastFolders::folderFor (LastFolders::Kind::firmware, getProperties());
    dialog.pattern = "*.hex";
    dialog.nameReadOnly = true;

    juce::Component::SafePointer<Upgrader> safeThis (this);

    // Held in a member; each call replaces the previous dialog.
    fileChooser = std::make_unique<FileDialog> (dialog, [safeThis] (const juce::URL& chosen)
    {
        // A cancelled dialog or a tab deleted meanwhile does nothing.
        if (safeThis == nullptr || chosen.isEmpty())
            return;

        LastFolders::remember (LastFolders::Kind::firmware, chosen, safeThis->getProperties());
        safeThis->loadFirmwareFile (chosen.toString (false));
    });
}

juce::PropertiesFile* Upgrader::getProperties() const
{
    auto* host = dynamic_cast<EditorHost*> (owner);
    return host != nullptr ? host->getPropertiesFile() : nullptr;
}

void Upgrader::loadFirmwareFile (const juce::String& urlText)
{
    auto* device = MidiController::getInstance();

    // A chooser that closes while an image is being programmed replaces nothing.
    if (urlText.isEmpty() || (device != nullptr && device->isProgrammingFirmware()))
        return;

    HexFileParser parser;
    prepareReader (parser);
    // An empty result means the image was read; anything else is the error text.
    const auto result = parser.loadFile (urlText);

    if (result.isEmpty())
    {
        if (device != nullptr)
            device->postAsyncMessage (statusText, "Firmware file successfully loaded");

        startUpgradeButton->setEnabled (true);
        return;
    }

    startUpgradeButton->setEnabled (false);

    // Results starting with "Error 9" are neither posted nor shown, though Start upgrade still
    // goes disabled.
    if (! result.startsWith ("Error 9") && device != nullptr)
    {
        device->postAsyncMessage (statusText, "Error while parsing firmware file : " + result);
        device->showAlert ("Error while parsing firmware file : " + result, false);
    }
}

void Upgrader::loadFirmwareText (const juce::String& hexText)
{
    auto* device = MidiController::getInstance();

    if (device != nullptr && device->isProgrammingFirmware())
        return;

    HexFileParser parser;
    prepareReader (parser);
    const auto result = parser.parseText (hexText);

    // Disabled in every case: on success the upgrade is requested at once instead of waiting for a
    // click. Errors here are only posted, never shown as an alert.
    startUpgradeButton->setEnabled (false);

    if (result.isEmpty())
    {
        if (device != nullptr)
            device->postAsyncMessage (statusText, "Firmware file successfully loaded");

        if (auto* host = getHost())
            host->getFirmwareUpgrade().requestUpgrade();

        return;
    }

    if (device != nullptr)
        device->postAsyncMessage (statusText, "Error while parsing firmware file : " + result);
}

void Upgrader::restoreOfficialFirmware()
{
    auto* host = getHost();
    auto* device = MidiController::getInstance();

    if (host == nullptr || device == nullptr || device->isProgrammingFirmware())
        return;

    // The controller is told a restore is under way before either path below starts.
    host->getFirmwareUpgrade().setRestoreRequested (true);

    // Host beta firmware, or device beta on a core device: download the official image for the
    // product code from the catalogue, starting at index 0.
    if (device->hostFirmwareBeta != 0 || (device->deviceFirmwareBeta != 0 && device->isDeviceCore()))
    {
        auto& downloads = host->getFirmwareDownloads();
        downloads.startFileDownload (device->productCode, downloads.getCatalogueAddress(), 0);
        return;
    }

    // No beta on the device side leaves only the flag set.
    if (device->deviceFirmwareBeta == 0)
        return;

    device->postAsyncMessage (statusText, "Switching to Sv device...");

    // Only a host code is moved: code c becomes c + numProducts, then the identity is asked again.
    if (ProductTables::isHostCode (device->productCode))
    {
        device->setProductCode (device->productCode + ProductTables::numProducts);
        device->requestIdentityLater();
    }
}

// The toggle stays usable; the restore text returns to its default through updateRestoreButton
// (false).
void Upgrader::productLost()
{
    updateRestoreButton (false);
    loadFirmwareButton->setEnabled (false);
    startUpgradeButton->setEnabled (false);
}
