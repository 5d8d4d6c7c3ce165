/*
 * Checks the colours that the style builders fill in against two independent sources: a table of
 * ARGB numbers, and a derivation from each stream's four base colours. Each table row reaches its
 * field through a member pointer, so one loop covers every colour. Each row's lambda is applied to
 * streamA and to streamB, and both the built value and the lambda's result must equal the listed
 * number. A second test does the same for the common style and the region dragger's thumb. A third
 * paints with the two transparent common colours and shows that no pixel changes.
 */
#include <gtest/gtest.h>

#include "analysis/graphs/GraphStyles.h"
#include "analysis/graphs/IsolationFilterOverlay.h"

#include <functional>

using namespace zanalysis;

namespace graph_styles_test
{

// A stream's four base colours and the brightness of its background average.
struct StreamBase
{
    // Every derivation in the table starts from one of these four bases, used as is or with its
    // brightness, saturation or alpha multiplied.
    juce::Colour main, dark, accent, mid;
    // A brightness multiplier applied to mid, used only by the spectrumAverageBehind row. It
    // differs per stream (0.7 and 0.8), so it is kept in the record and not in a shared lambda.
    float behindBrightness;
};

// If these bases change, every listed number must be recomputed, because each row checks its
// lambda against them.
const StreamBase streamA { juce::Colour (0xff8ecbff), juce::Colour (0xff364755), juce::Colour (0xff78acd8),
                           juce::Colour (0xff557a9a), 0.7f };
const StreamBase streamB { juce::Colour (0xffffa764), juce::Colour (0xff503d30), juce::Colour (0xffd18952),
                           juce::Colour (0xff95613a), 0.8f };

using Derivation = std::function<juce::Colour (const StreamBase&)>;

struct StreamColourCase
{
    const char* field;
    // A pointer to a member, so the loop can read the same field out of both built styles with
    // a.*member and b.*member.
    juce::Colour SGraphStreamStyle::*member;
    // Applied to streamA it must give expectedA, and applied to streamB it must give expectedB.
    Derivation derive;
    juce::uint32 expectedA, expectedB;
};

// Factories for derivations shared by many rows, so each row names its derivation in one call.
Derivation mainColour()
{
    return [] (const StreamBase& b) { return b.main; };
}
Derivation darkColour()
{
    return [] (const StreamBase& b) { return b.dark; };
}
Derivation midColour()
{
    return [] (const StreamBase& b) { return b.mid; };
}
Derivation darkDimmed()
{
    return [] (const StreamBase& b) { return b.dark.withMultipliedBrightness (0.6f); };
}
Derivation mainHalf()
{
    return [] (const StreamBase& b) { return b.main.withMultipliedBrightness (0.5f); };
}
// Captures f by value, so each row keeps its own alpha factor (0.5, 0.25, 0.7 or 0.6 in the
// table).
Derivation accentAlpha (float f)
{
    return [f] (const StreamBase& b) { return b.accent.withMultipliedAlpha (f); };
}
Derivation shortTerm()
{
    // Brightness is multiplied before saturation, and both short-term rows are checked against
    // this exact chain.
    return [] (const StreamBase& b) { return b.mid.withMultipliedBrightness (1.2f).withMultipliedSaturation (1.5f); };
}

// Fills the first two members of StreamColourCase from a single spelling: the field name as a
// string and its member pointer, so the two cannot disagree.
#define GRAPH_STYLE_FIELD(name) #name, &SGraphStreamStyle::name

// The behind and front variants repeat their base row's derivation, and every row is asserted four
// ways in the loop below.
const StreamColourCase streamColourCases[] = {
    { GRAPH_STYLE_FIELD (spectrumPeakLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (spectrumPeakFill), darkDimmed(), 0xff202b33, 0xff30251d },
    { GRAPH_STYLE_FIELD (spectrumAverageLine), midColour(), 0xff557a9a, 0xff95613a },
    { GRAPH_STYLE_FIELD (spectrumAverageLineFront), midColour(), 0xff557a9a, 0xff95613a },
    { GRAPH_STYLE_FIELD (spectrumAverageFill), midColour(), 0xff557a9a, 0xff95613a },
    { GRAPH_STYLE_FIELD (spectrumAverageBehind),
      [] (const StreamBase& b) { return b.mid.withMultipliedBrightness (b.behindBrightness); }, 0xff3c556c, 0xff774e2e },
    { GRAPH_STYLE_FIELD (spectrumHoldLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (spectrumAverageBar), midColour(), 0xff557a9a, 0xff95613a },
    { GRAPH_STYLE_FIELD (spectrumPeakBar), darkColour(), 0xff364755, 0xff503d30 },
    { GRAPH_STYLE_FIELD (panAverageLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (panAverageLineFront), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (panAverageLineBehind), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (panRangeFill), mainHalf(), 0xff476680, 0xff805432 },
    { GRAPH_STYLE_FIELD (panRangeFillBehind), mainHalf(), 0xff476680, 0xff805432 },
    { GRAPH_STYLE_FIELD (panRangeBar), mainHalf(), 0xff476680, 0xff805432 },
    { GRAPH_STYLE_FIELD (panRangeBarBehind), mainHalf(), 0xff476680, 0xff805432 },
    { GRAPH_STYLE_FIELD (panAverageBar), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (panAverageBarBehind), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (panAverageBarFront), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (momentaryLine),
      [] (const StreamBase& b) { return b.dark.withMultipliedBrightness (1.2f); }, 0xff415566, 0xff60493a },
    { GRAPH_STYLE_FIELD (shortTermLine), shortTerm(), 0xff3c7eb9, 0xffb3540f },
    { GRAPH_STYLE_FIELD (integratedLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (momentaryLineBehind), darkColour(), 0xff364755, 0xff503d30 },
    { GRAPH_STYLE_FIELD (shortTermLineBehind), shortTerm(), 0xff3c7eb9, 0xffb3540f },
    { GRAPH_STYLE_FIELD (integratedLineBehind), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (momentaryLineFront), darkColour(), 0xff364755, 0xff503d30 },
    { GRAPH_STYLE_FIELD (integratedLineFront), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (dynamicsLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (dynamicsColumns), darkDimmed(), 0xff202b33, 0xff30251d },
    { GRAPH_STYLE_FIELD (legendColour),
      [] (const StreamBase& b) { return b.mid.withMultipliedBrightness (1.3f).withMultipliedSaturation (1.3f); },
      0xff5393c8, 0xffc26a27 },
    { GRAPH_STYLE_FIELD (correlationHistoryLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationHistoryLineBehind), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationHistoryLineFront), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationAverageLine), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationAverageLineFront), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationAverageLineBehind), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationRangeFill), accentAlpha (0.5f), 0x8078acd8, 0x80d18952 },
    { GRAPH_STYLE_FIELD (correlationRangeFillBehind), accentAlpha (0.25f), 0x4078acd8, 0x40d18952 },
    { GRAPH_STYLE_FIELD (correlationRangeBar), accentAlpha (0.7f), 0xb278acd8, 0xb2d18952 },
    { GRAPH_STYLE_FIELD (correlationRangeBarBehind), accentAlpha (0.6f), 0x9978acd8, 0x99d18952 },
    { GRAPH_STYLE_FIELD (correlationAverageBar), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationAverageBarBehind), mainColour(), 0xff8ecbff, 0xffffa764 },
    { GRAPH_STYLE_FIELD (correlationAverageBarFront), mainColour(), 0xff8ecbff, 0xffffa764 },
};

#undef GRAPH_STYLE_FIELD

TEST (GraphStyles, EveryStreamColourIsItsListedValueAndItsDerivation)
{
    SGraphStreamStyle a, b;
    createStreamAStyle (a);
    createStreamBStyle (b);

    for (const auto& c : streamColourCases)
    {
        // All rows share the same four assertions, so the trace puts the field name into any
        // failure message.
        SCOPED_TRACE (c.field);
        EXPECT_EQ ((a.*c.member).getARGB(), c.expectedA);
        EXPECT_EQ ((b.*c.member).getARGB(), c.expectedB);
        // The lambda is checked against the same number, so a wrong listed value fails here even
        // when the builder matches it.
        EXPECT_EQ (c.derive (streamA).getARGB(), c.expectedA);
        EXPECT_EQ (c.derive (streamB).getARGB(), c.expectedB);
    }

    // The builders reset a record that was used before.
    b.spectrumPeakLineWidth = 99.0f;
    // Only the width was disturbed, and its return to 1.5 shows the builder assigns this field
    // rather than keeping the old value.
    createStreamBStyle (b);
    EXPECT_EQ (b.spectrumPeakLineWidth, 1.5f);
}

TEST (GraphStyles, CommonColoursFollowTheirDerivations)
{
    SGraphStyle s;
    createGraphStyle (s);
    const auto white = juce::Colours::white;

    struct Case
    {
        const char* field;
        juce::Colour actual, derived;
        juce::uint32 expected;
    };
    // Each case pairs the built colour with a derivation from white or red, and both must equal
    // the listed ARGB.
    const Case cases[] = {
        { "labelText", s.labelText, white.withBrightness (0.5f), 0xff808080 },
        { "plotShadeOuter", s.plotShadeOuter, white.withBrightness (0.15f), 0xff262626 },
        { "plotShadeInner", s.plotShadeInner, white.withBrightness (0.045f), 0xff0b0b0b },
        { "edgeLine", s.edgeLine, white.withBrightness (0.36f), 0xff5c5c5c },
        { "activeEdgeLine", s.activeEdgeLine, white.withBrightness (0.6f), 0xff999999 },
        { "targetColour", s.targetColour, juce::Colours::red.withAlpha ((juce::uint8) 0x80).withSaturation (0.8f), 0x80ff3333 },
        // The region dragger's thumb, which keeps its colours beside the common style.
        { "thumbFill", IsolationFilterOverlay::WindowRegionDragger::thumbFill, white.darker (0.4f).withAlpha (0.4f), 0x66b6b6b6 },
        { "thumbOutline", IsolationFilterOverlay::WindowRegionDragger::thumbOutline, white.withAlpha ((juce::uint8) 0xb2), 0xb2ffffff },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.field);
        EXPECT_EQ (c.actual.getARGB(), c.expected);
        EXPECT_EQ (c.derived.getARGB(), c.expected);
    }
}

TEST (GraphStyles, TransparentCommonColoursLeaveThePlotUntouched)
{
    SGraphStyle s;
    createGraphStyle (s);
    // The image is created cleared and then filled with an opaque colour, so any visible drawing
    // on top would change some pixel.
    juce::Image image (juce::Image::ARGB, 8, 8, true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff405060));
        g.setColour (s.plotBorder);
        // A 2-pixel border covers the two outer rings of the 8 by 8 image.
        g.drawRect (image.getBounds(), 2);
        // Both ends of the gradient are plotShadeTop, so the fill is that one colour over the
        // whole image.
        g.setGradientFill (juce::ColourGradient::vertical (s.plotShadeTop, 0.0f, s.plotShadeTop, 8.0f));
        g.fillAll();
    }
    // With zero alpha in both colours, all 64 pixels must still hold the fill colour, checked
    // below.
    EXPECT_EQ (s.plotBorder.getAlpha(), 0);
    EXPECT_EQ (s.plotShadeTop.getAlpha(), 0);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0xff405060u) << x << "," << y;
}

} // namespace graph_styles_test
