#include "tools/host/WavRenderer.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <atomic>
#include <cmath>

namespace korvix::host
{
namespace
{
struct ResolvedChange
{
    juce::int64 sample;
    juce::AudioProcessorParameter* parameter;
    float value;
};

class RenderThread : public juce::Thread
{
public:
    // Without a writer the output is dropped.
    RenderThread (HostedPlugin& p, const juce::AudioBuffer<float>& in, juce::AudioFormatWriter* w,
                  std::vector<ResolvedChange> c, juce::int64 total, int block, bool pace)
        : juce::Thread ("korvidan-host audio"), plugin (p), input (in), writer (w), changes (std::move (c)),
          totalSamples (total), blockSize (block), paced (pace)
    {
    }

    void run() override
    {
        const int ins = plugin.getNumInputChannels();
        const int outs = plugin.getNumOutputChannels();
        juce::AudioBuffer<float> buffer (juce::jmax (ins, outs), blockSize);
        const double rate = plugin.getSampleRate();
        // Like an audio device, a stall is never made up with a burst of blocks: the input would
        // run faster than real time, ahead of the editor timed by it and of the disk streaming
        // the plug-in's references.
        double dueMs = juce::Time::getMillisecondCounterHiRes();
        size_t nextChange = 0;

        for (juce::int64 position = 0; position < totalSamples && ! threadShouldExit();)
        {
            while (nextChange < changes.size() && changes[nextChange].sample <= position)
            {
                changes[nextChange].parameter->setValueNotifyingHost (changes[nextChange].value);
                ++nextChange;
            }

            auto n = (int) std::min<juce::int64> (blockSize, totalSamples - position);
            if (nextChange < changes.size())
                n = (int) std::min<juce::int64> (n, changes[nextChange].sample - position);

            buffer.setSize (buffer.getNumChannels(), n, false, false, true);
            buffer.clear();
            const auto available = std::max<juce::int64> (0, std::min<juce::int64> (n, input.getNumSamples() - position));
            for (int ch = 0; ch < ins; ++ch)
                if (available > 0)
                    buffer.copyFrom (ch, 0, input, ch, (int) position, (int) available);

            plugin.process (buffer);
            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (buffer, 0, n);
            position += n;
            processed.store (position);

            if (paced)
            {
                const double nowMs = juce::Time::getMillisecondCounterHiRes();
                dueMs = std::max (dueMs + (double) n * 1000.0 / rate, nowMs);
                const double waitMs = dueMs - nowMs;
                if (waitMs > 1.0)
                    juce::Thread::sleep ((int) waitMs);
            }
        }
    }

    std::atomic<juce::int64> processed { 0 };

private:
    HostedPlugin& plugin;
    const juce::AudioBuffer<float>& input;
    juce::AudioFormatWriter* writer;
    std::vector<ResolvedChange> changes;
    juce::int64 totalSamples;
    int blockSize;
    bool paced;
};
// The input file's samples, and the plug-in set up for its channels (unprepared).
bool readInput (HostedPlugin& plugin, const juce::File& file, int outputChannels, int blockSize, juce::AudioBuffer<float>& input,
                double& fileRate, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
    {
        error = "cannot read " + file.getFullPathName();
        return false;
    }

    const int inputChannels = (int) reader->numChannels;
    if (inputChannels < 1 || inputChannels > 2)
    {
        error = "the input must be mono or stereo";
        return false;
    }
    if (blockSize < 1)
    {
        error = "the block size must be at least 1";
        return false;
    }

    outputChannels = outputChannels > 0 ? outputChannels : inputChannels;
    if (plugin.isPrepared())
        plugin.release();
    if (! plugin.setLayout (inputChannels, outputChannels))
    {
        error = "the plug-in refuses " + juce::String (inputChannels) + " input and " + juce::String (outputChannels)
                + " output channels";
        return false;
    }

    fileRate = reader->sampleRate;
    input.setSize (inputChannels, (int) reader->lengthInSamples);
    reader->read (&input, 0, (int) reader->lengthInSamples, 0, true, inputChannels > 1);
    return true;
}

// The changes on their frames at the rate, in time order.
bool resolveChanges (HostedPlugin& plugin, const std::vector<TimedParameter>& timed, double rate,
                     std::vector<ResolvedChange>& changes, juce::String& error)
{
    for (const auto& change : timed)
    {
        auto* parameter = plugin.findParameter (change.name);
        if (parameter == nullptr)
        {
            error = "no parameter named \"" + change.name + "\"";
            return false;
        }
        const auto value = plugin.parseValue (*parameter, change.value);
        if (! value)
        {
            error = "\"" + change.value + "\" is neither a value from 0 to 1 nor a value text of \"" + change.name + "\"";
            return false;
        }
        changes.push_back ({ std::max<juce::int64> (0, (juce::int64) std::llround (change.seconds * rate)), parameter, *value });
    }
    std::stable_sort (changes.begin(), changes.end(), [] (const auto& a, const auto& b) { return a.sample < b.sample; });
    return true;
}
} // namespace

bool renderWav (HostedPlugin& plugin, const RenderSettings& settings, juce::String& error)
{
    juce::AudioBuffer<float> input;
    double fileRate = 0.0;
    if (! readInput (plugin, settings.input, settings.outputChannels, settings.blockSize, input, fileRate, error))
        return false;
    const double rate = settings.sampleRate > 0.0 ? settings.sampleRate : fileRate;
    const int outputChannels = settings.outputChannels > 0 ? settings.outputChannels : input.getNumChannels();

    std::vector<ResolvedChange> changes;
    if (! resolveChanges (plugin, settings.changes, rate, changes, error))
        return false;

    settings.output.deleteFile();
    auto stream = settings.output.createOutputStream();
    if (stream == nullptr)
    {
        error = "cannot write " + settings.output.getFullPathName();
        return false;
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), rate, (unsigned int) outputChannels, 32, {}, 0));
    if (writer == nullptr)
    {
        error = "cannot write a WAV file at this rate";
        return false;
    }
    stream.release(); // the writer owns it now

    const auto total = (juce::int64) input.getNumSamples() + (juce::int64) std::llround (settings.extraSeconds * rate);
    plugin.prepare (rate, settings.blockSize, settings.offline);
    {
        RenderThread thread (plugin, input, writer.get(), std::move (changes), total, settings.blockSize, settings.paced);
        thread.startThread (juce::Thread::Priority::high);
        while (thread.isThreadRunning())
            juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }
    writer.reset();
    plugin.release();
    return true;
}

//==============================================================================
struct LivePlayback::Impl
{
    explicit Impl (HostedPlugin& p) : plugin (p) {}

    HostedPlugin& plugin;
    juce::AudioBuffer<float> input;
    double rate = 0.0;
    bool started = false;
    std::unique_ptr<RenderThread> thread;
};

LivePlayback::LivePlayback (std::unique_ptr<Impl> i) : impl (std::move (i)) {}

std::unique_ptr<LivePlayback> LivePlayback::prepare (HostedPlugin& plugin, const juce::File& file, double sampleRate,
                                                     int blockSize, const std::vector<TimedParameter>& timed, juce::String& error)
{
    auto impl = std::make_unique<Impl> (plugin);
    double fileRate = 0.0;
    if (! readInput (plugin, file, 0, blockSize, impl->input, fileRate, error))
        return nullptr;
    impl->rate = sampleRate > 0.0 ? sampleRate : fileRate;
    std::vector<ResolvedChange> changes;
    if (! resolveChanges (plugin, timed, impl->rate, changes, error))
        return nullptr;
    plugin.prepare (impl->rate, blockSize);
    impl->thread = std::make_unique<RenderThread> (plugin, impl->input, nullptr, std::move (changes), impl->input.getNumSamples(),
                                                   blockSize, true);
    return std::unique_ptr<LivePlayback> (new LivePlayback (std::move (impl)));
}

LivePlayback::~LivePlayback()
{
    impl->thread->stopThread (5000);
    impl->thread.reset();
    impl->plugin.release();
}

void LivePlayback::start()
{
    impl->started = true;
    impl->thread->startThread (juce::Thread::Priority::high);
}

bool LivePlayback::isFinished() const
{
    return impl->started && ! impl->thread->isThreadRunning();
}

double LivePlayback::getPlayedSeconds() const
{
    return (double) impl->thread->processed.load() / impl->rate;
}

double LivePlayback::getLengthSeconds() const
{
    return impl->input.getNumSamples() / impl->rate;
}
} // namespace korvix::host
