/*
 * Table-driven checks of two file helpers and of the editor size presets. They cover which paths
 * count as supported audio by their extension, how a sample count at a rate becomes a
 * minutes-and-seconds label, and which presets a plain record and the processor's model carry.
 * Each row is wrapped in SCOPED_TRACE so a failure names its input.
 */
#include <gtest/gtest.h>

#include "core/KorvidanAudioProcessor.h"
#include "ui/EditorSizePresets.h"
#include "ui/services/FileLoading.h"

#include <limits>

TEST (IsSupportedAudioFile, ExtensionOfTheLastPathComponentInAnyCase)
{
    struct Case
    {
        const char* path;
        bool supported;
    };
    // The extension comes from the last path component only, for either separator: a dot in a
    // directory name doesn't count, a name that is only ".wav" does, and a trailing dot or a
    // second extension after the audio one does not.
    const Case cases[] = {
        { "/a/x.WAV", true },
        { "/a/x.Mp3", true },
        { "/a/x.aiff", true },
        { "C:\\Audio\\mix.m4a", true },
        { "/a.b/file", false },
        { "C:\\a.b\\file", false },
        { "/a/file", false },
        { ".wav", true },
        { "/a/.wav", true },
        { "/a/x.wav.txt", false },
        { "/a/x.", false },
        { "", false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.path);
        EXPECT_EQ (korvix::isSupportedAudioFile (c.path), c.supported);
    }
}

TEST (FormatMinutesSeconds, WholeSecondsWithTwoDigits)
{
    struct Case
    {
        double rate;
        juce::int64 samples;
        const char* text;
    };
    // Seconds are truncated, not rounded: 62 * 48000 - 1 samples is just under 62 seconds and
    // shows as "1m 01s". A rate that is zero, below one, negative, NaN or infinite, or a negative
    // sample count, gives "0m 00s". Minutes are never folded into hours.
    const Case cases[] = {
        { 44100.0, 441000, "0m 10s" },
        { 48000.0, 62 * 48000 - 1, "1m 01s" },
        { 48000.0, 187 * 48000, "3m 07s" },
        { 48000.0, 59 * 48000, "0m 59s" },
        { 44100.9, 44100 * 60, "1m 00s" }, // the rate is truncated first
        { 48000.0, 48000LL * 3600 * 100, "6000m 00s" },
        { 0.0, 1000, "0m 00s" },
        { 0.5, 1000, "0m 00s" },
        { -48000.0, 1000, "0m 00s" },
        { std::numeric_limits<double>::quiet_NaN(), 1000, "0m 00s" },
        { std::numeric_limits<double>::infinity(), 1000, "0m 00s" },
        { 48000.0, -48000 * 5, "0m 00s" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.rate) + " " + juce::String (c.samples));
        EXPECT_EQ (korvix::formatMinutesSeconds (c.rate, c.samples), c.text);
    }
}

TEST (EditorSizePresets, DefaultRecordAndTheModelsPresets)
{
    // A record built from a width and height alone derives its aspect and holds a single "Default"
    // preset at scale 1.
    const korvix::EditorSizePresets record (1200.0f, 772.0f);
    EXPECT_EQ (record.width, 1200.0f);
    EXPECT_EQ (record.height, 772.0f);
    EXPECT_EQ (record.aspect, 1200.0f / 772.0f);
    ASSERT_EQ (record.presets.size(), 1u);
    EXPECT_EQ (record.presets[0].name, "Default");
    EXPECT_EQ (record.presets[0].scaleFactor, 1.0f);

    // The processor's model uses the same size but holds four presets, checked in this order.
    KorvidanAudioProcessor processor;
    const auto& model = processor.getModel().getEditorSizePresets();
    EXPECT_EQ (model.width, 1200.0f);
    EXPECT_EQ (model.height, 772.0f);
    EXPECT_EQ (model.aspect, 1200.0f / 772.0f);

    const std::pair<const char*, float> expected[] = { { "75%", 0.75f }, { "100%", 1.0f }, { "125%", 1.25f }, { "150%", 1.5f } };
    ASSERT_EQ (model.presets.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ (model.presets[i].name, expected[i].first);
        EXPECT_EQ (model.presets[i].scaleFactor, expected[i].second);
    }
}
