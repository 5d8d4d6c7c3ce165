/*
 * Fills the two style records the analysis graphs draw with. fillGraphStreamStyle maps one
 * stream's fixed palette onto every colour and width of an SGraphStreamStyle, and the two public
 * stream builders differ only in which palette they pass. createGraphStyle sets the colours, sizes
 * and axis auto-range settings that all graphs share. Each builder first resets its whole record
 * to the default-constructed state, so a field not set here stays a transparent colour or zero,
 * and the builders can be called in any order or more than once.
 */
#include "analysis/graphs/GraphStyles.h"

namespace zanalysis
{

namespace
{

// The distinct colours of one stream. Each derived value is what juce::Colour's HSB operations
// give for its base colour (the style test checks each against its derivation); they are stored
// as numbers so that the look never depends on rounding inside those operations.
struct GraphStreamPalette
{
    juce::uint32 main;            // the stream's bright line colour
    juce::uint32 dark;            // peak bars and dark fills
    juce::uint32 mid;             // the average spectrum
    juce::uint32 darkDimmed;      // dark, brightness x 0.6
    juce::uint32 midBehind;       // mid, brightness x 0.7 (A) or x 0.8 (B)
    juce::uint32 mainHalf;        // main, brightness x 0.5
    juce::uint32 darkLifted;      // dark, brightness x 1.2
    juce::uint32 shortTerm;       // mid, brightness x 1.2, then saturation x 1.5
    juce::uint32 legend;          // mid, brightness x 1.3, then saturation x 1.3
    juce::uint32 accentHalf;      // accent, alpha x 0.5
    juce::uint32 accentQuarter;   // accent, alpha x 0.25
    juce::uint32 accentBar;       // accent, alpha x 0.7
    juce::uint32 accentBarBehind; // accent, alpha x 0.6
};

// Stream A's palette, in the order of the struct's fields, each word read by juce::Colour as ARGB
// with alpha in the top byte. The last four entries share one colour and differ only in that alpha
// byte, which is how the x0.5, x0.25, x0.7 and x0.6 factors are held.
constexpr GraphStreamPalette graphStreamAPalette { 0xff8ecbff, 0xff364755, 0xff557a9a, 0xff202b33, 0xff3c556c, 0xff476680,
                                                   0xff415566, 0xff3c7eb9, 0xff5393c8, 0x8078acd8, 0x4078acd8, 0xb278acd8,
                                                   0x9978acd8 };

// Stream B's palette, in the same field order. Editing main, dark or mid here leaves the entries
// derived from them stale, and the style test compares each entry against its derivation.
constexpr GraphStreamPalette graphStreamBPalette { 0xffffa764, 0xff503d30, 0xff95613a, 0xff30251d, 0xff774e2e, 0xff805432,
                                                   0xff60493a, 0xffb3540f, 0xffc26a27, 0x80d18952, 0x40d18952, 0xb2d18952,
                                                   0x99d18952 };

// Several roles share one entry. For example, main serves the peak, hold, pan average, integrated
// and correlation lines alone, behind and in front, so those keep one colour wherever the stream
// is drawn.
void fillGraphStreamStyle (SGraphStreamStyle& s, const GraphStreamPalette& p)
{
    // Resetting first means a style that was filled with palette A and is then filled with B keeps
    // nothing of A.
    s = {};
    const juce::Colour main (p.main), dark (p.dark), mid (p.mid);

    s.spectrumPeakLine = main;
    s.spectrumPeakFill = juce::Colour (p.darkDimmed);
    s.spectrumAverageLine = mid;
    s.spectrumAverageLineFront = mid;
    s.spectrumAverageFill = mid;
    // Only the behind variant of the average is dimmed, and by a factor that differs per stream.
    // The front variant keeps plain mid.
    s.spectrumAverageBehind = juce::Colour (p.midBehind);
    // The widths are the same for both streams; only the colours come from the palette.
    s.spectrumPeakLineWidth = 1.5f;
    s.spectrumAverageLineWidth = 2.0f;
    s.spectrumAverageLineWidthFront = 2.0f;
    s.spectrumHoldLine = main;
    s.spectrumAverageBar = mid;
    s.spectrumPeakBar = dark;

    s.panAverageLine = main;
    s.panAverageLineFront = main;
    s.panAverageLineBehind = main;
    // All four pan range colours use mainHalf, so the range shows in the average line's hue at
    // half brightness.
    s.panRangeFill = juce::Colour (p.mainHalf);
    s.panRangeFillBehind = juce::Colour (p.mainHalf);
    s.panRangeBar = juce::Colour (p.mainHalf);
    s.panRangeBarBehind = juce::Colour (p.mainHalf);
    s.panAverageBar = main;
    s.panAverageBarBehind = main;
    s.panAverageBarFront = main;
    s.averageLineWidth = 1.5f;

    // Only the lone momentary line uses the lifted dark; the behind and front variants take plain
    // dark, while short-term keeps one colour alone and behind.
    s.momentaryLine = juce::Colour (p.darkLifted);
    s.shortTermLine = juce::Colour (p.shortTerm);
    s.integratedLine = main;
    s.momentaryLineBehind = dark;
    s.shortTermLineBehind = juce::Colour (p.shortTerm);
    s.integratedLineBehind = main;
    s.momentaryLineFront = dark;
    s.integratedLineFront = main;
    s.momentaryLineWidth = 1.1f;
    s.shortTermLineWidth = 1.9f;
    s.integratedLineWidth = 2.3f;
    s.shortTermFillAlpha = 0.2f;

    s.dynamicsLine = main;
    s.dynamicsColumns = juce::Colour (p.darkDimmed);
    s.dynamicsLineWidth = 1.0f;
    s.legendColour = juce::Colour (p.legend);

    s.correlationHistoryLine = main;
    s.correlationHistoryLineBehind = main;
    s.correlationHistoryLineFront = main;
    s.correlationHistoryLineWidth = 1.5f;
    s.correlationHistoryFillAlpha = 0.23f;
    s.correlationHistoryWidthFront = 0.8f;
    s.correlationHistoryWidthBehind = 1.2f;
    s.correlationAverageLine = main;
    s.correlationAverageLineFront = main;
    s.correlationAverageLineBehind = main;
    // The accent entries appear only in the correlation range. The fill drawn behind gets half the
    // alpha of the fill drawn alone.
    s.correlationRangeFill = juce::Colour (p.accentHalf);
    s.correlationRangeFillBehind = juce::Colour (p.accentQuarter);
    s.correlationRangeBar = juce::Colour (p.accentBar);
    s.correlationRangeBarBehind = juce::Colour (p.accentBarBehind);
    s.correlationAverageBar = main;
    s.correlationAverageBarBehind = main;
    s.correlationAverageBarFront = main;
    s.correlationRangeShading = 1.0f;
    s.correlationRangeShadingBehind = 1.0f;
}

} // namespace

// Any look specific to one stream has to live in its palette, because both streams share the
// mapping in fillGraphStreamStyle.
void createStreamAStyle (SGraphStreamStyle& style)
{
    fillGraphStreamStyle (style, graphStreamAPalette);
}

void createStreamBStyle (SGraphStreamStyle& style)
{
    fillGraphStreamStyle (style, graphStreamBPalette);
}

// Nothing here depends on the stream, so streams A and B look alike in every field this sets.
void createGraphStyle (SGraphStyle& s)
{
    s = {};
    s.background = juce::Colour (0xff212121);
    s.labelText = juce::Colour (0xff808080);
    s.priorityLabelText = juce::Colour (0xff00ff80);
    // majorLine and highlightLine are the same white at the same alpha; minorLine uses a smaller
    // alpha byte, so it draws fainter.
    s.majorLine = juce::Colour (0x2effffff);
    s.minorLine = juce::Colour (0x14ffffff);
    // plotBorder and plotShadeTop have an alpha byte of 0, so filling or stroking with them paints
    // nothing.
    s.plotBorder = juce::Colour (0x00ffffff);
    s.highlightLine = juce::Colour (0x2effffff);
    s.highlightGlow = juce::Colour (0x0dffffff);
    s.tickLength = 0;
    s.plotShadeOuter = juce::Colour (0xff262626);
    s.plotShadeInner = juce::Colour (0xff0b0b0b);
    s.plotShadeTop = juce::Colour (0x00000000);
    s.glowWidth = 15.0f;
    s.bipolarMiddleColour = juce::Colour (0xd9808080);
    s.bipolarLowColour = juce::Colour (0xe6ff0000);

    s.disabledBandVeil = juce::Colour (0x8c000000);
    s.edgeLine = juce::Colour (0xff5c5c5c);
    s.activeEdgeLine = juce::Colour (0xff999999);
    s.activeEdgeHalfWidth = 4;
    s.activeEdgeGlow = juce::Colour (0x47999999);
    s.hoveredBandOutline = juce::Colour (0x47999999);
    s.hoveredBandCorner = 9.0f;
    s.hoveredBandThickness = 5.0f;

    s.crosshairFar = juce::Colour (0xd9ffffff);
    s.crosshairNear = juce::Colour (0x59ffffff);
    s.crosshairArm = 10;
    s.readoutFontHeight = 12.5f;

    s.overTargetColour = juce::Colour (0xffff0000);
    s.targetColour = juce::Colour (0x80ff3333);
    s.emphasisColour = juce::Colour (0x33ff0000);
    s.legendCornerSize = 20.0f;
    s.legendFrameWidth = 1.4f;
    s.silenceColour = juce::Colour (0x99555555);

    // Loudness and dynamics each get the same set of auto-range settings: a quantum, a floor and a
    // top, a minimum and a maximum span, and a percentile. Each minimum span here is below its
    // maximum, and each floor is below its top.
    s.rangeTimeConstant = 0.5;
    s.rangeInterval = 4.0;
    s.loudnessRangeQuantum = 3.0;
    s.loudnessRangeFloor = -60.0;
    s.loudnessRangeTop = 6.0;
    // The momentary view gets a wider minimum span than the other loudness views, 9 against 6.
    s.loudnessMinSpanMomentary = 9.0;
    s.loudnessMinSpan = 6.0;
    s.loudnessMaxSpan = 36.0;
    s.loudnessRangePercentile = 3.0;
    s.dynamicsRangeQuantum = 1.0;
    s.dynamicsRangeFloor = 0.0;
    s.dynamicsRangeTop = 60.0;
    s.dynamicsMinSpan = 3.0;
    s.dynamicsMaxSpan = 48.0;
    s.dynamicsRangePercentile = 3.0;

    s.overlaidBandSplit = 0.62f;
    s.bipolarGradientAlpha = 0.7f;
}

} // namespace zanalysis
