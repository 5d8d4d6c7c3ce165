#pragma once

#include <juce_core/juce_core.h>

namespace korvix
{

// The editor's vector icons, SVG documents embedded as text. Buttons parse them and keep their
// outlines (or the whole drawing, for the tabs and the filter lock).
enum class Icon
{
    miniMode,     // 28 x 28: two opposing corner arrows in a frame with curved corners
    gear,         // 416 x 428: a cog with a round hole
    dot,          // 10 x 10: one filled circle
    play,         // 18 x 20: a right-pointing triangle, path id "Icon_Play"
    restart,      // 21 x 24: an almost closed circle with an arrow head at its top end
    cycle,        // 26 x 24: two arrows chasing each other round a circle
    uiSize,       // 39 x 11: large frame, double-headed arrow, small frame
    lockFrame,    // 133 x 58: two brackets with inward stubs
    lockLink,     // 49 x 17: two overlapping rounded links
    match,        // 25 x 33: a loudspeaker
    matchAll,     // 68 x 33: two loudspeakers with an equals sign between them
    filterLow,    // 26.531 x 19.5: stroked low-pass curve
    filterInside, // 36.061 x 19.5: stroked band-pass curve
    filterHigh,   // 26.812 x 19.437: stroked high-pass curve
    tabPlayback,  // 176 x 130 each: pictogram above the page name, lettered as outlines
    tabSpectrum,
    tabCorrelation,
    tabStereoImage,
    tabDynamics,
    tabLoudness
};

constexpr int numIcons = (int) Icon::tabLoudness + 1;

// The SVG text of an icon.
juce::String getIconSvg (Icon icon);

// The tab icon of a workspace page (0 playback to 5 loudness).
Icon tabIconForPage (int page);

} // namespace korvix
