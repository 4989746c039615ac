#pragma once

#include <juce_core/juce_core.h>

class EditorPanel;
class Filter;
class Mapper;
class RouterMidi;
class Upgrader;
class Settings;
class Presets;
class FullMap;

/** The main window's views, as the parts of the main component reach them: the tabs, the preset
    bar and the full-settings window, the editors' locks, and the reset of every view when the
    product is let go. The main component implements it.
*/
class WindowViews
{
public:
    virtual ~WindowViews() = default;

    virtual Filter* getFilter() = 0;
    virtual Mapper* getMapper() = 0;
    virtual RouterMidi* getRouter() = 0;
    virtual Upgrader* getUpgrader() = 0;
    /** The Firmware tab, as an editor that takes a mode. */
    virtual EditorPanel* getFirmwareTab() = 0;
    virtual Settings* getSettings() = 0;
    virtual Presets* getPresets() = 0;
    /** The full-settings window's content, when that window exists. */
    virtual FullMap* getFullMap() = 0;

    /** Every editor marks the edits its debounce still holds. */
    virtual void flushEditorEdits() = 0;
    /** Nothing can be edited while only a bootloader answers or an upgrade runs; the Settings page
        keeps its connection controls. */
    virtual void lockAllEditors (bool upgraderToo) = 0;
    /** Each editor, the preset bar and the main buttons take the mode the device's state gives them. */
    virtual void updateEditorEnablement() = 0;
    /** The product is let go: the edits it held are named, its reset runs and every view hears of it. */
    virtual void onDeviceDisconnected() = 0;
    /** The version label, with a suffix after the version. */
    virtual void showVersion (const juce::String& suffix) = 0;
};
