/*
 * Builds the settings page: a MIDI group for choosing the product and its ports, a tab set of
 * per-product setting panels, and an editor for the product's USB name. Port scans fill per-slot
 * arrays of product codes, list positions and port identifiers; takeChosenPort and
 * setSelectedPorts pass those to the host and the MidiController singleton. applyConnectionMode
 * switches between automatic mode (close the connection, restart the search after a delay) and
 * manual mode (stop the search, list fixed products, rescan ports). Panels are made once and kept
 * in owning pointers across products, while raw panel pointers are non-null only for the tabs the
 * current product shows. showWhatIsNotRead covers the selected tab with a notice while its setting
 * is still awaited.
 */
#include "settings/Settings.h"
#include "ui/ProductReading.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "settings/DeviceSettingTabs.h"
#include "settings/UsbProductName.h"
#include "device/MidiController.h"
#include "ui/LayoutRules.h"
#include "ui/EditorHost.h"
#include "device/DeviceClock.h"
#include "device/ProductTables.h"

namespace
{
    // Colour of warnings in the status label, and of the empty message that later clears them.
    const juce::Colour warningColour (0xfffe0000);

    /** The height of a list or toggle of the page, held between 18 and 24 pixels. */
    void clampHeight (juce::Component& control, int minHeight = LayoutRules::minControlHeight)
    {
        // Only the height changes and the width is kept: a height above maxControlHeight is cut
        // down to it, and one below minHeight is raised to it.
        control.setSize (control.getWidth(), juce::jlimit (minHeight, LayoutRules::maxControlHeight, control.getHeight()));
    }
}

// host may be null, and every use below checks it first.
Settings::Settings (EditorHost* owner) : host (owner)
{
    setName ("Settings");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);
    // Puts productNone and the 255 "no port" marker in every slot before any scan has run.
    resetSlots();

    PanelStyle::styleGroup (midiSettingsGroup, TRANS ("MIDI Settings"));

    PanelStyle::styleList (inputPortCombo, {}, TRANS ("No MIDI input found"), TRANS ("This list is not selectable, it should not be modified"));
    PanelStyle::styleList (outputPortCombo, {}, TRANS ("No MIDI Output found"), TRANS ("This list is not selectable, it should not be modified"));
    PanelStyle::styleLabel (midiInputLabel, "MIDI Input", TRANS ("MIDI Input\n"), 15.0f);
    PanelStyle::styleLabel (midiOutputLabel, "MIDI Output", TRANS ("MIDI Output\n"), 15.0f);

    PanelStyle::styleList (productCombo, TRANS ("Auto"), TRANS ("Auto"),
                             TRANS ("In case of multiple devices are connected to the software, you can select here which device to connect to"));
    PanelStyle::styleLabel (productLabel, "Product", TRANS ("Product"), 15.9f);

    PanelStyle::styleButton (rescanButton, "Refresh", TRANS ("Rescan MIDI"), {});

    autoDetectToggle.setName ("new toggle button");
    autoDetectToggle.setButtonText (TRANS ("Auto detect"));
    autoDetectToggle.setTooltip (TRANS ("Select here if you want to connect manually to the device.\n\n"
                                        "This should be left to automatic mode unless you are using special routing on MacOS"));
    // Sent without notification so that buttonClicked does not run applyConnectionMode while the
    // page is still being built.
    autoDetectToggle.setToggleState (true, juce::dontSendNotification);

    PanelStyle::styleButton (connectButton, "Connect", "Connect", TRANS ("Click to connect to the selected product"));

    deviceTabs.setTabBarDepth (28);

    PanelStyle::styleLabel (usbNameLabel, "new label", TRANS ("USB String name"), 15.0f);
    PanelStyle::styleButton (applyButton, "Apply", "Apply", TRANS ("Click to update USB product name."));
    usbNameEditor.setName ("new component");
    PanelStyle::styleLabel (statusLabel, "new label", {}, 13.0f);
    statusLabel.setFont (statusLabel.getFont().withExtraKerningFactor (-0.02f));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0xffff0000));
    PanelStyle::styleButton (resetButton, "Reset", "Reset", TRANS ("Click to reset  USB product name to its default value"));

    // This page is the listener for all three lists and five buttons; comboBoxChanged and
    // buttonClicked route the events by comparing pointers.
    for (auto* list : { &inputPortCombo, &outputPortCombo, &productCombo })
        list->addListener (this);

    for (juce::Button* button : { (juce::Button*) &rescanButton, (juce::Button*) &autoDetectToggle, (juce::Button*) &connectButton,
                                  (juce::Button*) &applyButton, (juce::Button*) &resetButton })
        button->addListener (this);

    // The controls that change the connection, and the name's reset.
    for (juce::Button* button : { (juce::Button*) &rescanButton, (juce::Button*) &autoDetectToggle, (juce::Button*) &connectButton,
                                  (juce::Button*) &resetButton })
        RiskyControls::guard (*button);

    for (juce::Component* child : { (juce::Component*) &midiSettingsGroup, (juce::Component*) &inputPortCombo,
                                    (juce::Component*) &outputPortCombo, (juce::Component*) &midiInputLabel,
                                    (juce::Component*) &midiOutputLabel, (juce::Component*) &productCombo,
                                    (juce::Component*) &productLabel, (juce::Component*) &autoDetectToggle,
                                    (juce::Component*) &connectButton, (juce::Component*) &deviceTabs,
                                    (juce::Component*) &usbNameLabel, (juce::Component*) &applyButton,
                                    (juce::Component*) &usbNameEditor, (juce::Component*) &statusLabel,
                                    (juce::Component*) &resetButton })
        addAndMakeVisible (child);

    // Added as a child but left hidden, unlike the controls above; elsewhere only its enablement
    // is changed.
    addChildComponent (rescanButton);

    // Hidden at first; showWhatIsNotRead decides when it shows.
    PanelStyle::styleLabel (unreadNotice, "unreadNotice", TRANS (ProductReading::notice), 15.0f, juce::Justification::centred);
    unreadNotice.setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    unreadNotice.setColour (juce::Label::textColourId, PanelStyle::noticeColour);
    // It fills its whole area with the page's colour: while it is up, nothing of the sub-panel it
    // covers is drawn, however often the panel changes beneath it during a read.
    unreadNotice.setOpaque (true);
    // Added after deviceTabs, so it sits above them; showWhatIsNotRead also brings it to the front
    // each time it shows.
    addChildComponent (unreadNotice);
    // A change of the selected tab calls changeListenerCallback, so the notice follows the tab
    // being viewed.
    deviceTabs.getTabbedButtonBar().addChangeListener (this);

    // Until the first search has run, the lists already say what automatic mode looks for.
    showAutomaticModeTexts();

    // Sizing the page runs resized, so every control has bounds before the tabs are built.
    setSize (800, 448);

    // Order matters: buildDeviceTabs sets the panel pointers that resetDeviceSettings and
    // updateEnablement then use.
    buildDeviceTabs();
    resetDeviceSettings();
    updateEnablement (editorBusy);
}

// The listener is removed and the tabs cleared before the members are destroyed. The panels were
// added without the tab component owning them, so clearing only detaches them; the kept pointers
// delete them.
Settings::~Settings()
{
    deviceTabs.getTabbedButtonBar().removeChangeListener (this);
    deviceTabs.clearTabs();
}

//==============================================================================
void Settings::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void Settings::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // The list is centred on the 0.7275 fraction of the width, with the 0.245 fraction as its
    // width; lists and labels share rowHeight so each row lines up.
    const int listX = scaled (w, 0.7275) - scaled (w, 0.245) / 2;
    const int listWidth = scaled (w, 0.245);
    const int rowHeight = scaled (h, 0.0536);
    const int labelX = scaled (w, 0.4938);

    midiSettingsGroup.setBounds (w / 2 - scaled (w, 0.82) / 2, scaled (h, 0.0312), scaled (w, 0.82), scaled (h, 0.4062));
    inputPortCombo.setBounds (listX, scaled (h, 0.2188), listWidth, rowHeight);
    outputPortCombo.setBounds (listX, scaled (h, 0.3214), listWidth, rowHeight);
    midiInputLabel.setBounds (labelX, scaled (h, 0.2188), 93, rowHeight);
    midiOutputLabel.setBounds (labelX, scaled (h, 0.3214), 91, rowHeight);
    productCombo.setBounds (listX, scaled (h, 0.1161), listWidth, rowHeight);
    productLabel.setBounds (labelX, scaled (h, 0.1161), 83, rowHeight);
    rescanButton.setBounds (scaled (w, 0.85), scaled (h, 0.0714), scaled (w, 0.1237), rowHeight);
    autoDetectToggle.setBounds (scaled (w, 0.14), scaled (h, 0.1161), scaled (w, 0.15), rowHeight);
    connectButton.setBounds (scaled (w, 0.2988), scaled (h, 0.1205), scaled (w, 0.08), scaled (h, 0.0469));
    // Anchored to the bottom edge across the full width, taking the lower 0.5134 of the height.
    deviceTabs.setBounds (0, h - scaled (h, 0.5134), w, scaled (h, 0.5134));
    // Covers only the tab contents, below the tab bar, so the tabs stay clickable while the notice
    // is up.
    unreadNotice.setBounds (deviceTabs.getBounds().withTrimmedTop (deviceTabs.getTabBarDepth()));
    usbNameLabel.setBounds (scaled (w, 0.1375), scaled (h, 0.2188), scaled (w, 0.135), rowHeight);
    applyButton.setBounds (scaled (w, 0.38), scaled (h, 0.2277), scaled (w, 0.06), scaled (h, 0.0357));
    usbNameEditor.setBounds (scaled (w, 0.1425), scaled (h, 0.3036), scaled (w, 0.2975), scaled (h, 0.0469));
    statusLabel.setBounds (scaled (w, 0.17), scaled (h, 0.3705), scaled (w, 0.255), rowHeight);
    resetButton.setBounds (scaled (w, 0.3063), scaled (h, 0.2277), scaled (w, 0.06), scaled (h, 0.0357));

    // Clamped after layout, so very small or very large pages still keep these controls within the
    // height limits.
    for (juce::Component* control : { (juce::Component*) &inputPortCombo, (juce::Component*) &outputPortCombo,
                                      (juce::Component*) &productCombo, (juce::Component*) &autoDetectToggle,
                                      (juce::Component*) &connectButton, (juce::Component*) &usbNameEditor })
        clampHeight (*control);

    // The two small buttons may shrink to 16 pixels instead of the default minimum.
    clampHeight (applyButton, 16);
    clampHeight (resetButton, 16);
}

//==============================================================================
bool Settings::isNotFirstPort (const juce::String& name)
{
    // True when the name holds a prefix directly followed by a number from 2 to 16. For example
    // "Port 3" and "OUT12" match, while "Port 1" and "IN 2" (with a space) do not.
    for (auto* prefix : { "IN", "OUT", "Port " })
        for (int n = 2; n <= 16; ++n)
            if (name.contains (prefix + juce::String (n)))
                return true;

    return false;
}

// Maps a port name to a product code. Upgrade names are tested first. Table rows are then tried by
// rank from 1 until the table returns null, and the first row that matches wins. A match that is
// not the product's first port gives productNone, so each product is counted once.
int Settings::productCodeFromPortName (const juce::String& name)
{
    if (name.contains ("Pellion Upg") || name.contains ("Saffrel Upg"))
        return productUpgradeMode;

    // The ports name the device core: the model as the ports spell it, or its tag.
    for (int rank = 1; const auto* row = ProductTables::rowOfPortNameRank (rank); ++rank)
    {
        // Table codes are offset by numProducts, which gives the core's code that the lists and
        // connect use.
        const int code = row->code + ProductTables::numProducts;

        if (name.contains (row->portName))
            return isNotFirstPort (name.replace (row->portName, "")) ? (int) productNone : code;

        if (row->portTag != nullptr && name.contains (row->portTag))
            return isNotFirstPort (name) ? (int) productNone : code;
    }

    return productNone;
}

// Builds the product list entry with a 1-based slot number: slot 0 gives "#1 " followed by the
// fixed prefix and the name.
juce::String Settings::productEntryText (int code, int slot)
{
    const auto name = code == productUpgradeMode ? juce::String ("Pellion Upg") : ProductTables::modelNameOfCode (code);

    // A code with no model name gives an empty entry instead of a bare prefix.
    if (name.isEmpty())
        return {};

    return juce::String::formatted ("#%d Kelmora ", slot + 1) + name;
}

// 255 stands for "no port position" in the index arrays, and productNone for "no product" in the
// code arrays.
void Settings::resetSlots()
{
    for (int s = 0; s < numPortSlots; ++s)
    {
        inputSlotCodes[s] = outputSlotCodes[s] = productNone;
        inputSlotIndices[s] = outputSlotIndices[s] = 255;
        inputSlotIdentifiers[s].clear();
        outputSlotIdentifiers[s].clear();
    }
}

// Gives the host the list indices and the controller the identifiers. 255 with empty identifiers
// is the form used to clear a selection.
void Settings::setSelectedPorts (int inputIndex, int outputIndex, const juce::String& inputId, const juce::String& outputId)
{
    if (host != nullptr)
    {
        host->setSelectedPort (true, inputIndex);
        host->setSelectedPort (false, outputIndex);
    }

    if (auto* device = MidiController::getInstance())
    {
        device->inputIdentifier = inputId;
        device->outputIdentifier = outputId;
    }
}

// Returns the product code found by scanPorts, or productNone.
int Settings::scanMidiPorts()
{
    auto& ports = MidiPortSystem::get();
    return scanPorts (ports.getAvailableInputs(), ports.getAvailableOutputs());
}

// Refills both port lists and the slot arrays. In automatic mode it also rebuilds the product list
// and selects a slot, whose code it returns. In manual mode it returns the ID of the product
// chosen by hand.
int Settings::scanPorts (const juce::Array<juce::MidiDeviceInfo>& inputs, const juce::Array<juce::MidiDeviceInfo>& outputs)
{
    resetSlots();
    const int rememberedPosition = productCombo.getSelectedItemIndex();
    const bool automatic = autoDetectToggle.getToggleState();

    // In automatic mode only ports that map to a product are kept, and their codes are stored. In
    // manual mode every port is kept and the codes stay productNone from resetSlots. Each kept
    // slot records the port's 0-based position in the list; the item ID is that position plus 1.
    auto keepPorts = [automatic] (const juce::Array<juce::MidiDeviceInfo>& devices, juce::ComboBox& list,
                                  int* codes, int* indices, juce::String* identifiers)
    {
        list.clear (juce::dontSendNotification);
        int listed = 0, kept = 0;

        for (const auto& info : devices)
        {
            if (automatic)
            {
                const int code = productCodeFromPortName (info.name);
                // Written before the test: the code of a skipped port is overwritten by the next
                // kept one, because kept does not advance.
                codes[kept] = code;

                if (code == productNone)
                    continue;
            }

            indices[kept] = listed;
            identifiers[kept] = info.identifier;
            ++kept;

            if (info.name.isNotEmpty())
                list.addItem (info.name, listed + 1);

            ++listed;

            // Stops at numPortSlots so the fixed-size slot arrays are never written past their
            // end.
            if (kept == numPortSlots)
                break;
        }

        return kept;
    };

    const int keptInputs = keepPorts (inputs, inputPortCombo, inputSlotCodes, inputSlotIndices, inputSlotIdentifiers);
    const int keptOutputs = keepPorts (outputs, outputPortCombo, outputSlotCodes, outputSlotIndices, outputSlotIdentifiers);

    // Manual mode: the product list is filled only when it is empty, so the user's choice survives
    // a rescan. The ports are left to the user, or cleared when no product is chosen.
    if (! automatic)
    {
        if (productCombo.getNumItems() == 0)
            fillFixedProductList();

        if (productCombo.getSelectedItemIndex() >= 0)
            return productCombo.getSelectedId();

        setSelectedPorts (255, 255, {}, {});
        return productNone;
    }

    productCombo.clear (juce::dontSendNotification);
    int chosenSlot = -1;

    // Input slot s and output slot s form a product only when their codes agree. Output slots past
    // keptOutputs still hold productNone, so they cannot pair with a product's input.
    for (int s = 0; s < keptInputs; ++s)
    {
        if (inputSlotCodes[s] != outputSlotCodes[s])
            continue;

        productCombo.addItem (productEntryText (inputSlotCodes[s], s), s + 1);

        // The first slot in upgrade mode takes priority over the remembered position.
        if (chosenSlot < 0 && inputSlotCodes[s] == productUpgradeMode)
            chosenSlot = s;
    }

    if (keptInputs == 0 || keptOutputs == 0)
    {
        setSelectedPorts (255, 255, {}, {});
        return productNone;
    }

    // Otherwise the remembered position is used; nothing selected (-1) becomes slot 0. For
    // example, a second entry selected before the rescan gives slot 1.
    if (chosenSlot < 0)
        chosenSlot = juce::jmax (0, rememberedPosition);

    // Guards the slot-array reads below against a remembered position past the last slot.
    if (chosenSlot >= numPortSlots)
    {
        setSelectedPorts (255, 255, {}, {});
        return productNone;
    }

    setSelectedPorts (inputSlotIndices[chosenSlot], outputSlotIndices[chosenSlot],
                      inputSlotIdentifiers[chosenSlot], outputSlotIdentifiers[chosenSlot]);

    // The entry is selected only if the list has that many items.
    if (chosenSlot < productCombo.getNumItems())
        productCombo.setSelectedItemIndex (chosenSlot, juce::dontSendNotification);

    // Shows, in each port list, the port the chosen slot stands for.
    inputPortCombo.setSelectedItemIndex (inputSlotIndices[chosenSlot], juce::dontSendNotification);
    outputPortCombo.setSelectedItemIndex (outputSlotIndices[chosenSlot], juce::dontSendNotification);

    return inputSlotCodes[chosenSlot];
}

//==============================================================================
void Settings::showAutomaticModeTexts()
{
    // Restores the placeholders and tooltips that manual mode replaces in applyConnectionMode.
    productCombo.setTextWhenNothingSelected ("Auto");
    productCombo.setTooltip ("In case of multiple devices are connected to the software, you can select here which device to connect to");
    inputPortCombo.setTextWhenNothingSelected ("No MIDI input found");
    outputPortCombo.setTextWhenNothingSelected ("No MIDI output found");
    inputPortCombo.setTooltip ("This list is not selectable in automatic mode, it should not be modified");
    outputPortCombo.setTooltip ("This list is not selectable in automatic mode, it should not be modified");
}

void Settings::fillFixedProductList()
{
    // Item IDs are the core codes (table code plus numProducts), so getSelectedId gives connect
    // the code directly.
    productCombo.clear (juce::dontSendNotification);

    // A connection made by hand talks to the device core.
    for (int rank = 1; const auto* row = ProductTables::rowOfPortNameRank (rank); ++rank)
        if (row->connectableByHand)
            productCombo.addItem (juce::String ("Kelmora ") + row->modelName, row->code + ProductTables::numProducts);
}

bool Settings::bothPortsChosen() const
{
    // An index of -1 means nothing is selected in that list.
    return inputPortCombo.getSelectedItemIndex() >= 0 && outputPortCombo.getSelectedItemIndex() >= 0;
}

// Called with a refill from the rescan button, the auto-detect toggle and switchToAutoDetect, and
// without one when the product choice changes. The toggle's state picks the mode.
void Settings::applyConnectionMode (bool refillProducts)
{
    auto* device = MidiController::getInstance();

    if (autoDetectToggle.getToggleState())
    {
        // In automatic mode the manual controls are disabled, since the search picks the ports
        // itself.
        connectButton.setEnabled (false);
        rescanButton.setEnabled (false);
        productCombo.setEnabled (false);
        showAutomaticModeTexts();

        // The products chosen by hand are no positions of the automatic list: the search that
        // follows starts from the first product it finds.
        if (refillProducts)
            productCombo.clear (juce::dontSendNotification);

        // Programming must not be disturbed: no close-connection request and no new search until it ends.
        if (device != nullptr && device->isProgrammingFirmware())
            return;

        // A product restarting into its bootloader for an upgrade is not told to close: the
        // request would go into the reboot and its status text would hide the restart's.
        if (device != nullptr && device->upgradeInProgress == 0)
        {
            // Whether it went out or not (no product, or one already told), the search restarts
            // 400 ms later all the same.
            [[maybe_unused]] const int closeResult = device->closeConnection();
        }

        // The page lives as long as the window that holds it. An upgrade that restarted the product
        // meanwhile searches for its bootloader itself, once the product has left the bus: a search
        // now would find the old ports and ask a product that is no longer there.
        juce::Component::SafePointer<Settings> safeThis (this);
        // safeThis becomes null if the page is deleted before the delay ends, and the lambda then
        // does nothing.
        DeviceClock::get().callAfter (searchRestartDelayMs, [safeThis]
        {
            auto* current = MidiController::getInstance();

            // The upgrade state is checked again when the timer fires, because an upgrade may have
            // taken the product during the delay.
            if (safeThis != nullptr && safeThis->host != nullptr && (current == nullptr || ! current->isHeldByUpgrade()))
                safeThis->host->restartDeviceSearch();
        });
        return;
    }

    // Manual mode: the automatic search is stopped so that it does not change the ports the user
    // picks.
    if (host != nullptr)
        host->stopDeviceSearch();

    rescanButton.setEnabled (true);
    productCombo.setEnabled (true);
    productCombo.setTextWhenNothingSelected ("Please select the product");
    productCombo.setTooltip ("Please select the product you want to connect to");
    inputPortCombo.setTextWhenNothingSelected ("Please select input port");
    outputPortCombo.setTextWhenNothingSelected ("Please select output port");
    inputPortCombo.setTooltip ("Please select input port 1 of the product you want to connect to");
    outputPortCombo.setTooltip ("Please select output port 1 of the product you want to connect to");

    // Refilling also clears the selection, so the user chooses the product again.
    if (refillProducts)
    {
        fillFixedProductList();
        productCombo.setSelectedItemIndex (-1, juce::dontSendNotification);
    }

    // The port lists open only once a product is chosen, and Connect also needs both ports.
    const bool productChosen = productCombo.getSelectedItemIndex() >= 0;
    inputPortCombo.setEnabled (productChosen);
    outputPortCombo.setEnabled (productChosen);
    connectButton.setEnabled (productChosen && bothPortsChosen());

    // The controller's flag follows whether a product is chosen by hand: 1 if so, 0 if not.
    if (device != nullptr)
        device->manualConnect = productChosen ? 1 : 0;

    // In manual mode this lists every port, and its result is not needed here.
    scanMidiPorts();
}

void Settings::switchToAutoDetect()
{
    // Does nothing if automatic mode is already on, so the connection is not closed and the search
    // not restarted twice.
    if (autoDetectToggle.getToggleState())
        return;

    // Set without notification; the call below does the work buttonClicked would otherwise repeat.
    autoDetectToggle.setToggleState (true, juce::dontSendNotification);
    applyConnectionMode (true);
}

int Settings::findSlotOfListPosition (const int (&slotIndices)[numPortSlots], int position)
{
    // The list position is used as a slot; -1 (nothing selected) or a position past the last slot
    // gives -1.
    if (! juce::isPositiveAndBelow (position, numPortSlots))
        return -1;

    // For example, with stored values {0, 1, 255}, position 2 reads 255, which is out of range and
    // gives -1.
    const int slot = slotIndices[position];
    return juce::isPositiveAndBelow (slot, numPortSlots) ? slot : -1;
}

void Settings::takeChosenPort (bool input)
{
    auto& list = input ? inputPortCombo : outputPortCombo;
    // Ignores a selection the slot arrays do not cover, leaving the host and controller as they
    // were.
    const int slot = findSlotOfListPosition (input ? inputSlotIndices : outputSlotIndices, list.getSelectedItemIndex());

    if (slot < 0)
        return;

    if (host != nullptr)
        host->setSelectedPort (input, slot);

    if (auto* device = MidiController::getInstance())
        (input ? device->inputIdentifier : device->outputIdentifier) = (input ? inputSlotIdentifiers : outputSlotIdentifiers)[slot];
}

void Settings::connect()
{
    auto* device = MidiController::getInstance();
    // ComboBox gives 0 when nothing is selected, which the test below rejects.
    const int product = productCombo.getSelectedId();

    // Without a product there is nothing to address the identity request to.
    if (device == nullptr || product == 0)
        return;

    // The state is set to the product before the attempt and put back to 0 if connecting fails.
    if (host != nullptr)
        host->setConnectionState (product);

    // Clears the upgrade flag, so a connection made by hand is not treated as part of an upgrade.
    device->upgradeInProgress = 0;
    // Ports are handed over first, so connectToProduct uses the identifiers chosen in the lists.
    takeChosenPort (true);
    takeChosenPort (false);

    // A connection by hand replaces the one of the moment: the edits the editors still hold are
    // named with those it held. Ports that cannot be opened, or a product that cannot be asked,
    // leave nothing served and nothing open: "Connect" tries again.
    if (host != nullptr)
        host->flushEditorEdits();

    if (! device->connectToProduct (product) && host != nullptr)
        host->setConnectionState (0);
}

//==============================================================================
void Settings::comboBoxChanged (juce::ComboBox* list)
{
    if (list == &inputPortCombo || list == &outputPortCombo)
    {
        // A port change enables Connect only in manual mode with both ports chosen.
        connectButton.setEnabled (bothPortsChosen() && ! autoDetectToggle.getToggleState());
        takeChosenPort (list == &inputPortCombo);
    }
    else if (list == &productCombo)
    {
        // Runs without a refill, so the new product choice is kept while the port lists open and
        // the ports are rescanned.
        applyConnectionMode (false);
    }
}

void Settings::buttonClicked (juce::Button* button)
{
    // Both run the same path: the toggle's current state, not the button pressed, decides the
    // mode.
    if (button == &rescanButton || button == &autoDetectToggle)
        applyConnectionMode (true);
    else if (button == &connectButton)
        connect();
    else if (button == &applyButton)
        applyUsbProductName (false);
    else if (button == &resetButton)
        applyUsbProductName (true);
}

//==============================================================================
void Settings::buildDeviceTabs()
{
    // The product code picks the tabs; with no controller, productNone is used.
    auto* device = MidiController::getInstance();
    const int product = device != nullptr ? device->productCode : (int) productNone;

    // The USB name group starts from the product's default name.
    if (device == nullptr || ! UsbProductName::isSupported (*device))
    {
        // These are only disabled here; updateEnablement enables them again through
        // updateUsbNameButtons for a product that supports the name.
        usbNameEditor.setEnabled (false);
        applyButton.setEnabled (false);
        resetButton.setEnabled (false);
    }

    setUsbNameEditorText (device != nullptr ? getDefaultUsbProductName (*device) : juce::String());
    // Any status or warning from a previous product is hidden.
    statusLabel.setVisible (false);

    const auto tabs = DeviceSettingTabs::getTabs (product);
    showDeviceTabs (tabs);

    // Gives the kept panel only when its tab is listed, otherwise null; every later use of the raw
    // pointers checks for null. showDeviceTabs has already made the panel for each listed tab.
    auto shownPanel = [&tabs] (DeviceSettingTabs::Tab tab, auto& kept) { return tabs.contains (tab) ? kept.get() : nullptr; };
    presetsPanel = shownPanel (DeviceSettingTabs::presetsTab, keptPresets);
    buttonPanel = shownPanel (DeviceSettingTabs::buttonTab, keptButton);
    trsTypesPanel = shownPanel (DeviceSettingTabs::trsTypesTab, keptTrsTypes);
    sync24Panel = shownPanel (DeviceSettingTabs::sync24Tab, keptSync24);
    powerDownPanel = shownPanel (DeviceSettingTabs::powerTab, keptPowerDown);
    dumpPanel = shownPanel (DeviceSettingTabs::deviceTab, keptDump);

    // With no device tab, indexOf gives -1, the bar returns no button, and this step is skipped.
    if (auto* tabButton = deviceTabs.getTabbedButtonBar().getTabButton (tabs.indexOf (DeviceSettingTabs::deviceTab)))
        tabButton->setEnabled (device != nullptr && DeviceSettingTabs::isDeviceTabEnabled (*device));

    // Each new product starts on its first tab.
    deviceTabs.setCurrentTabIndex (0);

    // A panel kept from an earlier product still has the enablement of then: the next mode given
    // is applied to every panel.
    enablementKey.forget();
}

void Settings::showDeviceTabs (const juce::Array<DeviceSettingTabs::Tab>& tabs)
{
    // Runs backwards so that removing a tab does not shift the indices still to be visited.
    for (int i = shownTabs.size(); --i >= 0;)
    {
        if (! tabs.contains (shownTabs.getUnchecked (i)))
        {
            deviceTabs.removeTab (i);
            shownTabs.remove (i);
        }
    }

    // Each listed tab is prepared again even if it is already shown, so kept panels are reset.
    // Missing tabs are inserted at their list position. Example: shown {presets, button, dump},
    // new {presets, power, dump}: the first loop leaves {presets, dump}; then power does not match
    // dump at 1 and is inserted there.
    for (int i = 0; i < tabs.size(); ++i)
    {
        const auto tab = tabs.getUnchecked (i);
        auto& panel = preparePanel (tab);

        if (i < shownTabs.size() && shownTabs.getUnchecked (i) == tab)
            continue;

        RiskyControls::takeFocusOnOpen (panel);
        // false: the tab component does not delete the panel, since ownership stays with the kept
        // pointer.
        deviceTabs.addTab (TRANS (DeviceSettingTabs::getTabName (tab)), PanelStyle::tabColour, &panel, false, i);
        shownTabs.insert (i, tab);
    }
}

juce::Component& Settings::preparePanel (DeviceSettingTabs::Tab tab)
{
    // Made once; each product's reset puts the panel back as a new one shows it, then fills its lists.
    auto prepare = [] (auto& kept, auto&& make) -> auto&
    {
        // The first request creates the panel, and later ones reset its controls; either way the
        // panel stays owned by the kept pointer.
        if (kept == nullptr)
            kept = make();
        else
            kept->resetControls();

        return *kept;
    };

    switch (tab)
    {
        case DeviceSettingTabs::presetsTab:
        {
            auto& panel = prepare (keptPresets, [] { return std::make_unique<SettingsPresets>(); });
            panel.fillChoices();
            return panel;
        }

        case DeviceSettingTabs::buttonTab:
            return prepare (keptButton, [] { return std::make_unique<SettingsButton>(); });

        case DeviceSettingTabs::trsTypesTab:
        {
            auto& panel = prepare (keptTrsTypes, [this] { return std::make_unique<SettingsTRSTypes> (this); });
            panel.fillOutputs();
            return panel;
        }

        case DeviceSettingTabs::sync24Tab:
        {
            auto& panel = prepare (keptSync24, [] { return std::make_unique<SettingsSync24>(); });
            panel.fillInputs();
            return panel;
        }

        case DeviceSettingTabs::powerTab:
        {
            auto& panel = prepare (keptPowerDown, [] { return std::make_unique<SettingsPowerDown>(); });
            panel.fillTimes();
            return panel;
        }

        case DeviceSettingTabs::deviceTab:
        // Any tab value not listed above falls through to the dump panel.
        default:
            return prepare (keptDump, [this] { return std::make_unique<SettingsDumpDevDesc> (this); });
    }
}

void Settings::resetDeviceSettings()
{
    auto* device = MidiController::getInstance();

    // Only shown panels are reset; hidden ones keep their state until their tab is prepared again.
    if (buttonPanel != nullptr)
        buttonPanel->refresh();

    if (presetsPanel != nullptr)
    {
        // Preset names are reset in the controller before the panel refreshes, so the panel shows
        // the reset names.
        if (device != nullptr)
            device->resetPresetNames();

        presetsPanel->refresh();
    }

    if (powerDownPanel != nullptr)
        powerDownPanel->resetPowerDown();

    if (trsTypesPanel != nullptr)
        trsTypesPanel->resetTypes();

    if (sync24Panel != nullptr)
        sync24Panel->resetSync24();

    if (dumpPanel != nullptr)
        dumpPanel->resetDump();

    // The editor goes back to the default name, and the host refreshes its full settings view.
    setUsbNameEditorText (device != nullptr ? getDefaultUsbProductName (*device) : juce::String());
    refreshFullMap();
}

void Settings::updateEnablement (int mode)
{
    // Stored so the last mode given can be looked up later.
    lastEnablementMode = mode;

    auto* device = MidiController::getInstance();
    // Only deviceMode 1 counts as connected for the product list, rescan and Connect.
    const bool connected = device != nullptr && device->deviceMode == 1;

    productCombo.setEnabled (connected);
    rescanButton.setEnabled (connected);
    connectButton.setEnabled (connected && bothPortsChosen() && ! autoDetectToggle.getToggleState());
    // Auto-detect stays usable in every mode, as the way back to automatic mode.
    autoDetectToggle.setEnabled (true);

    if (device != nullptr)
    {
        // UsbProductName decides the editor's enablement, transparency and tooltip from the
        // product and the mode.
        const auto state = UsbProductName::getEditorState (*device, mode);
        usbNameEditor.setEnabled (state.enabled);
        usbNameEditor.setAlpha (state.alpha);
        usbNameEditor.editor.setTooltip (state.tooltip);

        if (UsbProductName::isSupported (*device))
        {
            updateUsbNameButtons (usbNameEditor.getText());
        }
        else
        {
            applyButton.setEnabled (false);
            resetButton.setEnabled (false);
        }
    }

    // Each shown panel receives the same mode; hidden panels are null and skipped.
    if (buttonPanel != nullptr)    buttonPanel->updateEnablement (mode);
    if (presetsPanel != nullptr)   presetsPanel->updateEnablement (mode);
    if (trsTypesPanel != nullptr)  trsTypesPanel->updateEnablement (mode);
    if (sync24Panel != nullptr)    sync24Panel->updateEnablement (mode);
    if (dumpPanel != nullptr)      dumpPanel->updateEnablement (mode);
    if (powerDownPanel != nullptr) powerDownPanel->updateEnablement (mode);

    // Run last, because the notice depends on the state set above.
    showWhatIsNotRead();
}

void Settings::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showWhatIsNotRead();
}

void Settings::showWhatIsNotRead()
{
    auto* device = MidiController::getInstance();
    const bool productFound = device != nullptr && ProductReading::isProductFound (*device);
    // The tabs are recomputed from the product with the same call that built the shown tabs, so
    // the current index maps to the same tab.
    const auto tabs = DeviceSettingTabs::getTabs (device != nullptr ? device->productCode : (int) productNone);
    const int index = deviceTabs.getCurrentTabIndex();
    // An index outside the list gives kind -1, which keeps the notice hidden.
    const int kind = juce::isPositiveAndBelow (index, tabs.size()) ? DeviceSettingTabs::getShownKind (tabs[index]) : -1;

    unreadNotice.setVisible (kind >= 0 && device != nullptr && ProductReading::isSettingAwaited (*device, kind));

    // Brought forward without taking keyboard focus.
    if (unreadNotice.isVisible())
        unreadNotice.toFront (false);

    // The default name is not the product's until its own is read.
    const bool nameUnread = productFound && UsbProductName::isSupported (*device) && ! device->isKnown (kindUsbProductName, 0);
    // While the name is unread, the empty editor shows the notice in its place.
    usbNameEditor.editor.setTextToShowWhenEmpty (nameUnread ? TRANS (ProductReading::notice) : juce::String(), PanelStyle::noticeColour);

    // Empties the editor so that the notice, not a default name, is what shows.
    if (nameUnread && usbNameEditor.getText().isNotEmpty())
        setUsbNameEditorText ({});
}

void Settings::refreshFullMap()
{
    if (host != nullptr)
        host->refreshFullSettings();
}

//==============================================================================
bool Settings::updateUsbNameButtons (const juce::String& text)
{
    // Returns whether Apply may be used; with no controller, false and both buttons are left as
    // they are.
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return false;

    const auto buttons = UsbProductName::getButtons (*device, text);

    if (buttons.warning.isNotEmpty())
        showWarning (buttons.warning);

    applyButton.setEnabled (buttons.applyEnabled);
    resetButton.setEnabled (buttons.resetEnabled);
    return buttons.applyEnabled;
}

void Settings::applyUsbProductName (bool reset)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // An earlier message is hidden before the new attempt.
    statusLabel.setVisible (false);

    // Reset first puts the default name into the editor, then stores it like any typed name.
    if (reset)
        setUsbNameEditorText (getDefaultUsbProductName (*device));

    // If storing fails, the buttons are left as they were.
    if (! UsbProductName::store (*device, usbNameEditor.getText()))
        return;

    // The user is asked to plug the product in again once it took the name (usbProductNameWritten).
    updateUsbNameButtons (usbNameEditor.getText());
}

void Settings::usbProductNameWritten()
{
    // Asks the user, through an info alert posted by the controller, to reconnect the product.
    if (auto* device = MidiController::getInstance())
        device->postAsyncMessage (infoAlert, UsbProductName::reconnectNotice);
}

void Settings::loadUsbProductName()
{
    // Shows the name the device currently holds, not the default one.
    if (auto* device = MidiController::getInstance())
        setUsbNameEditorText (getCurrentUsbProductName (*device));
}

void Settings::setUsbNameEditorText (const juce::String& text)
{
    // Sets the text through the editor's own checking call.
    usbNameEditor.setTextAndCheck (text);
}

void Settings::showStatusMessage (const juce::String& text, juce::Colour colour)
{
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, colour);
    // An empty text hides the label, which is how a warning is cleared.
    statusLabel.setVisible (text.isNotEmpty());
}

void Settings::showWarning (const juce::String& text)
{
    showStatusMessage (text, warningColour);

    // Each warning stays its full time: an earlier warning's end does not clear a later one.
    const int warning = ++warningCount;
    juce::Component::SafePointer<Settings> safeThis (this);

    DeviceClock::get().callAfter (warningMs, [safeThis, warning]
    {
        // Null if the page was deleted before the timer fired.
        if (auto* page = safeThis.getComponent())
            if (page->warningCount == warning)
                page->showStatusMessage ({}, warningColour);
    });
}

//==============================================================================
void Settings::productLost()
{
    // Forgotten first, so the enablement given next reaches every panel.
    enablementKey.forget();
    resetDeviceSettings();
    updateEnablement (editorBusy);

    // The dump is cleared after the reset and the enablement update, so no earlier product's data
    // stays on show.
    if (dumpPanel != nullptr)
        dumpPanel->clearDump();
}

void Settings::refreshFromModel()
{
    // Each shown panel refreshes from the controller's current values; the dump panel is not
    // refreshed here.
    if (presetsPanel != nullptr)   presetsPanel->refresh();
    if (buttonPanel != nullptr)    buttonPanel->refresh();
    if (trsTypesPanel != nullptr)  trsTypesPanel->refresh();
    if (sync24Panel != nullptr)    sync24Panel->refresh();
    if (powerDownPanel != nullptr) powerDownPanel->refresh();

    // Afterwards the notice is updated for the selected tab.
    showWhatIsNotRead();
}
