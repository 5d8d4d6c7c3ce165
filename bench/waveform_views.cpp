// Cost of the waveform views on a 10-minute stereo track at 48 kHz: rendering both views' cached
// images, one wheel step (the record recomputes the zoomed columns, then both views render), and
// the paint of a view. Prints the median and the 95th percentile in ms and, where there is a
// budget, the median's ratio to it (1 or less meets it); checks that the rendered images have the
// views' logical size when painted at every UI scale.

#include "BenchSignals.h"
#include "BenchTiming.h"

#include "core/Audio.h"
#include "tracks/SampleInfo.h"
#include "tracks/WaveformInfo.h"
#include "ui/waveform/WaveformRenderer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace
{
constexpr int rate = 48000;
constexpr juce::int64 frames = (juce::int64) rate * 600;

// A WAV header for the whole length over a sparse file: the record takes its length and rate from
// the header, and the overview is built from generated chunks, so no 115 MB is written or held.
juce::File writeLongWavHeader()
{
    const auto file = juce::File::createTempFile (".wav");
    const auto dataBytes = (juce::uint32) (frames * 4);
    juce::FileOutputStream out (file);
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + dataBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1);
    out.writeShort (2);
    out.writeInt (rate);
    out.writeInt (rate * 4);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    out.setPosition (44 + (juce::int64) dataBytes - 1);
    out.writeByte (0);
    return file;
}

std::shared_ptr<korvix::WaveformInfo> buildLongWaveform (const juce::File& file)
{
    const korvix::SampleInfo sample (1, file.getFullPathName(), 2, 0.15f); // mode 2: no audio buffer
    auto waveform = std::make_shared<korvix::WaveformInfo> (sample);

    constexpr int chunkFrames = 1 << 20;
    std::vector<float> left, right;
    benchsignals::makeProgramme (rate, chunkFrames, left, right);
    korvix::Audio chunk (1, chunkFrames);
    std::copy (left.begin(), left.end(), chunk.getSamplePointer (0, 0));
    std::copy (right.begin(), right.end(), chunk.getSamplePointer (1, 0));

    waveform->beginBuild();
    for (juce::int64 at = 0; at < frames; at += chunkFrames)
        waveform->addFrames (chunk, at, std::min<juce::int64> (chunkFrames, frames - at));
    waveform->finishBuild();
    return waveform;
}

using benchtiming::measure;
using benchtiming::Timing;

// A budget of 0: none, only the times.
void report (const char* name, Timing t, double budgetMs)
{
    std::printf ("%-36s median %7.3f ms  p95 %7.3f ms", name, t.median, t.p95);
    if (budgetMs > 0.0)
        std::printf ("  budget %4.1f ms  ratio %.2f  %s", budgetMs, t.median / budgetMs, t.median <= budgetMs ? "ok" : "MISSED");
    std::printf ("\n");
}

// Where a view's rendered image lands when the view is painted at a UI scale, in logical pixels:
// the width its drawn columns cover and the row its centre line sits on. An image of the view's
// logical size covers the view's width and centres on half its height at every scale.
struct ImageExtent
{
    float width, centreRow;
};

ImageExtent paintedImageExtent (korvix::WaveformRenderer& view, float scale)
{
    juce::Image target (juce::Image::ARGB, juce::roundToInt ((float) view.getWidth() * scale * 2.0f),
                        juce::roundToInt ((float) view.getHeight() * scale * 2.0f), true);
    {
        juce::Graphics g (target);
        g.addTransform (juce::AffineTransform::scale (scale));
        view.paint (g); // unclipped: an image larger than the view would show beyond it
    }
    int right = -1, top = target.getHeight(), bottom = -1;
    for (int y = 0; y < target.getHeight(); ++y)
        for (int x = 0; x < target.getWidth(); ++x)
            if (target.getPixelAt (x, y).getAlpha() != 0)
            {
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }
    return { (float) (right + 1) / scale, (float) (top + bottom + 1) * 0.5f / scale };
}
} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto file = writeLongWavHeader();
    const auto waveform = buildLongWaveform (file);

    korvix::WaveformRenderer overview, detail;
    overview.setOverviewMode();
    overview.setBounds (0, 0, 912, 90);
    detail.setBounds (0, 0, 912, 270);
    overview.setWaveformInfo (waveform);
    detail.setWaveformInfo (waveform);
    waveform->setZoom (0.5f, 456);

    std::printf ("waveform views, 10 min stereo at 48 kHz (%d detail points per channel), 300 runs after 10 warm-up\n",
                 waveform->getDetailCount());

    report ("render both views", measure ([&] (int) { overview.renderWaveform(); detail.renderWaveform(); }, 300), 2.0);

    // Wheel steps in and out at the middle, around zoom 0.5 (about 270,000 detail points in view).
    const auto at = juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), { 456.0f, 100.0f }, {},
                                      juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &detail, &detail,
                                      juce::Time::getCurrentTime(), { 456.0f, 100.0f }, juce::Time::getCurrentTime(), 0, false);
    report ("wheel step, record and both views", measure ([&] (int i) {
                juce::MouseWheelDetails wheel { 0.0f, i % 2 == 0 ? 0.1f : -0.1f, false, false, false };
                detail.mouseWheelMove (at, wheel);
                overview.renderWaveform(); // the pane re-renders the other view on the change notice
            },
                                                          300),
            6.0);

    // The whole track in view (no zoom window or scroll thumb drawn), so only the image shows.
    waveform->setZoom (0.0f, 456);
    for (const float scale : { 0.75f, 1.0f, 1.25f, 1.5f })
    {
        overview.renderWaveform();
        detail.renderWaveform();
        for (auto* view : { &overview, &detail })
        {
            const auto extent = paintedImageExtent (*view, scale);
            const bool logicalSize = std::abs (extent.width - (float) view->getWidth()) <= 1.0f
                                     && std::abs (extent.centreRow - (float) view->getHeight() * 0.5f) <= 1.0f;
            std::printf ("rendered image of the %-8s at scale %.2f: covers %.1f of %d px, centre row %.1f of %d: %s\n",
                         view == &overview ? "overview" : "detail", scale, extent.width, view->getWidth(), extent.centreRow,
                         view->getHeight(), logicalSize ? "the view's logical size, ok" : "NOT the view's logical size, MISSED");
        }
    }
    waveform->setZoom (0.5f, 456);

    juce::Image target (juce::Image::ARGB, 912, 270, true);
    report ("paint of the detail view", measure ([&] (int) {
                juce::Graphics g (target);
                detail.paint (g);
            },
                                                 300),
            0.0);

    file.deleteFile();
    return 0;
}
