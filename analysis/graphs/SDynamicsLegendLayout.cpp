/*
 * Derives the legend's rectangles and font heights from the block size, margin, inset and base
 * font: the value area takes 55% of the inset height, and the text area takes the rest below it.
 */
#include "analysis/graphs/SDynamicsLegendLayout.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

SDynamicsLegendLayout::SDynamicsLegendLayout (float bw, float bh, float m, float p, int lines,
                                              const juce::String& longestName, const juce::Font& font)
    : valueFont (font), decimalsFont (font), textFont (font)
{
    block = { m, 0.0f, bw, bh };

    const int innerHeight = juce::roundToInt (std::max (bh - 2.0f * p, 0.0f));
    const int innerWidth = juce::roundToInt (std::max (bw - 2.0f * p, 0.0f));
    valueArea = { juce::roundToInt (m + p), juce::roundToInt (p), innerWidth, std::max ((int) (innerHeight * 0.55), 0) };

    // The value font's ascent comes out at 1.08 times the value area's height.
    const int e = valueArea.getHeight();
    valueOffset = (float) (e * 0.2 * 0.5 - (int) (e * 0.35 * 0.8));
    const float ascent = font.getAscent();
    const float valueHeight = ascent > 0.0f ? (float) ((e + e * 0.35) * (font.getHeight() / ascent) * 0.8) : (float) e;
    valueFont.setHeight (valueHeight);
    decimalsFont.setHeight (valueHeight / 2.5f);

    // With blockHeight 100 and inset 5 the inner height is 90, the value area is 49 px tall at y
    // 5, and the text area starts at 59 and is 90 + 5 − 59 = 36 px tall.
    const int textTop = juce::roundToInt (p) + valueArea.getHeight() + valueArea.getY();
    textArea = { juce::roundToInt (m + p), textTop, innerWidth, std::max (innerHeight + juce::roundToInt (p) - textTop, 0) };

    // Floating-point division, and no division at all for an empty name.
    textFont.setHeight (50.0f);
    const float longestWidth = std::ceil (textFont.getStringWidthFloat (longestName));
    if (longestWidth > 0.0f)
        textFont.setHeight ((float) textArea.getWidth() / longestWidth * 50.0f);

    lineSpacing = lines > 1 ? (textArea.getHeight() - textFont.getAscent()) / (float) (lines - 1) : 0.0f;
}

} // namespace zanalysis
