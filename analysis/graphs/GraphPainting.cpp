/*
 * Paints the analysis graph: every paint clears three shared label lists, fills them for the
 * layout and draws from them. The strips and plot backgrounds, then the stream layers, grid lines,
 * legends and front layers, are drawn directly or through two GraphLayerCache members. The
 * backdrop and frame caches are keyed by byte streams built from layout, areas, labels and message
 * state. Each stream layer goes through drawLayer, which clips to its area and rotates it when the
 * frequency axis is vertical. paintOverChildren adds hover readouts, plot borders and a fade that
 * halves with every paint.
 */
#include "analysis/graphs/CAnalysisGraph.h"
#include "analysis/graphs/GraphLabelLayout.h"

#include <algorithm>
#include <cmath>

namespace zanalysis
{

namespace
{
// Initial storage of each shared label list and of the placed-label vector, so typical label
// counts never reallocate during a paint.
constexpr int sharedLabelRoom = 100;
constexpr float axisLabelFontHeight = 11.0f;

// Shared by every graph of the process: paint runs only on the message thread and fills and
// draws the lists within one call, so one pair with reserved room serves all. Like every list a
// paint keeps, never destroyed: a host's thread may go on painting an open editor while the
// process exits, after the destructors of statics built since the editor opened.
SGraphLabelList& sharedRightStripLabels()
{
    // A reference to a heap object that is never deleted, so no static destructor ever runs for
    // it.
    static auto& list = *new SGraphLabelList (sharedLabelRoom);
    return list;
}

SGraphLabelList& sharedBottomStripLabels()
{
    static auto& list = *new SGraphLabelList (sharedLabelRoom);
    return list;
}

// The second strip's list of the split layout.
SGraphLabelList& sharedSecondStripLabels()
{
    static auto& list = *new SGraphLabelList (sharedLabelRoom);
    return list;
}

std::vector<SPlacedGraphLabel>& sharedPlacedLabels()
{
    // Built by a lambda so that the room is reserved once, on first use.
    static auto& placed = *[] {
        auto* v = new std::vector<SPlacedGraphLabel>;
        v->reserve ((size_t) sharedLabelRoom);
        return v;
    }();
    return placed;
}

// The band's colour runs from transparent at both edges to the glow at its middle; `across` runs
// the gradient along x, for a vertical line.
void fillGridGlow (juce::Graphics& g, juce::Colour glow, juce::Rectangle<float> band, bool across)
{
    const auto clear = glow.withAlpha ((juce::uint8) 0);
    juce::ColourGradient gradient = across
                                        ? juce::ColourGradient (clear, band.getX(), 0.0f, clear, band.getRight(), 0.0f, false)
                                        : juce::ColourGradient (clear, 0.0f, band.getY(), clear, 0.0f, band.getBottom(), false);
    gradient.addColour (0.5, glow);
    g.setGradientFill (gradient);
    g.fillRect (band);
}
} // namespace

// Saves and restores the context's state, so clip, origin and transform never leak out. The hook
// sees the area as its own coordinate space from (0, 0).
template <typename Hook>
void CAnalysisGraph::drawLayer (juce::Graphics& g, juce::Rectangle<int> area, bool rotated, Hook&& hook)
{
    const juce::Graphics::ScopedSaveState state (g);
    currentLayerArea = area;
    g.reduceClipRegion (area);
    g.setOrigin (area.getPosition());
    // The hook's (x, y) lands on the area's (w - y, h + 1 - x): its frequency axis runs up the
    // screen and the top of its value axis is at the right.
    const auto rotation = rotated ? juce::AffineTransform (0.0f, -1.0f, (float) area.getWidth(), -1.0f, 0.0f, (float) area.getHeight() + 1.0f)
                                  : juce::AffineTransform();
    if (rotated)
        g.addTransform (rotation);

    // The outer extent and flag are restored after the hook, so a layer drawn inside another
    // leaves the outer one's extent intact.
    const auto outerExtent = currentLayerExtent;
    const bool outerDrawing = drawingLayer;
    // The area as the hook sees it: a 200 by 100 area, rotated, gives an extent of x 1 to 101 and
    // y 0 to 200, with the axes swapped.
    currentLayerExtent = area.withZeroOrigin().toFloat().transformedBy (rotation.inverted()).getSmallestIntegerContainer();
    drawingLayer = true;
    hook (g);
    currentLayerExtent = outerExtent;
    drawingLayer = outerDrawing;
}

// Inside drawLayer this is the hook's rotated area; outside it, the plain clip bounds.
juce::Rectangle<int> CAnalysisGraph::layerExtent (const juce::Graphics& g) const
{
    return drawingLayer ? currentLayerExtent : g.getClipBounds();
}

// The member layer is called with the mode it is given; the layer is rotated exactly when the
// frequency axis is vertical.
void CAnalysisGraph::drawStreamLayer (juce::Graphics& g, juce::Rectangle<int> area, StreamLayer layer, int drawMode)
{
    drawLayer (g, area, frequencyAxisVertical == 1, [this, layer, drawMode] (juce::Graphics& lg) { (this->*layer) (lg, drawMode); });
}

// The stream drawn behind gets mode 1 and the one in front mode 2, whichever stream that is.
void CAnalysisGraph::drawStreamLayersInOrder (juce::Graphics& g, juce::Rectangle<int> area, StreamLayer layerA, StreamLayer layerB)
{
    const bool aFirst = isStreamADrawnBehind();
    drawStreamLayer (g, area, aFirst ? layerA : layerB, 1);
    drawStreamLayer (g, area, aFirst ? layerB : layerA, 2);
}

// The right strip carries the frequency axis when that axis is vertical and the value axis
// otherwise; fillBottomLabels is its mirror.
void CAnalysisGraph::fillRightLabels (bool streamA, SGraphLabelList& list)
{
    if (frequencyAxisVertical == 1)
        streamA ? getFrequencyAxisLabelsA (list) : getFrequencyAxisLabelsB (list);
    else
        streamA ? getValueAxisLabelsA (list) : getValueAxisLabelsB (list);
}

void CAnalysisGraph::fillBottomLabels (bool streamA, SGraphLabelList& list)
{
    if (frequencyAxisVertical == 1)
        streamA ? getValueAxisLabelsA (list) : getValueAxisLabelsB (list);
    else
        streamA ? getFrequencyAxisLabelsA (list) : getFrequencyAxisLabelsB (list);
}

// Layouts 3 and 4 need both streams and comparable ones; any other layout number draws nothing.
bool CAnalysisGraph::isLayoutDrawable (bool hasA, bool hasB)
{
    switch (layout)
    {
        case 1: return hasA;
        case 2: return hasB;
        case 3:
        case 4: return hasA && hasB && areStreamsComparable();
        default: return false;
    }
}

// The first pass fills the right and bottom lists from stream A, or from B when B is shown alone.
// The second fills the split layout's second list with B's labels. These are the right-strip
// labels when the plots are stacked and the bottom-strip labels when they sit side by side.
void CAnalysisGraph::fillStripLabels (bool second)
{
    auto& right = sharedRightStripLabels();
    auto& bottom = sharedBottomStripLabels();
    auto& secondStrip = sharedSecondStripLabels();
    if (! second)
    {
        const bool a = layout != 2;
        fillRightLabels (a, right);
        fillBottomLabels (a, bottom);
    }
    else if (legendPosition == 0)
    {
        fillRightLabels (false, secondStrip);
    }
    else
    {
        fillBottomLabels (false, secondStrip);
    }
}

// secondLabelsFilled tells whether paint has already filled the second list. On the direct path it
// is filled here, before drawDataLayers reads it for the split layout's grid lines.
void CAnalysisGraph::drawBackdrop (juce::Graphics& g, bool secondLabelsFilled)
{
    g.fillAll (graphStyle.background);

    const auto& right = sharedRightStripLabels();
    const auto& bottom = sharedBottomStripLabels();
    const bool rotated = frequencyAxisVertical == 1;
    // Each plot background goes through drawLayer, so fillPlotBackground's layerExtent is the
    // rotated plot.
    auto background = [this, &g, rotated] (juce::Rectangle<int> area) { drawLayer (g, area, rotated, [this] (juce::Graphics& lg) { drawPlotBackground (lg); }); };

    drawBottomStripLabels (g, bottom, areas.bottomStripA);
    drawRightStripLabels (g, right, areas.rightStripA);
    background (areas.plotA);
    if (layout != 3)
        return;

    background (areas.plotB);
    if (! secondLabelsFilled)
        fillStripLabels (true);
    if (legendPosition == 0)
        drawRightStripLabels (g, sharedSecondStripLabels(), areas.rightStripB);
    else
        drawBottomStripLabels (g, sharedSecondStripLabels(), areas.bottomStripB);
}

// Writes everything drawBackdrop draws from into backdropKey, replacing its content because the
// stream is not appended. The data are the layout, margin and legend flag, the six plot and strip
// rectangles, and every field of the three label lists. The cache then adds the device scale,
// offset, size and pixel format.
void CAnalysisGraph::writeBackdropKey()
{
    juce::MemoryOutputStream key (backdropKey, false);
    for (const int v : { layout, margin, (int) legendVisible })
        key.writeInt (v);
    for (const auto& r : { areas.plotA, areas.plotB, areas.rightStripA, areas.rightStripB, areas.bottomStripA, areas.bottomStripB })
        for (const int v : { r.getX(), r.getY(), r.getWidth(), r.getHeight() })
            key.writeInt (v);
    for (const auto* list : { &sharedRightStripLabels(), &sharedBottomStripLabels(), &sharedSecondStripLabels() })
    {
        key.writeBool (list->twoRows);
        key.writeBool (list->timeFormat);
        key.writeString (list->unit);
        key.writeInt (list->labels.size());
        for (const auto& label : list->labels)
        {
            key.writeFloat (label.position);
            key.writeDouble (label.value);
            key.writeInt (label.decimals);
            key.writeFloat (label.span);
            // Eight flags packed one bit each into a byte, showValue at bit 0 through decade at
            // bit 7.
            key.writeByte ((char) ((label.showValue ? 1 : 0) | (label.isMajor ? 2 : 0) | (label.isMinor ? 4 : 0)
                                   | (label.isHighlighted ? 8 : 0) | (label.appendText ? 16 : 0) | (label.spanBar ? 32 : 0)
                                   | (label.priority ? 64 : 0) | (label.decade ? 128 : 0)));
            key.writeString (label.text);
        }
    }
}

void CAnalysisGraph::paint (juce::Graphics& g)
{
    // Both times are in seconds from the high-resolution millisecond counter.
    lastFrameTime = frameTime;
    frameTime = juce::Time::getMillisecondCounterHiRes() / 1000.0;

    auto& right = sharedRightStripLabels();
    auto& bottom = sharedBottomStripLabels();
    auto& secondStrip = sharedSecondStripLabels();
    // Cleared on every paint with their storage kept, since every graph of the process shares the
    // lists.
    right.clear();
    bottom.clear();
    secondStrip.clear();

    const bool hasA = hasStreamAData();
    const bool hasB = hasStreamBData();
    // The result is unused here.
    isStreamAInBands();

    if (! isLayoutDrawable (hasA, hasB))
    {
        g.fillAll (graphStyle.background);
        if (messageVisible)
            drawMessageBox (g);
        return;
    }

    fillStripLabels (false);
    // Without the backdrop cache everything is drawn straight into g, legends included.
    if (! backdropCached)
    {
        drawBackdrop (g, false);
        drawDataLayers (g, true);
        if (messageVisible)
            drawMessageBox (g);
        return;
    }

    // The second list must be filled before the key is written, so that the backdrop key covers
    // it.
    if (layout == 3)
        fillStripLabels (true);
    writeBackdropKey();
    // The message box may lie over the legends: the frame then holds them.
    const bool legendsApart = legendsOverFrame && ! messageVisible;
    auto drawFrame = [this, legendsApart] (juce::Graphics& fg) {
        // drawBackdrop gets true because the second list is already filled above.
        backdrop.paint (fg, getLocalBounds(), backdropKey, [this] (juce::Graphics& bg) { drawBackdrop (bg, true); });
        drawDataLayers (fg, ! legendsApart);
        if (messageVisible)
            drawMessageBox (fg);
    };

    bool framed = false;
    {
        juce::MemoryOutputStream key (frameKey, false);
        // The frame key starts with the backdrop key, so any backdrop change also misses the frame
        // image.
        key.write (backdropKey.getData(), backdropKey.getSize());
        key.writeBool (messageVisible);
        key.writeString (messageVisible ? messageText : juce::String());
        key.writeBool (drawOrderSwapped);
        // The && stops writeFrameKey from being called when legends lie over the frame while the
        // message shows. In that case nothing is cached and the whole frame, legends included, is
        // drawn directly beneath the message box.
        framed = (legendsApart || ! legendsOverFrame) && writeFrameKey (key);
    }
    if (framed)
        frame.paint (g, getLocalBounds(), frameKey, drawFrame);
    else
        drawFrame (g);
    // Legends over the frame are drawn on top of it in every paint, outside the cached image.
    if (legendsApart)
        drawLegendLayers (g);
}

// Order per plot: stream layer, grid lines, legends, front layer. The overlaid layout draws its
// legends before its grid lines. In the split layout both plots draw their lines along the second
// strip's axis from the second list.
void CAnalysisGraph::drawDataLayers (juce::Graphics& g, bool withLegends)
{
    auto& right = sharedRightStripLabels();
    auto& bottom = sharedBottomStripLabels();
    auto& secondStrip = sharedSecondStripLabels();
    // The split layout's second strip takes the place of the list it shares with the first.
    const auto& gridRight = layout == 3 && legendPosition == 0 ? secondStrip : right;
    const auto& gridBottom = layout == 3 && legendPosition == 1 ? secondStrip : bottom;

    if (layout == 1 || layout == 2)
    {
        const bool a = layout == 1;
        drawStreamLayer (g, areas.plotA, a ? &CAnalysisGraph::drawStreamA : &CAnalysisGraph::drawStreamB, 0);
        drawGridLines (g, gridRight, gridBottom, areas.plotA, true, true);
        if (withLegends)
            drawLegendLayers (g);
        drawStreamLayer (g, areas.plotA, a ? &CAnalysisGraph::drawFrontLayerA : &CAnalysisGraph::drawFrontLayerB, 0);
    }
    else if (layout == 4)
    {
        drawStreamLayersInOrder (g, areas.plotA, &CAnalysisGraph::drawStreamA, &CAnalysisGraph::drawStreamB);
        if (withLegends)
            drawLegendLayers (g);
        drawGridLines (g, gridRight, gridBottom, areas.plotA, true, true);
        drawStreamLayersInOrder (g, areas.plotA, &CAnalysisGraph::drawFrontLayerA, &CAnalysisGraph::drawFrontLayerB);
    }
    else
    {
        drawStreamLayer (g, areas.plotA, &CAnalysisGraph::drawStreamA, 0);
        drawStreamLayer (g, areas.plotB, &CAnalysisGraph::drawStreamB, 0);
        if (withLegends)
            drawLegendLayers (g);
        drawGridLines (g, gridRight, gridBottom, areas.plotA, true, true);
        drawGridLines (g, gridRight, gridBottom, areas.plotB, true, true);
        drawStreamLayer (g, areas.plotA, &CAnalysisGraph::drawFrontLayerA, 0);
        drawStreamLayer (g, areas.plotB, &CAnalysisGraph::drawFrontLayerB, 0);
    }
}

// Legends pass through drawStreamLayer too, so they rotate with the frequency axis like the plots.
void CAnalysisGraph::drawLegendLayers (juce::Graphics& g)
{
    if (! legendVisible)
        return;
    const auto& gridRight = layout == 3 && legendPosition == 0 ? sharedSecondStripLabels() : sharedRightStripLabels();
    const auto& gridBottom = layout == 3 && legendPosition == 1 ? sharedSecondStripLabels() : sharedBottomStripLabels();
    const bool rotated = frequencyAxisVertical == 1;
    auto legendBackground = [this, &g, rotated] (juce::Rectangle<int> area) { drawLayer (g, area, rotated, [this] (juce::Graphics& lg) { drawLegendBackground (lg); }); };

    if (layout == 1 || layout == 2)
    {
        legendBackground (areas.legendStripA);
        if (legendFrameVisible)
            drawLegendGridLines (g, gridRight, gridBottom, areas.legendStripA);
        drawStreamLayer (g, areas.legendStripA, layout == 1 ? &CAnalysisGraph::drawLegendA : &CAnalysisGraph::drawLegendB, 0);
    }
    else if (layout == 4)
    {
        legendBackground (areas.legendStripA);
        if (legendFrameVisible)
            drawLegendGridLines (g, gridRight, gridBottom, areas.legendStripA);
        drawStreamLayersInOrder (g, areas.legendStripA, &CAnalysisGraph::drawLegendA, &CAnalysisGraph::drawLegendB);
    }
    else
    {
        legendBackground (areas.legendStripA);
        legendBackground (areas.legendStripB);
        if (legendFrameVisible)
        {
            drawLegendGridLines (g, gridRight, gridBottom, areas.legendStripA);
            drawLegendGridLines (g, gridRight, gridBottom, areas.legendStripB);
        }
        drawStreamLayer (g, areas.legendStripA, &CAnalysisGraph::drawLegendA, 0);
        drawStreamLayer (g, areas.legendStripB, &CAnalysisGraph::drawLegendB, 0);
    }
}

// Text is centred when this strip lies between side-by-side plots, or when the frequency axis is
// horizontal and a legend is shown. Otherwise the text starts 3 px past the tick.
void CAnalysisGraph::drawRightStripLabels (juce::Graphics& g, const SGraphLabelList& list, juce::Rectangle<int> strip)
{
    const juce::Font font (axisLabelFontHeight);
    const float fh = font.getHeight() * 0.9f;
    const int x = strip.getX(), y = strip.getY(), w = strip.getWidth(), h = strip.getHeight();
    const bool betweenPlots = layout == 3 && legendPosition == 1;
    const bool centred = betweenPlots || (frequencyAxisVertical != 1 && legendVisible);
    const int offset = centred ? 0 : graphStyle.tickLength + 3;

    auto& placed = sharedPlacedLabels();
    // Fills the shared placed vector with the labels that fit and their tops in the strip; it is
    // reused by every strip.
    placeRightStripLabels (list, h, margin, fh, placed);
    g.setFont (font);
    for (const auto& p : placed)
    {
        g.setColour (p.priority ? graphStyle.priorityLabelText : graphStyle.labelText);
        g.drawFittedText (p.text, x + offset, y + p.top, w, (int) fh,
                          centred ? juce::Justification::centred : juce::Justification::centredLeft, 1);
        if (graphStyle.tickLength > 0)
        {
            // Positions count up from the bottom. With a strip 200 high, 0.25 puts the tick at 150
            // and 0 at 200, which the next line clamps to the strip's last row, 199.
            const float yc = (float) h - list.labels[p.index].position * (float) h;
            const int tickY = std::min (y + h - 1, (int) ((float) y + yc + 0.5f));
            g.setColour (graphStyle.majorLine);
            g.fillRect (x, tickY, graphStyle.tickLength, 1);
            // Between two plots a second tick, one pixel shorter, points at the other plot from
            // the strip's right edge.
            if (betweenPlots)
                g.fillRect (x + w - (graphStyle.tickLength - 1), tickY, graphStyle.tickLength - 1, 1);
        }
    }
}

void CAnalysisGraph::drawBottomStripLabels (juce::Graphics& g, const SGraphLabelList& list, juce::Rectangle<int> strip)
{
    const juce::Font font (axisLabelFontHeight);
    const int x = strip.getX(), y = strip.getY(), w = strip.getWidth(), h = strip.getHeight();
    const int tick = graphStyle.tickLength;
    const bool betweenStackedPlots = layout == 3 && legendPosition == 0;
    auto& placed = sharedPlacedLabels();
    g.setFont (font);

    if (list.twoRows)
    {
        placeBottomStripLabelsInTwoRows (list, w, font, placed);
        // Two rows share the height left after the tick room at top and bottom. Height 30 and tick
        // 4 give rows 12 high, starting at 3 and 15.
        const float rowHeight = (float) (h - 2 * (tick - 1)) * 0.5f;
        for (const auto& p : placed)
        {
            const int rowTop = (int) ((float) (tick - 1) + (float) p.row * rowHeight);
            g.setColour (graphStyle.labelText);
            g.drawFittedText (p.text, x + (int) p.left, y + rowTop, (int) std::ceil (p.width), (int) rowHeight,
                              juce::Justification::centred, 1);

            const auto& label = list.labels[p.index];
            const int tickX = x + (int) (p.axisX + 0.5f);
            // Two-row ticks are 2 px shorter than the tick length and never negative. A span bar
            // runs under the tick, centred on it, span times the strip's width long.
            const int tickHeight = std::max (0, tick - 2);
            const float barWidth = label.span * (float) w;
            g.setColour (graphStyle.majorLine);
            g.fillRect (tickX, y, 1, tickHeight);
            if (label.spanBar)
                g.fillRect (juce::Rectangle<float> ((float) tickX - barWidth / 2.0f, (float) (y + tickHeight), barWidth, 1.0f));
            // A strip between stacked plots mirrors its ticks and span bars at its bottom edge,
            // for the plot below.
            if (betweenStackedPlots)
            {
                g.fillRect (tickX, y + h - tickHeight, 1, tickHeight);
                if (label.spanBar)
                    g.fillRect (juce::Rectangle<float> ((float) tickX - barWidth / 2.0f, (float) (y + h - tickHeight - 1), barWidth, 1.0f));
            }
        }
        return;
    }

    placeBottomStripLabelsInOneRow (list, w, font, placed);
    // Between stacked plots one-row text is centred on the whole strip height; otherwise it hangs
    // 2 px below the ticks.
    const int textTop = betweenStackedPlots ? 0 : tick + 2;
    const auto justification = betweenStackedPlots ? juce::Justification::centred : juce::Justification::centredTop;
    for (const auto& p : placed)
    {
        g.setColour (graphStyle.labelText);
        g.drawFittedText (p.text, x + (int) p.left, y + textTop, (int) std::ceil (p.width), h, justification, 1);
        if (tick > 0)
        {
            // Clamped to the strip's last column, so a label at position 1 still shows its tick.
            const int tickX = std::min (x + (int) (p.axisX + 0.5f), x + w - 1);
            g.setColour (graphStyle.majorLine);
            g.fillRect (tickX, y, 1, tick);
            if (betweenStackedPlots)
                g.fillRect (tickX, y + h - tick, 1, tick);
        }
    }
}

void CAnalysisGraph::drawGridLines (juce::Graphics& g, const SGraphLabelList& right, const SGraphLabelList& bottom,
                                    juce::Rectangle<int> area, bool verticalLines, bool horizontalLines)
{
    const float x = (float) area.getX(), y = (float) area.getY(), w = (float) area.getWidth(), h = (float) area.getHeight();
    const float glowWidth = graphStyle.glowWidth;

    // Highlighted wins over major, major over minor; a label with none of the three draws no line
    // and returns false.
    auto lineColour = [this] (const SGraphLabel& label, juce::Colour& colour) {
        if (label.isHighlighted)
            colour = graphStyle.highlightLine;
        else if (label.isMajor)
            colour = graphStyle.majorLine;
        else if (label.isMinor)
            colour = graphStyle.minorLine;
        else
            return false;
        return true;
    };

    if (verticalLines)
        for (const auto& label : bottom.labels)
        {
            const float p = label.position * w;
            const int pixel = (int) (p + 0.5f);
            juce::Colour colour;
            // Lines rounding onto the area's first or last pixel are skipped, so they never cover
            // the plot's edge: with width 200 only pixels 1 to 198 draw.
            if (! (pixel > 0 && pixel < (int) w - 1) || ! lineColour (label, colour))
                continue;
            const float lineX = x + p;
            // The glow band, glowWidth wide, is centred on the line, its left edge kept at 0 or
            // more.
            if (label.isHighlighted)
                fillGridGlow (g, graphStyle.highlightGlow,
                              { std::max (0.0f, lineX - glowWidth / 2.0f + 0.5f), y, glowWidth, h }, true);
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (lineX, y, 1.0f, h));
        }

    if (horizontalLines)
        for (const auto& label : right.labels)
        {
            // Flipped so that position 0 is the area's bottom.
            const float p = h - label.position * h;
            const int pixel = (int) (p + 0.5f);
            juce::Colour colour;
            if (! (pixel > 0 && pixel < (int) h - 1) || ! lineColour (label, colour))
                continue;
            if (label.isHighlighted)
            {
                // The horizontal glow is centred on the rounded pixel with its top kept at the
                // area's top, while the line itself lies at the unrounded y + p.
                const float c = y + (float) pixel;
                fillGridGlow (g, graphStyle.highlightGlow, { x, std::max (y, c - glowWidth / 2.0f), w, glowWidth }, false);
            }
            g.setColour (colour);
            g.fillRect (juce::Rectangle<float> (x, y + p, w, 1.0f));
        }
}

void CAnalysisGraph::drawLegendGridLines (juce::Graphics& g, const SGraphLabelList& right, const SGraphLabelList& bottom,
                                          juce::Rectangle<int> strip)
{
    // A legend beside the plots carries the value lines across, one below them the frequency lines.
    drawGridLines (g, right, bottom, strip, legendPosition == 1, legendPosition == 0);
}

// A 45 px high box, 100 px in from each side and centred vertically, with its text centred and
// clipped.
void CAnalysisGraph::drawMessageBox (juce::Graphics& g)
{
    const juce::Rectangle<float> box (100.0f, (float) ((getHeight() - 45) / 2), (float) (getWidth() - 200), 45.0f);
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xcc));
    g.fillRoundedRectangle (box, 22.0f);
    g.setColour (juce::Colour (0xfff5f5f5u));
    g.setFont (juce::Font (18.0f, juce::Font::plain));
    g.drawText (messageText, box, juce::Justification::centred, true);
}

bool CAnalysisGraph::isIsolationOverlayBusy() const
{
    // Both overlays exist once this passes; the pointer is busy while any edge of an interactive
    // overlay is active.
    if (! hasIsolationOverlays())
        return false;
    for (auto* overlay : { firstIsolationOverlay.get(), secondIsolationOverlay.get() })
        if (overlay->isInteractive())
            for (int i = 0; i < IsolationFilterOverlay::numEdges; ++i)
                if (overlay->getEdge (i).active)
                    return true;
    return false;
}

void CAnalysisGraph::drawHoverReadouts (juce::Graphics& g)
{
    if (! hoverReadoutEnabled || isIsolationOverlayBusy())
        return;

    const bool hasA = hasStreamAData();
    const bool hasB = hasStreamBData();
    if (! isLayoutDrawable (hasA, hasB))
        return;

    const auto point = getPointerPosition() + readoutOffset;
    // Readouts are never rotated and use the plot's own coordinates; inThisPlot marks the plot
    // under the pointer, the only one that gets the text box.
    auto readout = [this, &g] (juce::Rectangle<int> plot, juce::Point<int> relative, bool inThisPlot, bool second) {
        drawLayer (g, plot, false, [this, relative, inThisPlot, second] (juce::Graphics& lg) { drawHoverReadout (lg, 0, relative, inThisPlot, second); });
    };

    if (layout != 3)
    {
        if (areas.plotA.contains (point))
            readout (areas.plotA, point - areas.plotA.getPosition(), true, false);
    }
    else if (areas.plotA.contains (point))
    {
        const auto relative = point - areas.plotA.getPosition();
        readout (areas.plotA, relative, true, false);
        readout (areas.plotB, relative, false, true);
    }
    else if (areas.plotB.contains (point))
    {
        const auto relative = point - areas.plotB.getPosition();
        readout (areas.plotA, relative, false, false);
        readout (areas.plotB, relative, true, true);
    }
}

void CAnalysisGraph::paintOverChildren (juce::Graphics& g)
{
    drawHoverReadouts (g);

    // Layout 0 draws no border; a fully transparent border colour skips it too.
    if (layout != 0 && graphStyle.plotBorder.getAlpha() > 0)
    {
        g.setColour (graphStyle.plotBorder);
        g.drawRect (areas.plotA.toFloat(), 1.0f);
        if (layout == 3)
            g.drawRect (areas.plotB.toFloat(), 1.0f);
    }

    if (fadeLevel > 0.0f)
    {
        // Each paint halves the level and stops at 0.05 or below. From 1 it fills at alpha 255,
        // 128, 64, 32 and 16, and then the level is 0.
        const auto alpha = fadeLevel >= 1.0f ? 255 : (int) std::lround (fadeLevel * 255.0f);
        g.fillAll (graphStyle.background.withAlpha ((juce::uint8) alpha));
        fadeLevel *= 0.5f;
        if (fadeLevel <= 0.05f)
            fadeLevel = 0.0f;
    }
}

juce::Rectangle<float> CAnalysisGraph::readoutBoxBounds (juce::Point<int> point, juce::Rectangle<int> clip, float tw, float fh)
{
    const float px = (float) point.x, py = (float) point.y;
    const float cx = (float) clip.getX(), cw = (float) clip.getWidth();
    const float bw = tw + 10.0f, bh = fh + 10.0f;

    // The box starts 5 px above and right of the point. With text 60 wide and 12 high the box is
    // 70 by 22, so a point at y 50 puts its top at 24.
    float top = py - 5.0f - bh + 1.0f;
    float left;
    // Too close to the top: the box moves below the point, to its left, or to its right when the
    // left has less than 3 px.
    if (top < 3.0f)
    {
        top = py + 5.0f;
        left = px - 5.0f - bw;
        if (left < 3.0f)
            left = px + 5.0f;
    }
    else
    {
        // Above the point the box goes right unless it would reach within 3 px of the clip's
        // width, and then to the left.
        left = px + 5.0f + bw > cw - 3.0f ? px - 5.0f - bw : px + 5.0f;
    }
    // Finally kept inside the clip horizontally; a box wider than the clip is aligned to its left
    // edge.
    left = std::clamp (left, cx, std::max (cx, cx + cw - bw));
    return { left, top, bw, bh };
}

void CAnalysisGraph::drawReadoutBox (juce::Graphics& g, juce::Point<int> point, const juce::String& text)
{
    const juce::Font font (graphStyle.readoutFontHeight);
    const float tw = font.getStringWidthFloat (text), fh = font.getHeight();
    const auto box = readoutBoxBounds (point, layerExtent (g), tw, fh);

    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0x80));
    g.fillRoundedRectangle (box, 3.5f);
    g.setColour (juce::Colours::white);
    g.setFont (font);
    // The text sits inside the 5 px padding readoutBoxBounds adds on each side.
    g.drawText (text, juce::Rectangle<float> (box.getX() + 5.0f, box.getY() + 5.0f, tw, fh), juce::Justification::centredLeft, true);
}

void CAnalysisGraph::drawCrosshair (juce::Graphics& g, juce::Point<int> point, bool isSecondPlot, bool arrangement)
{
    const auto clip = layerExtent (g).toFloat();
    const float px = (float) point.x, py = (float) point.y;
    const float gap = 1.5f, arm = (float) graphStyle.crosshairArm;
    const auto near = graphStyle.crosshairNear, far = graphStyle.crosshairFar;

    // The split arms point away from the readout box's side: down and right in the first plot,
    // up and right in the second plot of a stacked pair, down and left beside a side-by-side one.
    const bool splitUp = isSecondPlot && ! arrangement;
    const bool splitLeft = isSecondPlot && arrangement;

    // Empty rectangles are skipped, so arms with no room draw nothing.
    auto fill = [&g] (juce::Rectangle<float> r, juce::Colour c) {
        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
        {
            g.setColour (c);
            g.fillRect (r);
        }
    };
    // One arm from the gap to the edge at distance `length` along (dx, dy), split or whole.
    auto drawArm = [&] (float dx, float dy, float length, bool split) {
        // Turns the distances from..to along the arm's direction into a one-pixel-wide rectangle
        // on the correct side of the point.
        auto segment = [&] (float from, float to) {
            const float a = std::min (from, to), b = std::max (from, to);
            return dx != 0.0f ? juce::Rectangle<float> (px + dx * (dx > 0 ? a : b), py, b - a, 1.0f)
                              : juce::Rectangle<float> (px, py + dy * (dy > 0 ? a : b), 1.0f, b - a);
        };
        if (! split)
        {
            fill (segment (gap, length), near);
            return;
        }
        // A split arm uses the near colour up to the arm length and the far colour beyond it. When
        // the edge is nearer than the arm length, the far part is empty.
        fill (segment (gap, std::min (arm, length)), near);
        fill (segment (arm, length), far);
    };

    // Up and left arms split only in a second plot, down and right arms only otherwise;
    // arrangement picks up for a stacked pair and left for a side-by-side one.
    drawArm (0.0f, -1.0f, py - clip.getY(), splitUp);
    drawArm (0.0f, 1.0f, clip.getBottom() - py, ! splitUp);
    drawArm (-1.0f, 0.0f, px - clip.getX(), splitLeft);
    drawArm (1.0f, 0.0f, clip.getRight() - px, ! splitLeft);
}

void CAnalysisGraph::drawReadout (juce::Graphics& g, juce::Point<int> point, const juce::String& text, bool pointerInThisPlot,
                                  bool isSecondPlot, bool arrangement)
{
    drawCrosshair (g, point, isSecondPlot, arrangement);
    if (pointerInThisPlot && text.isNotEmpty())
        drawReadoutBox (g, point, text);
}

void CAnalysisGraph::fillPlotBackground (juce::Graphics& g)
{
    const auto clip = layerExtent (g).toFloat();
    // A vertical gradient over the whole layer: top shade at the top, inner shade at the middle
    // and outer shade at the bottom.
    juce::ColourGradient gradient (graphStyle.plotShadeTop, 0.0f, clip.getY(), graphStyle.plotShadeOuter, 0.0f, clip.getBottom(), false);
    gradient.addColour (0.5, graphStyle.plotShadeInner);
    g.setGradientFill (gradient);
    g.fillRect (clip);
}

void CAnalysisGraph::fillBipolarPlotBackground (juce::Graphics& g)
{
    const auto clip = layerExtent (g).toFloat();
    // Outer shade at both ends and inner shade held between a quarter and three quarters of the
    // height, for a plot centred on zero.
    juce::ColourGradient gradient (graphStyle.plotShadeOuter, 0.0f, clip.getY(), graphStyle.plotShadeOuter, 0.0f, clip.getBottom(), false);
    gradient.addColour (0.25, graphStyle.plotShadeInner);
    gradient.addColour (0.75, graphStyle.plotShadeInner);
    g.setGradientFill (gradient);
    g.fillRect (clip);
}

} // namespace zanalysis
