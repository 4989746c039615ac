/*
 * Fetches one catalogue or firmware file on its own thread and posts the outcome to a listener as
 * an AsyncMessageCallBacks message. run calls downloadText, which performs the GET with limits
 * chosen by mode. run then posts either the file text or a failure, or the parsed catalogue
 * record. Every posted message carries owner, so the receiver can check which product it concerns.
 */
#include "app/FileDownloadThread.h"
#include "app/FirmwareUpdateOffer.h"
#include "app/WebAnswerParsers.h"
#include "app/WebEndpoints.h"
#include "app/WebRequest.h"

FileDownloadThread::FileDownloadThread (const juce::MessageListener& messageTarget, int code,
                                        const juce::String& address, int downloadMode)
    : juce::Thread ("fileDwthread"),
      url (WebEndpoints::toUrl (address)),
      mode (downloadMode),
      productCode (code),
      target (messageTarget)
{
}

FileDownloadThread::~FileDownloadThread()
{
    // The download is cancelled by the exit signal, so waiting is short; never kill.
    stopThread (-1);
}

juce::String FileDownloadThread::downloadText()
{
    WebRequest::Options options;
    options.connectionTimeoutMs = WebEndpoints::fetchConnectionTimeoutMs;
    options.maxRedirects = WebEndpoints::maxRedirects;
    // A firmware file may be far larger than a catalogue, so each mode has its own body limit.
    options.maxBodyBytes = mode == firmwareFileMode ? WebEndpoints::maxFirmwareFileBytes
                                                    : WebEndpoints::maxListBytes;

    juce::MemoryBlock body;
    WebRequest request (*this);
    const auto answer = request.perform (url, options, body);

    // An incomplete answer yields empty text, which run treats like a too-short answer.
    if (! answer.isCompleted())
        return {};

    // An error page is no firmware file.
    if (mode == firmwareFileMode && ! answer.isSuccessStatus())
        return {};

    // In catalogue mode the body is kept whatever the status, and the parser judges it.
    return WebRequest::bodyToText (body);
}

FirmwareVersionInfo FileDownloadThread::parseFirmwareCatalogue (const juce::String& answer)
{
    // The record is also kept in result, and a copy is returned.
    result = WebAnswerParsers::parseFirmwareCatalogue (answer, WebEndpoints::getCatalogueProductId (productCode));
    return result;
}

void FileDownloadThread::run()
{
    const auto text = downloadText();

    // A thread told to exit posts nothing, so its target gets no late message.
    if (threadShouldExit())
        return;

    const bool answered = text.length() > WebEndpoints::minimumAnswerLength;

    if (mode == firmwareFileMode)
    {
        if (answered)
            post (firmwareFile, text, {});
        else
            post (firmwareFileFailed, FirmwareUpdateOffer::downloadFailedStatus, {});

        return;
    }

    // Catalogue mode always posts firmwareOffer, with an empty record when nothing usable came
    // back.
    post (firmwareOffer, {}, answered ? parseFirmwareCatalogue (text) : FirmwareVersionInfo());
}

void FileDownloadThread::post (int type, const juce::String& text, const FirmwareVersionInfo& info) const
{
    // Releasing the pointer hands the message to the listener's queue.
    auto message = std::make_unique<AsyncMessageCallBacks> (type, text, info, AppVersionInfo());
    message->offerOwner = owner;
    target.postMessage (message.release());
}
