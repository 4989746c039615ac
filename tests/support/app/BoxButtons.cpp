#include "support/app/BoxButtons.h"

#include <algorithm>

namespace
{
    // A box draws on a light ground: its buttons' outlines and a focus ring are darker than this,
    // its icons and the buttons' faces lighter.
    constexpr float darkBelow = 170.0f;
    // A button is at least this tall between its rounded corners, and a box's frame taller.
    constexpr int minEdgeLength = 16, maxEdgeLength = 60;
    // How wide an edge is taken, and how near two upright lines lie to be one edge.
    constexpr int edgeWidth = 4, edgeGap = 3;

    bool isDark (juce::Colour c)
    {
        return 0.299f * c.getRed() + 0.587f * c.getGreen() + 0.114f * c.getBlue() < darkBelow;
    }

    int distance (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
    }

    struct Edge
    {
        int left, right, top, bottom;
    };

    /** The dark upright runs of a button's height, joined into edges where they lie side by side. */
    std::vector<Edge> findEdges (const juce::Image& box)
    {
        std::vector<Edge> edges;

        for (int x = edgeGap; x < box.getWidth() - edgeGap; ++x)
        {
            for (int y = 0; y < box.getHeight();)
            {
                int end = y;

                while (end < box.getHeight() && isDark (box.getPixelAt (x, end)))
                    ++end;

                const int length = end - y;

                if (length >= minEdgeLength && length <= maxEdgeLength)
                {
                    auto joined = std::find_if (edges.begin(), edges.end(), [&] (const Edge& e)
                    {
                        return x - e.right <= edgeGap && y <= e.bottom && end > e.top;
                    });

                    if (joined != edges.end())
                        *joined = { joined->left, x, std::min (joined->top, y), std::max (joined->bottom, end) };
                    else
                        edges.push_back ({ x, x, y, end });
                }

                y = end + 1;
            }
        }

        std::sort (edges.begin(), edges.end(), [] (const Edge& a, const Edge& b) { return a.left < b.left; });
        return edges;
    }
}

std::vector<juce::Rectangle<int>> BoxButtons::find (const juce::Image& box)
{
    std::vector<juce::Rectangle<int>> buttons;

    if (! box.isValid())
        return buttons;

    const auto edges = findEdges (box);

    // A button is a left edge and the next edge of the same height.
    for (size_t i = 0; i + 1 < edges.size();)
    {
        const auto& left = edges[i];
        const auto& right = edges[i + 1];

        if (std::abs (left.top - right.top) <= edgeGap && std::abs (left.bottom - right.bottom) <= edgeGap)
        {
            const int top = std::min (left.top, right.top);
            buttons.push_back ({ left.left, top, right.right + 1 - left.left, std::max (left.bottom, right.bottom) - top });
            i += 2;
        }
        else
        {
            ++i;
        }
    }

    return buttons;
}

juce::Colour BoxButtons::edgeColour (const juce::Image& box, juce::Rectangle<int> button)
{
    juce::int64 red = 0, green = 0, blue = 0, count = 0;

    for (int y = button.getY(); y < button.getBottom(); ++y)
    {
        for (int i = 0; i < edgeWidth; ++i)
        {
            for (int x : { button.getX() + i, button.getRight() - 1 - i })
            {
                const auto c = box.getPixelAt (x, y);
                red += c.getRed();
                green += c.getGreen();
                blue += c.getBlue();
                ++count;
            }
        }
    }

    if (count == 0)
        return {};

    return juce::Colour ((juce::uint8) (red / count), (juce::uint8) (green / count), (juce::uint8) (blue / count));
}

int BoxButtons::findFocused (const juce::Image& box, const std::vector<juce::Rectangle<int>>& buttons,
                             juce::Colour focusColour, juce::String* why)
{
    juce::StringArray seen;
    std::vector<int> withFocusColour;
    std::vector<juce::Colour> edges;

    for (size_t b = 0; b < buttons.size(); ++b)
    {
        const auto& button = buttons[b];
        int focusPixels = 0;

        for (int y = button.getY(); y < button.getBottom(); ++y)
            for (int i = 0; i < edgeWidth; ++i)
                for (int x : { button.getX() + i, button.getRight() - 1 - i })
                    focusPixels += distance (box.getPixelAt (x, y), focusColour) < 60 ? 1 : 0;

        if (focusPixels >= 2 * minEdgeLength)
            withFocusColour.push_back ((int) b);

        edges.push_back (edgeColour (box, button));
        seen.add (button.toString() + ": edges " + edges.back().toDisplayString (false) + ", "
                  + juce::String (focusPixels) + " pixels of the focus colour");
    }

    if (why != nullptr)
        *why = seen.joinIntoString ("; ");

    if (withFocusColour.size() != 1)
        return -1;

    const auto focused = (size_t) withFocusColour.front();

    // The focused button looks unlike each of the others, which look alike.
    for (size_t i = 0; i < edges.size(); ++i)
    {
        if (i == focused)
            continue;

        if (distance (edges[i], edges[focused]) < 40)
            return -1;

        for (size_t j = i + 1; j < edges.size(); ++j)
            if (j != focused && distance (edges[i], edges[j]) > 12)
                return -1;
    }

    return (int) focused;
}
