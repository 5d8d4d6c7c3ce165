#include "analysis/graphs/GraphLabelLayout.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
constexpr float bottomLabelGap = 8.0f;

int rightLabelTop (const SGraphLabel& label, int h, int margin, float fh)
{
    const float yc = (float) h - label.position * (float) h;
    return (int) (std::max ((float) -margin, yc - fh / 2.0f) + 0.5f);
}

int rightLabelBottom (int top, float fh)
{
    return (int) ((float) top + fh + 0.5f);
}

float bottomLabelLeft (float x, float width)
{
    return std::max (0.0f, x - width / 2.0f);
}
} // namespace

juce::String graphLabelText (const SGraphLabelList& list, const SGraphLabel& label, bool asDuration)
{
    juce::String text;
    if (label.showValue)
    {
        if (asDuration)
            formatDuration ((int) label.value, text);
        else
            text << formatAxisValue (label.value, label.decimals) << list.unit;
    }
    if (label.appendText)
        text << label.text;
    return text;
}

void placeRightStripLabels (const SGraphLabelList& list, int h, int margin, float fh, std::vector<SPlacedGraphLabel>& placed)
{
    placed.clear();
    int previousTop = h + (int) fh;
    const int count = list.labels.size();
    for (int i = 0; i < count; ++i)
    {
        const auto& label = list.labels[i];
        const int top = rightLabelTop (label, h, margin, fh);
        const int bottom = rightLabelBottom (top, fh);
        auto text = graphLabelText (list, label, false);
        if (text.isEmpty() || bottom > previousTop)
            continue;

        if (i + 1 < count)
        {
            const auto& next = list.labels[i + 1];
            if (next.priority && (next.showValue || next.appendText)
                && rightLabelBottom (rightLabelTop (next, h, margin, fh), fh) > top)
                continue;
        }

        placed.push_back ({ i, std::move (text), 0.0f, 0.0f, 0.0f, top, 0, label.priority });
        previousTop = top;
    }
}

void placeBottomStripLabelsInOneRow (const SGraphLabelList& list, int stripWidth, const juce::Font& font,
                                     std::vector<SPlacedGraphLabel>& placed)
{
    placed.clear();
    const int count = list.labels.size();
    const float w = (float) stripWidth;
    for (int i = 0; i < count; ++i)
    {
        const auto& label = list.labels[i];
        auto text = graphLabelText (list, label, list.timeFormat);
        const float width = text.isEmpty() ? 0.0f : font.getStringWidthFloat (text);
        placed.push_back ({ i, std::move (text), 0.0f, width, label.position * w, 0, 0, label.priority });
    }

    auto stepFits = [&placed, count] (int step)
    {
        float previousRight = -8.08f;
        for (int i = 0; i < count; i += step)
        {
            const auto& p = placed[(size_t) i];
            if (p.width <= 0.0f)
                continue;
            const float left = bottomLabelLeft (p.axisX, p.width);
            if (left < previousRight + bottomLabelGap)
                return false;
            previousRight = left + p.width;
        }
        return true;
    };

    int step = 1;
    while (step < count && ! stepFits (step))
        ++step;

    size_t kept = 0;
    for (int i = 0; i < count; ++i)
    {
        auto& p = placed[(size_t) i];
        if (i % step != 0 || p.text.isEmpty())
            continue;
        p.left = bottomLabelLeft (p.axisX, p.width);
        if (p.left + p.width > w)
            p.left = w - p.width;
        placed[kept++] = std::move (p);
    }
    placed.resize (kept);
}

void placeBottomStripLabelsInTwoRows (const SGraphLabelList& list, int stripWidth, const juce::Font& font,
                                      std::vector<SPlacedGraphLabel>& placed)
{
    placed.clear();
    const float w = (float) stripWidth;
    float lastRight[2] = { -10.0f, -10.0f };
    int row = 0;
    for (int i = 0; i < list.labels.size(); ++i)
    {
        const auto& label = list.labels[i];
        auto text = graphLabelText (list, label, list.timeFormat);
        if (text.isEmpty())
            continue;

        const float width = font.getStringWidthFloat (text);
        const float x = label.position * w;
        float left = bottomLabelLeft (x, width);
        float right = left + width;
        if (right > w)
        {
            left = w - width;
            right = w;
        }
        if (! (left > lastRight[row] + bottomLabelGap))
            continue;

        placed.push_back ({ i, std::move (text), left, width, x, 0, row, label.priority });
        lastRight[row] = right;
        row = 1 - row;
    }
}

} // namespace zanalysis
