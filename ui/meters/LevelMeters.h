#pragma once

#include "core/ParameterBinding.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace korvix
{

// The widgets that draw and report levels: a bar meter, a clip lamp, a numeric read-out and the
// dB scale beside the meters. They keep no audio data; their owner feeds them on the message
// thread and hears their clicks (listeners are called last added first, and a listener that
// deletes the widget stops the rest).

// Bars of one or two channels: a peak bar with an RMS bar over it (level mode) or a peak bar of
// values already in dB or LUFS (loudness mode), and an over section above a threshold.
class Meter : public juce::Component, public juce::SettableTooltipClient
{
public:
    enum ColourIds
    {
        backgroundColourId = 0x1001200, // drawn at alpha 0x80
        peakColourId = 0x1001201,
        rmsColourId = 0x1001202,
        overColourId = 0x1001203 // also the tinted trough, at alpha 0x54
    };

    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void meterClicked (Meter* meter) = 0;
    };

    static constexpr float fallPerUpdate = 0.42f;
    // A falling level stops once at or below this.
    static constexpr float fallFloor = -200.0f;

    Meter();

    // Channel 0 or 1. A level becomes dB (loudness mode keeps peaks as they come), rises at once
    // and falls by fallPerUpdate per call while the incoming value is lower.
    void setPeak (int channel, double value);
    void setRms (int channel, double value);
    // A low end above the high end is moved to the high end.
    void setRange (float low, float high);
    void setRange (juce::Range<float> range) { setRange (range.getStart(), range.getEnd()); }
    void setChannelCount (int count);
    void setLoudnessMode();
    void setThreshold (float level);
    void setOverHighlight();
    void disableFall() { fallEnabled = false; }
    // Forgets the levels the bars were falling from: the next values show as they are.
    void clearLevels();
    void addListener (Listener* listener) { listeners.add (listener); }

    float getPeak (int channel) const noexcept { return peak[(size_t) channel]; }
    float getRms (int channel) const noexcept { return rms[(size_t) channel]; }
    double getRangeLow() const noexcept { return rangeLow; }
    double getRangeHigh() const noexcept { return rangeHigh; }

    // Height in pixels of a bar showing the level, 0..height. Computed in floating point and
    // clamped before it becomes an integer, so no value (-inf, NaN, the no-value mark) and no
    // empty range can overflow the conversion; an empty range shows no bar.
    int levelToPixels (float level) const noexcept;

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void store (float& level, float decibels) const noexcept;

    juce::ListenerList<Listener> listeners;
    int channelCount = 2;
    int mode = 2; // 2 level meter, 3 loudness meter
    bool overHighlight = false;
    bool thresholdEnabled = false;
    float threshold = 0.0f;
    std::array<float, 2> peak { fallFloor, fallFloor };
    std::array<float, 2> rms { fallFloor, fallFloor };
    double rangeLow = -48.0, rangeHigh = 0.0;
    bool fallEnabled = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Meter)
};

// One lamp per channel that lights when a sample goes beyond full scale and stays lit until it is
// clicked or reset.
class MeterClip : public juce::Component, public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void clipClicked (MeterClip* lamp) = 0;
    };

    static constexpr int maxChannels = 4;
    static constexpr juce::uint32 offColour = 0xFF5C636F, onColour = 0xFFBF4943;

    MeterClip();

    // 0 to maxChannels; clears every lamp.
    void setChannelCount (int count);
    // Lights the channel's lamp when |value| > 1.
    void setPeak (int channel, float value);
    void reset();
    void addListener (Listener* listener) { listeners.add (listener); }

    bool isClipped (int channel) const noexcept { return clipped[(size_t) channel]; }

    // Resets, then tells the listeners.
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    juce::ListenerList<Listener> listeners;
    int channelCount = 1;
    std::array<bool, maxChannels> clipped {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterClip)
};

// A level read-out with one decimal, "-" for no value; the text turns to the over colour at or
// above a threshold. A click is reported, never edited.
class MeterValue : public juce::Label
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void valueClicked (MeterValue* value) = 0;
    };

    // Below this a level reads as no value.
    static constexpr float lowestShown = -180.0f;

    MeterValue();
    explicit MeterValue (const juce::String& text);

    void setValue (float value);
    void setNormalColour (juce::Colour colour);
    void setOverColour (juce::Colour colour);
    void setThreshold (float level);
    void addListener (Listener* listener) { listeners.add (listener); }

    // The read-out text of a level.
    static juce::String textFor (float value);

    void mouseUp (const juce::MouseEvent&) override;

private:
    juce::ListenerList<Listener> listeners;
    juce::Colour normalColour { 0xFFF5F5F5 };
    bool thresholdEnabled = false;
    float threshold = 0.0f;
    juce::Colour overColour { 0x00000000 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterValue)
};

// The dB scale between meters: a tick per dB on both edges, a label every sixth tick. A click
// switches between the full range (-48..0) and the zoomed one and writes the bound on/off
// parameter; an outside change of the parameter switches it silently.
class KorvixMeterGuide : public juce::Component,
                         public ParameterListener,
                         public juce::SettableTooltipClient
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void guideClicked (KorvixMeterGuide* guide) = 0;
    };

    static constexpr float fullLow = -48.0f, fullHigh = 0.0f;
    static constexpr juce::uint32 labelColour = 0xFF5C636F;

    explicit KorvixMeterGuide (ParameterDelegate* delegate);
    ~KorvixMeterGuide() override;

    void setRange (float low, float high);
    void setZoom (bool on);
    void setParameter (ParameterAddress address);
    void setTickColours (juce::Colour left, juce::Colour right);
    void setThreshold (float level);
    void setOverColour (juce::Colour colour);
    void addListener (Listener* listener) { listeners.add (listener); }

    bool isZoomed() const noexcept { return zoomed; }
    float getRangeLow() const noexcept { return rangeLow; }
    float getRangeHigh() const noexcept { return rangeHigh; }
    const ParameterBinding& getBinding() const noexcept { return binding; }

    void parameterChanged (ParameterAddress address, double value) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

private:
    void showZoom (bool on);

    juce::ListenerList<Listener> listeners;
    bool zoomed = false;
    float rangeLow = fullLow, rangeHigh = fullHigh;
    float zoomLow = -18.0f, zoomHigh = 0.0f;
    ParameterBinding binding;
    bool thresholdEnabled = false;
    float threshold = 0.0f;
    juce::Colour overColour { 0x00000000 };
    juce::Array<juce::Colour> tickColours { juce::Colours::white, juce::Colours::white };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvixMeterGuide)
};

} // namespace korvix
