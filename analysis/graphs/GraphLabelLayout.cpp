/*
 * Works out which axis labels of a graph strip are drawn and where, keeping the drawing separate.
 * Each placer clears its output and builds label text through graphLabelText. The right-strip and
 * one-row bottom placers walk the labels in position order, which comes from one shared static
 * vector; each call overwrites that order, so a caller must not keep the returned reference across
 * calls. The one-row placer measures every text first and then tries steps 1, 2, 3 and so on until
 * the kept texts fit. The two-row placer takes labels in list order.
 */
#include "analysis/graphs/GraphLabelLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zanalysis
{

namespace
{
constexpr float bottomLabelGap = 8.0f;

int rightLabelTop (const SGraphLabel& label, int h, int margin, float fh)
{
    // Position 0 is the bottom of the strip and y grows downward. With h = 100, position 0.25 and
    // fh = 12, yc = 75 and top = 69. The clamp lets a label reach at most margin px above the
    // strip.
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

// The list's indices along the axis. A grid list comes in its own order (20, 50, 30, ...); thinned
// in that order, every s-th label missed the decades. Message thread only and never destroyed,
// like the label lists.
const std::vector<int>& labelsAlongTheAxis (const SGraphLabelList& list)
{
    // The sort is stable, so labels at equal positions keep their list order.
    static auto& order = *new std::vector<int>;
    order.resize ((size_t) list.labels.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = (int) i;
    std::stable_sort (order.begin(), order.end(),
                      [&list] (int a, int b) { return list.labels[a].position < list.labels[b].position; });
    return order;
}
} // namespace

juce::String graphLabelText (const SGraphLabelList& list, const SGraphLabel& label, bool asDuration)
{
    // The text is empty when neither flag is set, and every placer drops empty texts.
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
    const auto& order = labelsAlongTheAxis (list);
    const int count = (int) order.size();
    // The start value lies below the strip, so the first label inside the strip passes the overlap
    // test.
    int previousTop = h + (int) fh;
    int nextDecade = -1;
    for (int k = 0; k < count; ++k)
    {
        const int i = order[(size_t) k];
        const auto& label = list.labels[i];
        const int top = rightLabelTop (label, h, margin, fh);
        const int bottom = rightLabelBottom (top, fh);
        auto text = graphLabelText (list, label, false);
        // Tops shrink as the walk goes up the axis, so a label is kept only if its bottom is at or
        // above the last kept top.
        if (text.isEmpty() || bottom > previousTop)
            continue;

        // Room is made for a priority label listed next and for the next decade up the axis.
        auto overlaps = [&] (const SGraphLabel& above) { return (above.showValue || above.appendText) && rightLabelBottom (rightLabelTop (above, h, margin, fh), fh) > top; };
        if (k + 1 < count && list.labels[order[(size_t) k + 1]].priority && overlaps (list.labels[order[(size_t) k + 1]]))
            continue;
        if (! label.decade)
        {
            // The next decade is searched again only once the walk has passed it, so the search
            // stays linear over the whole walk.
            if (nextDecade <= k)
                for (nextDecade = k + 1; nextDecade < count && ! list.labels[order[(size_t) nextDecade]].decade; ++nextDecade) {}
            if (nextDecade < count && overlaps (list.labels[order[(size_t) nextDecade]]))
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
    const auto& order = labelsAlongTheAxis (list);
    const int count = (int) order.size();
    const float w = (float) stripWidth;
    for (const int i : order)
    {
        const auto& label = list.labels[i];
        auto text = graphLabelText (list, label, list.timeFormat);
        const float width = text.isEmpty() ? 0.0f : font.getStringWidthFloat (text);
        // left is filled in only for the labels that are finally kept.
        placed.push_back ({ i, std::move (text), 0.0f, width, label.position * w, 0, 0, label.priority });
    }

    // Every decade, and every s-th label along the axis counted afresh from each decade unless it
    // would crowd the next decade. Message thread only and never destroyed, like the label lists.
    static auto& nextDecadeLeft = *new std::vector<float>;
    nextDecadeLeft.resize ((size_t) count);
    float decadeLeft = std::numeric_limits<float>::infinity();
    // The walk runs backward, so each entry holds the left edge of the nearest later decade that
    // has text. Where there is none, it stays infinity.
    for (int k = count - 1; k >= 0; --k)
    {
        nextDecadeLeft[(size_t) k] = decadeLeft;
        const auto& p = placed[(size_t) k];
        if (list.labels[p.index].decade && p.width > 0.0f)
            decadeLeft = bottomLabelLeft (p.axisX, p.width);
    }
    auto kept = [&placed, &list] (int step) {
        return [&placed, &list, step, sinceDecade = 0] (int k) mutable {
            const auto& p = placed[(size_t) k];
            if (list.labels[p.index].decade)
            {
                sinceDecade = 1;
                return true;
            }
            // Before the first decade, sinceDecade is 0, so the first label counts as kept. With
            // step 3, the 3rd, 6th and later labels after each decade are kept.
            return sinceDecade++ % step == 0
                   && bottomLabelLeft (p.axisX, p.width) + p.width + bottomLabelGap <= nextDecadeLeft[(size_t) k];
        };
    };
    auto stepFits = [&placed, &kept, count] (int step) {
        auto keeps = kept (step);
        // The start value lets a text at left 0 pass, since 0 < -8.08 + 8 is false.
        float previousRight = -8.08f;
        for (int k = 0; k < count; ++k)
        {
            const auto& p = placed[(size_t) k];
            if (! keeps (k) || p.width <= 0.0f)
                continue;
            const float left = bottomLabelLeft (p.axisX, p.width);
            if (left < previousRight + bottomLabelGap)
                return false;
            previousRight = left + p.width;
        }
        return true;
    };

    int step = 1;
    // The search stops at count even if nothing fits, and keeps the last step it tried.
    while (step < count && ! stepFits (step))
        ++step;

    // A fresh keeper restarts sinceDecade, so this pass keeps exactly the labels the chosen step
    // was tested with.
    auto keeps = kept (step);
    size_t remaining = 0;
    for (int k = 0; k < count; ++k)
    {
        auto& p = placed[(size_t) k];
        if (! keeps (k) || p.text.isEmpty())
            continue;
        p.left = bottomLabelLeft (p.axisX, p.width);
        if (p.left + p.width > w)
            p.left = w - p.width;
        // remaining never passes k, so the kept entries are packed to the front without
        // overwriting any entry that has not been visited yet.
        placed[remaining++] = std::move (p);
    }
    placed.resize (remaining);
}

void placeBottomStripLabelsInTwoRows (const SGraphLabelList& list, int stripWidth, const juce::Font& font,
                                      std::vector<SPlacedGraphLabel>& placed)
{
    placed.clear();
    const float w = (float) stripWidth;
    // With -10 in both rows, a first text at left 0 passes, because 0 > -2.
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
            // The overlap test below uses this clamped left edge.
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
