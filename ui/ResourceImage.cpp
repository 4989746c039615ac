#include "ui/ResourceImage.h"

namespace
{
    /** A PNG's size and whether it has an alpha channel, as its header says, without decoding it. */
    struct PngHeader
    {
        int width = 0, height = 0;
        bool hasAlpha = false;

        static std::optional<PngHeader> read (const void* data, int size)
        {
            static constexpr juce::uint8 signature[] = { 0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a };
            const auto* bytes = static_cast<const juce::uint8*> (data);

            // The signature, then the IHDR chunk: length, "IHDR", width, height, bit depth, colour type.
            if (bytes == nullptr || size < 33 || std::memcmp (bytes, signature, sizeof (signature)) != 0
                 || std::memcmp (bytes + 12, "IHDR", 4) != 0)
                return {};

            PngHeader header;
            header.width = (int) juce::ByteOrder::bigEndianInt (bytes + 16);
            header.height = (int) juce::ByteOrder::bigEndianInt (bytes + 20);

            if (header.width <= 0 || header.height <= 0)
                return {};

            // Grey or colour with alpha, or any picture with a transparency chunk before its pixels,
            // is decoded with an alpha channel.
            const auto colourType = bytes[25];
            header.hasAlpha = colourType == 4 || colourType == 6;

            for (int pos = 8; ! header.hasAlpha && pos + 8 <= size;)
            {
                const auto length = (int) juce::ByteOrder::bigEndianInt (bytes + pos);
                const auto* type = bytes + pos + 4;

                if (std::memcmp (type, "IDAT", 4) == 0 || length < 0 || length > size)
                    break;

                header.hasAlpha = std::memcmp (type, "tRNS", 4) == 0;
                pos += 12 + length;
            }

            return header;
        }
    };

    /** Pixels that are decoded from PNG bytes the first time they are asked for. */
    class DeferredPngPixelData : public juce::ImagePixelData
    {
    public:
        DeferredPngPixelData (const void* pngData, int pngSize, const PngHeader& header)
            : juce::ImagePixelData (header.hasAlpha ? juce::Image::ARGB : juce::Image::RGB, header.width, header.height),
              data (pngData), size (pngSize)
        {
        }

        std::unique_ptr<juce::LowLevelGraphicsContext> createLowLevelContext() override
        {
            return pixels()->createLowLevelContext();
        }

        Ptr clone() override
        {
            return pixels()->clone();
        }

        std::unique_ptr<juce::ImageType> createType() const override
        {
            return std::make_unique<juce::SoftwareImageType>();
        }

        void initialiseBitmapData (juce::Image::BitmapData& bitmap, int x, int y, juce::Image::BitmapData::ReadWriteMode mode) override
        {
            pixels()->initialiseBitmapData (bitmap, x, y, mode);
        }

        bool isDecoded() const noexcept  { return decoded.isValid(); }

    private:
        juce::ImagePixelData* pixels()
        {
            if (! decoded.isValid())
            {
                auto image = juce::ImageFileFormat::loadFrom (data, (size_t) size);

                // Decoded as the header promised, or else an empty picture of that size and format.
                if (! image.isValid() || image.getWidth() != width || image.getHeight() != height || image.getFormat() != pixelFormat)
                    image = juce::Image (pixelFormat, width, height, true, juce::SoftwareImageType());

                decoded = image;
            }

            return decoded.getPixelData();
        }

        const void* data;
        int size;
        juce::Image decoded;
    };

    /** The framework's image cache keeps the pictures; their keys lie apart from those of the
        pictures it decodes itself from the same bytes. */
    juce::int64 cacheKeyOf (const void* data)
    {
        return (juce::int64) (juce::pointer_sized_int) data ^ (juce::int64) 0x5245534f55524345;
    }
}

namespace ResourceImage
{
    juce::Image fromPng (const void* data, int size)
    {
        const auto key = cacheKeyOf (data);
        auto image = juce::ImageCache::getFromHashCode (key);

        if (image.isValid())
            return image;

        const auto header = PngHeader::read (data, size);

        if (! header.has_value())
            return {};

        image = juce::Image (new DeferredPngPixelData (data, size, *header));
        juce::ImageCache::addImageToCache (image, key);
        return image;
    }

    bool isStillUndecoded (const juce::Image& image)
    {
        auto* deferred = dynamic_cast<DeferredPngPixelData*> (image.getPixelData());
        return deferred != nullptr && ! deferred->isDecoded();
    }
}
