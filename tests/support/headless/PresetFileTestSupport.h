#pragma once

#include "support/headless/DeviceTestSupport.h"
#include "settings/PresetFileRecords.h"
#include "settings/PresetFileContents.h"

#include <functional>

/** Helpers for the preset file tests: a model filled with recognisable values, and images of
    the model and of the preset bar's records to tell whether anything changed. */
namespace PresetFileTest
{
    inline float version (int major, int minor) { return MidiController::firmwareVersionFromDigits (major, minor); }

    /** Fills a preset with values that show in a file: rows A0000000 + i, channel filters
        BEEF - i, message filters i x 101, mappers with the current format marker. Every
        other preset holds other values. */
    inline void fillModel (MidiController& d, int preset)
    {
        for (int p = 0; p < MidiController::numPresetRows; ++p)
        {
            const bool filled = p == preset;

            for (int i = 0; i < MidiController::numRouterRows; ++i)
                d.routerMasks[p][i] = filled ? 0xA0000000u + (juce::uint32) i : 0xDEADu;

            for (int i = 0; i < MidiController::numFilterEntries; ++i)
            {
                d.filterChannels[p][i] = (juce::uint16) (filled ? 0xBEEF - i : 0xDEAD);
                d.filterStatus[p][i] = filled ? (juce::uint32) i * 0x101u : 0xDEADu;
            }

            for (int m = 0; m < MidiController::numMapperSlots; ++m)
                d.mapperRecords[p][m] = filled ? MapperRecord { 0x90000000u + (juce::uint32) m, 0x80000000u + (juce::uint32) m,
                                                                (juce::uint32) m, 0x5A000000u | (juce::uint32) m,
                                                                0xC0FFEE00u + (juce::uint32) m, 0xFFFFFFFFu }
                                               : MapperRecord { 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD };

            d.trsType[p] = filled ? -1 : 0xDEAD;
            d.sync24[p] = filled ? (juce::int32) 0x80000020 : 0xDEAD;
            d.powerDown[p] = filled ? 0x16A : 0xDEAD;
        }

        d.presetSetting = 0x4300u | (juce::uint32) preset;
        d.currentPreset = (juce::uint8) preset;
    }

    /** A whole preset file as the tool writes it, holding the values fillModel gives a preset:
        36 router rows, 72 filter entries of each kind and this many mappers, then the
        optional words (the preset setting always; edit removes what a product lacks). */
    inline juce::String wholeFile (const char* productId, int numMappers, const char* presetName,
                                   std::function<void (juce::DynamicObject&)> edit = {})
    {
        auto hex = [] (juce::uint32 value) { return juce::String::toHexString ((juce::int64) value).toUpperCase(); };
        juce::Array<juce::var> router, channels, status, mappers;

        for (int i = 0; i < MidiController::numRouterRows; ++i)
            router.add (hex (0xA0000000u + (juce::uint32) i));

        for (int i = 0; i < MidiController::numFilterEntries; ++i)
        {
            channels.add (hex ((juce::uint32) (0xBEEF - i)));
            status.add (hex ((juce::uint32) i * 0x101u));
        }

        for (int m = 0; m < numMappers; ++m)
        {
            juce::DynamicObject::Ptr mapper (new juce::DynamicObject());
            const auto n = (juce::uint32) m;
            mapper->setProperty ("inVal1Val2", hex (0x90000000u + n));
            mapper->setProperty ("outVal1Val2", hex (0x80000000u + n));
            mapper->setProperty ("cfg1", hex (n));
            mapper->setProperty ("cfg2", hex (0x5A000000u | n));
            mapper->setProperty ("cfg3", hex (0xC0FFEE00u + n));
            mapper->setProperty ("cfg4", hex (0xFFFFFFFFu));
            mappers.add (juce::var (mapper.get()));
        }

        juce::DynamicObject::Ptr file (new juce::DynamicObject());
        file->setProperty ("ProductID", productId);
        file->setProperty ("Product", "Pellion product");
        file->setProperty ("Firmware", "4.5");
        file->setProperty ("Software", "8.6");
        file->setProperty ("Serial", "000000010000000200000003");
        file->setProperty ("PresetName", presetName);
        file->setProperty ("Router", router);
        file->setProperty ("FilterChannels", channels);
        file->setProperty ("FilterStatus", status);
        file->setProperty ("Mapper", mappers);
        file->setProperty ("PresetSetting", "4300");
        file->setProperty ("TrsType", "FFFFFFFF");
        file->setProperty ("Sync-24", "80000020");
        file->setProperty ("Power-Down", "16A");

        if (edit != nullptr)
            edit (*file);

        return juce::JSON::toString (juce::var (file.get()));
    }

    /** Sets entry i of an array value of a file, or a word of one of its mappers. */
    inline void setEntry (juce::DynamicObject& file, const char* key, int index, const juce::var& value)
    {
        file.getProperty (key).getArray()->set (index, value);
    }

    inline void setMapperWord (juce::DynamicObject& file, int mapper, const char* word, const juce::var& value)
    {
        file.getProperty ("Mapper")[mapper].getDynamicObject()->setProperty (word, value);
    }

    /** Everything a load or a save may change in the model, as one list of words. */
    inline std::vector<juce::uint32> modelImage (const MidiController& d)
    {
        std::vector<juce::uint32> image;

        for (int p = 0; p < MidiController::numPresetRows; ++p)
        {
            image.insert (image.end(), std::begin (d.routerMasks[p]), std::end (d.routerMasks[p]));
            image.insert (image.end(), std::begin (d.filterChannels[p]), std::end (d.filterChannels[p]));
            image.insert (image.end(), std::begin (d.filterStatus[p]), std::end (d.filterStatus[p]));
            image.insert (image.end(), std::begin (d.presetNames[p]), std::end (d.presetNames[p]));

            for (const auto& mapper : d.mapperRecords[p])
                for (int w = 0; w < 6; ++w)
                    image.push_back (mapper.getWord (w));

            image.insert (image.end(), { (juce::uint32) d.trsType[p], (juce::uint32) d.sync24[p], (juce::uint32) d.powerDown[p] });
        }

        image.insert (image.end(), { d.presetSetting, d.currentPreset });
        return image;
    }

    /** The values of a preset that a file carries for the connected product and firmware, the
        name as the product holds it included. */
    inline std::vector<juce::uint32> carriedImage (const MidiController& d, int p)
    {
        std::vector<juce::uint32> image;

        for (int i = 0; i < PresetFileSnapshot::getNumRouterRows (d); ++i)
            image.push_back (d.routerMasks[p][i]);

        for (int i = 0; i < PresetFileSnapshot::getNumFilterEntries (d); ++i)
            image.insert (image.end(), { d.filterChannels[p][i], d.filterStatus[p][i] });

        for (int m = 0; PresetFileContents::carriesMappers (d) && m < PresetFileSnapshot::getNumMappers (d); ++m)
            for (int w = 0; w < 6; ++w)
                image.push_back (d.mapperRecords[p][m].getWord (w));

        if (d.hostFirmwareVersion > 2.75f)
            image.insert (image.end(), std::begin (d.presetNames[p]), std::end (d.presetNames[p]));

        if (PresetFileContents::carriesPresetSetting (d))  image.push_back (d.presetSetting);
        if (PresetFileContents::carriesTrsType (d))        image.push_back ((juce::uint32) d.trsType[p]);
        if (PresetFileContents::carriesSync24 (d))         image.push_back ((juce::uint32) d.sync24[p]);
        if (PresetFileContents::carriesPowerDown (d))      image.push_back ((juce::uint32) d.powerDown[p]);

        return image;
    }

    /** The records as text: file URLs and names, and the snapshot's bytes. */
    inline juce::String recordsImage (const PresetFileRecords& records)
    {
        juce::StringArray lines;

        for (int p = 0; p < PresetFileRecords::numPresets; ++p)
            lines.add (records.presetFileUrls[p] + "|" + records.presetFileNames[p] + "|" + records.fileSnapshot.filePresetNames[p]);

        const auto& s = records.fileSnapshot;
        juce::MemoryBlock bytes;
        bytes.append (s.fileRouterMasks, sizeof (s.fileRouterMasks));
        bytes.append (s.fileFilterChannels, sizeof (s.fileFilterChannels));
        bytes.append (s.fileFilterStatus, sizeof (s.fileFilterStatus));
        bytes.append (s.fileMapperRecords, sizeof (s.fileMapperRecords));
        lines.add (bytes.toBase64Encoding());
        lines.add (juce::String::toHexString ((juce::int64) s.filePresetSetting) + " " + juce::String (s.fileTrsType) + " "
                   + juce::String (s.fileSync24) + " " + juce::String (s.filePowerDown));
        return lines.joinIntoString ("\n");
    }

    /** The pending table's bytes. */
    inline juce::MemoryBlock pendingImage (const MidiController& d)
    {
        return juce::MemoryBlock (&d.pendingRequests, sizeof (d.pendingRequests));
    }

    /** A folder of this test's own under the process's home, removed with the object. */
    struct TemporaryFolder
    {
        TemporaryFolder()   { folder.createDirectory(); }
        ~TemporaryFolder()  { folder.deleteRecursively(); }

        juce::File folder { juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                                .getChildFile ("presets-" + juce::String::toHexString (juce::Random::getSystemRandom().nextInt64())) };
    };
}
