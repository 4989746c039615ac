#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <vector>

/** Notes every area a window is asked to repaint while it is attached, with the calls that asked,
    and tells which calls dirtied the most of the window: what makes a frame cover a large area.

    It sits on the window as its cached image, which the framework tells of each repaint that reaches
    the window before the repaint goes to the screen; the window paints as it did (a window's own
    cached image is never asked to paint). Used by the bench when PELLION_BENCH_REPAINTS names a file. */
class RepaintProbe
{
public:
    explicit RepaintProbe (juce::Component& window);
    ~RepaintProbe();

    /** Writes the callers that dirtied most, by the area they asked for, to the stream. */
    void writeReport (juce::OutputStream& out, int callersShown) const;

private:
    /** What the window owns as its cached image while the probe is attached. */
    class Listener;
    /** A see-through component over the whole window that notes the area each frame paints. */
    class FrameNoter;

    struct Caller
    {
        juce::int64 pixels = 0;
        int calls = 0;
        juce::SortedSet<int> frames;
        juce::Rectangle<int> within;
    };

    struct Frame
    {
        juce::Rectangle<int> bounds;
        juce::int64 pixels = 0;
    };

    void note (juce::Rectangle<int> area);

    juce::Component& window;
    std::map<std::vector<void*>, Caller> callers;
    std::vector<Frame> frames;
    std::unique_ptr<FrameNoter> frameNoter;
    juce::int64 totalPixels = 0;
    int totalCalls = 0;
};
