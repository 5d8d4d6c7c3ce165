/*
 * Checks the processor as a host sees it: how a pre-roll play-head position is rebuilt from
 * quarter notes, its name, tail, program count and accepted bus layouts, what bypass leaves on the
 * outputs, that a long host block comes out delayed only by the reported latency, and how the
 * shared logger formats, bans and trims its file. The logger tests delete or fill the file from
 * getLogFile and then build processors, whose construction writes to it.
 */
#include <gtest/gtest.h>

#include "common/Layouts.h"
#include "core/CallbackParameters.h"
#include "core/KorvidanAudioProcessor.h"
#include "core/KorvixLogger.h"

#include <cmath>
#include <limits>
#include <memory>

using Pos = juce::AudioPlayHead::PositionInfo;

// Before zero the position is rebuilt from quarter notes: at 120 bpm, -2 quarter notes are -2 × 60
// / 120 = -1 s, and at 48000 Hz that is -48000 samples. When stopped, or at or after zero, the
// host's own 5.0 s and 7 samples come back.
TEST (Processor, PreRollPositionIsDerivedFromQuarterNotes)
{
    // The two saturating cases expect the negation of this value, so a frame count past the range
    // of int64 lands on it.
    const auto far = korvix::CallbackParameters::saturate (std::numeric_limits<juce::int64>::max());
    struct Case
    {
        double ppq;
        juce::Optional<double> bpm;
        bool playing;
        double seconds;
        juce::int64 samples;
        bool changed;
    };
    const Case cases[] = {
        { -2.0, 120.0, true, -1.0, -48000, true },
        { -2.0, {}, true, -2.0, -96000, true },  // no tempo: seconds = quarter notes
        { -2.0, 0.0, true, -2.0, -96000, true }, // tempo 0 counts as none
        { -2.0, std::numeric_limits<double>::infinity(), true, -2.0, -96000, true },
        { -2.0, 120.0, false, 5.0, 7, false }, // stopped: unchanged
        { 1.0, 120.0, true, 5.0, 7, false },   // after zero: unchanged
        // Frames saturate as parameter readings do.
        { -1e300, 120.0, true, -5e299, -far, true },
        { -2.0, 1e-300, true, -1.2e302, -far, true },
    };
    for (const auto& c : cases)
    {
        Pos p;
        p.setPpqPosition (c.ppq);
        p.setBpm (c.bpm);
        p.setIsPlaying (c.playing);
        p.setTimeInSeconds (5.0);
        p.setTimeInSamples (7);
        // Every case starts from the same host times, so an unchanged position reads 5.0 s and 7
        // samples.
        const auto fixed = KorvidanAudioProcessor::fixPreRollPosition (p, 48000.0);
        EXPECT_DOUBLE_EQ (*fixed.getTimeInSeconds(), c.seconds);
        EXPECT_EQ (*fixed.getTimeInSamples(), c.samples);
    }
}

// Input may be mono or stereo with stereo output, or mono to mono; of these, only stereo in with
// mono out is refused.
TEST (Processor, IdentityLayoutsAndTail)
{
    auto p = std::make_unique<KorvidanAudioProcessor>();
    EXPECT_EQ (p->getName(), "ZARVO Korvidan");
    EXPECT_TRUE (std::isinf (p->getTailLengthSeconds()));
    EXPECT_EQ (p->getNumPrograms(), 1);
    EXPECT_FALSE (p->acceptsMidi());

    using S = juce::AudioChannelSet;
    const auto layout = korvix::test::busLayout;
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (S::mono(), S::mono())));
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (S::mono(), S::stereo())));
    EXPECT_TRUE (p->checkBusesLayoutSupported (layout (S::stereo(), S::stereo())));
    EXPECT_FALSE (p->checkBusesLayoutSupported (layout (S::stereo(), S::mono())));
}

// With mono in and stereo out, channel 0 holds the input and keeps its 0.5, while channel 1, which
// no input feeds, is cleared from 0.7 to zero.
TEST (Processor, BypassClearsExtraOutputsOnly)
{
    KorvidanAudioProcessor p;
    ASSERT_TRUE (p.setBusesLayout (korvix::test::monoToStereo()));
    p.prepareToPlay (48000.0, 64);
    juce::AudioBuffer<float> buf (2, 64);
    buf.clear();
    buf.setSample (0, 3, 0.5f);
    buf.setSample (1, 3, 0.7f);
    juce::MidiBuffer midi;
    p.processBlockBypassed (buf, midi);
    EXPECT_FLOAT_EQ (buf.getSample (0, 3), 0.5f);
    EXPECT_FLOAT_EQ (buf.getSample (1, 3), 0.0f);
}

TEST (Processor, HostBlocksLongerThanStreamBuffersPassWhole)
{
    KorvidanAudioProcessor p;
    p.prepareToPlay (48000.0, 40000);
    juce::AudioBuffer<float> buf (2, 40000);
    for (int i = 0; i < buf.getNumSamples(); ++i)
        buf.setSample (0, i, (float) ((i % 100) + 1) / 100.0f), buf.setSample (1, i, 0.25f);
    juce::AudioBuffer<float> in (buf);
    juce::MidiBuffer midi;
    p.processBlock (buf, midi);
    const int latency = p.getLatencySamples();
    for (int i = latency + 1000; i < buf.getNumSamples(); i += 997)
        ASSERT_NEAR (buf.getSample (0, i), in.getSample (0, i - latency), 1e-4f) << i;
}

TEST (Logger, LineFormatIsIsoTimeTwoBlanksMessage)
{
    // juce::Time counts months from zero, so month 5 is June, as the expected text shows.
    const auto line = orvel::TimestampFileLogger::formatLine (juce::Time (2024, 5, 5, 14, 7, 9, 123, true).toMilliseconds(), "x");
    EXPECT_TRUE (line.startsWith ("2024-06-05T14:07:09.123")) << line;
    EXPECT_TRUE (line.endsWith ("  x")) << line;
}

// Two processors alive at once write the banner once; one built after both are gone writes a
// second.
TEST (Logger, SharedInstanceWritesOneBannerAndHostLines)
{
    const auto file = KorvixLogger::getLogFile();
    file.deleteFile();
    {
        KorvidanAudioProcessor a, b;
    }
    const auto text = file.loadFileAsString();
    EXPECT_EQ (text.indexOf ("Korvidan log file start"), text.lastIndexOf ("Korvidan log file start"));
    EXPECT_TRUE (text.contains ("Host Info: "));
    EXPECT_TRUE (text.contains ("Wrapper Type:"));
    EXPECT_TRUE (file.isAChildOf (juce::File (juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {}))));

    {
        KorvidanAudioProcessor c;
    }
    const auto again = file.loadFileAsString();
    EXPECT_NE (again.indexOf ("Korvidan log file start"), again.lastIndexOf ("Korvidan log file start"));
}

TEST (Logger, LongFileIsTrimmedAtALineBreak)
{
    const auto file = KorvixLogger::getLogFile();
    // A stream, not a string: appending to a juce::String copies it whole each time (seconds here).
    juce::MemoryOutputStream big;
    for (int i = 0; i < 6000; ++i)
        big << "line number " << i << " of an old log file\r\n";
    ASSERT_GT (big.getDataSize(), 150 * 1024);
    file.replaceWithText (big.toString());
    {
        KorvidanAudioProcessor p;
    }
    const auto text = file.loadFileAsString();
    // The file of over 150 KiB is cut to at most 128 KiB, with 4096 bytes of slack; the first kept
    // line starts whole, so the cut fell at a line break.
    EXPECT_LE (file.getSize(), 128 * 1024 + 4096);
    EXPECT_TRUE (text.trimStart().startsWith ("line number ")) << text.substring (0, 40);
}
