#include "support/app/OcrReader.h"
#include "support/app/ScreenTools.h"

#include <dlfcn.h>
#include <cstdlib>
#include <mutex>

namespace
{
    // The reader's C interface and the two image functions of its image library, as their
    // libraries (Debian's tesseract-ocr brings them) export them.
    struct TessApi;
    struct Pix;

    /** The library, loaded once for the whole process, and one reader made with its model. */
    class Library
    {
    public:
        static Library& get()
        {
            static Library library;
            return library;
        }

        bool isLoaded() const   { return api != nullptr; }

        juce::String read (const juce::File& image, bool singleLine)
        {
            const std::lock_guard<std::mutex> hold (lock);
            auto* pix = pixRead (image.getFullPathName().toRawUTF8());

            if (pix == nullptr)
                return {};

            setPageSegMode (api, singleLine ? singleLineMode : singleBlockMode);
            setImage (api, pix);
            juce::String text;

            if (auto* utf8 = getUtf8Text (api))
            {
                text = juce::String::fromUTF8 (utf8);
                deleteText (utf8);
            }

            clear (api);
            pixDestroy (&pix);
            return text.trim();
        }

    private:
        // The page segmentation modes the command's --psm 6 and 7 choose.
        static constexpr int singleBlockMode = 6, singleLineMode = 7;

        Library()
        {
            // The library runs its work on as many threads as OpenMP allows, which on a busy
            // machine waits for each of them in turn; the command is run with one thread, and so is
            // the library. OpenMP reads the limit once, when it is loaded: the library is loaded
            // only after it is set, unless something loaded OpenMP earlier, when the command is run.
            if (dlopen ("libgomp.so.1", RTLD_LAZY | RTLD_NOLOAD) != nullptr)
                return;

            setenv ("OMP_THREAD_LIMIT", "1", 1);
            tesseract = dlopen ("libtesseract.so.5", RTLD_NOW | RTLD_LOCAL);
            leptonica = dlopen ("liblept.so.5", RTLD_NOW | RTLD_LOCAL);

            if (tesseract == nullptr || leptonica == nullptr)
                return;

            create         = reinterpret_cast<TessApi* (*)()> (dlsym (tesseract, "TessBaseAPICreate"));
            destroy        = reinterpret_cast<void (*) (TessApi*)> (dlsym (tesseract, "TessBaseAPIDelete"));
            init           = reinterpret_cast<int (*) (TessApi*, const char*, const char*)> (dlsym (tesseract, "TessBaseAPIInit3"));
            setPageSegMode = reinterpret_cast<void (*) (TessApi*, int)> (dlsym (tesseract, "TessBaseAPISetPageSegMode"));
            setImage       = reinterpret_cast<void (*) (TessApi*, Pix*)> (dlsym (tesseract, "TessBaseAPISetImage2"));
            getUtf8Text    = reinterpret_cast<char* (*) (TessApi*)> (dlsym (tesseract, "TessBaseAPIGetUTF8Text"));
            deleteText     = reinterpret_cast<void (*) (const char*)> (dlsym (tesseract, "TessDeleteText"));
            clear          = reinterpret_cast<void (*) (TessApi*)> (dlsym (tesseract, "TessBaseAPIClear"));
            pixRead        = reinterpret_cast<Pix* (*) (const char*)> (dlsym (leptonica, "pixRead"));
            pixDestroy     = reinterpret_cast<void (*) (Pix**)> (dlsym (leptonica, "pixDestroy"));

            if (create == nullptr || destroy == nullptr || init == nullptr || setPageSegMode == nullptr || setImage == nullptr
                 || getUtf8Text == nullptr || deleteText == nullptr || clear == nullptr || pixRead == nullptr || pixDestroy == nullptr)
                return;

            // The command's model: the installed data, English, the engine the data holds.
            auto* made = create();

            if (made != nullptr && init (made, nullptr, "eng") == 0)
                api = made;
            else if (made != nullptr)
                destroy (made);
        }

        ~Library()
        {
            if (api != nullptr)
                destroy (api);
        }

        void* tesseract = nullptr;
        void* leptonica = nullptr;
        TessApi* api = nullptr;
        std::mutex lock;

        TessApi* (*create)() = nullptr;
        void (*destroy) (TessApi*) = nullptr;
        int (*init) (TessApi*, const char*, const char*) = nullptr;
        void (*setPageSegMode) (TessApi*, int) = nullptr;
        void (*setImage) (TessApi*, Pix*) = nullptr;
        char* (*getUtf8Text) (TessApi*) = nullptr;
        void (*deleteText) (const char*) = nullptr;
        void (*clear) (TessApi*) = nullptr;
        Pix* (*pixRead) (const char*) = nullptr;
        void (*pixDestroy) (Pix**) = nullptr;
    };

    /** The command's text (what it writes on its standard output: its notes on an image without
        any text go to its error output, as the library's do). */
    juce::String readWithCommand (const juce::File& image, bool singleLine)
    {
        juce::ChildProcess command;

        if (! command.start (juce::StringArray { "env", "OMP_THREAD_LIMIT=1", ScreenTools::findTool ("tesseract"), image.getFullPathName(),
                                                 "stdout", "--psm", singleLine ? "7" : "6" },
                             juce::ChildProcess::wantStdOut))
            return {};

        const auto text = command.readAllProcessOutput();

        if (! command.waitForProcessToFinish (15000))
            command.kill();

        return text.trim();
    }
}

juce::String OcrReader::read (const juce::File& image, bool singleLine)
{
    auto& library = Library::get();
    return library.isLoaded() ? library.read (image, singleLine) : readWithCommand (image, singleLine);
}

bool OcrReader::usesLibrary()
{
    return Library::get().isLoaded();
}
