/*
 * Builds and runs the view in which each USB host port's input and output is reserved for one
 * device and cable. Entries are numbered with all input entries before the output entries. Edits
 * go into the ReservationTable, which stages them while the view is open (isOpen simply reads its
 * staging flag) and commits them in applyReservations. While the view is closed, only padlocks are
 * updated, and choicesStale records that setOpen or updateForProduct must refill the device lists.
 * resized lines each row up with its port's button in the routing grid, and layoutRows stacks the
 * rows of unconnected ports below when Show all is on.
 */
#include "routing/UsbPortsReservation.h"
#include "ui/RiskyControls.h"
#include "ui/PanelStyle.h"
#include "routing/RouterListCommon.h"
#include "routing/RouterCommon.h"
#include "routing/PreviousDevices.h"
#include "ui/EditorHost.h"
#include "device/ProductTables.h"

namespace
{
    const juce::Colour messageColour (0xffff0000);

    std::unique_ptr<juce::TextButton> makeButton (const juce::String& text, const juce::String& tooltip)
    {
        auto button = std::make_unique<juce::TextButton> ("new button");
        button->setButtonText (text);
        button->setTooltip (tooltip);
        button->setColour (juce::TextButton::buttonColourId, PanelStyle::accent);
        return button;
    }

    // autoReserve writes this entry for ports with no connected device. It fails both tests in
    // isReserved.
    constexpr PortReservation emptyEntry { -1, 0x007F };

    bool isReserved (PortReservation entry)
    {
        // Both tests must pass, so an entry with a vidPid whose cable's low byte is 0x7F still
        // counts as not reserved.
        return entry.vidPid != -1 && (entry.cable & 0xFF) != 0x7F;
    }
}

// Every one of the rowCount rows gets its controls here. updateForProduct and resized decide which
// rows show.
UsbPortsReservation::UsbPortsReservation (RouterListCommon* gridThatOwnsIt, int kind)
    : grid (gridThatOwnsIt), routerKind (kind)
{
    setName ("UsbPortsReservation");

    titleLabel = PanelStyle::makeLabel ("new label", TRANS ("USB Host Ports reservation"), 15.0f, juce::Justification::centred);
    titleLabel->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    inputsLabel = PanelStyle::makeLabel ("new label", TRANS ("Inputs"), 14.5f, juce::Justification::centred);
    outputsLabel = PanelStyle::makeLabel ("new label", TRANS ("Outputs"), 14.5f, juce::Justification::centred);
    messageLabel = PanelStyle::makeLabel ("new label", "-", 13.0f, juce::Justification::centred);
    messageLabel->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    messageLabel->setColour (juce::Label::textColourId, messageColour);

    for (auto* label : { titleLabel.get(), inputsLabel.get(), outputsLabel.get(), messageLabel.get() })
        addAndMakeVisible (*label);

    resetAllButton = makeButton (TRANS ("Reset all"), TRANS ("Click to reset all USB ports reservation"));
    autoReserveButton = makeButton (TRANS ("Auto reserve"), TRANS ("Click to automatically reserve all connected devices"));
    showAllToggle = std::make_unique<juce::ToggleButton> ("Show All");
    showAllToggle->setButtonText (TRANS ("Show all"));
    showAllToggle->setTooltip (TRANS ("Check this box to show all reserved ports"));

    for (auto* button : { (juce::Button*) resetAllButton.get(), (juce::Button*) autoReserveButton.get(), (juce::Button*) showAllToggle.get() })
    {
        button->addListener (this);
        addAndMakeVisible (*button);
    }

    RiskyControls::guard (*resetAllButton);
    RiskyControls::guard (*autoReserveButton);

    // "Not reserved" is item index 0 in each device combo. showRow selects it for empty entries,
    // and updateRowState treats it as having no device.
    auto setUpDeviceCombo = [this] (juce::ComboBox& combo, const juce::String& tooltip)
    {
        combo.setTooltip (tooltip);
        combo.setEditableText (false);
        combo.setJustificationType (juce::Justification::centredLeft);
        combo.setTextWhenNothingSelected (TRANS ("Select device"));
        combo.setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));
        combo.addItem (TRANS ("Not reserved"), 1);
        combo.addListener (this);
        addAndMakeVisible (combo);
    };

    // A cable combo stays disabled until its row has a device selected.
    auto makeCableCombo = [this] (const juce::String& tooltip)
    {
        auto combo = std::make_unique<juce::ComboBox> ("new combo box");
        combo->setTooltip (tooltip);
        combo->setEditableText (false);
        combo->setJustificationType (juce::Justification::centredLeft);
        combo->setTextWhenNothingSelected (TRANS ("CN"));
        combo->setTextWhenNoChoicesAvailable (TRANS ("(no choices)"));

        // The item index equals the cable number the table stores, counted from 0. Cable 0 is
        // index 0 and id 1, and is shown as "1".
        for (int cable = 1; cable <= 16; ++cable)
            combo->addItem (juce::String (cable), cable);

        combo->addListener (this);
        combo->setEnabled (false);
        addAndMakeVisible (*combo);
        return combo;
    };

    auto makeNumberLabel = [this] (int number, const juce::String& tooltip)
    {
        auto label = PanelStyle::makeLabel ("new label", juce::String::formatted ("%d", number), 12.5f, juce::Justification::centred);
        label->setTooltip (tooltip);
        label->setColour (juce::Label::textColourId, PanelStyle::noticeColour);
        addAndMakeVisible (*label);
        return label;
    };

    for (int i = 0; i < rowCount; ++i)
    {
        inputNumberLabels[i] = makeNumberLabel (i + 1, TRANS ("Internal reserved input port number"));
        inputDeviceCombos[i] = std::make_unique<ComboBoxUsbPortReservation> (this);
        setUpDeviceCombo (*inputDeviceCombos[i], TRANS ("Select the USB device for which this input port will be reserved"));
        inputCableCombos[i] = makeCableCombo (TRANS ("Select the USB device Cable Number (CN) for which this input port will be reserved"));

        outputNumberLabels[i] = makeNumberLabel (i + 1, TRANS ("Internal reserved output port number"));
        outputDeviceCombos[i] = std::make_unique<ComboBoxUsbPortReservation> (this);
        setUpDeviceCombo (*outputDeviceCombos[i], TRANS ("Select the USB device for which this output port will be reserved"));
        outputCableCombos[i] = makeCableCombo (TRANS ("Select the USB device Cable Number (CN) for which this output port will be reserved"));
    }

    unconnectedLabel = PanelStyle::makeLabel ("new label", TRANS ("Unconnected ports"), 14.0f, juce::Justification::centred);
    unconnectedLabel->setColour (juce::Label::backgroundColourId, PanelStyle::panelBackground);
    addAndMakeVisible (*unconnectedLabel);

    setSize (360, 280);
}

UsbPortsReservation::~UsbPortsReservation() = default;

//==============================================================================
int UsbPortsReservation::getHostPorts() const
{
    auto* device = MidiController::getInstance();
    // With no device there are no host ports, so every loop over ports is skipped.
    return device != nullptr ? device->getNumUsbHostPorts() : 0;
}

int UsbPortsReservation::getRowsShown() const
{
    auto* device = MidiController::getInstance();
    return device != nullptr ? ReservationTable::getRowCount (*device) : 0;
}

bool UsbPortsReservation::isOpen() const
{
    // setOpen switches the table's staging flag, so that flag alone says whether the view is open.
    return table.isStaging();
}

juce::PropertiesFile* UsbPortsReservation::getPropertiesFile() const
{
    // Each link may be missing. The result is then null, and PreviousDevices gets a null file.
    if (auto* tab = grid != nullptr ? grid->getTab() : nullptr)
        if (auto* host = tab->getHost())
            return host->getPropertiesFile();

    return nullptr;
}

void UsbPortsReservation::setApplyButtonText (const juce::String& text)
{
    if (auto* tab = grid != nullptr ? grid->getTab() : nullptr)
        tab->setPortReservationButtonText (text);
}

void UsbPortsReservation::enableApplyWhenConsistent()
{
    const bool consistent = checkInputReservations() && checkOutputReservations();

    // A view disabled while the tab is busy applies nothing either.
    if (auto* tab = grid != nullptr ? grid->getTab() : nullptr)
        tab->buttonPortReservation->setEnabled (consistent && isEnabled());
}

//==============================================================================
void UsbPortsReservation::setOpen (bool shouldBeOpen)
{
    // Staging is switched on before the rows are built, so showReservation below sees the view
    // open and fills the combos.
    table.setStaging (shouldBeOpen);

    if (! shouldBeOpen)
        return;

    // The rows are built from the table whenever the view opens: what changed while it was
    // closed shows, and the edits a failed check kept come back.
    messageLabel->setText ({}, juce::dontSendNotification);

    const int rows = getRowsShown();

    // Inputs come first: with rows = 4, entries 0 to 3 are input rows and 4 to 7 are output rows.
    for (int entry = 0; entry < 2 * rows; ++entry)
        showReservation (entry);

    // Each showReservation call has just refilled its row's device list through showRow, so the
    // lists are current.
    choicesStale = false;
}

void UsbPortsReservation::applyReservations()
{
    // The grid map is refreshed only when commit reports that it stored something.
    if (auto* device = MidiController::getInstance())
        if (table.commit (*device) && grid != nullptr)
            grid->refreshFullMap();
}

void UsbPortsReservation::productLost()
{
    // Staged edits are dropped, and the lists are rebuilt the next time the view opens.
    table.discard();
    choicesStale = true;
}

//==============================================================================
void UsbPortsReservation::markReservationChanged (int entry)
{
    auto* device = MidiController::getInstance();

    // With 4 host ports, only entries 0 to 7 pass the check. Negative entries never pass.
    if (device == nullptr || ! juce::isPositiveAndBelow (entry, 2 * device->getNumUsbHostPorts()))
        return;

    // The changed caption on the tab's apply button tells the user an apply is pending.
    setApplyButtonText (TRANS ("Apply ports reservation"));

    // What the full-settings window shows changes only once the edits are in the model.
    if (! table.isStaging() && grid != nullptr)
        grid->refreshFullMap();
}

void UsbPortsReservation::updatePadlock (int entry)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || grid == nullptr)
        return;

    const int rows = getRowsShown();
    // The padlock follows the table's entry, which is the staged value while the view is open, and
    // not the combos.
    const bool reserved = isReserved (table.get (*device, entry));

    // With 4 rows shown, entry 6 sets the padlock of output row 2.
    if (entry < rows)
        grid->setInputLockImage (entry, reserved);
    else
        grid->setOutputLockImage (entry - rows, reserved);
}

void UsbPortsReservation::showReservation (int entry)
{
    auto* device = MidiController::getInstance();
    const int rows = getRowsShown();

    if (device == nullptr || entry < 0)
        return;

    const bool inputs = entry < rows;
    const int row = inputs ? entry : entry - rows;

    // Product codes without host ports have no rows at all.
    if (row >= rowCount)
        return;

    updatePadlock (entry);

    // A closed view only updates its padlock. The row is rebuilt from the table the next time it
    // opens.
    if (! isOpen())
    {
        choicesStale = true;
        return;
    }

    // After the row is redrawn, both sides are checked again so the message matches what is shown.
    showRow (inputs, row, table.get (*device, entry));
    checkInputReservations();
    checkOutputReservations();
}

void UsbPortsReservation::showRow (bool inputs, int row, PortReservation entry)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // The device list is refilled first, so the entry's device is among the choices before it is
    // selected.
    fillDeviceChoices (inputs, row);

    auto& deviceCombo = inputs ? *inputDeviceCombos[row] : *outputDeviceCombos[row];
    auto& cableCombo = inputs ? *inputCableCombos[row] : *outputCableCombos[row];
    const int cable = entry.cable & 0xFF;
    // The cable number is the low byte and the instance is the high byte, but the instance is used
    // only above firmware 3.35. An entry cable of 0x0203 gives cable 3 with instance 2, or
    // instance 0 on older firmware.
    const auto instance = (juce::uint8) (device->hostFirmwareVersion > 3.35f ? entry.cable >> 8 : 0);

    if (entry.vidPid == -1)
    {
        deviceCombo.setSelectedItemIndex (0, juce::dontSendNotification);
        cableCombo.setSelectedItemIndex (-1, juce::dontSendNotification);
        cableCombo.setEnabled (false);
    }
    else
    {
        deviceCombo.selectDevice (entry.vidPid, instance);
        cableCombo.setEnabled (true);
        // The combo has 16 items, so a low byte of 16 or more, such as 0x7F, leaves no cable
        // selected.
        cableCombo.setSelectedItemIndex (cable < cableCombo.getNumItems() ? cable : -1, juce::dontSendNotification);
    }

    // updateRowState sets the cable combo's enablement from the selected device index, so its
    // result overrides the branch above.
    updateRowState (inputs, row);
}

void UsbPortsReservation::resetAllReservations (bool queue)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // The apply caption and the message are cleared before the reset, and markReservationChanged
    // may set the caption again below.
    setApplyButtonText ({});
    messageLabel->setText ({}, juce::dontSendNotification);

    // resetAll returns the entries it changed. queue is passed on with them.
    const auto changed = table.resetAll (*device, queue);
    const int rows = getRowsShown();

    for (int entry = 0; entry < 2 * rows; ++entry)
    {
        showReservation (entry);

        // Only entries that really changed are marked, and only when the reset is queued.
        if (queue && changed.contains (entry))
            markReservationChanged (entry);
    }
}

void UsbPortsReservation::autoReserve()
{
    auto* device = MidiController::getInstance();

    // Products that are not host codes have no reservations to fill in.
    if (device == nullptr || ! ProductTables::isHostCode (device->productCode))
        return;

    for (int entry = 0; entry < 2 * device->getNumUsbHostPorts(); ++entry)
    {
        // The host-device records use the same entry numbers as the table, with inputs first.
        const auto& record = device->usbHostDevices()[entry];
        auto value = emptyEntry;

        // A port with a connected device (a handle and a vidPid) is reserved for that device's
        // cable. Any other port gets the empty entry.
        if (record.deviceHandle != -1 && record.vidPid != -1)
        {
            // Instance 0xFF, and any firmware at 3.35 or below, give instance 0. With newer
            // firmware, instance 1 on cableIndex 2 gives the cable value 0x0102.
            const int instance = device->hostFirmwareVersion > 3.35f && record.deviceInstance != 0xFF ? record.deviceInstance : 0;
            value = { record.vidPid, (juce::uint16) (record.cableIndex | (instance << 8)) };
        }

        // Only entries that differ are set and marked, so an auto-reserve that changes nothing
        // leaves the apply caption alone.
        const bool changed = value != table.get (*device, entry);

        if (changed)
            table.set (*device, entry, value, true);

        showReservation (entry);

        if (changed)
            markReservationChanged (entry);
    }

    // The apply button is decided once, after every row has been updated.
    enableApplyWhenConsistent();
}

//==============================================================================
ReservationRow UsbPortsReservation::getInputRow (int row) const
{
    // A row is read from its controls: the device index, vidPid and instance, and the cable index.
    return { inputDeviceCombos[row]->getSelectedItemIndex(), inputDeviceCombos[row]->getSelectedVidPid(),
             inputDeviceCombos[row]->getSelectedInstance(), inputCableCombos[row]->getSelectedItemIndex() };
}

ReservationRow UsbPortsReservation::getOutputRow (int row) const
{
    return { outputDeviceCombos[row]->getSelectedItemIndex(), outputDeviceCombos[row]->getSelectedVidPid(),
             outputDeviceCombos[row]->getSelectedInstance(), outputCableCombos[row]->getSelectedItemIndex() };
}

bool UsbPortsReservation::checkInputReservations()
{
    auto* device = MidiController::getInstance();
    ReservationRow rows[rowCount];
    // The count is clamped to rowCount so that rows[] is never overrun when the product has more
    // host ports than rows.
    const int count = juce::jmin (getHostPorts(), (int) rowCount);

    for (int i = 0; i < count; ++i)
        rows[i] = getInputRow (i);

    // The last argument passes whether the firmware is above 3.35. An empty message means the rows
    // passed, and that message replaces the label's text.
    const auto message = ReservationChecks::check (rows, count, true, device != nullptr && device->hostFirmwareVersion > 3.35f);
    messageLabel->setText (message, juce::dontSendNotification);
    return message.isEmpty();
}

bool UsbPortsReservation::checkOutputReservations()
{
    auto* device = MidiController::getInstance();
    ReservationRow rows[rowCount];
    const int count = juce::jmin (getHostPorts(), (int) rowCount);

    for (int i = 0; i < count; ++i)
        rows[i] = getOutputRow (i);

    const auto message = ReservationChecks::check (rows, count, false, device != nullptr && device->hostFirmwareVersion > 3.35f);
    messageLabel->setText (message, juce::dontSendNotification);
    return message.isEmpty();
}

//==============================================================================
void UsbPortsReservation::fillInputDeviceChoices (int row)   { fillDeviceChoices (true, row); }
void UsbPortsReservation::fillOutputDeviceChoices (int row)  { fillDeviceChoices (false, row); }

void UsbPortsReservation::scheduleDeviceChoicesRefill()
{
    // The flag is set first, so a closed view is refilled later by setOpen or updateForProduct. An
    // open view is refilled now and the flag cleared again.
    choicesStale = true;

    if (isOpen())
    {
        // A row of -1 means every row on that side.
        fillInputDeviceChoices (-1);
        fillOutputDeviceChoices (-1);
        choicesStale = false;
    }
}

void UsbPortsReservation::fillDeviceChoices (bool inputs, int row)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || ! ProductTables::isHostCode (device->productCode))
        return;

    // Rows nobody sees are built when the view opens.
    if (! isOpen())
    {
        choicesStale = true;
        return;
    }

    const int a = device->getNumUsbHostPorts();
    // The remembered devices are loaded once for the whole fill, not once per row.
    const PreviousDevices previous (getPropertiesFile());
    const int first = row < 0 ? 0 : row;
    // With 3 host ports, row -1 fills rows 0 to 2. A given row fills only itself, clamped to the
    // last row there is.
    const int last = row < 0 ? juce::jmin (a, (int) rowCount) - 1 : juce::jmin (row, (int) rowCount - 1);

    for (int k = first; k <= last; ++k)
    {
        auto& deviceCombo = inputs ? *inputDeviceCombos[k] : *outputDeviceCombos[k];
        auto& cableCombo = inputs ? *inputCableCombos[k] : *outputCableCombos[k];

        // The current selection is passed in so that build can keep it if it is still offered.
        DeviceChoiceList::Choice current;
        current.vidPid = deviceCombo.getSelectedVidPid();
        current.instance = deviceCombo.getSelectedInstance();
        current.cableId = cableCombo.getSelectedId();

        // The table entry for output row k is a + k, using the same numbering as storeRow.
        const auto state = deviceCombo.choices.build (*device, previous, inputs, k, current, table.get (*device, inputs ? k : a + k));
        deviceCombo.showChoices (state.selectedIndex);

        // A negative cableId leaves the cable combo alone, 0 clears it, and any other value
        // selects that id.
        if (state.cableId >= 0)
        {
            if (state.cableId == 0)
                cableCombo.setSelectedItemIndex (-1, juce::dontSendNotification);
            else
                cableCombo.setSelectedId (state.cableId, juce::dontSendNotification);
        }

        // With usableCables = 4, ids 1 to 4 stay enabled and 5 to 16 are greyed out. A negative
        // value leaves every item as it was.
        if (state.usableCables >= 0)
            for (int cable = 1; cable <= 16; ++cable)
                cableCombo.setItemEnabled (cable, cable - 1 < state.usableCables);

        // This only disables; updateRowState is what enables the combo again.
        if (state.cablesDisabled)
            cableCombo.setEnabled (false);
    }
}

void UsbPortsReservation::updateInputRowState (int row)   { updateRowState (true, row); }
void UsbPortsReservation::updateOutputRowState (int row)  { updateRowState (false, row); }

void UsbPortsReservation::updateRowState (bool inputs, int row)
{
    if (! juce::isPositiveAndBelow (row, (int) rowCount))
        return;

    auto& deviceCombo = inputs ? *inputDeviceCombos[row] : *outputDeviceCombos[row];
    auto& cableCombo = inputs ? *inputCableCombos[row] : *outputCableCombos[row];
    // Index 0 is "Not reserved", so a cable can only be chosen once a device is.
    cableCombo.setEnabled (deviceCombo.getSelectedItemIndex() > 0);
    // An output row's entry is found from the rows shown, the same split that updatePadlock uses.
    updatePadlock (inputs ? row : getRowsShown() + row);
}

void UsbPortsReservation::storeInputRow (int row)   { storeRow (true, row); }
void UsbPortsReservation::storeOutputRow (int row)  { storeRow (false, row); }

void UsbPortsReservation::storeRow (bool inputs, int row)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    // Here the output entry is found from the host port count.
    const int entry = inputs ? row : device->getNumUsbHostPorts() + row;
    const auto chosen = inputs ? getInputRow (row) : getOutputRow (row);
    // The new entry is built from the row's controls and the entry it replaces, and staged or
    // stored with the firmware flag.
    table.set (*device, entry, chosen.toEntry (table.get (*device, entry), device->hostFirmwareVersion > 3.35f), true);
    markReservationChanged (entry);
    // The padlock is redrawn from the entry just stored.
    updatePadlock (entry);
}

//==============================================================================
void UsbPortsReservation::comboBoxChanged (juce::ComboBox* combo)
{
    auto* device = MidiController::getInstance();

    if (device == nullptr || ! ProductTables::isHostCode (device->productCode))
        return;

    // Only rows that exist for this product are searched for the combo that changed.
    const int a = juce::jmin (device->getNumUsbHostPorts(), (int) rowCount);

    for (int i = 0; i < a; ++i)
    {
        for (int direction = 0; direction < 2; ++direction)
        {
            const bool inputs = direction == 0;
            auto* deviceCombo = inputs ? inputDeviceCombos[i].get() : outputDeviceCombos[i].get();
            auto* cableCombo = inputs ? inputCableCombos[i].get() : outputCableCombos[i].get();

            if (combo == deviceCombo)
            {
                // The last item forgets the remembered devices.
                if (deviceCombo->getSelectedItemIndex() + 1 == deviceCombo->getNumItems())
                {
                    // The remembered devices are cleared first. The row is then redrawn from the
                    // table, and both sides' lists are refilled so the forgotten devices disappear
                    // from every row. Nothing is stored.
                    clearPreviousDevices();
                    showReservation (inputs ? i : device->getNumUsbHostPorts() + i);
                    fillDeviceChoices (inputs, -1);
                    fillDeviceChoices (! inputs, -1);
                    return;
                }

                // For a new device, its row's list is refilled and its cable combo enabled before
                // the apply button is checked. The row is stored into the table last.
                fillDeviceChoices (inputs, i);
                updateRowState (inputs, i);
                enableApplyWhenConsistent();
                storeRow (inputs, i);
                return;
            }

            if (combo == cableCombo)
            {
                updateRowState (inputs, i);
                enableApplyWhenConsistent();
                storeRow (inputs, i);
                return;
            }
        }
    }
}

void UsbPortsReservation::buttonClicked (juce::Button* button)
{
    if (button == resetAllButton.get())
    {
        // A reset from this button is queued, so each changed entry is marked. The apply button
        // then follows the checks.
        resetAllReservations (true);
        enableApplyWhenConsistent();
    }
    else if (button == autoReserveButton.get())
    {
        autoReserve();
    }
    else if (button == showAllToggle.get())
    {
        // The grid is rebuilt so it lays out again with the toggle's new state.
        if (grid != nullptr)
            grid->rebuildGrid();
    }
}

//==============================================================================
bool UsbPortsReservation::storePreviousDevice (const juce::String& vidPidText, const juce::String& name,
                                               int inputCableCount, int outputCableCount)
{
    // Each call opens a new PreviousDevices over the host's properties file.
    return PreviousDevices (getPropertiesFile()).store (vidPidText, name, inputCableCount, outputCableCount);
}

bool UsbPortsReservation::findPreviousDevice (const juce::String& vidPidText, juce::String& name,
                                              int& inputCableCount, int& outputCableCount)
{
    return PreviousDevices (getPropertiesFile()).find (vidPidText, name, inputCableCount, outputCableCount);
}

juce::StringArray UsbPortsReservation::listPreviousDevices()
{
    return PreviousDevices (getPropertiesFile()).list();
}

void UsbPortsReservation::clearPreviousDevices()
{
    PreviousDevices (getPropertiesFile()).clear();
}

//==============================================================================
void UsbPortsReservation::updateForProduct()
{
    auto* device = MidiController::getInstance();
    const int a = getHostPorts();

    for (int i = 0; i < rowCount; ++i)
    {
        // Rows beyond the host port count are hidden. Their number labels are hidden only here,
        // while placeInputRow and placeOutputRow show the others.
        const bool used = i < a;

        for (auto* c : { (juce::Component*) inputDeviceCombos[i].get(), (juce::Component*) inputCableCombos[i].get(),
                         (juce::Component*) outputDeviceCombos[i].get(), (juce::Component*) outputCableCombos[i].get() })
            c->setVisible (used);

        if (! used)
        {
            inputNumberLabels[i]->setVisible (false);
            outputNumberLabels[i]->setVisible (false);
        }
    }

    titleLabel->setText (TRANS (RouterCommon::getReservationCaption (device)), juce::dontSendNotification);

    // Stale lists are refilled only while the view is open; a closed view keeps the flag for
    // setOpen.
    if (choicesStale && isOpen())
    {
        fillInputDeviceChoices (-1);
        fillOutputDeviceChoices (-1);
        choicesStale = false;
    }

    // The rows are placed again for the new port count.
    resized();
}

void UsbPortsReservation::placeInputRow (bool show, int row, int y)
{
    const int w = getWidth();
    // r turns a fraction of the width into pixels. With w = 360, r (0.3028) = 109.
    auto r = [w] (double p) { return juce::roundToInt (w * p); };

    for (auto* c : { (juce::Component*) inputDeviceCombos[row].get(), (juce::Component*) inputCableCombos[row].get(),
                     (juce::Component*) inputNumberLabels[row].get() })
        c->setVisible (show);

    if (show)
    {
        inputDeviceCombos[row]->setBounds (r (0.0167), y, r (0.3028), 19);
        inputCableCombos[row]->setBounds (r (0.3278), y, r (0.12), 19);
        inputNumberLabels[row]->setBounds (r (0.418), y, r (0.11), 19);
    }
}

void UsbPortsReservation::placeOutputRow (bool show, int row, int y)
{
    const int w = getWidth();
    auto r = [w] (double p) { return juce::roundToInt (w * p); };

    for (auto* c : { (juce::Component*) outputDeviceCombos[row].get(), (juce::Component*) outputCableCombos[row].get(),
                     (juce::Component*) outputNumberLabels[row].get() })
        c->setVisible (show);

    if (show)
    {
        outputDeviceCombos[row]->setBounds (r (0.5111), y, r (0.3139), 19);
        outputCableCombos[row]->setBounds (r (0.8333), y, r (0.12), 19);
        outputNumberLabels[row]->setBounds (r (0.92), y, r (0.11), 19);
    }
}

void UsbPortsReservation::resized()
{
    const int w = getWidth(), h = getHeight();
    auto r = [w] (double p) { return juce::roundToInt (w * p); };

    // The title is centred in 184 pixels: with w = 360 it goes at x = 180 - 92 = 88.
    titleLabel->setBounds (r (0.5) - 92, 2, 184, 24);
    inputsLabel->setBounds (r (0.025), 47, r (0.1639), 21);
    outputsLabel->setBounds (r (0.7833), 47, r (0.2), 21);
    messageLabel->setBounds (0, h - 23, w, 23);
    // Both buttons are centred on their fraction of the width. With w = 360 each is r (0.2444) =
    // 88 wide, at x = 131 - 44 = 87 and x = 228 - 44 = 184.
    resetAllButton->setBounds (r (0.3639) - r (0.2444) / 2, 32, r (0.2444), 21);
    autoReserveButton->setBounds (r (0.6333) - r (0.2444) / 2, 32, r (0.2444), 21);
    showAllToggle->setBounds (r (0.5) - 37, 58, 74, 18);

    int bottom = showAllToggle->getBottom() + 8;
    int placedInputs = 0, placedOutputs = 0;
    auto* device = MidiController::getInstance();
    const int a = device != nullptr && ProductTables::isHostCode (device->productCode)
                      ? juce::jmin (device->getNumUsbHostPorts(), (int) rowCount) : 0;
    const bool showAll = showAllToggle->getToggleState();

    // s counts from 1 so the tooltips show port numbers from 1; the arrays use s - 1.
    for (int s = 1; s <= a && grid != nullptr; ++s)
    {
        const auto& anchor = *grid->hostInputsLabel;

        auto rowY = [&anchor] (const juce::Component& button)
        {
            // The row is centred on the grid button's centre, measured from the grid's host-inputs
            // label and moved 48 down. A button at y 100 with height 20, against a label at y 40
            // with height 20, gives 110 - 10 - 40 + 48 = 108.
            return (button.getY() + button.getHeight() / 2) - anchor.getHeight() / 2 - anchor.getY() + 48;
        };

        auto* input = grid->inputButtons[s - 1].get();

        if (input != nullptr && input->isVisible())
        {
            const int y = rowY (*input);
            // bottom follows the lowest row placed, so the unconnected label goes below it.
            bottom = juce::jmax (bottom, y);
            placeInputRow (true, s - 1, y);
            ++placedInputs;

            if (input->getButtonText().isNotEmpty())
                inputNumberLabels[s - 1]->setTooltip (input->getButtonText()
                                                      + juce::String::formatted (" is attached to internal input port %d/%d", s, a));
        }
        else
        {
            inputNumberLabels[s - 1]->setTooltip (juce::String::formatted ("No device attached to internal input port %d/%d", s, a));

            // Rows of ports with no grid button are hidden unless Show all is on, in which case
            // layoutRows places them.
            if (! showAll)
                placeInputRow (false, s - 1, 0);
        }

        auto* output = grid->outputToggles[s - 1].get();

        if (output != nullptr && output->isVisible())
        {
            const int y = rowY (*output);
            bottom = juce::jmax (bottom, y);
            placeOutputRow (true, s - 1, y);
            ++placedOutputs;

            if (output->getButtonText().isNotEmpty())
                outputNumberLabels[s - 1]->setTooltip (output->getButtonText()
                                                       + juce::String::formatted (" is attached to internal output port %d/%d", s, a));
        }
        else
        {
            outputNumberLabels[s - 1]->setTooltip (juce::String::formatted ("No device attached to internal output port %d/%d", s, a));

            if (! showAll)
                placeOutputRow (false, s - 1, 0);
        }
    }

    // Any placed row leaves 32 pixels before the unconnected label.
    if (placedInputs + placedOutputs > 0)
        bottom += 32;

    // Auto reserve is offered only when at least one port has a row lined up with the grid.
    autoReserveButton->setEnabled (placedInputs + placedOutputs > 0);
    unconnectedLabel->setBounds (0, bottom, w, 23);

    // While some port is unconnected, Show all can be used. When every port is connected, it is
    // switched off and disabled.
    if (placedInputs < a || placedOutputs < a)
    {
        unconnectedLabel->setVisible (showAll);
        showAllToggle->setEnabled (true);
    }
    else
    {
        unconnectedLabel->setVisible (false);
        // The notification reaches buttonClicked, which rebuilds the grid without the unconnected
        // rows.
        showAllToggle->setToggleState (false, juce::sendNotification);
        showAllToggle->setEnabled (false);
    }
}

int UsbPortsReservation::layoutRows (int top)
{
    // No extra height is needed unless the view is open and showing every port.
    if (grid == nullptr || ! grid->isReservationViewOpen() || ! showAllToggle->getToggleState())
        return 0;

    // Unconnected rows start under the label. Inputs and outputs stack in separate columns, 32
    // pixels apart.
    int yIn = top + unconnectedLabel->getHeight();
    int yOut = yIn;
    bool placed = false;

    for (int k = 0; k < juce::jmin (getHostPorts(), (int) rowCount); ++k)
    {
        auto* input = grid->inputButtons[k].get();

        if (input != nullptr && input->isVisible())
        {
            // Connected ports were placed by resized, so their rows are not repeated here.
            placeInputRow (false, k, 0);
        }
        else
        {
            placeInputRow (true, k, yIn);
            yIn += 32;
            placed = true;
        }

        auto* output = grid->outputToggles[k].get();

        if (output != nullptr && output->isVisible())
        {
            placeOutputRow (false, k, 0);
        }
        else
        {
            placeOutputRow (true, k, yOut);
            yOut += 32;
            placed = true;
        }
    }

    if (! placed)
    {
        unconnectedLabel->setVisible (false);
        return 0;
    }

    unconnectedLabel->setVisible (true);
    // The height runs from top to the lower of the two columns, plus room for the message. With
    // top 300, a 23-pixel label and three unconnected inputs, yIn = 323 + 96 = 419, giving 419 +
    // 23 - 300 = 142.
    return juce::jmax (yIn, yOut) + messageLabel->getHeight() - top;
}

void UsbPortsReservation::paint (juce::Graphics& g)
{
    // Nothing is painted while the reservation view is closed.
    if (grid == nullptr || ! grid->isReservationViewOpen())
        return;

    const int w = getWidth(), h = getHeight();
    auto r = [w] (double p) { return juce::roundToInt (w * p); };

    g.fillAll (PanelStyle::panelBackground);
    g.setColour (PanelStyle::accent);
    g.fillRect (r (0.0333), 14, r (0.9333), 1);

    // The divider between inputs and outputs starts at y 84. It is drawn only when h - 95 gives it
    // at least one pixel of height.
    if (h >= 96)
        g.fillRect (r (0.497), 84, 1, h - 95);
}
