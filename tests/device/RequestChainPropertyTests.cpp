#include "support/headless/ChainTestSupport.h"
#include "device/EditorFlush.h"

#include <set>
#include <tuple>

/* A long seeded run against a simulated Jorvek: random edits, preset changes made in the tool and on
   the product, and answers that come late, get lost or arrive twice; phases where edits ignore what
   the tool has read (as a control that missed its enablement would), and phases where the answer to
   a preset change is lost, or the change itself. As in the tool, edits are held by a debounce of a
   second before they go out, and the connection monitor looks every second for what the product
   left unknown; both run on the virtual clock, so they land inside reply waits, and some steps let
   whole seconds pass. Three things must hold:
   - once the chain has run dry, the product's store equals the model for every item that was read
     or written since it last could have been lost (edits dropped for a preset the product left);
   - the product never carries out a write whose value was not built from a value read from the
     product for that very preset and item: an edit of a value never read is a fault;
   - however many answers get lost, the tool comes back by itself: the chain runs dry with every
     setting known, with no user reading the settings again. */

namespace
{
    using Values = std::vector<juce::uint32>;
    using Key = std::tuple<int, int, int>;   // preset (-1: product-wide), kind, item

    struct EditableKind
    {
        int kind, items;
    };

    const EditableKind editableKinds[] = {
        { kindRouter, 30 }, { kindChannelFilter, 60 }, { kindMessageFilter, 60 }, { kindMapper, 24 },
        { kindTrsType, 1 }, { kindPowerDown, 1 }, { kindPresetName, 6 }, { kindUsbDevicePorts, 16 },
        { kindPortReservation, 32 }, { kindUsbProductName, 1 }
    };

    Values modelValues (const MidiController& d, int preset, int kind, int item)
    {
        switch (kind)
        {
            case kindRouter:          return { d.routerMasks[preset][item] };
            case kindChannelFilter:   return { d.filterChannels[preset][item] };
            case kindMessageFilter:   return { d.filterStatus[preset][item] };
            case kindMapper:
            {
                Values v;
                for (int w = 0; w < 6; ++w)
                    v.push_back (d.mapperRecords[preset][item].getWord (w));
                return v;
            }
            case kindPresetSetting:   return { d.presetSetting };
            case kindTrsType:         return { (juce::uint32) d.trsType[preset] };
            case kindPowerDown:       return { (juce::uint32) d.powerDown[preset] };
            case kindPresetName:      return { std::begin (d.presetNames[item]), std::end (d.presetNames[item]) };
            case kindUsbDevicePorts:  return { (juce::uint32) d.usbDevicePortMasks[item].vidPid, d.usbDevicePortMasks[item].mask };
            case kindPortReservation: return { (juce::uint32) d.portReservations[item].vidPid, d.portReservations[item].cable };
            case kindUsbProductName:  return { std::begin (d.usbProductName), std::end (d.usbProductName) };
            default:                  return {};
        }
    }

    Values storeValues (const SimulatedProduct::Settings& s, int preset, int kind, int item)
    {
        switch (kind)
        {
            case kindRouter:          return { s.routerMasks[preset][item] };
            case kindChannelFilter:   return { s.filterChannels[preset][item] };
            case kindMessageFilter:   return { s.filterStatus[preset][item] };
            case kindMapper:
            {
                Values v;
                for (int w = 0; w < 6; ++w)
                    v.push_back (s.mappers[preset][item].getWord (w));
                return v;
            }
            case kindPresetSetting:   return { s.presetSetting };
            case kindTrsType:         return { s.trsType[preset] };
            case kindPowerDown:       return { s.powerDown[preset] };
            case kindPresetName:      return { std::begin (s.presetNames[item]), std::end (s.presetNames[item]) };
            case kindUsbDevicePorts:  return { (juce::uint32) s.usbDevicePortMasks[item].vidPid, s.usbDevicePortMasks[item].mask };
            case kindPortReservation: return { (juce::uint32) s.portReservations[item].vidPid, s.portReservations[item].cable };
            case kindUsbProductName:  return { std::begin (s.usbProductName), std::end (s.usbProductName) };
            default:                  return {};
        }
    }

    /** Changes one bit of one word of an item in the model, as an editor's click does: the rest of
        the item is what the model held before. */
    void editModel (MidiController& d, int kind, int item, juce::Random& random)
    {
        const int p = d.currentPreset;
        const auto bit = 1u << random.nextInt (16);

        switch (kind)
        {
            case kindRouter:          d.routerMasks[p][item] ^= bit; break;
            case kindChannelFilter:   d.filterChannels[p][item] ^= (juce::uint16) bit; break;
            case kindMessageFilter:   d.filterStatus[p][item] ^= bit; break;
            case kindMapper:
            {
                const int w = random.nextInt (6);
                d.mapperRecords[p][item].setWord (w, d.mapperRecords[p][item].getWord (w) ^ bit);
                break;
            }
            case kindTrsType:         d.trsType[p] ^= (juce::int32) bit; break;
            case kindPowerDown:       d.powerDown[p] ^= (juce::int32) bit; break;
            case kindPresetName:      d.presetNames[item][random.nextInt (4)] ^= bit; break;
            case kindUsbDevicePorts:  d.usbDevicePortMasks[item].mask ^= bit; break;
            case kindPortReservation: d.portReservations[item].cable ^= (juce::uint16) bit; break;
            case kindUsbProductName:  d.usbProductName[random.nextInt (6)] ^= bit; break;
            default:                  break;
        }
    }

    bool isPresetKind (int kind)
    {
        return isPerPresetKind (kind);
    }

    /** A value no store holds, for an item the model has not read yet. */
    juce::uint32 unreadValue (int preset, int kind, int item, int word)
    {
        return 0xBAD00000u ^ (juce::uint32) ((((preset + 1) * 16 + kind) * 64 + item) * 8 + word);
    }

    /** Fills every item of the model with its unread value. */
    void fillModelWithUnreadValues (MidiController& d)
    {
        for (int p = 0; p < MidiController::numPresetRows; ++p)
        {
            for (int i = 0; i < MidiController::numRouterRows; ++i)
                d.routerMasks[p][i] = unreadValue (p, kindRouter, i, 0);

            for (int i = 0; i < MidiController::numFilterEntries; ++i)
            {
                d.filterChannels[p][i] = (juce::uint16) unreadValue (p, kindChannelFilter, i, 0);
                d.filterStatus[p][i] = unreadValue (p, kindMessageFilter, i, 0);
            }

            for (int m = 0; m < MidiController::numMapperSlots; ++m)
                for (int w = 0; w < 6; ++w)
                    d.mapperRecords[p][m].setWord (w, unreadValue (p, kindMapper, m, w));

            d.trsType[p] = (juce::int32) unreadValue (p, kindTrsType, 0, 0);
            d.powerDown[p] = (juce::int32) unreadValue (p, kindPowerDown, 0, 0);

            for (int w = 0; w < 4; ++w)
                d.presetNames[p][w] = unreadValue (-1, kindPresetName, p, w);
        }

        for (int i = 0; i < MidiController::numUsbDevicePortMasks; ++i)
            d.usbDevicePortMasks[i] = { (juce::int32) unreadValue (-1, kindUsbDevicePorts, i, 0), unreadValue (-1, kindUsbDevicePorts, i, 1) };

        for (int i = 0; i < MidiController::numPortReservations; ++i)
            d.portReservations[i] = { (juce::int32) unreadValue (-1, kindPortReservation, i, 0),
                                      (juce::uint16) unreadValue (-1, kindPortReservation, i, 1) };

        for (int w = 0; w < 6; ++w)
            d.usbProductName[w] = unreadValue (-1, kindUsbProductName, 0, w);
    }

    bool isUnread (const Values& values, int preset, int kind, int item)
    {
        const int row = isPresetKind (kind) ? preset : -1;

        for (size_t w = 0; w < values.size(); ++w)
        {
            const auto unread = unreadValue (row, kind, item, (int) w);
            const auto mask = kind == kindChannelFilter || (kind == kindPortReservation && w == 1) ? 0xFFFFu : 0xFFFFFFFFu;

            if (values[w] != (unread & mask))
                return false;
        }

        return true;
    }
}

class ChainProperty : public RequestChain,
                      public ::testing::WithParamInterface<int>
{
protected:
    static constexpr int presets = jorvekPresets;

    /** An editor's debounce: its edits go out a second after the last one. */
    struct Debounce : public ClockTimer
    {
        void timerCallback() override
        {
            insideReplyWaits += MidiController::getInstance()->isAwaitingReply() ? 1 : 0;
            flushEditorWrites (*this);
        }

        int insideReplyWaits = 0;
    };

    /** The connection monitor's look, every second: while nothing is out, what the product left
        unknown is read again. */
    struct MonitorLook : public ClockTimer
    {
        void timerCallback() override
        {
            // The monitor's look: whether it asked again matters not here.
            if (auto* d = MidiController::getInstance(); d != nullptr && d->waitingForReply == 0)
            {
                [[maybe_unused]] const bool asked = d->readUnknownSettings();
            }
            else
            {
                ++insideReplyWaits;
            }
        }

        int insideReplyWaits = 0;
    };

    Debounce debounce;
    MonitorLook monitorLook;

    void TearDown() override
    {
        debounce.stopTimer();
        monitorLook.stopTimer();
        RequestChain::TearDown();
    }

    /** Every value the model held that came from the product, per item: read, or edited from such a
        value. An edit of anything else (a value never read) is not among them. */
    std::map<Key, std::set<Values>> history;
    std::map<Key, Values> lastRecorded;
    int lastRecordedPreset = 0;
    std::set<int> presetsInStep;   // presets whose model rows equal the store once the chain is idle

    void recordItems (int preset)
    {
        for (auto& e : editableKinds)
        {
            if (isPresetKind (e.kind) != (preset >= 0))
                continue;

            for (int item = 0; item < e.items; ++item)
            {
                const Key key { preset, e.kind, item };
                auto values = modelValues (device(), juce::jmax (0, preset), e.kind, item);
                auto& last = lastRecorded[key];

                // The model changed by itself: the product's value was read. What the model holds
                // for an item it never read is not a value it may write.
                if (last != values)
                {
                    if (! isUnread (values, juce::jmax (0, preset), e.kind, item))
                        history[key].insert (values);

                    last = std::move (values);
                }
            }
        }

        if (preset < 0)
            history[{ -1, kindPresetSetting, 0 }].insert (modelValues (device(), 0, kindPresetSetting, 0));
    }

    /** Notes what the model holds now for the presets that can have changed, and the product-wide items. */
    void recordModel()
    {
        recordItems (lastRecordedPreset);
        recordItems (device().currentPreset);
        recordItems (-1);
        lastRecordedPreset = device().currentPreset;
    }

    juce::String describeState()
    {
        auto& d = device();
        juce::String text;
        text << "\nwaiting " << d.waitingForReply << ", awaited " << d.awaitedReply.type << "/" << d.awaitedReply.kind
             << "/" << d.awaitedReply.item << " answered " << (int) d.awaitedReply.answered
             << ", first pending kind " << (int) d.getFirstPendingKind() << ", current preset " << (int) d.currentPreset
             << ", preset setting " << juce::String::toHexString ((int) d.presetSetting) << ", timer " << (int) d.isTimerRunning();

        for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
            for (int item = 0; item < PendingRequests::numItems; ++item)
                if (d.pendingRequests.isPending (kind, item))
                    text << "\n  mark " << kind << "/" << item << (d.pendingRequests.isWrite (kind, item) ? " write" : " read")
                         << " preset " << d.pendingRequests.getPreset (kind, item);

        return text;
    }

    /** The test's own edit of an item: its new value comes from the product only when the old one did. */
    void edit (int kind, int item, juce::Random& random)
    {
        recordModel();
        const int preset = isPresetKind (kind) ? (int) device().currentPreset : -1;
        const Key key { preset, kind, item };
        const bool fromProduct = history[key].count (lastRecorded[key]) != 0;

        editModel (device(), kind, item, random);
        auto values = modelValues (device(), juce::jmax (0, preset), kind, item);

        if (fromProduct)
            history[key].insert (values);

        lastRecorded[key] = std::move (values);
    }

    /** Nothing is out and nothing waits: not a mark, not a debounce, not a pause after a lost answer. */
    bool chainIsIdle()
    {
        return device().waitingForReply == 0 && ! device().isAwaitingReply() && ! device().hasAnyWork()
            && ! device().isRecoveryPaused() && ! debounce.isTimerRunning();
    }

    /** Edits were dropped for the presets the status line names. */
    void forgetWhatMayBeLost()
    {
        for (auto& text : ui.statusTexts)
        {
            const juce::String prefix ("Preset changed on the device: edits of preset ");

            if (text.startsWith (prefix))
                presetsInStep.erase (text.fromFirstOccurrenceOf (prefix, false, false).getIntValue() - 1);
        }

        ui.statusTexts.clear();
    }

    void expectStoreEqualsModel (SimulatedProductRunner& product, int step)
    {
        const auto store = product.getProduct().getSettings();
        ASSERT_EQ (product.getProduct().getCurrentPreset(), (int) device().currentPreset) << "step " << step;

        // Once the chain has run dry, the tool knows every value of the product's preset again.
        ASSERT_TRUE (device().isEverythingKnown()) << "step " << step << describeState();

        // An item the tool does not take for known (an edit of a value never read, made while another
        // preset was current) may hold anything: it is neither shown for editing nor written.
        for (auto& e : editableKinds)
        {
            for (int preset : isPresetKind (e.kind) ? presetsInStep : std::set<int> { 0 })
                for (int item = 0; item < e.items; ++item)
                    if (device().knowledge.isKnown (e.kind, preset, item))
                        ASSERT_EQ (modelValues (device(), preset, e.kind, item), storeValues (store, preset, e.kind, item))
                            << "step " << step << ", preset " << preset << ", kind " << e.kind << ", item " << item;
        }

        ASSERT_EQ (device().presetSetting & 0x7FFFFFFFu, store.presetSetting) << "step " << step;
    }

    void expectOnlyHeldValuesWereWritten (SimulatedProductRunner& product)
    {
        for (auto& w : product.getProduct().getAppliedWrites())
        {
            const bool presetKind = isPresetKind (w.kind);
            const Key key { presetKind ? w.preset : -1, w.kind, w.item };
            const Values values (w.values.begin(), w.values.end());
            const auto& held = history[key];

            EXPECT_TRUE (held.count (values) != 0)
                << "the product got a value not built from one it gave: preset " << w.preset << ", kind " << w.kind
                << ", item " << w.item;
        }
    }
};

TEST_P (ChainProperty, TheStoreFollowsTheModelAndNothingUnheldIsWritten)
{
    const int seed = GetParam();
    juce::Random random (seed);
    constexpr int steps = 1000, stepsPerPhase = 125;

    auto product = connectJorvek (random.nextInt (presets));
    fillModelWithUnreadValues (device());
    device().readAllSettings();
    ASSERT_TRUE (runChainToEnd());
    presetsInStep.insert (device().currentPreset);
    lastRecordedPreset = device().currentPreset;
    recordModel();
    monitorLook.startTimer (1000);

    int productPresetChanges = 0, toolPresetChanges = 0, edits = 0, editsOfUnreadValues = 0, checkpoints = 0;
    bool editsIgnoreReads = false, presetChangesGetLost = false;
    int commands = 0;
    std::set<int> presetsVisited;

    for (int step = 0; step < steps; ++step)
    {
        if (step % stepsPerPhase == 0)
        {
            // A phase of its own kind of trouble: clean, slow, repeated or lost answers, edits that
            // don't wait for reads, or preset changes whose answer or request is lost.
            SimulatedProduct::Faults faults;
            const int trouble = (step / stepsPerPhase + seed) % 7;   // every kind of trouble in each run
            product->setReplyDelay (trouble == 1 || trouble == 4 ? 1 + random.nextInt (3) : 0);
            faults.repeatEveryNthAnswer = trouble == 2 ? 2 + random.nextInt (8) : 0;
            faults.dropEveryNthAnswer = trouble == 3 ? 15 + random.nextInt (45) : 0;
            faults.losePresetChangeAnswers = trouble == 5;
            faults.ignorePresetChanges = trouble == 6;
            editsIgnoreReads = trouble == 4;
            presetChangesGetLost = trouble == 5 || trouble == 6;
            product->getProduct().setFaults (faults);
        }

        recordModel();
        const int action = random.nextInt (100);

        if (action < 45)
        {
            const auto& e = editableKinds[random.nextInt ((int) std::size (editableKinds))];
            const int item = random.nextInt (e.items);

            // A control is usable only once its item is read; in some phases edits come all the same.
            if (device().isKnown (e.kind, item) || editsIgnoreReads)
            {
                editsOfUnreadValues += device().isKnown (e.kind, item) ? 0 : 1;
                edit (e.kind, item, random);
                device().markForWrite (e.kind, item);
                ++edits;

                // Most editors hold their edits for a second; some settings go out at once.
                if (random.nextInt (4) != 0)
                    debounce.startTimer (1000);
                else
                    device().sendWhenFree();
            }
        }
        else if (action < 55)
        {
            device().sendWhenFree();
        }
        else if (action < 62)
        {
            // Where preset changes get lost, the tool goes back to presets it has read before: what it
            // knows of them must not be written to the preset the product stayed on.
            int preset = random.nextInt (presets);

            if (presetChangesGetLost && ! presetsVisited.empty())
                preset = *std::next (presetsVisited.begin(), random.nextInt ((int) presetsVisited.size()));

            device().switchPreset (preset);
            flushEditorWrites (debounce);   // the preset bar flushes the editors' held edits first
            device().sendWhenFree();
            ++toolPresetChanges;

            // The edits that follow come once the change is answered, or has failed: a change the
            // product did not confirm is held and goes out again later, so the chain may not be idle.
            if (presetChangesGetLost)
            {
                const int failuresBefore = device().getLostAnswers().getFailures();
                device().sendWhenFree();
                ASSERT_TRUE (pumpUntil ([this, failuresBefore]
                {
                    recordModel();
                    return chainIsIdle() || (! device().isAwaitingReply() && device().getLostAnswers().getFailures() > failuresBefore);
                }, 5000)) << "step " << step << describeState();
            }
        }
        else if (action < 66)
        {
            // The product's own controls change its preset once the chain is idle; the tool asks at
            // once. Not while the tool holds a change of preset the product has not confirmed: the
            // chain is not idle then, and the tool could not ask before that change goes out again.
            flushEditorWrites (debounce);
            device().sendWhenFree();

            if (! device().pendingRequests.isWrite (kindPresetSetting, 0)
                 && pumpUntil ([this] { recordModel(); return chainIsIdle(); }, 2000))
            {
                product->changePresetOnProduct (random.nextInt (presets));
                device().markForRead (kindPresetSetting, 0);
                device().sendWhenFree (kindPresetSetting);
                ++productPresetChanges;
            }
        }
        else if (action < 70)
        {
            // A command of the tool's own goes out when nothing is awaited (the end of a read, the
            // descriptor dump); marks made during its round trip must go out after its answer.
            pumpUntil ([this] { recordModel(); return ! device().isAwaitingReply(); }, 500);

            if (! device().isAwaitingReply()
                 && device().buildCommand (SYSX_TYPE_COMMAND, random.nextBool() ? SYSX_CMD_END_OF_READ : SYSX_CMD_DESCRIPTOR_DUMP) == SYSX_OK)
            {
                // Not while the tool pauses after a lost answer: then nothing goes out.
                if (device().sendCommand (4.0f))
                    ++commands;
            }
        }
        else
        {
            // Now and then whole seconds pass: a debounce ends, or the monitor looks, while a reply
            // may be awaited.
            pump (random.nextInt (8) == 0 ? 200 + random.nextInt (1300) : random.nextInt (6));
        }

        recordModel();

        // Marks never wait with nothing out, unless an editor's debounce holds them back or the tool
        // pauses after a lost answer.
        ASSERT_TRUE (debounce.isTimerRunning() || device().waitingForReply != 0 || device().getFirstPendingKind() == 0xFF)
            << "step " << step << ": a mark waits with no request out" << describeState();

        if (device().isEverythingKnown())
            presetsVisited.insert (device().currentPreset);

        if ((step + 1) % stepsPerPhase == 0 || step == steps - 1)
        {
            // Checkpoint: the trouble stops, and the tool comes back by itself from whatever it lost:
            // the chain runs dry with every setting known again.
            product->getProduct().setFaults ({});
            product->setReplyDelay (0);
            ASSERT_TRUE (pumpUntil ([this] { recordModel(); return chainIsIdle() && device().isEverythingKnown(); }, 5000))
                << "step " << step << describeState();
            ASSERT_TRUE (product->waitUntilIdle (2000));
            pump (5);
            recordModel();
            forgetWhatMayBeLost();
            presetsInStep.insert (device().currentPreset);
            expectStoreEqualsModel (*product, step);
            ++checkpoints;
        }
    }

    expectOnlyHeldValuesWereWritten (*product);

    // The run did meet what it is about.
    std::cout << "[ seed " << seed << " ] " << edits << " edits (" << editsOfUnreadValues << " of values not read), "
              << toolPresetChanges << " preset changes in the tool, "
              << productPresetChanges << " on the product, " << commands << " commands, " << ui.alerts.size() << " timeouts, "
              << product->getProduct().getAppliedWrites().size() << " writes carried out, " << checkpoints << " checkpoints, "
              << debounce.insideReplyWaits << " debounces and " << monitorLook.insideReplyWaits << " monitor looks inside reply waits\n";
    EXPECT_GT (edits, 150);
    EXPECT_GT (editsOfUnreadValues, 0);
    EXPECT_GT (commands, 10);
    EXPECT_GT (toolPresetChanges, 20);
    EXPECT_GT (productPresetChanges, 10);
    EXPECT_GT (product->getProduct().getAppliedWrites().size(), 100);
    EXPECT_GT (debounce.insideReplyWaits, 0);
    EXPECT_GT (monitorLook.insideReplyWaits, 10);
}

INSTANTIATE_TEST_SUITE_P (Seeds, ChainProperty, ::testing::Values (1, 2, 3, 4));

