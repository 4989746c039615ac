/*
 * Builds the panel that collects a USB descriptor dump in a text editor and copies it to the
 * clipboard. startDeviceDump empties the editor, asks DescriptorDump for a header about the
 * MidiController instance and the tool's version, starts the dump and inserts the header pieces.
 * Text that arrives later is added through appendText, and the copy button is enabled from outside
 * with enableCopyButton. resetControls stops the dump and puts the prompt back. updateEnablement
 * enables the start button and the editor for an editor mode, leaving the copy button to
 * setCopyEnabled.
 */
#include "settings/SettingsDumpDevDesc.h"
#include "ui/ResourceImage.h"
#include "settings/Settings.h"
#include "ui/PanelStyle.h"
#include "ui/LayoutRules.h"
#include "ui/EditorHost.h"
#include "ui/BoxPresenter.h"

#if PELLION_HAS_RESOURCES
 #include "BinaryData.h"
#endif

SettingsDumpDevDesc::SettingsDumpDevDesc (Settings* ownerPage) : owner (ownerPage)
{
    setName ("SettingsDumpDevDesc");
    // paint() covers the whole panel in the panel colour: nothing beneath it is drawn for its frames.
    setOpaque (true);

    PanelStyle::styleButton (startDumpButton, "new button", TRANS ("Start device dump"),
                               TRANS ("Disconnect Hub if connected, click this button and connect the device which is not "
                                      "recognized, then copy paste the below informations and send to Kelmora support by email"));
    startDumpButton.addListener (this);

    dumpText.setName ("new text editor");
    dumpText.setMultiLine (true, true);
    dumpText.setReturnKeyStartsNewLine (true);
    dumpText.setReadOnly (false);
    dumpText.setScrollbarsShown (true);
    dumpText.setCaretVisible (false);
    dumpText.setPopupMenuEnabled (true);
    dumpText.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    dumpText.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xff808080));

    PanelStyle::styleLabel (infoLabel, "new label",
                              TRANS ("If one USB MIDI device is not recognized when connected to CL/DR/JK/NM product, please "
                                     "disconnect all hubs and devices, then press below button and connect the unrecognized "
                                     "device, then send the below informations to Kelmora support\n"),
                              14.0f);

    copyButton.setName ("new button");
    copyButton.setTooltip (TRANS ("Press this button to copy the below information to clipboard and paste into an email to "
                                  "Kelmora support\n"));
    copyButton.addListener (this);

   #if PELLION_HAS_RESOURCES
    // The copy button gets its clipboard picture only when resources are built in; without them no
    // images are set on it here.
    const auto clipboardImage = ResourceImage::fromPng (BinaryData::copyClipboard_png, BinaryData::copyClipboard_pngSize);
    copyButton.setImages (false, true, true,
                          clipboardImage, 1.0f, juce::Colour(),
                          juce::Image(), 1.0f, juce::Colour(),
                          juce::Image(), 1.0f, juce::Colour());
   #endif

    for (juce::Component* child : { (juce::Component*) &startDumpButton, (juce::Component*) &dumpText,
                                    (juce::Component*) &infoLabel, (juce::Component*) &copyButton })
        addAndMakeVisible (child);

    resetControls();
    // Design size; resized lays every child out as fractions of the real size.
    setSize (800, 202);
}

SettingsDumpDevDesc::~SettingsDumpDevDesc() = default;

void SettingsDumpDevDesc::paint (juce::Graphics& g)
{
    g.fillAll (PanelStyle::panelBackground);
}

void SettingsDumpDevDesc::resized()
{
    using LayoutRules::scaled;
    const int w = getWidth(), h = getHeight();

    // The start button is centred. The copy button below keeps a fixed 30 by 24 size on the same
    // row, ending at 0.9775 of the width.
    startDumpButton.setBounds (w / 2 - scaled (w, 0.2675) / 2, scaled (h, 0.3416), scaled (w, 0.2675), scaled (h, 0.1188));
    dumpText.setBounds (w / 2 - scaled (w, 0.9675) / 2, scaled (h, 0.5545), scaled (w, 0.9675), scaled (h, 0.396));
    infoLabel.setBounds (w / 2 - scaled (w, 0.9775) / 2, 0, scaled (w, 0.9775), scaled (h, 0.3267));
    copyButton.setBounds (scaled (w, 0.9775) - 30, scaled (h, 0.3416), 30, 24);
}

//==============================================================================
void SettingsDumpDevDesc::resetControls()
{
    dump.stop();

    // Without a change message: the editor would otherwise set this text again later, over a dump.
    dumpText.setText (TRANS (DescriptorDump::prompt), false);
}

void SettingsDumpDevDesc::appendText (const juce::String& text)
{
    // Empty pieces are skipped. Each insert leaves the caret after the inserted text, so
    // successive pieces appear in order.
    if (text.isNotEmpty())
        dumpText.insertTextAtCaret (text);
}

void SettingsDumpDevDesc::startDeviceDump()
{
    auto* device = MidiController::getInstance();

    if (device == nullptr)
        return;

    clearDump();

    // The owner page and its host are optional; without either, the version is the
    // PELLION_APP_VERSION build constant.
    const auto* host = owner != nullptr ? owner->getHost() : nullptr;
    const auto version = host != nullptr ? host->applicationVersion() : juce::String (PELLION_APP_VERSION);

    // The header ends by saying that the product is asked for its data: only when it is, or will
    // be as soon as the line is free.
    auto header = DescriptorDump::getHeader (*device, version);

    if (! dump.start (*device))
        header.remove (header.size() - 1);

    for (const auto& piece : header)
        appendText (piece);
}

void SettingsDumpDevDesc::clearDump()
{
    dumpText.clear();
    dumpText.repaint();
}

void SettingsDumpDevDesc::resetDump()
{
    clearDump();
    setCopyEnabled (false);
}

void SettingsDumpDevDesc::setCopyEnabled (bool enabled)
{
    copyButton.setEnabled (enabled);
}

void SettingsDumpDevDesc::copyToClipboard()
{
    // Selects everything to show what is copied; the whole text goes to the clipboard whatever the
    // selection.
    dumpText.selectAll();
    juce::SystemClipboard::copyTextToClipboard (dumpText.getText());
    // The caret goes back to the end so that text appended afterwards lands after the dump instead
    // of replacing the selection.
    dumpText.moveCaretToEnd();

    auto options = juce::MessageBoxOptions()
                       .withIconType (juce::MessageBoxIconType::InfoIcon)
                       .withTitle (DescriptorDump::copyNoticeTitle)
                       .withMessage (DescriptorDump::getCopyNoticeMessage())
                       .withButton (TRANS ("OK"));

    // The notice is shown only through the host's box presenter; with no owner or host, the text
    // is still copied but nothing is said.
    if (auto* host = owner != nullptr ? owner->getHost() : nullptr)
        host->getBoxPresenter().show (options);
}

void SettingsDumpDevDesc::updateEnablement (int mode)
{
    auto* device = MidiController::getInstance();
    // The copy button is left as it is here; only starting a dump and the editor follow the mode.
    const bool enabled = device != nullptr && DescriptorDump::isEnabled (*device, mode);

    startDumpButton.setEnabled (enabled);
    dumpText.setEnabled (enabled);
}

//==============================================================================
void SettingsDumpDevDesc::buttonClicked (juce::Button* button)
{
    if (button == &startDumpButton)
        startDeviceDump();
    else if (button == &copyButton)
        copyToClipboard();
}
