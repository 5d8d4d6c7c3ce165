/*
 * Draws one waveform view into an offscreen image and turns its mouse and drop input into listener
 * calls. Samples map to columns through the shared record's detail count, view start and points
 * per column, and the play line and loop edges are stored as columns. renderWaveform redraws the
 * image from the record's peak and mean arrays, and paint copies it and adds the zoom window or
 * thumb and the play line. Scrolling, zooming and dragging write the record, notify listeners and
 * then redraw, after checking that no listener deleted the view.
 */
#include "ui/waveform/WaveformRenderer.h"

#include "ui/services/FileLoading.h"
#include "ui/services/Fonts.h"

#include <cmath>

namespace korvix
{

namespace
{
// Wheel deltas at or below this move nothing; larger ones lose it.
constexpr double waveformWheelDeadZone = 0.007;
// Vertical wheel deltas are scaled by this before the dead zone applies, so zooming needs a raw
// deltaY above about 0.030 (0.007 / 0.23).
constexpr double waveformWheelZoomFactor = 0.23;

// Example: a delta of 0.05 gives 0.043 and -0.05 gives -0.043, so motion grows from zero just past
// the dead zone instead of jumping.
double waveformWheelStep (double delta)
{
    if (std::abs (delta) <= waveformWheelDeadZone)
        return 0.0;
    return delta > 0.0 ? delta - waveformWheelDeadZone : delta + waveformWheelDeadZone;
}

// A column far off either side of the view stays far off, without overflowing an int.
int truncateToWaveformColumn (double column)
{
    // Well inside the int range, so the cast below cannot overflow.
    constexpr double limit = 1.0e9;
    return (int) juce::jlimit (-limit, limit, column);
}

// The darker form of a colour outside the loop: each of red, green and blue scaled and
// truncated, alpha kept.
juce::Colour waveformOutsideLoopColour (juce::Colour c)
{
    // Example: a red of 210 becomes 150 (210 × 0.71428573 = 150.0000…, truncated).
    constexpr float factor = 0.71428573f;
    return juce::Colour ((juce::uint8) (c.getRed() * factor), (juce::uint8) (c.getGreen() * factor),
                         (juce::uint8) (c.getBlue() * factor), c.getAlpha());
}
} // namespace

WaveformRenderer::WaveformRenderer() = default;
WaveformRenderer::~WaveformRenderer() = default;

void WaveformRenderer::addListener (Listener* listener)
{
    listeners.add (listener); // juce::ListenerList adds each listener once
}

void WaveformRenderer::setOverviewMode()
{
    overview = true;
    repaint();
}

void WaveformRenderer::setWaveformInfo (std::shared_ptr<WaveformInfo> info)
{
    waveform = std::move (info);
    renderWaveform();
}

bool WaveformRenderer::hasViewData (const WaveformInfo* info) noexcept
{
    // No frames or no detail points: the view maths would divide by zero.
    return info != nullptr && info->getLength() > 0 && info->getDetailCount() > 0;
}

bool WaveformRenderer::isViewDataReady (const WaveformInfo* info) noexcept
{
    return hasViewData (info) && info->getState() == WaveformInfo::stateReady;
}

bool WaveformRenderer::hasWaveform() const noexcept
{
    return hasViewData (waveform.get());
}

bool WaveformRenderer::isReady() const noexcept
{
    return isViewDataReady (waveform.get());
}

bool WaveformRenderer::isComputing() const noexcept
{
    return hasWaveform() && waveform->getState() == WaveformInfo::stateComputing;
}

int WaveformRenderer::columnOfSample (const WaveformInfo& info, bool overviewView, juce::int64 samplePosition)
{
    const auto p = (double) samplePosition;
    // Samples per detail point, where hasViewData guarantees that both counts are positive.
    // Example: 1000 frames over 100 points gives 10.
    const auto samplesPerPoint = (double) info.getLength() / (double) info.getDetailCount();

    if (overviewView)
        return truncateToWaveformColumn (p / samplesPerPoint / info.getSeconds() + 0.5);

    // In the detail view, start is the first visible detail point. Continuing the example with
    // view start 0.5 and 2 points per column, sample 700 is point 70, and (70 − 50) / 2 + 0.5
    // truncates to column 10. Adding 0.5 before truncating rounds results at or above zero to the
    // nearest column.
    const auto start = (double) info.getDetailCount() * (double) info.getViewStart();
    return truncateToWaveformColumn ((p / samplesPerPoint - start) / (double) info.getPointsPerColumn() + 0.5);
}

juce::int64 WaveformRenderer::sampleOfColumn (const WaveformInfo& info, bool overviewView, int column, int viewWidth)
{
    const auto length = (double) info.getLength();

    // In the overview, the column's share of the width is scaled by the length: 1000 frames, width
    // 200 and column 50 give sample 250.
    if (overviewView)
        return (juce::int64) (length * ((double) column / (double) viewWidth));

    // Reverses columnOfSample with truncated points: in the example above, column 10 gives point 2
    // × 10 + 50 = 70 and sample 700.
    const auto firstPoint = (int) ((double) info.getDetailCount() * (double) info.getViewStart());
    const auto point = (int) ((double) info.getPointsPerColumn() * column + firstPoint);
    return (juce::int64) (point * (length / (double) info.getDetailCount()));
}

int WaveformRenderer::sampleToColumn (juce::int64 samplePosition) const
{
    return hasWaveform() ? columnOfSample (*waveform, overview, samplePosition) : -1;
}

juce::int64 WaveformRenderer::columnToSample (int column) const
{
    return hasWaveform() ? sampleOfColumn (*waveform, overview, column, getWidth()) : 0;
}

juce::int64 WaveformRenderer::loopColumn (juce::int64 samplePosition) const
{
    if (! hasWaveform())
        return 0;

    // Overview loop edges scale the sample straight onto the component width and truncate: sample
    // 250 of 1000 at width 200 is column 50.
    if (overview)
        return (juce::int64) ((double) samplePosition / (double) waveform->getLength() * getWidth());

    return sampleToColumn (samplePosition);
}

void WaveformRenderer::setPlayPosition (juce::int64 samplePosition)
{
    // A view that is not ready drops the play line without repainting, since paint draws the line
    // only when ready.
    if (! isReady())
    {
        playColumn = -1;
        return;
    }

    auto column = sampleToColumn (samplePosition);
    // Any column left of the view is stored as -1, the single no-line value that paint and the
    // comparison below test for.
    if (column < 0)
        column = -1;

    if (column == playColumn)
        return;

    // Only the old and the new line: the rest of the view is unchanged.
    if (playColumn >= 0)
        repaint (playColumn, 0, 2, getHeight());
    // Each strip is 2 pixels wide, the width that paint fills for the line.
    playColumn = column;
    if (playColumn >= 0)
        repaint (playColumn, 0, 2, getHeight());
}

void WaveformRenderer::setLoopRegion (bool startActive, juce::int64 startSample, bool endActive, juce::int64 endSample)
{
    if (! isReady())
        return;

    // The columns are worked out in the current mode and view and then cached. renderWaveform
    // shades from these cached values, and they change only here.
    const auto startColumn = loopColumn (startSample);
    const auto endColumn = loopColumn (endSample);

    // The cue editor reports the region on every drag step; an unchanged one draws nothing new.
    if (startActive == loopStartActive && endActive == loopEndActive && startColumn == loopStartColumn
        && endColumn == loopEndColumn)
        return;

    loopStartActive = startActive;
    loopEndActive = endActive;
    loopStartColumn = startColumn;
    loopEndColumn = endColumn;
    renderWaveform();
}

void WaveformRenderer::pauseRendering()
{
    renderingPaused = true;
}

void WaveformRenderer::resumeRendering()
{
    renderingPaused = false;
    renderWaveform();
}

void WaveformRenderer::renderWaveform()
{
    // While paused, nothing is drawn or repainted; resumeRendering redraws once.
    if (renderingPaused)
        return;

    if (image.isValid())
    {
        // The image is cleared even when the record is not ready, so the view shows blank rather
        // than the last drawing.
        image.clear (image.getBounds());

        if (isReady())
        {
            juce::Graphics g (image);
            const auto channels = waveform->getChannels();
            // b is the centre row: a height of 100 gives 50.
            const auto b = (float) (image.getHeight() / 2);
            // The arrays hold one entry per display column; a wider view leaves the rest empty.
            const auto columns = juce::jmin (image.getWidth(), waveform->getColumns());
            const juce::Colour base (waveColour);

            for (int x = 0; x < columns; ++x)
            {
                // The test is strict, so the edge columns themselves count as inside the loop.
                const bool outside = (loopStartActive && x < loopStartColumn) || (loopEndActive && x > loopEndColumn);
                const auto c = outside ? waveformOutsideLoopColour (base) : base;

                float peak = 0.0f, mean = 0.0f;
                // All channels fold into one envelope, taking the largest absolute peak and mean
                // across channels at this column.
                for (int ch = 0; ch < channels; ++ch)
                {
                    const float* peaks = overview ? waveform->getOverviewPeak (ch) : waveform->getViewPeak (ch);
                    const float* means = overview ? waveform->getOverviewMean (ch) : waveform->getViewMean (ch);
                    peak = juce::jmax (peak, std::abs (peaks[x]));
                    mean = juce::jmax (mean, std::abs (means[x]));
                }

                const auto fillColumn = [&] (float value, juce::Colour colour) {
                    // Each bar is centred on b and spans value × b each way: with b at 50 and
                    // value 0.5, y is 25 and h is 50. A value of 0 still gives a one-pixel centre
                    // line.
                    const auto y = (int) (b - b * value);
                    const auto h = juce::jmax (1, (int) ((b + b * value) - (float) y));
                    g.setColour (colour);
                    g.fillRect (x, y, 1, h);
                };
                // The translucent peak bar goes first so that the opaque mean bar covers its
                // middle.
                fillColumn (peak, c.withAlpha ((juce::uint8) 0x80));
                fillColumn (mean, c);
            }
        }
    }

    // Reached in every case past the pause check, even with an invalid image.
    repaint();
}

void WaveformRenderer::drawMessageBox (juce::Graphics& g, const juce::String& text) const
{
    // A band 50 pixels high, centred vertically, with a 50-pixel margin on each side.
    const juce::Rectangle<int> box (50, (getHeight() - 50) / 2, getWidth() - 100, 50);
    g.setColour (juce::Colour (0xFF000000).withAlpha ((juce::uint8) 0x52));
    g.fillRoundedRectangle (box.toFloat(), 25.0f);
    g.setColour (juce::Colour (waveColour));
    g.setFont (Fonts::getRegular20());
    g.drawText (text, box, juce::Justification::centred, true);
}

void WaveformRenderer::paint (juce::Graphics& g)
{
    if (isComputing())
    {
        drawMessageBox (g, "Calculating waveform...");
    }
    else if (isReady())
    {
        g.drawImageAt (image, 0, 0);

        const auto width = getWidth();
        // The zoom window or thumb uses the view start and 1/magnification as fractions of the
        // width, with a minimum of 10 pixels. Example: width 201, view start 0.25 and
        // magnification 4 give x 50 and w 50.
        const auto x = (int) ((double) (width - 1) * waveform->getViewStart());
        const auto w = juce::jmax (10, (int) ((1.0 / (double) waveform->getMagnification()) * (width - 1)));

        // When the window would span the whole view it is not drawn. Its x and width are still
        // stored, while y and height stay from the last drawn frame (zero before any), and
        // mouseDown hit-tests against this rectangle.
        if (w < width - 1)
        {
            zoomWindow = overview ? juce::Rectangle<int> (x, 0, w, getHeight())
                                  : juce::Rectangle<int> (x, getHeight() - thumbHeight, w, thumbHeight);
            g.setColour (juce::Colour (waveColour).withAlpha ((juce::uint8) 0x80));
            g.fillRect (zoomWindow);
            g.setColour (juce::Colour (0x99000000));
            g.drawRect (zoomWindow.toFloat(), 1.0f);
        }
        else
        {
            zoomWindow.setX (x);
            zoomWindow.setWidth (w);
        }

        if (playColumn != -1)
        {
            g.setColour (juce::Colour (playLineColour));
            g.fillRect (playColumn, 0, 2, getHeight());
        }
    }

    // Drawn last, over every other state.
    if (fileHover)
        drawMessageBox (g, "Drop audio files here..");
}

void WaveformRenderer::resized()
{
    // The new image is transparent and holds a waveform only after the next renderWaveform.
    image = getWidth() > 0 && getHeight() > 0 ? juce::Image (juce::Image::ARGB, getWidth(), getHeight(), true) : juce::Image();
}

void WaveformRenderer::notifyViewChanged()
{
    // The checker stops further listener calls if one of them deletes this component.
    listeners.callChecked (juce::Component::BailOutChecker (this), [this] (Listener& l) { l.waveformViewChanged (this); });
}

void WaveformRenderer::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (! isReady())
        return;

    const auto dx = waveformWheelStep (wheel.deltaX);
    const auto dy = waveformWheelStep (wheel.deltaY * waveformWheelZoomFactor);

    // Horizontal scrolling moves the view start by the step divided by the magnification, so the
    // same wheel motion covers less of the track when zoomed in. A positive deltaX moves the
    // window back.
    if (dx != 0.0)
        waveform->setViewStart ((float) (waveform->getViewStart() - dx / waveform->getMagnification()));
    if (dy != 0.0)
        waveform->setZoom ((float) (waveform->getZoom() + dy), juce::roundToInt (e.position.x));

    // A listener may delete this view; the safe pointer then turns null and the redraw is skipped.
    juce::Component::SafePointer<WaveformRenderer> self (this);
    notifyViewChanged();
    if (self != nullptr)
        renderWaveform();
}

void WaveformRenderer::mouseDown (const juce::MouseEvent& e)
{
    if (! isReady())
        return;

    lastMouse = e.getPosition();
    // Only a press inside the zoom window or thumb starts a drag. dragged is reset so that a plain
    // release seeks.
    grabbing = zoomWindow.contains (lastMouse);
    dragged = false;
}

void WaveformRenderer::mouseDrag (const juce::MouseEvent& e)
{
    if (! grabbing || ! isReady())
        return;

    const auto d = e.getPosition().x - lastMouse.x;
    // Moves under 2 pixels are ignored without updating lastMouse, so slow motion builds up until
    // it passes the threshold.
    if (std::abs (d) < 2)
        return;

    lastMouse = e.getPosition();
    // The view start moves by the drag's share of the width: 10 pixels at width 200 adds 0.05.
    waveform->setViewStart (waveform->getViewStart() + (float) d / (float) getWidth());
    dragged = true;

    juce::Component::SafePointer<WaveformRenderer> self (this);
    notifyViewChanged();
    if (self != nullptr)
        renderWaveform();
}

void WaveformRenderer::mouseUp (const juce::MouseEvent& e)
{
    // Decided before the flags are cleared. Any release without a drag move seeks, including a
    // press on the zoom window.
    const bool seek = isReady() && ! dragged;
    grabbing = false;
    dragged = false;

    if (seek)
    {
        // The seek uses where the press began, not where it ended.
        const auto sample = columnToSample (juce::roundToInt (e.mouseDownPosition.x));
        listeners.callChecked (juce::Component::BailOutChecker (this),
                               [this, sample] (Listener& l) { l.waveformPositionClicked (this, sample); });
    }
}

bool WaveformRenderer::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One supported file among those dragged is enough to accept the drag.
    for (const auto& f : files)
        if (isSupportedAudioFile (f))
            return true;
    return false;
}

void WaveformRenderer::fileDragEnter (const juce::StringArray&, int, int)
{
    fileHover = true;
    repaint();
}

void WaveformRenderer::fileDragExit (const juce::StringArray&)
{
    fileHover = false;
    repaint();
}

void WaveformRenderer::filesDropped (const juce::StringArray& files, int, int)
{
    juce::Component::SafePointer<WaveformRenderer> self (this);
    listeners.callChecked (juce::Component::BailOutChecker (this),
                           [this, &files] (Listener& l) { l.waveformFilesDropped (this, files); });
    // A listener may delete this view during the drop, so fileHover is touched only if the view
    // still exists.
    if (self == nullptr)
        return;
    fileHover = false;
    repaint();
}

} // namespace korvix
