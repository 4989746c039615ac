#include "support/app/PresetBarTestSupport.h"
#include "settings/PresetFileLoader.h"

/* Preset files through the preset bar, against a simulated product: Load and Save as the user
   presses them (the file dialog answered by the test), and the save prompt at quit. Every test
   builds a main component: one per process. */

using PresetBarFiles = PresetBarFixture;

TEST_F (PresetBarFiles, ALoadWritesExactlyTheChangedItemsInTheirOrder)
{
    auto product = connect();
    main->showFullSettings();
    const auto file = folder.folder.getChildFile ("Set.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    product->clearLogs();

    editFile (file, [] (juce::DynamicObject& f)
    {
        f.setProperty ("PresetName", "Chorus");
        setArrayValue (f, "Router", 3, "7");
        setArrayValue (f, "FilterChannels", 4, "1");
        setArrayValue (f, "FilterStatus", 40, "2");
        f.getProperty ("Mapper")[6].getDynamicObject()->setProperty ("cfg3", "3");
        f.setProperty ("PresetSetting", "0100C3A5");
        f.setProperty ("TrsType", "FFFFFFFE");
        f.setProperty ("Power-Down", "16A");
    });

    const int refreshesBefore = main->getFullMap()->refreshCount;
    loadFrom (file);
    EXPECT_GT (main->getFullMap()->refreshCount, refreshesBefore);
    ASSERT_TRUE (runChainToEnd());

    EXPECT_EQ (requestsOf (*product), lines ({ "write 7/1", "write 0/3", "write 1/4", "write 2/40", "write 3/6",
                                                     "write 4/0", "write 5/0", "write 10/0" }));
    const auto store = product->getProduct().getSettings();
    EXPECT_EQ (store.routerMasks[1][3], 7u);
    EXPECT_EQ (store.presetSetting, 0x0100C3A1u) << "the preset loaded stays the product's preset";
    EXPECT_EQ (selector().getText(), "Chorus");
    EXPECT_EQ (presets().fileLabel.getText(), "Set.pvp");
    EXPECT_FALSE (presets().buttonSaveSinglePreset.isEnabled()) << "the preset now equals its file";
    EXPECT_TRUE (main->boxes.isEmpty()) << main->boxes.joinIntoString ("\n");
}

TEST_F (PresetBarFiles, ARoundTripSendsNothingAndLeavesSaveDisabled)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Trip.pvp");
    EXPECT_TRUE (presets().buttonSaveSinglePreset.isEnabled()) << "a preset without a file counts as modified";

    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    EXPECT_EQ (requestsOf (*product), "write 7/1") << "the preset takes the file's name";
    EXPECT_EQ (presets().fileLabel.getText(), "Trip.pvp") << "the file is named as a load of it names it";
    EXPECT_FALSE (presets().buttonSaveSinglePreset.isEnabled());

    // A change makes Save active again; the file's load takes it back.
    device().routerMasks[1][0] ^= 1;
    main->setEditorsEnabled (true);
    EXPECT_TRUE (presets().buttonSaveSinglePreset.isEnabled());
    device().routerMasks[1][0] ^= 1;
    product->clearLogs();

    loadFrom (file);
    pump (200);

    EXPECT_EQ (requestsOf (*product), "");
    EXPECT_TRUE (pendingTableIsEmpty (device()));
    EXPECT_FALSE (presets().buttonSaveSinglePreset.isEnabled());
    EXPECT_EQ (presets().fileLabel.getText(), "Trip.pvp");
    EXPECT_EQ (dialogs.back().title, "Load preset from file...");
    EXPECT_FALSE (dialogs.back().saving);
    EXPECT_EQ (main->getDeviceProperty (device().serialText, "Preset 2"), juce::URL (file).toString (false));
}

// A refused save names the file and why, in a box with a warning icon.
TEST_F (PresetBarFiles, ARefusedSaveShowsItsErrorAndChangesNothing)
{
    auto product = connect();

    struct Case { const char* name; juce::File target; juce::String error, warning; };
    const Case cases[] = {
        { "a name of 17 characters", folder.folder.getChildFile ("abcdefghijklmnopq.pvp"),
          "Error: The file name must contain only ASCII (no accent, no special character) and be limited to 16 chars",
          "Please use 16 chars max" },
        { "a folder that does not exist", folder.folder.getChildFile ("missing").getChildFile ("Set.pvp"),
          "Error: Cannot create output file\nThe folder does not exist.", "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main->boxes.clear();
        main->boxOptions.clear();
        presets().showMessage ({});
        const auto records = PresetFileTest::recordsImage (presets().fileRecords);

        saveTo (c.target);

        EXPECT_EQ (main->boxes, juce::StringArray (c.error + "\n\n" + c.target.getFullPathName()));
        ASSERT_EQ (main->boxOptions.size(), 1u);
        EXPECT_EQ (main->boxOptions[0].getIconType(), juce::MessageBoxIconType::WarningIcon);
        EXPECT_EQ (main->boxOptions[0].getTitle(), "Error");
        EXPECT_EQ (presets().messageLabel.isVisible() ? presets().messageLabel.getText() : juce::String(), c.warning);
        EXPECT_FALSE (c.target.exists());
        EXPECT_EQ (PresetFileTest::recordsImage (presets().fileRecords), records);
        EXPECT_EQ (presets().fileLabel.getText(), "-");
    }

    pump (100);
    EXPECT_EQ (requestsOf (*product), "");
}

TEST_F (PresetBarFiles, AnOldFormatFileIsWrittenConvertedAndOffersASaveWithTheNewFormat)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Old.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    product->clearLogs();

    editFile (file, [] (juce::DynamicObject& f) { f.getProperty ("Mapper")[2].getDynamicObject()->setProperty ("cfg2", "77FF1234"); });
    answerFile = juce::File();
    const auto dialogsBefore = dialogs.size();
    presets().loadPresetFile (juce::URL (file), -1, true);
    ASSERT_TRUE (runChainToEnd());

    EXPECT_EQ (requestsOf (*product), "write 3/2");
    EXPECT_EQ (product->getProduct().getSettings().mappers[1][2].cfg2, 0x5A001234u);
    ASSERT_EQ (dialogs.size(), dialogsBefore + 1);
    EXPECT_EQ (dialogs.back().title, "Update preset file with new format...");
    EXPECT_TRUE (dialogs.back().saving);
    EXPECT_EQ (dialogs.back().initialFile.getFileName(), "Old.pvp");
}

TEST_F (PresetBarFiles, ARejectedFileChangesNothingAndNeverBecomesThePresetsFile)
{
    auto product = connect();
    const auto model = PresetFileTest::modelImage (device());
    const auto labelBefore = presets().fileLabel.getText();

    struct Case { const char* name; juce::String text, error; };
    const Case cases[] = {
        { "another product",    "{ \"ProductID\": \"2A\", \"PresetName\": \"X\", \"Router\": [ \"1\" ] }",
                                "Error: ProductID does not match connected product" },
        { "a bad array",        "{ \"ProductID\": \"26\", \"PresetName\": \"X\", \"FilterStatus\": 5 }",
                                "Error: Filter Status not found in settings file" },
        { "a short array",      "{ \"ProductID\": \"26\", \"PresetName\": \"X\", \"Router\": [ \"1\" ] }",
                                "Error: Router in settings file holds 1 entries, not 36" },
        { "no JSON",            "ProductID", "Error: Settings file is not valid JSON" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        main->boxes.clear();
        const auto file = folder.folder.getChildFile ("Bad.pvp");
        file.replaceWithText (c.text);

        loadFrom (file);
        pump (100);

        EXPECT_EQ (main->boxes, juce::StringArray (c.error));
        EXPECT_EQ (PresetFileTest::modelImage (device()), model);
        EXPECT_TRUE (pendingTableIsEmpty (device()));
        EXPECT_EQ (presets().presetFileUrls[1], "");
        EXPECT_EQ (presets().fileLabel.getText(), labelBefore);
    }

    EXPECT_EQ (requestsOf (*product), "");
}

TEST_F (PresetBarFiles, ALoadLeavesTheEditsOtherEditorsStillHold)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Held.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    product->clearLogs();

    // A host port reservation, which no preset file carries, waits in its editor's debounce.
    HeldEditEditor usbPorts;
    main->editorPanels.add (&usbPorts);
    device().portReservations[2] = { 0x12345678, 0x0003 };
    usbPorts.hold (kindPortReservation, 2);
    editFile (file, [] (juce::DynamicObject& f) { setArrayValue (f, "FilterChannels", 9, "3"); });

    loadFrom (file);
    ASSERT_TRUE (runChainToEnd());

    EXPECT_EQ (requestsOf (*product), lines ({ "write 9/2", "write 1/9" }));
    const auto store = product->getProduct().getSettings();
    EXPECT_EQ (store.portReservations[2].vidPid, 0x12345678);
    EXPECT_EQ (store.filterChannels[1][9], 3);
    main->editorPanels.removeFirstMatchingValue (&usbPorts);
}

TEST_F (PresetBarFiles, ANorrimFileFillsTheTablesAndAnOversizedOneIsRefused)
{
    // The Norrim has 44 ports, more than the 36 rows and 72 entries a preset holds.
    auto product = connect (productNorrim, { 4, 5 });
    const auto file = folder.folder.getChildFile ("Big.pvp");

    auto texts = [] (int count, const char* value)
    {
        juce::Array<juce::var> values;
        for (int i = 0; i < count; ++i)
            values.add (value);
        return juce::var (values);
    };

    auto fileOf = [&] (int rows, int entries)
    {
        juce::Array<juce::var> mappers;

        for (int m = 0; m < MidiController::numMapperSlots; ++m)
        {
            juce::DynamicObject::Ptr mapper (new juce::DynamicObject());

            for (auto* word : { "inVal1Val2", "outVal1Val2", "cfg1", "cfg3", "cfg4" })
                mapper->setProperty (word, "11");

            mapper->setProperty ("cfg2", "5A000000");
            mappers.add (juce::var (mapper.get()));
        }

        juce::DynamicObject::Ptr big (new juce::DynamicObject());
        big->setProperty ("ProductID", "2A");
        big->setProperty ("PresetName", "Big");
        big->setProperty ("Router", texts (rows, "5"));
        big->setProperty ("FilterChannels", texts (entries, "6"));
        big->setProperty ("FilterStatus", texts (entries, "7"));
        big->setProperty ("Mapper", mappers);
        return juce::JSON::toString (juce::var (big.get()));
    };

    file.replaceWithText (fileOf (100, 200));
    loadFrom (file);
    pump (100);
    EXPECT_EQ (main->boxes, juce::StringArray ("Error: Router in settings file holds 100 entries, not 36"));
    EXPECT_EQ (requestsOf (*product), "");

    file.replaceWithText (fileOf (MidiController::numRouterRows, MidiController::numFilterEntries));
    loadFrom (file);
    ASSERT_TRUE (runChainToEnd (30000));

    const auto requests = juce::StringArray::fromLines (requestsOf (*product));
    auto count = [&requests] (int kind)
    {
        int n = 0;
        for (auto& r : requests)
            n += r.startsWith ("write " + juce::String (kind) + "/") ? 1 : 0;
        return n;
    };

    EXPECT_EQ (count (kindRouter), MidiController::numRouterRows);
    EXPECT_EQ (count (kindChannelFilter), MidiController::numFilterEntries);
    EXPECT_EQ (count (kindMessageFilter), MidiController::numFilterEntries);
    EXPECT_EQ (count (kindMapper), MidiController::numMapperSlots);

    const auto store = product->getProduct().getSettings();
    EXPECT_EQ (store.routerMasks[1][35], 5u);
    EXPECT_NE (store.routerMasks[1][36], 5u) << "rows beyond the tables are not taken";
    EXPECT_EQ (store.filterStatus[1][71], 7u);
    EXPECT_EQ (store.mappers[1][23].cfg1, 0x11u);
}

//==============================================================================
class PresetBarQuit : public PresetBarFixture
{
protected:
    static bool quitRequested() { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }

    /** Connects, saves the current preset into the file and changes one of its routes, as an edit
        whose debounce has not fired yet; returns what the file holds. */
    juce::String saveAndChange (const juce::File& file)
    {
        connect();
        saveTo (file);
        EXPECT_TRUE (runChainToEnd());
        const auto saved = file.loadFileAsString();
        device().routerMasks[1][2] ^= 0x10;
        return saved;
    }
};

TEST_F (PresetBarQuit, WithNothingModifiedTheToolQuitsWithoutAsking)
{
    connect();
    ASSERT_TRUE (presets().buttonSaveSinglePreset.isEnabled()) << "modified, but without a file to write";

    presets().confirmSaveOnQuit();

    EXPECT_TRUE (main->boxes.isEmpty());
    EXPECT_TRUE (quitRequested());
}

/** The answer to the prompt, and whether the changed preset's file is then written. */
struct QuitAnswer
{
    const char* answer;
    bool written;
};

class PresetBarQuitAnswer : public PresetBarQuit,
                            public ::testing::WithParamInterface<QuitAnswer>
{
};

TEST_P (PresetBarQuitAnswer, DecidesWhetherChangedPresetsAreWrittenBeforeQuitting)
{
    // An edit whose debounce has not fired yet counts too.
    const auto file = folder.folder.getChildFile ("Quit.pvp");
    const auto saved = saveAndChange (file);
    presets().confirmSaveOnQuit();

    ASSERT_EQ (main->boxes.size(), 1);
    EXPECT_TRUE (main->boxes[0].startsWith ("One or more preset have changed and were not saved into the presets file(s)"));
    EXPECT_EQ (main->openBoxes.front().options.getTitle(), "Save presets file(s)");
    EXPECT_FALSE (quitRequested());

    ASSERT_TRUE (main->answerBox (GetParam().answer));
    EXPECT_TRUE (quitRequested());

    const auto routerText = juce::JSON::parse (file)["Router"][2].toString();
    EXPECT_EQ (routerText == juce::String::toHexString (device().routerMasks[1][2]).toUpperCase(), GetParam().written) << routerText;
    EXPECT_EQ (file.loadFileAsString() == saved, ! GetParam().written);
}

INSTANTIATE_TEST_SUITE_P (Answers, PresetBarQuitAnswer,
                          ::testing::Values (QuitAnswer { "No", false }, QuitAnswer { "Yes, save file(s)", true }),
                          [] (const auto& info) { return std::string (info.param.written ? "Yes" : "No"); });

// The way back: "Cancel" (the answer that Escape and Return give) writes nothing and keeps the
// tool running; the prompt offers it after the Part's two answers.
TEST_F (PresetBarQuit, CancelKeepsTheToolRunningAndTheFileAsItWas)
{
    const auto file = folder.folder.getChildFile ("Stay.pvp");
    const auto saved = saveAndChange (file);
    int stays = 0, quits = 0;
    presets().confirmSaveOnQuit ([&quits] { ++quits; }, [&stays] { ++stays; });

    ASSERT_EQ (main->openBoxes.size(), 1u);
    const auto& options = main->openBoxes.front().options;
    ASSERT_EQ (options.getNumButtons(), 3);
    EXPECT_EQ (options.getButtonText (0), Presets::dontSaveButton);
    EXPECT_EQ (options.getButtonText (1), Presets::saveFilesButton);
    EXPECT_EQ (options.getButtonText (2), Presets::stayOpenButton);

    ASSERT_TRUE (main->answerBox (Presets::stayOpenButton));
    EXPECT_EQ (stays, 1);
    EXPECT_EQ (quits, 0);
    EXPECT_FALSE (quitRequested());
    EXPECT_EQ (file.loadFileAsString(), saved);

    // Asked again, the prompt is there again.
    presets().confirmSaveOnQuit ([&quits] { ++quits; }, [&stays] { ++stays; });
    ASSERT_TRUE (main->answerBox (Presets::dontSaveButton));
    EXPECT_EQ (quits, 1);
    EXPECT_EQ (file.loadFileAsString(), saved);
}

// A name the product holds that no typed name may hold: the preset's change is offered at quit all
// the same, and the file written loads back as it was written, the preset keeping its name.
TEST_F (PresetBarQuit, APresetTheProductNamesOutsideTheNameRuleIsOfferedAndItsFileLoadsBack)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Live.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    ASSERT_FALSE (presets().buttonSaveSinglePreset.isEnabled()) << "the preset equals its file";

    // The product comes to hold another name for the preset, as another tool may give it.
    auto store = product->getProduct().getSettings();
    packPresetName ("Lead/Bass", store.presetNames[1]);
    product->getProduct().setSettings (store);
    device().markForRead (kindPresetName, 1);
    device().sendWhenFree (kindPresetName);
    ASSERT_TRUE (runChainToEnd());
    ASSERT_EQ (selector().getText(), "Lead/Bass");

    device().routerMasks[1][2] ^= 0x10;
    presets().confirmSaveOnQuit();

    ASSERT_EQ (main->openBoxes.size(), 1u) << "the change was not offered";
    ASSERT_TRUE (main->answerBox (Presets::saveFilesButton));
    EXPECT_TRUE (quitRequested());

    // The file gives no name: loaded, it leaves the preset's name as the product holds it.
    PresetFileRecords records;
    const auto loaded = PresetFileLoader::loadFile (device(), records, juce::URL (file), 1, false);
    EXPECT_EQ (loaded.error, "") << file.loadFileAsString();
    EXPECT_EQ (loaded.changedKinds, 0u);
    EXPECT_EQ (loaded.presetName, "");
    EXPECT_EQ (juce::JSON::parse (file)["Router"][2].toString(), juce::String::toHexString (device().routerMasks[1][2]).toUpperCase());
}

// Preset 2 is saved to Live.pvp, and Live.pvp is loaded into preset 1, as the user copies a preset;
// both then change. At quit the file is named with both presets, and the user chooses the one it
// holds: it is written once, with that preset.
TEST_F (PresetBarQuit, TwoChangedPresetsOfOneFileAreNamedAndTheUserChoosesTheOneItHolds)
{
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Live.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());

    selector().setSelectedItemIndex (0, juce::sendNotificationSync);
    ASSERT_TRUE (runChainToEnd (20000)) << main->statusLabel->getText();
    ASSERT_EQ (device().currentPreset, 0);
    loadFrom (file);
    ASSERT_TRUE (runChainToEnd());
    ASSERT_EQ (presets().presetFileUrls[0], presets().presetFileUrls[1]);

    device().routerMasks[0][2] ^= 0x10;
    device().routerMasks[1][3] ^= 0x20;
    const auto saved = file.loadFileAsString();
    int stays = 0, quits = 0;

    // "Cancel" in the second box writes nothing and keeps the tool running.
    for (auto* answer : { Presets::stayOpenButton, "Preset 2" })
    {
        SCOPED_TRACE (answer);
        presets().confirmSaveOnQuit ([&quits] { ++quits; }, [&stays] { ++stays; });
        ASSERT_TRUE (main->answerBox (Presets::saveFilesButton));

        ASSERT_EQ (main->openBoxes.size(), 1u);
        const auto& box = main->openBoxes.front().options;
        EXPECT_EQ (box.getTitle(), Presets::sharedFileTitle);
        EXPECT_TRUE (box.getMessage().contains (file.getFullPathName())) << box.getMessage();
        EXPECT_TRUE (box.getMessage().contains ("Preset 1 (Live)\nPreset 2 (Live)")) << box.getMessage();
        ASSERT_EQ (box.getNumButtons(), 3);
        EXPECT_EQ (box.getButtonText (0), "Preset 1");
        EXPECT_EQ (box.getButtonText (1), "Preset 2");
        EXPECT_EQ (box.getButtonText (2), Presets::stayOpenButton);
        EXPECT_EQ (file.loadFileAsString(), saved) << "written before the choice";

        ASSERT_TRUE (main->answerBox (answer));
    }

    EXPECT_EQ (stays, 1);
    EXPECT_EQ (quits, 1);
    EXPECT_TRUE (main->openBoxes.empty());

    // The file holds preset 2 as it is now; preset 1's change is in the product only.
    const auto written = juce::JSON::parse (file);
    EXPECT_EQ (written["Router"][3].toString(), juce::String::toHexString (device().routerMasks[1][3]).toUpperCase());
    EXPECT_EQ (written["Router"][2].toString(), juce::String::toHexString (device().routerMasks[1][2]).toUpperCase());
}

// Three presets of one file: the box has room for two of them, so the first is offered against
// "Another preset", and the rest are asked about in turn. Another preset's own file is written too.
TEST_F (PresetBarQuit, OfThreePresetsOfOneFileTheUserChoosesOneInTurn)
{
    connect();
    const auto file = folder.folder.getChildFile ("Live.pvp");
    const auto own = folder.folder.getChildFile ("Own.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());

    ASSERT_TRUE (own.replaceWithText (PresetFileWriter::createText (device(), 2, "Own")));

    // Live.pvp loaded into presets 1 and 4, Own.pvp into preset 3, each chosen first.
    for (auto [preset, source] : { std::pair (0, file), std::pair (3, file), std::pair (2, own) })
    {
        selector().setSelectedItemIndex (preset, juce::sendNotificationSync);
        ASSERT_TRUE (runChainToEnd (20000)) << main->statusLabel->getText();
        loadFrom (source);
        ASSERT_TRUE (runChainToEnd());
        ASSERT_EQ (presets().presetFileUrls[preset], juce::URL (source).toString (false));
    }

    for (int p : { 0, 1, 2, 3 })
        device().routerMasks[p][5] ^= (juce::uint32) (1 << p);

    presets().confirmSaveOnQuit();
    ASSERT_TRUE (main->answerBox (Presets::saveFilesButton));

    ASSERT_EQ (main->openBoxes.size(), 1u);
    EXPECT_TRUE (main->openBoxes.front().options.getMessage().contains ("Preset 1 (Live)\nPreset 2 (Live)\nPreset 4 (Live)"))
        << main->openBoxes.front().options.getMessage();
    ASSERT_TRUE (main->answerBox (Presets::anotherPresetButton));

    ASSERT_EQ (main->openBoxes.size(), 1u);
    const auto& second = main->openBoxes.front().options;
    EXPECT_TRUE (second.getMessage().contains ("Preset 2 (Live)\nPreset 4 (Live)")) << second.getMessage();
    EXPECT_FALSE (second.getMessage().contains ("Preset 1")) << second.getMessage();
    EXPECT_EQ (second.getButtonText (1), "Preset 4");
    ASSERT_TRUE (main->answerBox ("Preset 4"));

    EXPECT_TRUE (quitRequested());
    EXPECT_EQ (juce::JSON::parse (file)["Router"][5].toString(), juce::String::toHexString (device().routerMasks[3][5]).toUpperCase());
    EXPECT_EQ (juce::JSON::parse (own)["Router"][5].toString(), juce::String::toHexString (device().routerMasks[2][5]).toUpperCase());
}

//==============================================================================
/** Preset 2 saved to Live.pvp, what became of the file since, and the answer in the box that names it. */
struct FileUsedSinceCase
{
    const char* name;
    bool preset1Uses;           ///< preset 1 then uses the file too
    bool preset1Saves;          ///< by saving into it (else by loading it, as the user copies a preset)
    bool diskChanges;           ///< the file is then changed on the disk
    bool preset1Changes;        ///< preset 1 changes as well as preset 2
    const char* title;          ///< of the box that names the file
    const char* named;          ///< what that box says of the file or the presets
    const char* answer;
    bool holdsPreset2;          ///< the file then holds preset 2 as it is now (else it stays as it was)
};

void PrintTo (const FileUsedSinceCase& c, std::ostream* os)  { *os << c.name; }

class PresetBarQuitFileUsedSince : public PresetBarQuit,
                                   public ::testing::WithParamInterface<FileUsedSinceCase> {};

// A preset file is written at quit without a question only while it still holds what its preset last
// saved into it or loaded from it. Only preset 2 changed, yet its file was used by preset 1 since, or
// changed on the disk: the quit names the file and what happened, and the user chooses whether the
// preset goes into it. Two changed presets of one file are asked about once.
TEST_P (PresetBarQuitFileUsedSince, TheFileIsNamedAndTheUserChoosesWhatItHolds)
{
    const auto& c = GetParam();
    connect();
    const auto file = folder.folder.getChildFile ("Live.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    ASSERT_EQ (device().currentPreset, 1);

    if (c.preset1Uses)
    {
        selector().setSelectedItemIndex (0, juce::sendNotificationSync);
        ASSERT_TRUE (runChainToEnd (20000)) << main->statusLabel->getText();
        ASSERT_EQ (device().currentPreset, 0);

        if (c.preset1Saves)
            saveTo (file);
        else
            loadFrom (file);

        ASSERT_TRUE (runChainToEnd());
        ASSERT_EQ (presets().presetFileUrls[0], presets().presetFileUrls[1]);
    }

    if (c.diskChanges)
        editFile (file, [] (juce::DynamicObject& f) { setArrayValue (f, "Router", 5, "5A5A"); });

    const auto before = file.loadFileAsString();
    device().routerMasks[1][3] ^= 0x20;

    if (c.preset1Changes)
        device().routerMasks[0][2] ^= 0x10;

    presets().confirmSaveOnQuit();
    ASSERT_TRUE (main->answerBox (Presets::saveFilesButton));

    ASSERT_EQ (main->openBoxes.size(), 1u) << "the file was written without a word";
    const auto& box = main->openBoxes.front().options;
    EXPECT_EQ (box.getTitle(), c.title);
    EXPECT_TRUE (box.getMessage().contains (file.getFullPathName())) << box.getMessage();
    EXPECT_TRUE (box.getMessage().contains (c.named)) << box.getMessage();
    EXPECT_EQ (file.loadFileAsString(), before) << "written before the choice";
    ASSERT_TRUE (main->answerBox (c.answer));

    EXPECT_TRUE (main->openBoxes.empty()) << "asked twice about one file: " << main->boxes.joinIntoString ("\n\n");
    EXPECT_TRUE (quitRequested());

    if (c.holdsPreset2)
        EXPECT_EQ (juce::JSON::parse (file)["Router"][3].toString(), juce::String::toHexString (device().routerMasks[1][3]).toUpperCase());
    else
        EXPECT_EQ (file.loadFileAsString(), before);
}

INSTANTIATE_TEST_SUITE_P (Files, PresetBarQuitFileUsedSince, ::testing::Values (
    FileUsedSinceCase { "savedIntoLater_keep", true, true, false, false, Presets::fileUsedSinceTitle,
                        "Preset 2 (Live)\n\nSince then:\nPreset 1 (Live) was saved into the file.\n\n", Presets::keepFileButton, false },
    FileUsedSinceCase { "savedIntoLater_save", true, true, false, false, Presets::fileUsedSinceTitle,
                        "Since then:\nPreset 1 (Live) was saved into the file.\n\n", "Preset 2", true },
    FileUsedSinceCase { "loadedFrom_keep", true, false, false, false, Presets::fileUsedSinceTitle,
                        "Since then:\nPreset 1 (Live) was loaded from the file.\n\n", Presets::keepFileButton, false },
    FileUsedSinceCase { "changedOnDisk_save", false, false, true, false, Presets::fileUsedSinceTitle,
                        "Since then:\nThe file was changed on the disk.\n\n", "Preset 2", true },
    FileUsedSinceCase { "changedOnDisk_keep", false, false, true, false, Presets::fileUsedSinceTitle,
                        "Since then:\nThe file was changed on the disk.\n\n", Presets::keepFileButton, false },
    FileUsedSinceCase { "savedIntoLaterAndChangedOnDisk_keep", true, true, true, false, Presets::fileUsedSinceTitle,
                        "Since then:\nPreset 1 (Live) was saved into the file.\nThe file was changed on the disk.\n\n",
                        Presets::keepFileButton, false },
    FileUsedSinceCase { "bothChanged_preset2", true, false, false, true, Presets::sharedFileTitle,
                        "Preset 1 (Live)\nPreset 2 (Live)", "Preset 2", true }),
    [] (const auto& info) { return std::string (info.param.name); });

//==============================================================================
/** What became of Live.pvp since preset 2 was saved into it, by the tool's own hand or the disk's. */
enum class SinceTheSave
{
    quitWroteItAndStayed,           ///< a quit wrote it, then stayed open: another file could not be written
    quitWroteItThenTheDiskChangedIt,
    presetOneSavedIntoItThenTookAnotherFile,
    presetOneLoadedItThenTookAnotherFile,
};

struct ToolsOwnWriteCase
{
    const char* name;
    SinceTheSave since;
    const char* told;       ///< what the box about the file says since (nullptr: the file is written without a question)
};

void PrintTo (const ToolsOwnWriteCase& c, std::ostream* os)  { *os << c.name; }

class PresetBarQuitToolsOwnWrite : public PresetBarQuit,
                                   public ::testing::WithParamInterface<ToolsOwnWriteCase> {};

// The quit tells apart what the tool itself put into a preset file (a quit that wrote it and
// stayed open, another preset's save, named also after that preset took another file) from a
// change on the disk; a file that holds what its preset's own last write put there is written
// without a question.
TEST_P (PresetBarQuitToolsOwnWrite, TheQuitBlamesTheDiskOnlyForWhatTheToolDidNotWrite)
{
    const auto& c = GetParam();
    auto product = connect();
    const auto file = folder.folder.getChildFile ("Live.pvp");
    saveTo (file);
    ASSERT_TRUE (runChainToEnd());
    ASSERT_EQ (device().currentPreset, 1);

    auto choosePreset = [this] (int preset)
    {
        selector().setSelectedItemIndex (preset, juce::sendNotificationSync);
        return runChainToEnd (20000) && device().currentPreset == preset;
    };

    int quits = 0, stays = 0;
    auto quitAndSave = [&]
    {
        presets().confirmSaveOnQuit ([&quits] { ++quits; }, [&stays] { ++stays; });
        return main->answerBox (Presets::saveFilesButton);
    };

    if (c.since == SinceTheSave::quitWroteItAndStayed || c.since == SinceTheSave::quitWroteItThenTheDiskChangedIt)
    {
        // Preset 3 goes into a file whose folder is then removed: the quit writes Live.pvp, fails
        // on the other, and the user stays.
        const auto gone = folder.folder.getChildFile ("gone");
        ASSERT_TRUE (gone.createDirectory());
        ASSERT_TRUE (choosePreset (2));
        saveTo (gone.getChildFile ("Other.pvp"));
        ASSERT_TRUE (runChainToEnd());
        ASSERT_TRUE (gone.deleteRecursively());

        device().routerMasks[2][4] ^= 0x08;
        device().routerMasks[1][3] ^= 0x20;
        ASSERT_TRUE (quitAndSave());
        ASSERT_EQ (main->openBoxes.size(), 1u) << main->boxes.joinIntoString ("\n\n");
        ASSERT_EQ (main->openBoxes.front().options.getTitle(), "Error");
        ASSERT_TRUE (main->answerBox (Presets::stayOpenButton));
        ASSERT_EQ (stays, 1);
        ASSERT_EQ (juce::JSON::parse (file)["Router"][3].toString(), juce::String::toHexString (device().routerMasks[1][3]).toUpperCase());

        if (c.since == SinceTheSave::quitWroteItThenTheDiskChangedIt)
            editFile (file, [] (juce::DynamicObject& f) { setArrayValue (f, "Router", 5, "5A5A"); });
    }
    else
    {
        // Preset 1 uses Live.pvp, then takes another file.
        ASSERT_TRUE (choosePreset (0));

        if (c.since == SinceTheSave::presetOneSavedIntoItThenTookAnotherFile)
            saveTo (file);
        else
            loadFrom (file);

        ASSERT_TRUE (runChainToEnd());

        // Saved as it is, preset 1 equals its file: a change makes Save active.
        device().routerMasks[0][6] ^= 0x01;
        main->setEditorsEnabled (true);
        saveTo (folder.folder.getChildFile ("Other.pvp"));
        ASSERT_TRUE (runChainToEnd());
        ASSERT_NE (presets().presetFileUrls[0], presets().presetFileUrls[1]);
    }

    // Preset 2 changes (again), and the tool is closed.
    device().routerMasks[1][3] ^= 0x40;
    const auto before = file.loadFileAsString();
    main->boxes.clear();
    ASSERT_TRUE (quitAndSave());

    juce::String about;

    for (auto& box : main->openBoxes)
        if (box.options.getTitle() == Presets::fileUsedSinceTitle)
            about = box.options.getMessage();

    if (c.told == nullptr)
    {
        EXPECT_TRUE (about.isEmpty()) << about;
        EXPECT_EQ (juce::JSON::parse (file)["Router"][3].toString(), juce::String::toHexString (device().routerMasks[1][3]).toUpperCase())
            << "preset 2 was not written into its file";
        return;
    }

    EXPECT_TRUE (about.contains (file.getFullPathName())) << about;
    EXPECT_TRUE (about.contains (juce::String ("Since then:\n") + c.told + "\n\n")) << about;
    EXPECT_EQ (about.contains (Presets::fileChangedOnDisk), juce::String (c.told) == Presets::fileChangedOnDisk) << about;
    EXPECT_EQ (file.loadFileAsString(), before) << "written before the choice";

    ASSERT_TRUE (main->answerBox (Presets::keepFileButton));
    EXPECT_EQ (file.loadFileAsString(), before);
}

INSTANTIATE_TEST_SUITE_P (Files, PresetBarQuitToolsOwnWrite, ::testing::Values (
    ToolsOwnWriteCase { "quitWroteItAndStayed", SinceTheSave::quitWroteItAndStayed, nullptr },
    ToolsOwnWriteCase { "quitWroteItThenTheDiskChangedIt", SinceTheSave::quitWroteItThenTheDiskChangedIt, Presets::fileChangedOnDisk },
    ToolsOwnWriteCase { "presetOneSavedIntoItThenTookAnotherFile", SinceTheSave::presetOneSavedIntoItThenTookAnotherFile,
                        "Preset 1 (Other) was saved into the file." },
    ToolsOwnWriteCase { "presetOneLoadedItThenTookAnotherFile", SinceTheSave::presetOneLoadedItThenTookAnotherFile,
                        "Preset 1 (Other) was loaded from the file." }),
    [] (const auto& info) { return std::string (info.param.name); });
