/*
 * Maps each icon to the name of its embedded SVG file, finds that file in the generated resource
 * tables and returns its bytes as UTF-8 text. tabIconForPage counts on the six tab enumerators
 * following one another from tabPlayback.
 */
#include "ui/services/Icons.h"

#include "ui/services/EmbeddedFile.h"

#include <KorvidanIcons.h>

namespace korvix
{

namespace
{
const char* iconFileName (Icon icon)
{
    switch (icon)
    {
        case Icon::miniMode: return "mini_mode.svg";
        case Icon::gear: return "gear.svg";
        case Icon::dot: return "dot.svg";
        case Icon::play: return "play.svg";
        case Icon::restart: return "restart.svg";
        case Icon::cycle: return "cycle.svg";
        case Icon::uiSize: return "ui_size.svg";
        case Icon::lockFrame: return "lock_frame.svg";
        case Icon::lockLink: return "lock_link.svg";
        case Icon::match: return "match.svg";
        case Icon::matchAll: return "match_all.svg";
        case Icon::filterLow: return "filter_low.svg";
        case Icon::filterInside: return "filter_inside.svg";
        case Icon::filterHigh: return "filter_high.svg";
        case Icon::tabPlayback: return "tab_playback.svg";
        case Icon::tabSpectrum: return "tab_spectrum.svg";
        case Icon::tabCorrelation: return "tab_correlation.svg";
        case Icon::tabStereoImage: return "tab_stereo_image.svg";
        case Icon::tabDynamics: return "tab_dynamics.svg";
        case Icon::tabLoudness: return "tab_loudness.svg";
    }
    // Reached only by a value outside the enumerators.
    return "";
}
}

juce::String getIconSvg (Icon icon)
{
    const auto file = findEmbeddedFile (KorvidanIcons::namedResourceList, KorvidanIcons::originalFilenames,
                                        KorvidanIcons::namedResourceListSize, KorvidanIcons::getNamedResource,
                                        iconFileName (icon));
    // The file's size bounds the read, so the text need not end in a zero byte.
    return juce::String::fromUTF8 (file.data, file.size);
}

Icon tabIconForPage (int page)
{
    // The page is clamped first: page 7 gives tabLoudness and -1 gives tabPlayback, never a value
    // past the tab icons.
    return (Icon) ((int) Icon::tabPlayback + juce::jlimit (0, 5, page));
}

} // namespace korvix
