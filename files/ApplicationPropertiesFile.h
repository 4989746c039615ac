#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

/** The tool's properties file (port names, devices seen, folders and the like), which never loses
    what the user kept in it without a word.

    A file that is there but could not be read is kept as it was: the tool works with what it notes
    while it runs, and writes none of it into the file, whoever asks for a save; the user is told so
    once, as the tool starts. A save that fails (the folder cannot be created or written) is told
    once, naming the file. The framework's own delayed save is watched as any other.
*/
class ApplicationPropertiesFile : public juce::PropertiesFile
{
public:
    /** Reads the file the options name. */
    explicit ApplicationPropertiesFile (const Options& options);
    /** Reads this file. */
    ApplicationPropertiesFile (const juce::File& file, const Options& options);
    ~ApplicationPropertiesFile() override;

    /** The file is there but could not be read: nothing is written into it. */
    bool isKeptAsItWas() const noexcept  { return keptAsItWas; }

    /** Saves the changes that wait, as the framework's delayed save does; false when they could
        not be written, which is told once. */
    bool saveChanges();

    /** Tells the user, once, that the file could not be read and is kept as it was (nothing, when
        it was read): the tool calls it as it starts. */
    void tellIfKeptAsItWas();

    /** Told once, the first time what the tool notes cannot reach the file: a title and a text
        that names the file and says why. Called on the message thread. */
    std::function<void (const juce::String& title, const juce::String& text)> onNotSaved;

    static constexpr const char* notReadTitle = "Properties file not read";
    static constexpr const char* notWrittenTitle = "Properties file not written";

    /** What the user is told for a file that could not be read, or written. */
    static juce::String describeNotRead (const juce::File& file);
    static juce::String describeNotWritten (const juce::File& file);

private:
    /** The options, with saving switched off for a file that is there but could not be read. */
    static Options optionsFor (const juce::File& file, Options options);
    void timerCallback() override;
    void tellOnce();

    const bool keptAsItWas;
    bool told = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ApplicationPropertiesFile)
};
