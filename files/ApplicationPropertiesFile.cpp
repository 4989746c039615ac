#include "files/ApplicationPropertiesFile.h"

namespace
{
    /** True when the file is absent, or there and readable as a properties file. */
    bool isReadable (const juce::File& file, const juce::PropertiesFile::Options& options)
    {
        auto readOnly = options;
        readOnly.doNotSave = true;
        return juce::PropertiesFile (file, readOnly).isValidFile();
    }
}

juce::PropertiesFile::Options ApplicationPropertiesFile::optionsFor (const juce::File& file, Options options)
{
    // The file is read twice at start: once to know whether it may be written at all.
    if (! isReadable (file, options))
        options.doNotSave = true;

    return options;
}

ApplicationPropertiesFile::ApplicationPropertiesFile (const Options& options)
    : ApplicationPropertiesFile (options.getDefaultFile(), options)
{
}

ApplicationPropertiesFile::ApplicationPropertiesFile (const juce::File& file, const Options& options)
    : juce::PropertiesFile (file, optionsFor (file, options)),
      keptAsItWas (! isValidFile())
{
}

ApplicationPropertiesFile::~ApplicationPropertiesFile()
{
    // Nothing is told any more: the changes are saved as the tool goes, where they can be.
    onNotSaved = nullptr;
    saveChanges();
}

bool ApplicationPropertiesFile::saveChanges()
{
    if (saveIfNeeded())
        return true;

    tellOnce();
    return false;
}

void ApplicationPropertiesFile::timerCallback()
{
    saveChanges();
}

void ApplicationPropertiesFile::tellIfKeptAsItWas()
{
    if (keptAsItWas)
        tellOnce();
}

void ApplicationPropertiesFile::tellOnce()
{
    if (std::exchange (told, true) || onNotSaved == nullptr)
        return;

    if (keptAsItWas)
        onNotSaved (notReadTitle, describeNotRead (getFile()));
    else
        onNotSaved (notWrittenTitle, describeNotWritten (getFile()));
}

juce::String ApplicationPropertiesFile::describeNotRead (const juce::File& file)
{
    return "The tool could not read its properties file:\n" + file.getFullPathName()
         + "\n\nThe file is kept as it is: the port names, the devices seen and the folders noted while the tool runs "
           "are not saved into it.";
}

juce::String ApplicationPropertiesFile::describeNotWritten (const juce::File& file)
{
    return "The tool could not write its properties file:\n" + file.getFullPathName()
         + "\n\nThe port names, the devices seen and the folders noted while the tool runs are not saved.";
}
