/*
 * Draws a level strip: two-channel peak and RMS bars that rise at once and fall by a fixed step,
 * latching clip lamps, numeric read-outs coloured against a threshold, and a decibel scale that
 * switches between full and zoomed ranges and writes that choice to a parameter. Each part maps
 * its own values to pixels and repaints when set. Clicks reach listeners through a bail-out
 * checker, so a listener may delete the component during the call.
 */
#include "ui/meters/LevelMeters.h"

#include "analysis/AnalysisTypes.h"
#include "core/BaseFonts.h"
#include "ui/services/Fonts.h"

#include <algorithm>
#include <cmath>

namespace korvix
{

namespace
{
// Meter's level arrays hold two entries; any other channel index is dropped before indexing.
bool isMeterChannel (int channel) noexcept { return channel == 0 || channel == 1; }
}

//==============================================================================
Meter::Meter()
{
    setColour (backgroundColourId, juce::Colour (0xFF000000));
    setColour (peakColourId, juce::Colour (0xFF006400));
    setColour (rmsColourId, juce::Colour (0xFF90EE90));
    setColour (overColourId, juce::Colour (0xFFFF0000));
}

// Example with a step of 1: level -6 and input -20 give -7, then -8, one step per update until the
// level is at or below fallFloor, where it stays; with falling off the input is taken as is.
void Meter::store (float& level, float decibels) const noexcept
{
    // An equal level holds: falling by one step and rising back on the next update would make
    // a steady signal flicker. NaN compares false, so it lets the level fall.
    if (! fallEnabled || decibels >= level)
        level = decibels;
    else if (level > fallFloor)
        level -= fallPerUpdate;
}

void Meter::setPeak (int channel, double value)
{
    if (! isMeterChannel (channel))
        return;
    // Mode 3 values are already decibels and are stored as given; others are linear amplitudes,
    // e.g. 0.5 gives about -6.0 dB and 0 gives -inf.
    const float decibels = mode == 3 ? (float) value : 20.0f * std::log10 (std::abs ((float) value));
    store (peak[(size_t) channel], decibels);
    repaint();
}

void Meter::setRms (int channel, double value)
{
    if (! isMeterChannel (channel))
        return;
    // RMS is converted from linear amplitude in every mode, mode 3 included.
    store (rms[(size_t) channel], 20.0f * std::log10 (std::abs ((float) value)));
    repaint();
}

void Meter::clearLevels()
{
    peak.fill (fallFloor);
    rms.fill (fallFloor);
    repaint();
}

void Meter::setRange (float low, float high)
{
    // A reversed pair collapses to an empty range at high, e.g. -10 and -20 both become -20, which
    // levelToPixels draws at zero height.
    rangeLow = low > high ? high : low;
    rangeHigh = high;
    repaint();
}

void Meter::setChannelCount (int count)
{
    channelCount = count;
    repaint();
}

void Meter::setLoudnessMode()
{
    mode = 3;
    repaint();
}

void Meter::setThreshold (float level)
{
    threshold = level;
    thresholdEnabled = true;
    repaint();
}

void Meter::setOverHighlight()
{
    overHighlight = true;
    repaint();
}

int Meter::levelToPixels (float level) const noexcept
{
    const auto lo = (float) rangeLow;
    const auto span = (float) (rangeHigh - rangeLow);
    const auto height = (float) getHeight();
    // An empty or NaN span would divide by zero, so every level maps to 0.
    if (! (span > 0.0f))
        return 0;
    // Example: range -60 to 0 and height 200 map -15 dB to 45 / 60 * 200 = 150 px; levels above 0
    // are capped at 200.
    const float pixels = (level - lo) / span * height;
    if (! (pixels > 0.0f)) // below the range, -inf and NaN alike
        return 0;
    return (int) std::min (pixels, height);
}

void Meter::mouseDown (const juce::MouseEvent&)
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.meterClicked (this); });
}

void Meter::paint (juce::Graphics& g)
{
    // A count under one would divide by zero in the column width.
    if (channelCount < 1)
        return;

    const int height = getHeight();
    const int columnWidth = getWidth() / channelCount;
    // Each bar leaves a 2 px gap at its column's right edge and has no width when the column is 2
    // px or narrower.
    const auto barWidth = (float) (columnWidth - std::min (columnWidth, 2));
    const auto h = (float) height;
    const int t = levelToPixels (threshold);

    const auto trough = findColour (backgroundColourId).withAlpha ((juce::uint8) 0x80);
    const auto peakColour = findColour (peakColourId);
    const auto rmsColour = findColour (rmsColourId);
    const auto overColour = findColour (overColourId);

    float x = 0.0f;
    // The level arrays hold two channels; further columns stay empty.
    for (int i = 0; i < std::min (channelCount, 2); ++i, x += (float) columnWidth)
    {
        const int p = levelToPixels (peak[(size_t) i]);
        // Over means the peak bar reaches at least one pixel past the threshold line, e.g.
        // threshold at 150 px and peak at 151 px.
        const bool over = thresholdEnabled && p - t >= 1;

        // Only the trough tint depends on the highlight option; the split bar below is drawn
        // whenever the peak is over.
        g.setColour (over && overHighlight ? overColour.withAlpha ((juce::uint8) 0x54) : trough);
        g.fillRoundedRectangle (x, 0.0f, barWidth, h, 3.0f);

        if (over)
        {
            // The over section reaches 10 px under the threshold line and the peak bar's square
            // top covers that, so the two meet at a straight edge on the line.
            g.setColour (overColour);
            g.fillRoundedRectangle (x, h - (float) p, barWidth, (float) (p - t + 10), 3.0f);
            g.setColour (peakColour);
            g.fillRoundedRectangle (x, h - (float) t, barWidth, (float) t, 3.0f);
            g.fillRect (x, h - (float) t, barWidth, 10.0f);
        }
        else
        {
            g.setColour (peakColour);
            g.fillRoundedRectangle (x, h - (float) p, barWidth, (float) p, 3.0f);
        }

        // Only mode 2 draws the RMS bar, on top of the peak bar.
        if (mode == 2)
        {
            const int r = levelToPixels (rms[(size_t) i]);
            g.setColour (rmsColour);
            g.fillRoundedRectangle (x, h - (float) r, barWidth, (float) r, 3.0f);
        }
    }
}

//==============================================================================
MeterClip::MeterClip() = default;

void MeterClip::setChannelCount (int count)
{
    // The lamp array holds maxChannels entries, so the count is clamped to keep paint in bounds;
    // any count change clears every lamp.
    channelCount = std::clamp (count, 0, maxChannels);
    clipped.fill (false);
    repaint();
}

void MeterClip::setPeak (int channel, float value)
{
    // A lamp latches on any value whose magnitude exceeds 1 and stays lit until reset or a click.
    if (channel >= 0 && channel < maxChannels && std::abs (value) > 1.0f)
        clipped[(size_t) channel] = true;
    repaint();
}

void MeterClip::reset()
{
    clipped.fill (false);
    repaint();
}

void MeterClip::mouseDown (const juce::MouseEvent&)
{
    reset();
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.clipClicked (this); });
}

void MeterClip::paint (juce::Graphics& g)
{
    if (channelCount < 1)
        return;
    const int columnWidth = getWidth() / channelCount;
    const auto width = (float) (columnWidth - std::min (columnWidth, 2));
    for (int i = 0; i < channelCount; ++i)
    {
        g.setColour (juce::Colour (clipped[(size_t) i] ? onColour : offColour));
        g.fillRoundedRectangle ((float) (i * columnWidth), 0.0f, width, (float) getHeight(), 2.0f);
    }
}

//==============================================================================
MeterValue::MeterValue() : MeterValue (juce::String()) {}

MeterValue::MeterValue (const juce::String& text) : juce::Label ({}, text)
{
    setFont (Fonts::getMono18());
    setJustificationType (juce::Justification::centred);
    // The strip's read-outs are 32 px wide and overlap by 2: narrow side margins keep two of
    // them apart, and squeezing rather than cutting keeps every level down to "-180.0" whole.
    setBorderSize ({ 0, 3, 0, 3 });
    setMinimumHorizontalScale (0.5f);
}

juce::String MeterValue::textFor (float value)
{
    // Non-finite values and values below lowestShown read as a dash; the rest show one decimal,
    // e.g. -12.34 as -12.3.
    if (! std::isfinite (value) || value < lowestShown)
        return "-";
    return juce::String (value, 1);
}

void MeterValue::setValue (float value)
{
    // Without a threshold set, the normal colour is used for every value.
    setColour (juce::Label::textColourId, thresholdEnabled && value >= threshold ? overColour : normalColour);
    setText (textFor (value), juce::dontSendNotification);
}

void MeterValue::setNormalColour (juce::Colour colour)
{
    normalColour = colour;
    repaint();
}

void MeterValue::setOverColour (juce::Colour colour)
{
    overColour = colour;
    repaint();
}

void MeterValue::setThreshold (float level)
{
    threshold = level;
    thresholdEnabled = true;
    repaint();
}

void MeterValue::mouseUp (const juce::MouseEvent&)
{
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.valueClicked (this); });
}

//==============================================================================
KorvixMeterGuide::KorvixMeterGuide (ParameterDelegate* delegate) : binding (delegate) {}

KorvixMeterGuide::~KorvixMeterGuide()
{
    // Releases the link that setParameter made, which registered this guide as the binding's
    // listener.
    binding.unbind();
}

void KorvixMeterGuide::setRange (float low, float high)
{
    rangeLow = low > high ? high : low;
    rangeHigh = high;
    repaint();
}

void KorvixMeterGuide::showZoom (bool on)
{
    zoomed = on;
    if (on)
        setRange (zoomLow, zoomHigh);
    else
        setRange (fullLow, fullHigh);
}

void KorvixMeterGuide::setZoom (bool on)
{
    // Only a change of state resets the range, so a repeated parameter value leaves the view as it
    // is.
    if (on != zoomed)
        showZoom (on);
}

void KorvixMeterGuide::setParameter (ParameterAddress address)
{
    binding.setListener (this);
    binding.bind (address);
}

void KorvixMeterGuide::setTickColours (juce::Colour left, juce::Colour right)
{
    while (tickColours.size() < 2)
        tickColours.add (juce::Colours::white);
    tickColours.set (0, left);
    tickColours.set (1, right);
    repaint();
}

void KorvixMeterGuide::setThreshold (float level)
{
    threshold = level;
    thresholdEnabled = true;
    repaint();
}

void KorvixMeterGuide::setOverColour (juce::Colour colour)
{
    overColour = colour;
    repaint();
}

void KorvixMeterGuide::parameterChanged (ParameterAddress, double value)
{
    setZoom (value != 0.0);
}

void KorvixMeterGuide::mouseUp (const juce::MouseEvent&)
{
    // The view flips before the write, so if the write comes back through parameterChanged,
    // setZoom finds the state unchanged and does nothing.
    showZoom (! zoomed);
    binding.setValue (zoomed ? 1.0 : 0.0, 0);
    juce::Component::BailOutChecker checker (this);
    listeners.callChecked (checker, [this] (Listener& l) { l.guideClicked (this); });
}

void KorvixMeterGuide::paint (juce::Graphics& g)
{
    // A range that is empty, not finite or ends at a no-value mark has no ticks to show.
    const double low = rangeLow, high = rangeHigh;
    if (! (std::isfinite (low) && std::isfinite (high) && high > low && low > zanalysis::kDecibelFloor))
        return;

    const int width = getWidth();
    // Ticks are drawn 5.5 px below their mapped row, so the tick area is 10 px shorter than the
    // component and the bottom tick lands 4.5 px above its edge.
    const int h = getHeight() - 10;
    auto font = regularBaseFont();
    font.setHeight (14.0f);
    font.setStyleFlags (juce::Font::plain);
    g.setFont (font);

    int step = 0;
    // One tick per decibel from the top down, every sixth labelled and longer: a range of -12 to 0
    // labels 0, -6 and -12.
    for (double v = high; v >= low; v -= 1.0, ++step)
    {
        const int p = (int) std::clamp ((v - low) / (high - low) * h, 0.0, (double) h);
        const int y0 = h - p + 1;
        const bool over = thresholdEnabled && v >= threshold;

        float length = 7.0f;
        if (step % 6 == 0)
        {
            // The label's box is 12 px high for a 14 px font: at the ends of the scale the text is
            // moved inside the component, which would otherwise cut it.
            auto box = juce::Rectangle<float> (0.0f, (float) (y0 - 2), (float) width, 12.0f);
            const float textTop = box.getCentreY() - font.getHeight() / 2.0f;
            const float textBottom = textTop + font.getHeight();
            // Example at the top tick: y0 is 1, the box spans -1 to 11 with centre 5, the text
            // would start at -2, so the box moves down 2 px.
            box.translate (0.0f, std::max (0.0f, -textTop) - std::max (0.0f, textBottom - (float) getHeight()));
            g.setColour (juce::Colour (labelColour));
            g.drawText (juce::String::formatted ("%0.0f", v), box, juce::Justification::centred, true);
            length = 15.0f;
        }
        // Ticks at or above the threshold grow 4 px and take the over colour on both sides.
        if (over)
            length += 4.0f;

        const float y = (float) y0 + 5.0f - 0.5f;
        g.setColour (over ? overColour : tickColours[0].withAlpha ((juce::uint8) 0xB0));
        g.drawLine (0.0f, y, length, y, 0.5f);
        g.setColour (over ? overColour : tickColours[1].withAlpha ((juce::uint8) 0xB0));
        g.drawLine ((float) width - length - 1.0f, y, (float) width, y, 0.5f);
    }
}

} // namespace korvix
