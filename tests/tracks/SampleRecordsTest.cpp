#include "TrackFixtures.h"

#include "core/Exception.h"
#include "tracks/DiskTask.h"
#include "tracks/SampleInfo.h"
#include "tracks/WaveformInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace korvix;
namespace fx = korvix::fixtures;

namespace
{
std::shared_ptr<SampleInfo> record (const juce::File& file, int streamMode = 1)
{
    return std::make_shared<SampleInfo> (7, file.getFullPathName(), streamMode, 0.15f);
}

// Runs a task on this thread, as a worker would.
void run (DiskTask task)
{
    task.setId (7);
    task.run();
}

std::shared_ptr<WaveformInfo> loadWhole (const juce::File& file)
{
    auto sample = record (file, 0);
    auto waveform = std::make_shared<WaveformInfo> (*sample);
    DiskTask task;
    task.setLoadWhole (sample, waveform);
    run (task);
    EXPECT_TRUE (sample->isLoaded());
    return waveform;
}

// Height of the single impulse at the start of detail point k (negative on odd points).
float impulse (int k) { return (float) ((k % 500) + 1) / 1024.0f * (k % 2 == 0 ? 1.0f : -1.0f); }
} // namespace

// A known signal: one impulse per detail point gives each point, column peak and column mean.
TEST (WaveformInfo, OverviewOfAKnownSignalMatchesItsPeaks)
{
    fx::Signal signal;
    signal.sampleRate = 44100.0;
    const int64_t frames = 88200; // 2 s: 1824 points of 48 frames, two points per overview column
    const double step = (double) frames / 1824.0;
    signal.channels.assign (2, std::vector<float> ((size_t) frames, 0.0f));
    for (int k = 0; k < 1824; ++k)
    {
        const auto at = (size_t) (int64_t) (k * step);
        signal.channels[0][at] = impulse (k);
        signal.channels[1][at + 47] = -0.5f * impulse (k); // last frame of the window still counts
    }
    const auto file = fx::writeWav (signal, 32, "impulses.wav");

    const auto waveform = loadWhole (file);
    ASSERT_EQ (waveform->getState(), WaveformInfo::stateReady);
    ASSERT_EQ (waveform->getDetailCount(), 1824);
    EXPECT_DOUBLE_EQ (waveform->getSeconds(), 2.0);

    for (int c = 0; c < 2; ++c)
    {
        const float scale = c == 0 ? 1.0f : 0.5f;
        for (int k = 0; k < 1824; ++k)
            ASSERT_FLOAT_EQ (waveform->getDetail (c)[k], scale * std::abs (impulse (k))) << k;

        for (int j = 0; j < WaveformInfo::numColumns; ++j)
        {
            const float a = scale * std::abs (impulse (2 * j)), b = scale * std::abs (impulse (2 * j + 1));
            ASSERT_FLOAT_EQ (waveform->getOverviewPeak (c)[j], std::max (a, b)) << j;
            ASSERT_FLOAT_EQ (waveform->getOverviewMean (c)[j], (a + b) / 2.0f) << j;               // divided by the seconds
            ASSERT_FLOAT_EQ (waveform->getViewPeak (c)[j], waveform->getOverviewPeak (c)[j]) << j; // zoom 0: same columns
        }
    }

    // One second per view at zoom 1 shows one point per column from the view start.
    waveform->setZoom (1.0f, 0);
    EXPECT_FLOAT_EQ (waveform->getPointsPerColumn(), 1.0f);
    EXPECT_FLOAT_EQ (waveform->getMagnification(), 2.0f);
    waveform->setViewStart (0.25f);
    for (int j = 0; j < WaveformInfo::numColumns; ++j)
        ASSERT_FLOAT_EQ (waveform->getViewPeak (0)[j], std::abs (impulse (456 + j)));
}

// The overview task reads the file in chunks; it must give exactly what the whole-file build gives.
TEST (WaveformInfo, ChunkedOverviewEqualsTheWholeFileBuild)
{
    const auto file = fx::writeWav (fx::chirps (48000, 2, 12.3, 0), 32, "chirps12.wav");
    const auto whole = loadWhole (file);

    auto sample = record (file);
    auto chunked = std::make_shared<WaveformInfo> (*sample);
    chunked->setState (WaveformInfo::stateComputing);
    DiskTask task;
    task.setBuildOverview (sample, chunked);
    run (task);

    ASSERT_EQ (chunked->getState(), WaveformInfo::stateReady);
    ASSERT_EQ (chunked->getDetailCount(), whole->getDetailCount());
    for (int c = 0; c < 2; ++c)
    {
        EXPECT_TRUE (std::equal (whole->getDetail (c), whole->getDetail (c) + whole->getDetailCount(), chunked->getDetail (c)));
        EXPECT_TRUE (std::equal (whole->getOverviewMean (c), whole->getOverviewMean (c) + 912, chunked->getOverviewMean (c)));
        EXPECT_TRUE (std::equal (whole->getOverviewPeak (c), whole->getOverviewPeak (c) + 912, chunked->getOverviewPeak (c)));
    }
}

TEST (WaveformInfo, ShortFilesAndViewLimits)
{
    // Half a second: no whole detail point per overview column, so every column is 0.
    const auto file = fx::writeWav (fx::chirps (44100, 1, 0.5, 0), 32, "short.wav");
    auto sample = record (file);
    WaveformInfo waveform (*sample);
    EXPECT_EQ (waveform.getState(), WaveformInfo::stateNew);
    EXPECT_EQ (waveform.getDetailCount(), 456); // known before the build
    waveform.setZoom (1.0f, 100);               // ignored until ready
    EXPECT_EQ (waveform.getZoom(), 0.0f);

    std::shared_ptr<WaveformInfo> built = loadWhole (file);
    EXPECT_EQ (built->getChannels(), 1);
    EXPECT_EQ (built->getDetail (1), nullptr);
    for (int j = 0; j < 912; ++j)
        ASSERT_EQ (built->getOverviewPeak (0)[j], 0.0f);

    // Zoom 1 shows one point per column; the view is wider than the track, so it starts at 0.
    built->setZoom (1.0f, 456);
    built->setViewStart (0.3f);
    EXPECT_EQ (built->getViewStart(), 0.0f);
    for (int j = 0; j < 912; ++j)
        ASSERT_EQ (built->getViewPeak (0)[j], j < 456 ? built->getDetail (0)[j] : 0.0f) << j;

    // Two seconds at zoom 1: the view start clamps to 1 - 1/2 and below at 0.
    auto longer = loadWhole (fx::writeWav (fx::chirps (44100, 1, 2.0, 0), 32, "two-seconds.wav"));
    longer->setZoom (1.0f, 0);
    longer->setViewStart (0.9f);
    EXPECT_FLOAT_EQ (longer->getViewStart(), 0.5f);
    longer->setViewStart (-0.2f);
    EXPECT_EQ (longer->getViewStart(), 0.0f);
}

TEST (SampleInfo, FieldsBuffersAndMissingFiles)
{
    const auto stereo = fx::writeWav (fx::chirps (48000, 2, 1.0, 24), 24, "fields.wav");
    const auto mono = fx::writeWav (fx::chirps (44100, 1, 1.0, 16), 16, "mono.wav");

    SampleInfo streamed (3, stereo.getFullPathName(), 1, 0.15f);
    EXPECT_EQ (streamed.getId(), 3);
    EXPECT_TRUE (streamed.isAvailable());
    EXPECT_FALSE (streamed.isLoaded());
    EXPECT_EQ (streamed.getChannels(), 2);
    EXPECT_EQ (streamed.getLength(), 48000);
    EXPECT_EQ (streamed.getBits(), 24);
    EXPECT_EQ (streamed.getExtension(), "WAV");
    EXPECT_EQ (streamed.getLoudness(), -200.0f);
    ASSERT_NE (streamed.getBuffer(), nullptr);
    EXPECT_EQ (streamed.getBuffer()->getChannelStride(), 7200); // 0.15 s
    EXPECT_EQ (streamed.getBuffer()->getNumChannels(), 2);

    SampleInfo whole (4, mono.getFullPathName(), 0, 0.15f);
    ASSERT_NE (whole.getBuffer(), nullptr);
    EXPECT_EQ (whole.getBuffer()->getNumChannels(), 1);
    EXPECT_EQ (whole.getBuffer()->getChannelStride(), 44100);
    EXPECT_EQ (SampleInfo (5, mono.getFullPathName(), 2, 0.15f).getBuffer(), nullptr);

    // Missing-file records: loaded, not available, nothing to read through.
    const juce::String missing[] = { "", fx::folder().getChildFile ("nothing-here.wav").getFullPathName(),
                                     fx::folder().getChildFile ("folder.wav").getFullPathName(), "relative/mono.wav" };
    fx::folder().getChildFile ("folder.wav").createDirectory();
    for (const auto& path : missing)
    {
        SampleInfo m (1, path, 1, 0.15f);
        EXPECT_TRUE (m.isLoaded()) << path;
        EXPECT_FALSE (m.isAvailable()) << path;
        EXPECT_EQ (m.getReader(), nullptr) << path;
        EXPECT_EQ (m.getBuffer(), nullptr) << path;
    }

    // A file that goes away: the next read fails and the record is no longer available.
    const auto doomed = fx::writeWav (fx::chirps (44100, 2, 0.5, 16), 16, "doomed.wav");
    SampleInfo gone (9, doomed.getFullPathName(), 0, 0.15f);
    ASSERT_TRUE (gone.read (*gone.getBuffer(), 0, 0, 1000));
    const float kept = gone.getBuffer()->getSamplePointer (0, 0)[500];
    ASSERT_TRUE (doomed.deleteFile());
    EXPECT_FALSE (gone.read (*gone.getBuffer(), 0, 0, 1000));
    EXPECT_FALSE (gone.isAvailable());
    EXPECT_EQ (gone.getBuffer()->getSamplePointer (0, 0)[500], kept);

    // A destination that is too short is refused, never overrun.
    Audio small (1, 100);
    EXPECT_FALSE (streamed.read (small, 50, 0, 51));
}

// Frames outside the file read as silence wherever a read starts (cue frames come from
// documents): the framework's readers take a start far past the end and write the frames left,
// cast to int, into the destination.
TEST (SampleInfo, FramesOutsideTheFileReadAsSilenceWhereverTheReadStarts)
{
    constexpr int64_t length = 4800, count = 1000;
    const auto signal = fx::chirps (48000, 2, (double) length / 48000.0, 16);
    ASSERT_EQ (signal.getLength(), length);
    juce::AiffAudioFormat aiff;
    const juce::File files[] = { fx::writeWav (signal, 16, "bounds.wav"), fx::write (aiff, signal, 16, "bounds.aiff") };

    constexpr auto lowest = std::numeric_limits<int64_t>::min(), highest = std::numeric_limits<int64_t>::max();
    const int64_t starts[] = { length, length + 1, length + (int64_t (1) << 31) + 1, int64_t (1) << 62, highest,
                               length - 10, -10, lowest };

    for (const auto& file : files)
    {
        SampleInfo sample (1, file.getFullPathName(), 1, 0.15f);
        ASSERT_EQ (sample.getLength(), length);
        Audio dest (1, count); // a stream block's size: a read may not run past it

        for (const auto start : starts)
        {
            SCOPED_TRACE (file.getFileName() + " from " + juce::String (start));
            for (int c = 0; c < 2; ++c)
                std::fill_n (dest.getSamplePointer (c, 0), count, 1.0f);

            ASSERT_TRUE (sample.read (dest, 0, start, count));
            for (int64_t k = 0; k < count; ++k)
            {
                const bool inFile = start >= -k && start < length - k;
                for (int c = 0; c < 2; ++c)
                    ASSERT_EQ (dest.getSamplePointer (c, 0)[k], inFile ? signal.channels[(size_t) c][(size_t) (start + k)] : 0.0f) << k;
            }
        }
    }
}

// Damaged or odd files are refused as unreadable or handled, and every task on them completes.
TEST (SampleInfo, EdgeFilesAreRefusedOrHandled)
{
    struct Edge
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool refused;
        int64_t length;
        double rate;
        int channels;
    };

    juce::MemoryBlock garbage (3000);
    for (size_t i = 0; i < garbage.getSize(); ++i)
        garbage[i] = (char) (i * 7919 % 251);

    const Edge edges[] = {
        { "zero-frames.wav", fx::wavBytes (2, 44100, 16, 0), false, 0, 44100, 2 },
        { "ten-frames.wav", fx::wavBytes (2, 44100, 16, 40), false, 10, 44100, 2 }, // shorter than a detail point
        { "rate-0.wav", fx::wavBytes (2, 0, 16, 4000), true, 0, 0, 0 },
        { "rate-50.wav", fx::wavBytes (2, 50, 16, 4000), true, 0, 0, 0 },
        { "rate-192001.wav", fx::wavBytes (2, 192001, 16, 192001 * 4 / 10), false, 19200, 192001, 2 },
        { "three-channels.wav", fx::wavBytes (3, 48000, 16, 48000 * 6), false, 48000, 48000, 3 },
        { "truncated.wav", fx::wavBytes (2, 44100, 16, 44100 * 4, 4410 * 4), false, 44100, 44100, 2 },
        { "garbage.wav", garbage, true, 0, 0, 0 },
    };

    for (const auto& edge : edges)
    {
        SCOPED_TRACE (edge.name);
        const auto file = fx::writeBytes (edge.name, edge.bytes);

        if (edge.refused)
        {
            try
            {
                SampleInfo s (1, file.getFullPathName(), 1, 0.15f);
                ADD_FAILURE() << "no reader expected";
            }
            catch (const Exception& e)
            {
                EXPECT_STREQ (e.what(), "SampleInfo::can't create audio file reader.\n");
            }
            continue;
        }

        auto sample = record (file);
        EXPECT_EQ (sample->getLength(), edge.length);
        EXPECT_EQ (sample->getSampleRate(), edge.rate);
        EXPECT_EQ (sample->getChannels(), edge.channels);

        DiskTask preload;
        preload.setPreload (sample, sample->getBuffer()->getChannelStride());
        run (preload);
        EXPECT_TRUE (sample->isLoaded());

        auto waveform = std::make_shared<WaveformInfo> (*sample);
        DiskTask overview;
        overview.setBuildOverview (sample, waveform);
        run (overview);
        EXPECT_EQ (waveform->getState(), WaveformInfo::stateReady);
        EXPECT_EQ (waveform->getOverviewPeak (0)[911], 0.0f);
        waveform->setZoom (0.5f, 400);
        waveform->setViewStart (2.0f);
        EXPECT_TRUE (std::isfinite (waveform->getViewStart()));

        DiskTask loudness;
        loudness.setMeasureLoudness (sample);
        run (loudness);
        EXPECT_EQ (sample->getLoudness(), SampleInfo::notMeasured); // silence or nothing
    }
}
