#include "support/app/ScreenTools.h"
#include "support/app/OcrReader.h"

#include <deque>
#include <mutex>

juce::String ScreenTools::findTool (const juce::String& name)
{
    for (auto folder : { "/usr/bin", "/usr/local/bin", "/bin" })
    {
        auto file = juce::File (folder).getChildFile (name);

        if (file.existsAsFile())
            return file.getFullPathName();
    }

    return {};
}

bool ScreenTools::runTool (const juce::StringArray& arguments, juce::String* output)
{
    juce::ChildProcess tool;

    if (! tool.start (arguments))
        return false;

    auto text = tool.readAllProcessOutput();

    if (! tool.waitForProcessToFinish (15000))
    {
        tool.kill();
        return false;
    }

    if (output != nullptr)
        *output = text;

    return tool.getExitCode() == 0;
}

juce::String ScreenTools::startVirtualDisplay (juce::ChildProcess& display, int width, int height)
{
    if (! display.start (juce::StringArray { findTool ("Xvfb"), "-displayfd", "1", "-screen", "0",
                                             juce::String (width) + "x" + juce::String (height) + "x24",
                                             "-nolisten", "tcp", "-terminate" },
                         juce::ChildProcess::wantStdOut))
        return {};

    // The display writes its number once it is ready.
    char number[16] = {};
    display.readProcessOutput (number, (int) sizeof (number) - 1);
    const auto digits = juce::String (number).trim();

    if (digits.isEmpty() || ! digits.containsOnly ("0123456789"))
        return {};

    return ":" + digits;
}

namespace
{
    /** The texts of the areas read last, each with the pixels it was read from: the tools read the
        same pixels to the same text, so an area that has not changed since is not read again (a
        wait that looks at a screen again and again, say). */
    class RecentReads
    {
    public:
        struct Read
        {
            juce::MemoryBlock pixels;
            int width = 0;
            bool singleLine = false, lightText = false;
            juce::String text;

            bool isReadOf (const Read& other) const
            {
                return width == other.width && singleLine == other.singleLine && lightText == other.lightText
                        && pixels == other.pixels;
            }
        };

        static RecentReads& get()
        {
            static RecentReads reads;
            return reads;
        }

        /** Fills in the text when these pixels were read the same way before. */
        bool find (Read& wanted)
        {
            const std::lock_guard<std::mutex> hold (lock);

            for (auto& read : reads)
            {
                if (read.isReadOf (wanted))
                {
                    wanted.text = read.text;
                    return true;
                }
            }

            return false;
        }

        void add (const Read& read)
        {
            const std::lock_guard<std::mutex> hold (lock);
            reads.push_front (read);

            if (reads.size() > maxReads)
                reads.pop_back();
        }

    private:
        static constexpr size_t maxReads = 64;
        std::deque<Read> reads;
        std::mutex lock;
    };

    /** The red, green and blue bytes of every pixel of an image, row by row. */
    juce::MemoryBlock pixelsOf (const juce::Image& image)
    {
        juce::MemoryOutputStream bytes;
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = data.getPixelColour (x, y);
                bytes.writeByte ((char) c.getRed());
                bytes.writeByte ((char) c.getGreen());
                bytes.writeByte ((char) c.getBlue());
            }
        }

        return bytes.getMemoryBlock();
    }

    /** Makes the text of an image that holds only the area to read ready for the reader, into
        cropFile, and reads it. Light text on a dark panel is made dark on white and sharp, which the
        reader takes best; dark text on a light ground reads best as it is, only larger. */
    juce::String readPrepared (juce::StringArray convert, bool singleLine, bool lightText, const juce::File& cropFile)
    {
        convert.addArray ({ "-colorspace", "Gray" });

        if (lightText)
            convert.addArray ({ "-negate", "-resize", "200%", "-threshold", "50%" });
        else
            convert.addArray ({ "-resize", "300%" });

        convert.add (cropFile.getFullPathName());

        if (! ScreenTools::runTool (convert))
            return {};

        return OcrReader::read (cropFile, singleLine);
    }
}

juce::String ScreenTools::readText (const juce::File& screenshot, juce::Rectangle<int> area, bool singleLine,
                                    bool lightText, const juce::File& cropFile)
{
    const auto geometry = juce::String (area.getWidth()) + "x" + juce::String (area.getHeight())
                          + "+" + juce::String (area.getX()) + "+" + juce::String (area.getY());

    return readPrepared ({ findTool ("convert"), screenshot.getFullPathName(), "-crop", geometry, "+repage" },
                         singleLine, lightText, cropFile);
}

juce::String ScreenTools::readText (const juce::Image& screen, juce::Rectangle<int> area, bool singleLine,
                                    bool lightText, const juce::File& cropFile)
{
    // The area's own pixels, as a crop of the whole screen would give them to the tools.
    const auto shown = area.getIntersection (screen.getBounds());

    if (shown.isEmpty())
        return {};

    const auto pixels = screen.getClippedImage (shown).convertedToFormat (juce::Image::RGB);
    RecentReads::Read read { pixelsOf (pixels), shown.getWidth(), singleLine, lightText, {} };

    if (RecentReads::get().find (read))
        return read.text;

    const auto areaFile = cropFile.getSiblingFile ("area.png");

    if (! writePng (pixels, areaFile))
        return {};

    read.text = readPrepared ({ findTool ("convert"), areaFile.getFullPathName() }, singleLine, lightText, cropFile);
    RecentReads::get().add (read);
    return read.text;
}

bool ScreenTools::writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
