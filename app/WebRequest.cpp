/*
 * Runs an HTTP exchange on the worker thread and cancels it from the thread that signals the exit.
 * perform registers its stream in activeStream under streamLock for as long as it runs, and
 * exitSignalSent cancels whatever is registered. The exit flag is checked before connecting, after
 * connecting and after every read, so a cancelled exchange reports cancelled rather than
 * noConnection. The memory overload wraps the stream one, and bodyToText turns the bytes into
 * text.
 */
#include "app/WebRequest.h"
#include "files/Utf8Text.h"

WebRequest::WebRequest (juce::Thread& workerThread)
    : worker (workerThread)
{
    worker.addListener (this);
}

WebRequest::~WebRequest()
{
    worker.removeListener (this);
}

void WebRequest::exitSignalSent()
{
    // The lock keeps perform from unregistering the stream between the null check and the cancel.
    const juce::ScopedLock sl (streamLock);

    if (activeStream != nullptr)
        activeStream->cancel();
}

WebRequest::Result WebRequest::perform (const juce::URL& url, const Options& options, juce::OutputStream& destination)
{
    Result result;

    // An empty URL gives noConnection without any attempt.
    if (url.isEmpty())
        return result;

    auto target = options.post ? url.withPOSTData (options.postData) : url;
    juce::WebInputStream stream (target, options.post);
    stream.withConnectionTimeout (options.connectionTimeoutMs)
          .withNumRedirectsToFollow (options.maxRedirects);

    if (options.extraHeaders.isNotEmpty())
        stream.withExtraHeaders (options.extraHeaders);

    // Declared after the stream, so on every return path it unregisters the stream before the
    // stream is destroyed.
    struct ActiveStreamScope
    {
        ActiveStreamScope (WebRequest& r, juce::WebInputStream& s) : request (r)
        {
            const juce::ScopedLock sl (request.streamLock);
            request.activeStream = &s;
        }

        ~ActiveStreamScope()
        {
            const juce::ScopedLock sl (request.streamLock);
            request.activeStream = nullptr;
        }

        WebRequest& request;
    };

    const ActiveStreamScope scope (*this, stream);

    // The exit may have been signalled before the stream was registered.
    if (worker.threadShouldExit())
    {
        result.outcome = Outcome::cancelled;
        return result;
    }

    const bool connected = stream.connect (nullptr);

    if (worker.threadShouldExit())
    {
        result.outcome = Outcome::cancelled;
        return result;
    }

    // Failures keep the defaults: noConnection and status 0.
    if (! connected || stream.isError())
        return result;

    result.statusCode = stream.getStatusCode();

    const auto announcedLength = stream.getTotalLength();

    // An unknown length (-1) never trips this; the running count below still enforces the cap.
    if (options.maxBodyBytes >= 0 && announcedLength > options.maxBodyBytes)
    {
        result.outcome = Outcome::tooLarge;
        return result;
    }

    juce::HeapBlock<char> buffer (8192);

    for (;;)
    {
        const auto numRead = stream.read (buffer, 8192);

        // Checked before numRead, since a cancelled read can return 0 and would otherwise look
        // like the end of the body.
        if (worker.threadShouldExit())
        {
            result.outcome = Outcome::cancelled;
            return result;
        }

        if (numRead <= 0)
            break;

        result.bodyBytes += numRead;

        // Counted before writing, so with a cap of 10000 the second 8192-byte read makes 16384:
        // tooLarge, with only 8192 bytes written.
        if (options.maxBodyBytes >= 0 && result.bodyBytes > options.maxBodyBytes)
        {
            result.outcome = Outcome::tooLarge;
            return result;
        }

        if (! destination.write (buffer, (size_t) numRead))
        {
            result.outcome = Outcome::writeFailed;
            return result;
        }
    }

    // A body cut off by an error stays noConnection, even after some bytes were written.
    if (stream.isError())
        return result;

    result.outcome = Outcome::completed;
    return result;
}

WebRequest::Result WebRequest::perform (const juce::URL& url, const Options& options, juce::MemoryBlock& body)
{
    body.reset();
    Result result;

    {
        // The inner block ends the stream before the body is looked at, so the block holds exactly
        // the bytes written.
        juce::MemoryOutputStream out (body, false);
        result = perform (url, options, out);
    }

    // Only a completed answer leaves a body, so a partial one never reaches the caller.
    if (! result.isCompleted())
        body.reset();

    return result;
}

juce::String WebRequest::bodyToText (const juce::MemoryBlock& body)
{
    return bodyToText (body.getData(), body.getSize());
}

juce::String WebRequest::bodyToText (const void* data, size_t size)
{
    if (size == 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    // UTF-16 with its byte-order mark: the framework decodes it character by character, reading
    // pairs of bytes as 16-bit words, so it gets its own aligned copy.
    if (size >= 2 && (juce::CharPointer_UTF16::isByteOrderMarkBigEndian (bytes)
                       || juce::CharPointer_UTF16::isByteOrderMarkLittleEndian (bytes)))
    {
        const juce::MemoryBlock aligned (bytes, size);
        return juce::String::createStringFromData (aligned.getData(), (int) aligned.getSize());
    }

    if (size >= 3 && juce::CharPointer_UTF8::isByteOrderMark (bytes))
    {
        // The UTF-8 byte-order mark is skipped so that it does not become the first character of
        // the text.
        bytes += 3;
        size -= 3;
    }

    return Utf8Text::fromBytes (bytes, size);
}
