#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zanalysis
{

// Colours and sizes of one stream in the analysis graphs. "Behind" and "Front" name a stream
// drawn first or second in a shared plot; the plain names are for a stream alone in its plot.
// The drawers skip a colour whose alpha is 0.
struct SGraphStreamStyle
{
    juce::Colour spectrumPeakLine;
    juce::Colour spectrumPeakFill;
    juce::Colour spectrumAverageLine;
    juce::Colour spectrumAverageLineFront;
    juce::Colour spectrumAverageFill;
    juce::Colour spectrumAverageBehind;
    float spectrumPeakLineWidth = 0.0f;
    float spectrumAverageLineWidth = 0.0f;
    float spectrumAverageLineWidthFront = 0.0f;
    juce::Colour spectrumHoldLine;
    juce::Colour spectrumAverageBar;
    juce::Colour spectrumPeakBar;

    juce::Colour panAverageLine;
    juce::Colour panAverageLineFront;
    juce::Colour panAverageLineBehind;
    juce::Colour panRangeFill;
    juce::Colour panRangeFillBehind;
    juce::Colour panRangeBar;
    juce::Colour panRangeBarBehind;
    juce::Colour panAverageBar;
    juce::Colour panAverageBarBehind;
    juce::Colour panAverageBarFront;
    float averageLineWidth = 0.0f;

    juce::Colour momentaryLine;
    juce::Colour shortTermLine;
    juce::Colour integratedLine;
    juce::Colour momentaryLineBehind;
    juce::Colour shortTermLineBehind;
    juce::Colour integratedLineBehind;
    juce::Colour momentaryLineFront;
    juce::Colour integratedLineFront;
    float momentaryLineWidth = 0.0f;
    float shortTermLineWidth = 0.0f;
    float integratedLineWidth = 0.0f;
    float shortTermFillAlpha = 0.0f;

    juce::Colour dynamicsLine;
    juce::Colour dynamicsColumns;
    float dynamicsLineWidth = 0.0f;
    juce::Colour legendColour;

    juce::Colour correlationHistoryLine;
    juce::Colour correlationHistoryLineBehind;
    juce::Colour correlationHistoryLineFront;
    float correlationHistoryLineWidth = 0.0f;
    float correlationHistoryFillAlpha = 0.0f;
    float correlationHistoryWidthFront = 0.0f;
    float correlationHistoryWidthBehind = 0.0f;
    juce::Colour correlationAverageLine;
    juce::Colour correlationAverageLineFront;
    juce::Colour correlationAverageLineBehind;
    juce::Colour correlationRangeFill;
    juce::Colour correlationRangeFillBehind;
    juce::Colour correlationRangeBar;
    juce::Colour correlationRangeBarBehind;
    juce::Colour correlationAverageBar;
    juce::Colour correlationAverageBarBehind;
    juce::Colour correlationAverageBarFront;
    float correlationRangeShading = 0.0f;
    float correlationRangeShadingBehind = 0.0f;
};

// What every graph shares: background, grid, text, crosshair, the isolation overlay, the
// loudness-history colours and the auto-range settings of the loudness and dynamics axes.
struct SGraphStyle
{
    juce::Colour background;
    juce::Colour labelText;
    juce::Colour priorityLabelText;
    juce::Colour majorLine;
    juce::Colour minorLine;
    juce::Colour plotBorder;
    juce::Colour highlightLine;
    juce::Colour highlightGlow;
    int tickLength = 0;
    juce::Colour plotShadeOuter;
    juce::Colour plotShadeInner;
    juce::Colour plotShadeTop;
    float glowWidth = 0.0f;
    juce::Colour bipolarMiddleColour;
    juce::Colour bipolarLowColour;

    juce::Colour disabledBandVeil;
    juce::Colour edgeLine;
    juce::Colour activeEdgeLine;
    int activeEdgeHalfWidth = 0;
    juce::Colour activeEdgeGlow;
    juce::Colour hoveredBandOutline;
    float hoveredBandCorner = 0.0f;
    float hoveredBandThickness = 0.0f;

    juce::Colour crosshairFar;
    juce::Colour crosshairNear;
    int crosshairArm = 0;
    float readoutFontHeight = 0.0f;

    juce::Colour overTargetColour;
    juce::Colour targetColour;
    juce::Colour emphasisColour;
    float legendCornerSize = 0.0f;
    float legendFrameWidth = 0.0f;
    juce::Colour silenceColour;

    double rangeTimeConstant = 0.0;
    double rangeInterval = 0.0;
    double loudnessRangeQuantum = 0.0;
    double loudnessRangeFloor = 0.0;
    double loudnessRangeTop = 0.0;
    double loudnessMinSpanMomentary = 0.0;
    double loudnessMinSpan = 0.0;
    double loudnessMaxSpan = 0.0;
    double loudnessRangePercentile = 0.0;
    double dynamicsRangeQuantum = 0.0;
    double dynamicsRangeFloor = 0.0;
    double dynamicsRangeTop = 0.0;
    double dynamicsMinSpan = 0.0;
    double dynamicsMaxSpan = 0.0;
    double dynamicsRangePercentile = 0.0;

    float overlaidBandSplit = 0.0f;
    float bipolarGradientAlpha = 0.0f;
};

// Stream A (the host's mix) in light blue, stream B (the reference) in orange. Each builder
// resets the whole record first.
void createStreamAStyle (SGraphStreamStyle& style);
void createStreamBStyle (SGraphStreamStyle& style);
void createGraphStyle (SGraphStyle& style);

} // namespace zanalysis
