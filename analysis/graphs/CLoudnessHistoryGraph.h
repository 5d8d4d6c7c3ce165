#pragma once

#include "analysis/graphs/CAnalysisGraph.h"
#include "analysis/graphs/CAutoRanger.h"
#include "analysis/graphs/SDynamicsLegendLayout.h"

#include <memory>

namespace zanalysis
{

// The time graph of the loudness and dynamics pages: momentary, short-term and integrated
// loudness with a target line and the part above it in red (loudness view), or the dynamics
// history as columns with a threshold line and a summary legend (dynamics view). The value axis
// is fixed or follows the data through one auto-ranger per view.
class CLoudnessHistoryGraph : public CAnalysisGraph
{
public:
    struct SNamedValue
    {
        juce::String name;
        int value = 0;
    };

    // One stream's copies of the loudness results it draws.
    struct SStreamHistory
    {
        SStreamHistory();

        CArrayGeneric<SValueMinMax> momentary, shortTerm, integrated, dynamics;
        double dynamicsThreshold = 3.0;            // dB
        SValueValid dynamicsShare { 100.0, true }; // % of the dynamics values at or above the threshold
        SValueValid dynamicsAverage;               // dB
    };

    CLoudnessHistoryGraph();
    ~CLoudnessHistoryGraph() override;

    void setTracesShown (bool momentary, bool shortTerm, bool integrated);
    void setTargetLoudness (double lufs) { targetLoudness = lufs; }
    void setDynamicsRange (SValueRange range) { dynamicsFixedRange = range; }
    void setAutoScale (bool on) { autoScale = on; }
    void setGraphFont (const juce::Font& font) { graphFont = font; }
    const juce::Font& getGraphFont() const noexcept { return graphFont; }

    // The legend strip's size that fits the dynamics legend block with its margins.
    static constexpr int dynamicsLegendSize = 2 * legendMargin + legendBlockWidth;

    // Inserts the names in capitals by value, keeping the list ascending (an equal value goes after
    // the ones there); values shorter than names give 0. Adds to the list; both arrays are emptied.
    void setValueLabels (juce::StringArray& names, juce::Array<int>& values);

    // The value range of the view for this paint. Each call advances the gliding by the frame's
    // time, so a paint with several calls glides that many steps.
    SValueRange computeLoudnessRange();
    SValueRange computeDynamicsRange();

    // Written directly by the loudness display.
    bool dynamicsView = false;

    void setStreamAData (const SAnalysisGraphSnapshot& snapshotA, const SAnalysisGraphSnapshot& snapshotB) override;
    void setStreamBData (const SAnalysisGraphSnapshot& snapshotB) override;
    void clearStreamAData() override;
    void clearStreamBData() override;
    void getValueAxisLabelsA (SGraphLabelList& labels) override;
    void getValueAxisLabelsB (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsA (SGraphLabelList& labels) override;
    void getFrequencyAxisLabelsB (SGraphLabelList& labels) override;
    void drawPlotBackground (juce::Graphics& g) override;
    void drawStreamA (juce::Graphics& g, int drawMode) override;
    void drawStreamB (juce::Graphics& g, int drawMode) override;
    void drawLegendA (juce::Graphics& g, int drawMode) override;
    void drawLegendB (juce::Graphics& g, int drawMode) override;
    bool isStreamADrawnFirst() override { return false; }
    bool hasStreamAData() override { return hasData (streamA); }
    bool hasStreamBData() override { return hasData (streamB); }
    bool areStreamsComparable() override;

    // The two lines of a stream's legend text: the class name of the average (or "-") and the
    // share above the threshold (or "-").
    juce::String legendClassText (const SValueValid& average) const;
    static juce::String legendShareText (const SValueValid& share, double threshold);
    // The average rounded to one decimal, as its whole part and ".d".
    static void legendValueTexts (double average, juce::String& whole, juce::String& decimals);

    const SStreamHistory& getStreamA() const noexcept { return streamA; }
    const SStreamHistory& getStreamB() const noexcept { return streamB; }
    STimeInterval getTimeRange() const noexcept { return timeRange; }
    const juce::Array<SNamedValue>& getValueNames() const noexcept { return valueNames; }
    const SDynamicsLegendLayout* getLegendLayout() const noexcept { return legendLayout.get(); }
    bool isAutoScale() const noexcept { return autoScale; }
    double getTargetLoudness() const noexcept { return targetLoudness; }
    SValueRange getDynamicsFixedRange() const noexcept { return dynamicsFixedRange; }
    bool isMomentaryShown() const noexcept { return showMomentary; }
    bool isShortTermShown() const noexcept { return showShortTerm; }
    bool isIntegratedShown() const noexcept { return showIntegrated; }
    bool isDrawOrderSwapped() const noexcept { return drawOrderSwapped; }

    // The legend block's top within a strip of height stripHeight: mode 0 centred, 1 above the
    // middle, 2 below it.
    static int legendBlockTop (int stripHeight, int drawMode);

protected:
    void copyStream (SStreamHistory& stream, const SAnalysisGraphSnapshot& snapshot);
    bool hasData (const SStreamHistory& stream) const;
    const CArrayGeneric<SValueMinMax>& loudnessSeries (const SStreamHistory& stream) const;
    void getValueAxisLabels (SGraphLabelList& labels);
    void drawStream (juce::Graphics& g, int drawMode, const SStreamHistory& stream, const SGraphStreamStyle& style);
    void drawDynamicsLegend (juce::Graphics& g, juce::Colour colour, int drawMode, const SStreamHistory& stream);

    SValueRange loudnessFixedRange { -64.0, 0.0 };
    SStreamHistory streamA, streamB;
    STimeInterval timeRange;
    SValueRange dynamicsFixedRange { 6.0, 21.0 };
    bool showMomentary = true, showShortTerm = true, showIntegrated = true;
    double targetLoudness = -23.0;
    bool autoScale = false;
    CAutoRanger loudnessRanger, dynamicsRanger;
    juce::Array<SNamedValue> valueNames;
    std::unique_ptr<SDynamicsLegendLayout> legendLayout;

private:
    // The frame's time step, the view's ranger, fixed range and histories: the shared part of the
    // two range functions.
    SValueRange computeRange (CAutoRanger& ranger, SValueRange fixedRange, const CArrayGeneric<SValueMinMax>& seriesA,
                              const CArrayGeneric<SValueMinMax>& seriesB, double threshold);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CLoudnessHistoryGraph)
};

} // namespace zanalysis
