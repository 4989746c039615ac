#include "device/DeviceRequestChain.h"
#include "device/DeviceEvents.h"
#include "device/DeviceUserInterface.h"
#include "device/SettingCodec.h"
#include "device/SysexFormat.h"

#include <algorithm>
#include <cmath>

DeviceRequestChain::DeviceRequestChain (Model model, Link linkToDevice)
    : m (model), link (std::move (linkToDevice))
{
}

bool DeviceRequestChain::isKnown (int kind, int item) const
{
    return m.knowledge.isKnown (kind, isPerPresetKind (kind) ? (m.currentPreset & 0x0F) : 0, item);
}

//==============================================================================
bool DeviceRequestChain::hasWork (int kind) const
{
    // While the tool pauses after a lost answer, and for items that wait out a pause of their own,
    // nothing is on its way: the editor is usable for what it knows.
    if (m.pendingRequests.hasAny (kind) && ! lostAnswers().isPaused())
    {
        if (! lostAnswers().hasWaitingItems())
            return true;

        const auto now = DeviceClock::get().getMilliseconds();

        for (int item = 0; item < PendingRequests::numItems; ++item)
            if (m.pendingRequests.isPending (kind, item) && lostAnswers().mayAskNow ({ directionOf (kind, item), kind, item }, now))
                return true;
    }

    const auto& out = m.replyWait.getOut();
    return m.replyWait.isOut() && out.kind == kind && (out.type == SYSX_TYPE_READ || out.type == SYSX_TYPE_WRITE);
}

bool DeviceRequestChain::hasAnyWork() const
{
    if (m.replyWait.isOut())
        return true;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (m.pendingRequests.hasAny (kind))
            return true;

    return false;
}

//==============================================================================
bool DeviceRequestChain::isPresetInDoubt (int kind) const
{
    return isPerPresetKind (kind)
        && (conn().presetInDoubt || (m.pendingRequests.isPending (kindPresetSetting, 0) && ! isKnown (kindPresetSetting, 0)));
}

bool DeviceRequestChain::isSendable (int kind, int item) const
{
    if (! m.pendingRequests.isPending (kind, item))
        return false;

    // An item whose request went unanswered waits out its own pause, and then until nothing else
    // waits to go out.
    if (lostAnswers().hasWaitingItems())
    {
        const LostAnswers::Request request { directionOf (kind, item), kind, item };

        if (lostAnswers().isItemWaiting (request)
             && (! askingAgain || ! lostAnswers().mayAskNow (request, DeviceClock::get().getMilliseconds())))
            return false;
    }

    // While the tool reads again which preset the product is on, nothing of a preset goes either way.
    if (isPresetInDoubt (kind))
        return false;

    if (! m.pendingRequests.isWrite (kind, item))
        return true;

    // A write carries the item's whole value: never one the product did not give.
    if (! isKnown (kind, item))
        return false;

    if (isPerPresetKind (kind))
        return m.pendingRequests.getPreset (kind, item) == m.currentPreset;

    // Selecting another preset waits until the current preset's edits have reached the product.
    if (kind == kindPresetSetting && (int) (m.presetSetting & 0x1F) != m.currentPreset)
        return ! m.pendingRequests.hasWritesForPreset (m.currentPreset);

    return true;
}

int DeviceRequestChain::findSendableKind (int firstKind) const
{
    // Nothing goes out while programming, to a bootloader, to a product restarting into its
    // bootloader or told that the tool goes away, nor while the tool pauses after a lost answer.
    if (m.upgradeStep >= 1 || m.deviceMode == 0 || link.isProgrammingFirmware() || m.upgradeInProgress != 0
         || conn().isClosed() || lostAnswers().isPaused())
        return 0xFF;

    auto hasSendable = [this] (int kind)
    {
        if (! m.pendingRequests.hasAny (kind))
            return false;

        // A read may always go out, unless its item waits out the pause of an unanswered request
        // or its preset is in doubt.
        if (m.pendingRequests.hasReads (kind) && ! lostAnswers().hasWaitingItems() && ! isPresetInDoubt (kind))
            return true;

        for (int item = 0; item < PendingRequests::numItems; ++item)
            if (isSendable (kind, item))
                return true;

        return false;
    };

    if (juce::isPositiveAndBelow (firstKind, PendingRequests::numKinds) && hasSendable (firstKind))
        return firstKind;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (hasSendable (kind))
            return kind;

    return 0xFF;
}

int DeviceRequestChain::chooseItem (int type, int kind)
{
    // A waiting edit for another preset than the product's can't go out now.
    if (SysexFormat::alwaysItemZero (kind))
        return type == SYSX_TYPE_WRITE && m.pendingRequests.isWrite (kind, 0) && ! isSendable (kind, 0) ? 0xFF : 0;

    const bool write = type == SYSX_TYPE_WRITE;
    const int limit = SettingCodec::getTableItemLimit (kind);

    for (int item = 0; item < PendingRequests::numItems; ++item)
    {
        if (! m.pendingRequests.isPending (kind, item) || m.pendingRequests.isWrite (kind, item) != write)
            continue;

        // An item beyond the table: nothing to read it into or write it from.
        if (item >= limit)
        {
            m.pendingRequests.clear (kind, item);
            continue;
        }

        if (isSendable (kind, item))
            return item;
    }

    return 0xFF;
}

void DeviceRequestChain::sendWhenFree (int firstKind)
{
    // Sent now, or kept marked for the chain to send: either way nothing more is owed here.
    [[maybe_unused]] const bool sentNow = sendPending (firstKind);
}

bool DeviceRequestChain::sendPending (int firstKind)
{
    lastSendResult = SYSX_NOTHING_TO_SEND;

    // One request at a time: the chain goes on from the reply.
    if (m.replyWait.isOut())
        return false;

    bool anythingTried = false;

    for (;;)
    {
        int kind = findSendableKind (firstKind);

        // Nothing else waits: an item whose request went unanswered is asked again once its pause is over.
        const juce::ScopedValueSetter<bool> retrying (askingAgain, kind == 0xFF && lostAnswers().hasWaitingItems());

        if (askingAgain)
            kind = findSendableKind (firstKind);

        firstKind = -1;

        if (kind == 0xFF)
        {
            // Edits of values never read are read instead: the chain goes on with them.
            if (dropStrandedWrites())
                continue;

            // What waits out the pause of its unanswered request goes out once the pause is over.
            if (! lostAnswers().isPaused() && lostAnswers().hasWaitingItems() && hasAnyWork())
            {
                const auto now = DeviceClock::get().getMilliseconds();

                if (const auto next = lostAnswers().getNextRetryTime (now); next > 0.0)
                    conn().start (DeviceConnection::Timer::retry, juce::jmax (1, (int) std::ceil (next - now)));
            }

            if (anythingTried)
                finishChain();

            return false;
        }

        anythingTried = true;
        int type = SYSX_TYPE_READ;

        for (int item = 0; item < PendingRequests::numItems; ++item)
        {
            if (isSendable (kind, item))
            {
                type = m.pendingRequests.isWrite (kind, item) ? SYSX_TYPE_WRITE : SYSX_TYPE_READ;
                break;
            }
        }

        const int result = link.build (type, kind, chooseItem (type, kind));

        if (result == SYSX_OK)
        {
            lastSendResult = SYSX_OK;
            return link.send (4.0f);
        }

        lastSendResult = result;

        // Nothing of this kind can be sent: drop its marks, so that the chain never stalls on them.
        m.pendingRequests.clearKind (kind);
    }
}

bool DeviceRequestChain::readUnknownSettings()
{
    if (m.replyWait.isOut() || link.isProgrammingFirmware() || m.deviceMode != 1 || ! conn().settingsReadStarted
         || conn().isClosed() || ! link.markUnknownSettings())
        return false;

    // A first read that never ended still ends with its end-of-reading command.
    if (conn().progress.readCompleteSent == 0)
        conn().progress.fullReadRunning = true;

    return sendPending (kindPresetSetting);
}

//==============================================================================
void DeviceRequestChain::clearAnsweredMark (int type, int kind, int item)
{
    if (type == SYSX_TYPE_WRITE)
    {
        // Only the edit that went out is done: a newer edit of the same item goes out next.
        const auto& out = m.replyWait.getOut();
        const bool answersSentWrite = out.type == SYSX_TYPE_WRITE && out.kind == kind && out.item == item;

        if (! answersSentWrite || m.pendingRequests.getGeneration (kind, item) == out.generation)
            m.pendingRequests.clear (kind, item);
    }
    else if (! m.pendingRequests.isWrite (kind, item))
    {
        // A read answered while the same item waits to be written keeps the write: the local edit is newer.
        m.pendingRequests.clear (kind, item);
    }
}

juce::uint8 DeviceRequestChain::completePendingRequest (juce::uint8 type, juce::uint8 kind, juce::uint8 item)
{
    if (kind >= PendingRequests::numKinds)
        return 0xFF;

    clearAnsweredMark (type, kind, item);

    if (m.upgradeStep < 1 && m.deviceMode != 0 && findSendableKind (kind) == kind)
        return kind;

    const auto next = (juce::uint8) findSendableKind (-1);

    if (next != 0xFF)
        return next;

    finishChain();
    return 0xFF;
}

bool DeviceRequestChain::continueChain (int type, int kind, int item, juce::uint8& nextType, juce::uint8& nextKind)
{
    const auto next = completePendingRequest ((juce::uint8) type, (juce::uint8) kind, (juce::uint8) item);

    if (next == 0xFF)
        return false;

    // The next request goes in the direction of its own mark, whatever this reply was.
    nextType = (juce::uint8) type;
    nextKind = next;
    return true;
}

void DeviceRequestChain::finishChain()
{
    // Nothing is left to ask: whatever went unanswered was answered or is no longer wanted.
    if (! hasAnyWork() && lostAnswers().nothingLeftToAsk())
        lostAnswerEpisodeEnded();

    // A read of all settings ends with the end-of-reading command (unless an upgrade restarted the product).
    const bool fullReadEnded = conn().progress.fullReadRunning && m.upgradeInProgress == 0;

    // A notice that an edit was not written, or that a request went unanswered, stays until the
    // user's next edit goes out. The texts of a connection's road may have come over it: the edits
    // not written are named again as its read ends.
    if (! lostAnswers().isStatusNoticeHeld())
        link.post (statusText, "-");
    else if (fullReadEnded && lostAnswers().getNotWrittenNotice().isNotEmpty())
        link.post (statusText, lostAnswers().getNotWrittenNotice());

    bool endOfReadingHeld = false;

    // The command goes out before the views hear of the end: whatever they mark meanwhile waits for
    // its answer, and never goes out beside it. Held back by a pause, it is still owed: the chain
    // that ends once the pause is over sends it. To a product told that the tool goes it is not owed.
    if (fullReadEnded && conn().progress.readCompleteSent == 0 && link.takesEndOfReading() && ! conn().isClosed()
         && link.build (SYSX_TYPE_COMMAND, SYSX_CMD_END_OF_READ, -1) == SYSX_OK)
    {
        if (link.send (4.0f))
            conn().progress.readCompleteSent = 1;
        else
            endOfReadingHeld = lostAnswers().isPaused();
    }

    if (fullReadEnded && ! endOfReadingHeld)
    {
        conn().progress.fullReadRunning = false;

        if (conn().getStage() == DeviceConnection::Stage::reading)
            conn().moveTo (DeviceConnection::Stage::connected);
    }

    if (m.events != nullptr)
        m.events->chainEnded (fullReadEnded);
}

//==============================================================================
void DeviceRequestChain::dropWritesOfOtherPresets (int keepPreset)
{
    std::vector<Edit> edits;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
        if (isPerPresetKind (kind) && m.pendingRequests.hasWrites (kind))
            for (int item = 0; item < PendingRequests::numItems; ++item)
                if (m.pendingRequests.isWrite (kind, item) && m.pendingRequests.getPreset (kind, item) != keepPreset)
                    edits.push_back ({ kind, m.pendingRequests.getPreset (kind, item), item });

    if (edits.empty())
        return;

    m.unwrittenEdits.noteLost (edits);
    const auto dropped = m.pendingRequests.dropWritesOfOtherPresets (keepPreset);

    for (int preset = 0; preset < TableSizes::numPresetRows; ++preset)
        if ((dropped & (1u << preset)) != 0)
            showStatusNotice (juce::String::formatted ("Preset changed on the device: edits of preset %d were not written",
                                                       preset + 1));
}

bool DeviceRequestChain::dropStrandedWrites()
{
    if (m.upgradeStep >= 1 || m.deviceMode == 0)
        return false;

    // Writes that can no longer reach their preset would hold the chain for ever.
    dropWritesOfOtherPresets (m.currentPreset);

    // So would writes of items whose values the product never gave: those items are read instead.
    bool turnedIntoReads = false;

    for (int kind = 0; kind < PendingRequests::numKinds; ++kind)
    {
        if (! m.pendingRequests.hasWrites (kind))
            continue;

        for (int item = 0; item < PendingRequests::numItems; ++item)
        {
            if (m.pendingRequests.isWrite (kind, item) && ! isKnown (kind, item)
                 && (! isPerPresetKind (kind) || m.pendingRequests.getPreset (kind, item) == m.currentPreset))
            {
                if (kind == kindPresetSetting)
                    conn().progress.presetChanged = 0;

                m.pendingRequests.clear (kind, item);
                m.pendingRequests.markForRead (kind, item);
                m.unwrittenEdits.noteLost ({ { kind, isPerPresetKind (kind) ? (m.currentPreset & 0x0F) : 0, item } });
                turnedIntoReads = true;
            }
        }
    }

    if (turnedIntoReads)
        showStatusNotice (unreadEditsNotice);

    return turnedIntoReads;
}

void DeviceRequestChain::showStatusNotice (const juce::String& text)
{
    lostAnswers().holdStatusNotice();
    link.post (statusText, text);
}

//==============================================================================
void DeviceRequestChain::forgetItemOut()
{
    const auto& out = m.replyWait.getOut();
    const int type = out.type, kind = out.kind, item = out.item;

    if ((type != SYSX_TYPE_READ && type != SYSX_TYPE_WRITE) || ! juce::isPositiveAndBelow (kind, ItemKnowledge::numKinds))
        return;

    // Without the preset setting, the tool can't tell which preset the product is on.
    if (kind == kindPresetSetting)
        return forgetWhichPresetIsCurrent();

    // A write still marked is held: the model keeps the whole value the product is to get.
    if (type == SYSX_TYPE_WRITE && m.pendingRequests.isWrite (kind, item))
        return;

    m.knowledge.setKnown (kind, isPerPresetKind (kind) ? (m.currentPreset & 0x0F) : 0, item, false);
}

void DeviceRequestChain::forgetWhichPresetIsCurrent()
{
    // The edits held of values the product gave keep them: they wait until the preset is read back,
    // and then go to it (or are named as not written, should the product be on another preset).
    auto held = UnwrittenEdits::heldIn (m.pendingRequests);
    held.erase (std::remove_if (held.begin(), held.end(), [this] (const Edit& e) { return ! m.knowledge.isKnown (e.kind, e.preset, e.item); }),
                held.end());

    m.knowledge.forgetPresets();
    conn().presetInDoubt = true;

    for (auto& edit : held)
        m.knowledge.setKnown (edit.kind, edit.preset, edit.item, true);
}

void DeviceRequestChain::replyTimedOut()
{
    // Taken before the wait ends: an unanswered start request ends the upgrade like any later step.
    const bool programming = link.isProgrammingFirmware();
    const auto lost = m.replyWait.getOut();
    m.replyWait.end();

    // A product that dropped off the bus could not answer: no box tells of its silence and no
    // pause follows. The window lets it go and names what it did not take, whether a monitor
    // looks at the ports or not.
    if (! programming && link.openPortsAreGone())
    {
        forgetItemOut();
        m.replyWait.forget();
        return productGone();
    }

    if (programming)
    {
        forgetItemOut();
        m.replyWait.forget();
        conn().progress.fullReadRunning = false;
        link.post (infoAlert, "Sysex Timeout\nNo answer received from the connected device");

        if (m.userInterface != nullptr)
            m.userInterface->reportUpgradeResult (SYSX_REPLY_TIMEOUT);

        m.pendingRequests.clearAll();

        if (m.events != nullptr)
            m.events->chainEnded (false);

        return;
    }

    recoverFromLostAnswer (lost);
}

LostAnswers::Request DeviceRequestChain::chooseReAsk (const Request& lost) const
{
    // Which preset the product is on, where it keeps one: the answer also settles any doubt about
    // the preset before anything of a preset goes either way.
    if (link.readItemCount (kindPresetSetting) > 0)
        return { SYSX_TYPE_READ, kindPresetSetting, 0 };

    if ((lost.type == SYSX_TYPE_READ || lost.type == SYSX_TYPE_WRITE) && juce::isPositiveAndBelow (lost.item, SettingCodec::getTableItemLimit (lost.kind)))
        return { SYSX_TYPE_READ, lost.kind, lost.item };

    return { SYSX_TYPE_READ, kindRouter, 0 };
}

void DeviceRequestChain::recoverFromLostAnswer (const Request& lost)
{
    // A full read goes on once the product answers again, and still ends with its command.
    forgetItemOut();
    m.replyWait.forget();
    const auto now = DeviceClock::get().getMilliseconds();
    bool episodeBegins;

    // A read that was out is unknown now: it is read again. A write that was out is held: the
    // product may or may not have carried it out, so it goes out again once the product answers.
    // Every other mark stays and goes out then too.
    if (lost.type == SYSX_TYPE_READ || lost.type == SYSX_TYPE_WRITE)
    {
        // Which preset the product is on is read first; the items of the preset follow.
        if (lost.type == SYSX_TYPE_READ
             && (lost.kind == kindPresetSetting || ! isPerPresetKind (lost.kind) || isKnown (kindPresetSetting, 0)))
            m.pendingRequests.markForRead (lost.kind, lost.item);

        episodeBegins = lostAnswers().requestUnanswered ({ lost.type, lost.kind, lost.item }, chooseReAsk (lost), now);
    }
    else if (lost.type == SYSX_TYPE_INFO && (lost.kind == SYSX_CMD_IDENTITY || lost.kind == SYSX_CMD_MODULE_INFO))
    {
        episodeBegins = lostAnswers().connectionRequestUnanswered (lost.kind, now);
    }
    else
    {
        // A command that went unanswered is not sent again.
        episodeBegins = lostAnswers().requestUnanswered ({ lost.type, lost.kind, lost.item }, chooseReAsk (lost), now);
    }

    // One box for the whole while the product leaves requests unanswered; the status line says
    // that the tool waits for it.
    if (episodeBegins)
        link.post (infoAlert, "Sysex Timeout\nNo answer received from the connected device");

    if (m.userInterface != nullptr)
    {
        lostAnswers().holdStatusNotice();
        m.userInterface->setStatusText (episodeBegins ? juce::String::formatted ("Error while reading/writing settings errorCode: %Xh", SYSX_REPLY_TIMEOUT)
                                                      : juce::String (waitingForDeviceStatus));
    }

    // The chain rests: the editors that waited for it are usable again, but for what is not known.
    if (m.events != nullptr)
        m.events->chainEnded (false);
}

void DeviceRequestChain::recoverFromRefusal (const Request& refused, int result)
{
    // The product answered: the request is over. A read is unknown and read again; a write is held
    // and goes out again. The tool pauses as after an unanswered request, then asks again, with
    // no box: the product does answer.
    m.replyWait.end();
    forgetItemOut();
    m.replyWait.forget();

    if (refused.type == SYSX_TYPE_READ
         && (refused.kind == kindPresetSetting || ! isPerPresetKind (refused.kind) || isKnown (kindPresetSetting, 0)))
        m.pendingRequests.markForRead (refused.kind, refused.item);

    // An answer that arrived whole but refuses the request, rather than one spoilt on its way.
    const bool refusal = result == SYSX_OUT_OF_RANGE || result == SYSX_UNKNOWN_KIND;
    lostAnswers().requestRefused ({ refused.type, refused.kind, refused.item }, refusal, chooseReAsk (refused),
                                  DeviceClock::get().getMilliseconds());

    if (m.userInterface != nullptr)
        m.userInterface->reportSettingsError (result);

    // The chain rests until the pause is over.
    if (m.events != nullptr)
        m.events->chainEnded (false);
}

void DeviceRequestChain::resumeAfterLostAnswer()
{
    if (m.replyWait.isOut() || link.isProgrammingFirmware() || conn().isClosed() || m.upgradeInProgress != 0)
        return;

    // A product that dropped off the bus, even if it came back under new ports at once, is not
    // asked through the dead ones: the window lets it go, and the search connects it again.
    if (link.openPortsAreGone())
        return productGone();

    if (m.userInterface != nullptr && lostAnswers().isInEpisode())
        m.userInterface->setStatusText (waitingForDeviceStatus);

    // The connection road asks again what it lost before anything was read.
    if (const auto request = lostAnswers().takeLostConnectionRequest(); request >= 0)
        return askOrHoldConnectionRequest (request);

    // The re-ask goes out first, and alone: an edit made meanwhile goes out only once the product
    // has answered it.
    if (const auto reAsk = lostAnswers().takeReAsk(); reAsk.type == SYSX_TYPE_READ && conn().settingsReadStarted
         && juce::isPositiveAndBelow (reAsk.item, SettingCodec::getTableItemLimit (reAsk.kind))
         && link.build (SYSX_TYPE_READ, reAsk.kind, reAsk.item) == SYSX_OK && link.send (4.0f))
        return;

    if (readUnknownSettings() || sendPending())
        return;

    // Nothing was left to ask: the chain ends here.
    if (! m.replyWait.isOut() && ! hasAnyWork())
        finishChain();
}

void DeviceRequestChain::noteRequestAnswered (const Request& answered)
{
    // Every request that went unanswered was answered since: the product answers again.
    if (lostAnswers().requestAnswered ({ answered.type, answered.kind, answered.item }))
        lostAnswerEpisodeEnded();
}

void DeviceRequestChain::lostAnswerEpisodeEnded()
{
    // The waiting is over: the status line names what was not written, or shows "-" at the chain's end.
    const auto notice = lostAnswers().getNotWrittenNotice();

    if (notice.isNotEmpty())
        link.post (statusText, notice);
    else
        lostAnswers().releaseStatusNotice();
}

//==============================================================================
bool DeviceRequestChain::answersLostConnectionRequest (const juce::uint8* reply, int length) const
{
    return length >= 10 && ! m.replyWait.isOut() && lostAnswers().hasLostConnectionRequest() && ! conn().isClosed()
        && m.upgradeInProgress == 0 && (reply[6] & 0x0F) == SYSX_TYPE_INFO && reply[7] == lostAnswers().getLostConnectionRequest();
}

void DeviceRequestChain::askOrHoldConnectionRequest (int kind)
{
    const bool asked = kind == SYSX_CMD_IDENTITY ? link.requestIdentity()
                                                 : link.build (SYSX_TYPE_INFO, kind, -1) == SYSX_OK && link.send (4.0f);

    // It carries no user data, but it is not asked inside the pause either: the pause ends with it.
    if (! asked && lostAnswers().isPaused())
        lostAnswers().holdConnectionRequest (kind);
}

void DeviceRequestChain::requestIdentityLater()
{
    conn().moveTo (DeviceConnection::Stage::switching);
    conn().start (DeviceConnection::Timer::identity, identityRequestDelayMs);
}

void DeviceRequestChain::productGone()
{
    // Told from the message loop, not from within the chain: the window ends the connection, and
    // nothing of the chain is still on its way then. A connection that ended meanwhile tells nothing.
    link.post (productGoneNotice, {});
}
