/*
 * Runs a randomized soak of a SoakTarget: runSoak splits the requested seconds into sessions of
 * two to six seconds, each prepared at one of four sample rates, and for each session starts an
 * AudioThread that renders random-sized blocks with random input, transport moves, automation and
 * bypass, while the calling thread plays the message thread, taking random MessageThreadActions
 * and pumping the message queue about every millisecond. Both sides write into one SoakReport,
 * which expectCleanRun then checks. writeReferenceFiles provides the audio files the track actions
 * load.
 */
#include "soak/SoakDriver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <iostream>
#include <thread>

namespace juce
{
// pumpMessages uses this to deliver queued messages on the calling thread; with true it returns
// false once nothing is pending.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace korvix::test
{
namespace
{
// Every prepare announces this size, so no block ever exceeds the prepared maximum.
constexpr int largestBlock = 16384;
// Above any legitimate gain: A at +18 dB alone gives x7.94.
constexpr float outputBound = 16.0f;

// Texts a user might type or a damaged project might hold.
const char* const oddTexts[] = { "", " ", "garbage", "nan", "inf", "-inf dB", "1e30", "-1e30 Hz", "+99999 dB",
                                 "0x7fffffff", "B", "A", "On", "Off", "50%", "-0.0", "\xc3\xa9\xe2\x82\xac",
                                 "12.5.3 ms" };

// Block sizes spread evenly over the octaves from 1 to 16384, with the edges themselves often.
int randomBlockSize (juce::Random& random)
{
    // One draw in twenty gives each edge; otherwise 2 to the power of a uniform value in [0, 14)
    // is truncated, so each octave is equally likely: 0.5 gives 2^7 = 128 frames.
    switch (random.nextInt (20))
    {
        case 0: return 1;
        case 1: return largestBlock;
        default: return juce::jlimit (1, largestBlock, (int) std::exp2 (random.nextDouble() * 14.0));
    }
}

// Noise, sines, square waves, impulses, silence and DC, never above -6 dBFS: a high-pass edge
// passes a jump of a full-scale square wave (2.0) whole and Butterworth sections overshoot it,
// which at +18 dB would legitimately reach beyond the bound.
constexpr float inputPeak = 0.5f;

int fillInput (juce::AudioBuffer<float>& buffer, int channels, int frames, juce::Random& random, double& phase)
{
    // Kinds 0 and 1 are both noise, so noise comes twice as often as any other kind; kind 6, DC of
    // opposite sign per channel, always uses the full peak, the others a random level below it.
    const int kind = random.nextInt (7);
    const float level = kind == 6 ? inputPeak : inputPeak * random.nextFloat();
    for (int c = 0; c < channels; ++c)
    {
        auto* x = buffer.getWritePointer (c);
        double p = phase;
        // Channel 1 advances 0.01 radians per frame faster than channel 0, so stereo sines and
        // squares differ between channels.
        for (int i = 0; i < frames; ++i, p += 0.0731 + 0.01 * c)
        {
            switch (kind)
            {
                case 0:
                case 1: x[i] = level * (2.0f * random.nextFloat() - 1.0f); break;
                case 2: x[i] = level * (float) std::sin (p); break;
                case 3: x[i] = std::sin (p) >= 0.0 ? level : -level; break;
                case 4: x[i] = random.nextInt (64) == 0 ? (random.nextBool() ? inputPeak : -inputPeak) : 0.0f; break;
                case 5: x[i] = 0.0f; break;
                default: x[i] = c == 0 ? level : -level; break;
            }
        }
    }
    // Only channel 0's increment is carried over, so channel 0's sine and square continue across
    // blocks.
    phase += frames * 0.0731;
    return kind;
}

float randomValue (juce::Random& random)
{
    // Each range end comes up one draw in eight, so parameters are often driven to exactly 0 and
    // 1.
    switch (random.nextInt (8))
    {
        case 0: return 0.0f;
        case 1: return 1.0f;
        default: return random.nextFloat();
    }
}

// Everything the audio thread does in one session; it only reads the processor and target.
class AudioThread
{
public:
    // The Random is created once, so successive sessions continue one sequence; buffer is sized
    // for the largest block up front and the MIDI buffer reserves space, so the render loop only
    // reuses them.
    AudioThread (SoakTarget& t, SoakReport& r, juce::int64 seed, int inputs)
        : target (t), report (r), random (seed), inputChannels (inputs),
          buffer (2, largestBlock)
    {
        midi.ensureSize (256);
    }

    void run (juce::int64 frames, double rate)
    {
        // The counters are reset before the thread starts so isRunning is true at once; the
        // previous thread must have been joined, as assigning to a joinable std::thread terminates
        // the program.
        sampleRate = rate;
        framesToRender = frames;
        framesRendered.store (0);
        stop.store (false);
        thread = std::thread ([this] { render(); });
    }

    void join()
    {
        if (thread.joinable())
            thread.join();
    }

    void requestStop() { stop.store (true); }
    bool isRunning() const { return framesRendered.load() < framesToRender && ! stop.load(); }
    double progress() const { return (double) framesRendered.load() / (double) std::max<juce::int64> (1, framesToRender); }

private:
    void render()
    {
        auto& processor = target.processor();
        auto& transport = target.transport();
        const auto& parameters = processor.getParameters();
        juce::int64 done = 0;

        // The last block is not shortened, so a session may render up to one block more than
        // asked.
        while (done < framesToRender && ! stop.load())
        {
            const int n = randomBlockSize (random);

            // The transport: play and stop, jumps (also into the pre-roll), odd tempi.
            if (random.nextInt (40) == 0)
                transport.setPlaying (! transport.isPlaying());
            // A quarter of the jumps go up to 200000 samples before zero; the rest land anywhere
            // below 2^30.
            if (random.nextInt (60) == 0)
                transport.setPosition (random.nextInt (4) == 0 ? -(juce::int64) random.nextInt (200000)
                                                               : (juce::int64) random.nextInt (1 << 30));
            if (random.nextInt (80) == 0)
            {
                const double tempi[] = { 120.0, 60.0, 200.0, 0.0, -1.0 };
                // One change in six removes the tempo; the others include zero and a negative
                // tempo.
                transport.setTempo (random.nextInt (6) == 0 ? std::optional<double>() : tempi[random.nextInt (5)]);
            }

            // Automation arriving on the audio thread, as hosts deliver it with a block.
            if (! parameters.isEmpty() && random.nextInt (4) == 0)
            {
                parameters[random.nextInt (parameters.size())]->setValue (randomValue (random));
                ++report.audioThreadAutomations;
            }

            // Bypassed now and then, for some tens of blocks.
            if (random.nextInt (bypassed ? 30 : 300) == 0)
                bypassed = ! bypassed;

            lastInputKind = fillInput (buffer, inputChannels, n, random, phase);
            // Channels beyond the input count, such as channel 1 for mono input, are zeroed so no
            // stale samples reach the processor.
            for (int c = inputChannels; c < buffer.getNumChannels(); ++c)
                buffer.clear (c, 0, n);
            // A view of the first n frames over buffer's channels; the output lands back in
            // buffer.
            juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), n);

            midi.clear();
            // The allocation window brackets only the processing call, so the string building in
            // describe and check is not counted.
            target.blockStarts();
            if (bypassed)
                processor.processBlockBypassed (block, midi);
            else
                processor.processBlock (block, midi);
            const long allocated = target.blockEnded();

            if (allocated >= 0)
            {
                // A negative total held before the first counted block is taken as zero before
                // adding; only the first allocating block is described.
                report.allocations = juce::jmax (0L, report.allocations) + allocated;
                if (allocated > 0 && report.firstAllocation.isEmpty())
                    report.firstAllocation = describe (n) + ": " + juce::String (allocated) + " allocations";
            }
            check (block, n);

            transport.advance (n);
            done += n;
            framesRendered.store (done);
            ++report.blocks;
            report.bypassedBlocks += bypassed ? 1 : 0;
            report.smallestBlock = report.blocks == 1 ? n : juce::jmin (report.smallestBlock, n);
            report.largestBlock = juce::jmax (report.largestBlock, n);
        }
        report.secondsRendered += (double) done / sampleRate;
    }

    void check (const juce::AudioBuffer<float>& block, int n)
    {
        // A sample fails if it is NaN, infinite or beyond outputBound in magnitude; only the
        // processor's output channels are checked.
        const int outputs = target.processor().getTotalNumOutputChannels();
        for (int c = 0; c < outputs; ++c)
        {
            const float* y = block.getReadPointer (c);
            for (int i = 0; i < n; ++i)
            {
                if (std::isfinite (y[i]) && std::abs (y[i]) <= outputBound)
                    continue;
                // Every bad sample is counted but only the first is described, with its block,
                // position, input kind and all parameter texts.
                if (report.badSamples++ == 0)
                    report.firstBadSample = describe (n) + ", channel " + juce::String (c) + ", frame " + juce::String (i)
                                            + ": " + juce::String (y[i]) + "; input kind " + juce::String (lastInputKind)
                                            + "; parameters " + parameterTexts();
            }
        }
    }

    // Once, for the report.
    juce::String parameterTexts() const
    {
        juce::StringArray texts;
        for (auto* p : target.processor().getParameters())
            texts.add (p->getName (64) + "=" + p->getCurrentValueAsText());
        return texts.joinIntoString (", ");
    }

    juce::String describe (int n) const
    {
        // report.blocks is still the count of earlier blocks here, so the number is the block's
        // zero-based index.
        return "block " + juce::String (report.blocks) + " (" + juce::String (n) + " frames at "
               + juce::String (sampleRate) + " Hz" + (bypassed ? ", bypassed" : "") + ")";
    }

    SoakTarget& target;
    SoakReport& report;
    juce::Random random;
    const int inputChannels;
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
    double sampleRate = 48000.0, phase = 0.0;
    bool bypassed = false;
    int lastInputKind = 0;
    juce::int64 framesToRender = 0;
    // Atomic because the message thread polls progress and requests a stop while render runs;
    // framesToRender is written only before the thread starts.
    std::atomic<juce::int64> framesRendered { 0 };
    std::atomic<bool> stop { false };
    std::thread thread;
};

// The message thread's side: one random host or user action.
class MessageThreadActions
{
public:
    // Seeded by a different formula from the audio thread's seed, so the two threads draw distinct
    // sequences that repeat for a given seed.
    MessageThreadActions (SoakTarget& t, SoakReport& r, const SoakOptions& o)
        : target (t), report (r), options (o), random (o.seed * 7919 + 3)
    {
    }

    void act()
    {
        // Of the 100 outcomes, 55 automate by value, 20 by text, 10 save, 7 restore and 8 change a
        // track.
        const int roll = random.nextInt (100);
        if (roll < 55)
            automateValue();
        else if (roll < 75)
            automateText();
        else if (roll < 85)
            saveState();
        else if (roll < 92)
            restoreState();
        else
            changeTrack();
    }

    void saveState()
    {
        auto state = target.saveState();
        ++report.stateSaves;
        // At most four states are kept, the oldest dropped first.
        if (saved.size() >= 4)
            saved.remove (0);
        saved.add (std::move (state));
    }

    void restoreState()
    {
        if (saved.isEmpty())
            return saveState();

        // juce::Array's operator[] returns a copy, so the truncation below leaves the saved state
        // whole.
        auto state = saved[random.nextInt (saved.size())];
        // Now and then what a damaged project file gives.
        if (random.nextInt (10) == 0)
            state.setSize ((size_t) random.nextInt ((int) state.getSize() + 1));
        target.restoreState (state);
        ++report.stateRestores;
    }

    void removeAllTracks()
    {
        for (int track = 0; track < 16; ++track)
            target.removeTrack (track);
    }

private:
    juce::AudioProcessorParameter* randomParameter()
    {
        const auto& parameters = target.processor().getParameters();
        return parameters.isEmpty() ? nullptr : parameters[random.nextInt (parameters.size())];
    }

    void automateValue()
    {
        if (auto* p = randomParameter())
        {
            // Half the changes are wrapped in a begin and end gesture.
            const bool gesture = random.nextBool();
            if (gesture)
                p->beginChangeGesture();
            p->setValueNotifyingHost (randomValue (random));
            if (gesture)
                p->endChangeGesture();
            ++report.automations;
        }
    }

    // A text the plug-in shows for some value, or one a user might type.
    void automateText()
    {
        auto* p = randomParameter();
        if (p == nullptr)
            return;
        // One text in three comes from the odd list, read as UTF-8; the rest are texts the target
        // shows for a random value, so those round-trip.
        const auto text = random.nextInt (3) == 0 ? juce::String (juce::CharPointer_UTF8 (oddTexts[random.nextInt ((int) std::size (oddTexts))]))
                                                  : target.textFor (*p, randomValue (random));
        const auto value = target.valueFor (*p, text);
        if (! value)
            return;
        // Non-finite or out-of-range results are recorded once per parameter, text and value, and
        // never applied.
        if (! std::isfinite (*value) || *value < 0.0f || *value > 1.0f)
        {
            report.badTextValues.addIfNotAlreadyThere (p->getName (64) + " \"" + text + "\" -> " + juce::String (*value));
            return;
        }
        p->setValueNotifyingHost (*value);
        ++report.textAutomations;
    }

    void changeTrack()
    {
        const int track = random.nextInt (16);
        // Without reference files every change is a removal; otherwise one in three is.
        if (options.referenceFiles.isEmpty() || random.nextInt (3) == 0)
        {
            report.trackRemovals += target.removeTrack (track) ? 1 : 0;
            return;
        }
        const auto& file = options.referenceFiles.getReference (random.nextInt (options.referenceFiles.size()));
        report.trackLoads += target.loadTrack (track, file) ? 1 : 0;
    }

    SoakTarget& target;
    SoakReport& report;
    const SoakOptions& options;
    juce::Random random;
    juce::Array<juce::MemoryBlock> saved;
};

void pumpMessages()
{
    while (juce::dispatchNextMessageOnSystemQueue (true))
    {
    }
}
} // namespace

juce::String SoakReport::summary() const
{
    juce::StringArray rates;
    for (auto r : sampleRates)
        rates.add (juce::String (r));
    return juce::String (secondsRendered, 1) + " s of audio in " + juce::String (blocks) + " blocks of "
           + juce::String (smallestBlock) + ".." + juce::String (largestBlock) + " frames (" + juce::String (bypassedBlocks)
           + " bypassed) at " + rates.joinIntoString ("/") + " Hz; automation " + juce::String (automations) + " by value, "
           + juce::String (textAutomations) + " by text, " + juce::String (audioThreadAutomations)
           + " on the audio thread; states " + juce::String (stateSaves) + " saved, " + juce::String (stateRestores)
           + " restored; tracks " + juce::String (trackLoads) + " loaded, " + juce::String (trackRemovals) + " removed";
}

SoakReport runSoak (SoakTarget& target, const SoakOptions& options)
{
    SoakReport report;
    AudioThread audio (target, report, options.seed, options.inputChannels);
    MessageThreadActions actions (target, report, options);
    juce::Random random (options.seed * 31 + 17);

    // Every rate comes up, in a new order each round; each session renders a few seconds.
    juce::Array<double> rates;
    // The last session is cut to the remainder: 3.5 s left with a draw of 5.2 s gives a 3.5 s
    // session and ends the loop.
    double remaining = options.secondsOfAudio;
    bool prepared = false;
    while (remaining > 0.0)
    {
        if (rates.isEmpty())
        {
            rates = { 44100.0, 48000.0, 96000.0, 192000.0 };
            // A Fisher-Yates shuffle, so each round of four sessions uses every rate once.
            for (int i = rates.size() - 1; i > 0; --i)
                rates.swap (i, random.nextInt (i + 1));
        }
        const double rate = rates.removeAndReturn (0);
        const double seconds = juce::jmin (remaining, 2.0 + 4.0 * random.nextDouble());
        remaining -= seconds;

        // Hosts change the rate with or without releasing first.
        if (prepared && random.nextBool())
            target.release();
        target.prepare (rate, largestBlock);
        prepared = true;
        report.sampleRates.insert (rate);

        // Frames are rounded up, so 2.5 s at 44100 Hz asks for 110250 frames.
        audio.run ((juce::int64) std::ceil (seconds * rate), rate);
        bool savedAndRestoredMidway = false;
        while (audio.isRunning())
        {
            // Once per session, the first poll at or past halfway saves and restores state while
            // audio runs.
            if (! savedAndRestoredMidway && audio.progress() >= 0.5)
            {
                actions.saveState();
                actions.restoreState();
                savedAndRestoredMidway = true;
            }
            else
            {
                actions.act();
            }
            pumpMessages();
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
        // Joined before the next session's run starts a new thread, then messages posted meanwhile
        // are delivered.
        audio.join();
        pumpMessages();
    }

    actions.removeAllTracks();
    target.release();
    pumpMessages();
    return report;
}

juce::Array<juce::File> writeReferenceFiles (const juce::File& folder, int count)
{
    folder.createDirectory();
    juce::WavAudioFormat wav;
    juce::AiffAudioFormat aiff;
    juce::FlacAudioFormat flac;
    juce::OggVorbisAudioFormat ogg;
    juce::AudioFormat* formats[] = { &wav, &flac, &aiff, &ogg };
    const double rates[] = { 44100.0, 48000.0, 96000.0, 22050.0 };

    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        // Formats cycle with i % 4, rates change every two files and repeat after eight, and files
        // 4 and 9 are mono: file 5 is FLAC at 96000 Hz, stereo, 384000 frames (4 s).
        auto* format = formats[i % 4];
        const double rate = rates[(i / 2) % 4];
        const int channels = i % 5 == 4 ? 1 : 2;
        const int frames = (int) (rate * (3.0 + i % 4));
        const auto file = folder.getChildFile ("reference" + juce::String (i) + format->getFileExtensions()[0]);

        juce::AudioBuffer<float> signal (channels, frames);
        juce::Random random (i + 100);
        for (int c = 0; c < channels; ++c)
            for (int f = 0; f < frames; ++f)
                signal.setSample (c, f, 0.04f * (float) std::sin (f * (0.02 + 0.003 * (i + c))) + 0.04f * (2.0f * random.nextFloat() - 1.0f));

        // Removed first because JUCE's file output stream appends to an existing file.
        file.deleteFile();
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        // Ogg is written at 16 bits with quality index 5; the others use 24 bits for every third
        // file.
        const int bits = format == &ogg ? 16 : (i % 3 == 0 ? 24 : 16);
        std::unique_ptr<juce::AudioFormatWriter> writer (
            format->createWriterFor (stream.get(), rate, (unsigned int) channels, bits, {}, format == &ogg ? 5 : 0));
        if (writer == nullptr)
            continue;
        // The writer owns the stream only once created, so ownership passes just then; on failure
        // the unique_ptr still frees it.
        stream.release();
        writer->writeFromAudioSampleBuffer (signal, 0, frames);
        writer.reset();
        files.add (file);
    }

    // The two formats read through FFmpeg, encoded by its command when it is there.
    for (const auto* extension : { ".mp3", ".m4a" })
    {
        if (files.isEmpty())
            break;
        const auto source = files.getFirst();
        const auto file = folder.getChildFile ("encoded" + juce::String (extension));
        juce::ChildProcess ffmpeg;
        // Both encodings start from the first written file; a missing ffmpeg, a non-zero exit, a
        // minute's timeout or no output file leaves that extension out.
        if (ffmpeg.start (juce::StringArray { "ffmpeg", "-nostdin", "-loglevel", "error", "-y", "-i",
                                              source.getFullPathName(), file.getFullPathName() })
            && ffmpeg.waitForProcessToFinish (60000) && ffmpeg.getExitCode() == 0 && file.existsAsFile())
            files.add (file);
    }
    return files;
}
void expectCleanRun (const SoakReport& report)
{
    // Attaches the summary to every failure below, and prints it for passing runs too.
    SCOPED_TRACE (report.summary().toStdString());
    std::cout << report.summary() << std::endl;

    // Requires at least 60 seconds rendered across all four rates, at least one successful track
    // load, no bad sample and no out-of-range text value.
    EXPECT_GE (report.secondsRendered, 60.0);
    EXPECT_EQ (report.sampleRates.size(), 4u);
    EXPECT_GT (report.trackLoads, 0);
    EXPECT_EQ (report.badSamples, 0) << report.firstBadSample;
    EXPECT_TRUE (report.badTextValues.isEmpty()) << report.badTextValues.joinIntoString ("; ");
}
} // namespace korvix::test
