/*
 * Finds which calls make a window repaint large areas. A Listener installed as the window's cached
 * image hears each invalidation and passes it to note(), which records a backtrace keyed by the
 * exact stack with the area asked for; a FrameNoter child over the window records each painted
 * frame's clip and covered area. Since note() tags each repaint with the number of frames already
 * painted, the report can tell which frame each caller came before. writeReport resolves all
 * return addresses through addr2line, merges stacks whose readable paths match, and prints totals,
 * frames and the callers that dirtied most.
 */
#include "RepaintProbe.h"

#include <cstdio>
#include <dlfcn.h>
#include <execinfo.h>
#include <set>

namespace
{
    // Each backtrace keeps at most this many return addresses, innermost first.
    constexpr int framesKept = 40;

    /** The function and file of each address, by addr2line on the object it lies in. */
    std::map<void*, juce::String> namesOf (const std::set<void*>& addresses)
    {
        // Addresses are grouped by the object they lie in, so addr2line runs once per object with
        // offsets from that object's base.
        std::map<juce::String, std::vector<std::pair<void*, juce::uint64>>> byObject;

        for (auto* address : addresses)
        {
            Dl_info info {};

            if (dladdr (address, &info) != 0 && info.dli_fname != nullptr)
                byObject[info.dli_fname].push_back ({ address, (juce::uint64) ((char*) address - (char*) info.dli_fbase) - 1 });
        }

        std::map<void*, juce::String> names;

        for (auto& [object, list] : byObject)
        {
            // -a starts each address's lines with it; -i adds the functions inlined there, innermost first.
            juce::StringArray command { "addr2line", "-a", "-i", "-f", "-C", "-e", object };

            for (auto& entry : list)
                command.add ("0x" + juce::String::toHexString ((juce::int64) entry.second));

            juce::ChildProcess process;

            if (! process.start (command))
                continue;

            auto lines = juce::StringArray::fromLines (process.readAllProcessOutput());
            // Starts at -1 so the first address line has no earlier group to store; each later one
            // stores the name built since the previous address.
            int next = -1;
            juce::String name;

            for (int i = 0; i < lines.size(); ++i)
            {
                if (lines[i].startsWith ("0x"))
                {
                    if (next >= 0 && next < (int) list.size())
                        names[list[(size_t) next].first] = name;

                    ++next;
                    name = {};
                }
                else if (i + 1 < lines.size())
                {
                    // Keeps the file name after the last slash and before any space, and joins
                    // inlined functions with " < ", innermost first.
                    const auto where = lines[i + 1].fromLastOccurrenceOf ("/", false, false).upToFirstOccurrenceOf (" ", false, false);
                    name << (name.isEmpty() ? "" : " < ") << lines[i].upToFirstOccurrenceOf ("(", false, false) << " " << where;
                    ++i;
                }
            }

            // The last address's group has no following address line, so it is stored here.
            if (next >= 0 && next < (int) list.size())
                names[list[(size_t) next].first] = name;
        }

        return names;
    }

    juce::String framesText (const juce::SortedSet<int>& frames)
    {
        juce::StringArray numbers;

        for (auto frame : frames)
            numbers.add (juce::String (frame));

        return numbers.joinIntoString (",");
    }

    // Drops repaint machinery, the probe's own frames and unresolved addresses from reported
    // paths.
    bool isRepaintPlumbing (const juce::String& name)
    {
        return name.startsWith ("juce::Component::internalRepaint") || name.startsWith ("juce::Component::repaint")
            || name.startsWith ("RepaintProbe") || name.startsWith ("??");
    }
}

class RepaintProbe::Listener final : public juce::CachedComponentImage
{
public:
    explicit Listener (RepaintProbe& p) : probe (p) {}

    void paint (juce::Graphics&) override {}
    bool invalidateAll() override                                 { probe.note (probe.window.getLocalBounds()); return true; }
    // Areas are clipped to the window before being noted.
    bool invalidate (const juce::Rectangle<int>& area) override   { probe.note (area.getIntersection (probe.window.getLocalBounds())); return true; }
    void releaseResources() override {}

private:
    RepaintProbe& probe;
};

class RepaintProbe::FrameNoter final : public juce::Component
{
public:
    explicit FrameNoter (RepaintProbe& p) : probe (p)
    {
        // Passes clicks through so the window behaves as without the probe.
        setInterceptsMouseClicks (false, false);
    }

    /** Draws nothing: notes the frame's clip, measured on a grid of 4 pixels. */
    void paint (juce::Graphics& g) override
    {
        // Samples the clip every 4 pixels each way, each hit standing for a 4x4 cell of 16 pixels:
        // a fully clipped-in 40x40 area gives 100 hits, 1600 pixels.
        Frame frame;
        frame.bounds = g.getClipBounds();

        for (int y = frame.bounds.getY(); y < frame.bounds.getBottom(); y += 4)
            for (int x = frame.bounds.getX(); x < frame.bounds.getRight(); x += 4)
                if (g.clipRegionIntersects ({ x, y, 1, 1 }))
                    frame.pixels += 16;

        probe.frames.push_back (frame);
    }

private:
    RepaintProbe& probe;
};

RepaintProbe::RepaintProbe (juce::Component& windowToWatch) : window (windowToWatch)
{
    frameNoter = std::make_unique<FrameNoter> (*this);
    window.addAndMakeVisible (*frameNoter);
    frameNoter->setBounds (window.getLocalBounds());

    // Flushes the repaint caused by adding the noter, then clears frames before the Listener goes
    // on, so only later repaints are recorded.
    if (auto* peer = window.getPeer())
        peer->performAnyPendingRepaintsNow();

    frames.clear();
    window.setCachedComponentImage (new Listener (*this));
}

RepaintProbe::~RepaintProbe()
{
    window.setCachedComponentImage (nullptr);
    window.removeChildComponent (frameNoter.get());
}

void RepaintProbe::note (juce::Rectangle<int> area)
{
    void* stack[framesKept];
    const int depth = backtrace (stack, framesKept);
    // Identical stacks share one entry and accumulate.
    auto& caller = callers[std::vector<void*> (stack, stack + depth)];
    const auto pixels = (juce::int64) area.getWidth() * area.getHeight();
    caller.pixels += pixels;
    // The count of frames painted so far is the index of the frame this repaint comes before.
    caller.frames.add ((int) frames.size());
    caller.within = caller.within.isEmpty() ? area : caller.within.getUnion (area);
    ++caller.calls;
    totalPixels += pixels;
    ++totalCalls;
}

void RepaintProbe::writeReport (juce::OutputStream& out, int callersShown) const
{
    std::set<void*> addresses;

    for (auto& entry : callers)
        addresses.insert (entry.first.begin(), entry.first.end());

    const auto names = namesOf (addresses);
    std::map<juce::String, Caller> byPath;

    for (auto& [stack, caller] : callers)
    {
        juce::StringArray path;

        for (auto* address : stack)
        {
            const auto found = names.find (address);
            const auto name = found != names.end() ? found->second : juce::String ("??");

            // A path keeps at most 9 named frames.
            if (! isRepaintPlumbing (name) && path.size() < 9)
                path.add (name);
        }

        // Stacks differing only in dropped frames merge here.
        auto& total = byPath[path.joinIntoString ("\n      <- ")];
        total.pixels += caller.pixels;
        total.calls += caller.calls;
        total.frames.addSet (caller.frames);
        total.within = total.within.isEmpty() ? caller.within : total.within.getUnion (caller.within);
    }

    std::vector<std::pair<juce::String, Caller>> sorted (byPath.begin(), byPath.end());
    std::sort (sorted.begin(), sorted.end(), [] (auto& a, auto& b) { return a.second.pixels > b.second.pixels; });

    const auto windowPixels = (double) window.getWidth() * window.getHeight();
    // Areas are in units of the window's area, e.g. 960000 pixels on an 800x600 window prints
    // 2.00.
    out << "repaints: " << totalCalls << " calls, " << juce::String ((double) totalPixels / windowPixels, 2) << " windows of area\n";
    out << "frames: " << (int) frames.size() << "\n";

    for (size_t i = 0; i < frames.size(); ++i)
        out << "  frame " << (int) i << ": " << juce::String ((double) frames[i].pixels / windowPixels, 3) << " of the window, within "
            << frames[i].bounds.toString() << "\n";

    for (int i = 0; i < (int) sorted.size() && i < callersShown; ++i)
        out << juce::String ((double) sorted[(size_t) i].second.pixels / windowPixels, 3) << " windows, "
            << sorted[(size_t) i].second.calls << " calls, before frames " << framesText (sorted[(size_t) i].second.frames)
            << ", within " << sorted[(size_t) i].second.within.toString() << ":\n      "
            << sorted[(size_t) i].first << "\n";
}
