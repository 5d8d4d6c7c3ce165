// A sample rate set while the VST2 plug-in is resumed, as Audacity sets its project's rate at each
// start of playback on an instance it started at 44100 Hz with its power on: the plug-in runs at
// the new rate from the next block on. The framework's hosting suspends the plug-in around a rate
// change, so a host of the VST2 interface of its own makes the calls.

#include "plugin/HostToolRunner.h"
#include "plugin/PluginFixture.h"

#include <dlfcn.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}

namespace korvix::test
{
namespace
{
constexpr int blockSize = 512;

// One instance of the VST2, resumed, its transport playing from the timeline's zero.
class RawVst2
{
public:
    explicit RawVst2 (double resumedAt) : rate (resumedAt)
    {
        void* library = dlopen (pluginBinary (PluginFormat::vst2).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr)
        {
            ADD_FAILURE() << dlerror();
            return;
        }
        using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);
        const auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
        effect = entry != nullptr ? entry (reinterpret_cast<Vst2::audioMasterCallback> (&hostCallback)) : nullptr;
        if (effect == nullptr)
        {
            ADD_FAILURE() << "no effect";
            return;
        }
        effect->user = this;
        dispatch (Vst2::effOpen);
        dispatch (Vst2::effSetSampleRate, 0, nullptr, (float) rate);
        dispatch (Vst2::effSetBlockSize, blockSize);
        dispatch (Vst2::effMainsChanged, 1);
    }

    ~RawVst2()
    {
        if (effect == nullptr)
            return;
        dispatch (Vst2::effMainsChanged, 0);
        dispatch (Vst2::effClose);
    }

    bool loaded() const { return effect != nullptr; }

    juce::pointer_sized_int dispatch (int opcode, juce::pointer_sized_int value = 0, void* ptr = nullptr, float opt = 0.0f) const
    {
        return effect->dispatcher (effect, opcode, 0, value, ptr, opt);
    }

    // While resumed.
    void setSampleRate (double newRate)
    {
        rate = newRate;
        dispatch (Vst2::effSetSampleRate, 0, nullptr, (float) newRate);
    }


    void setParameter (const std::string& name, float value) const
    {
        for (int i = 0; i < effect->numParams; ++i)
        {
            char text[256] = {};
            effect->dispatcher (effect, Vst2::effGetParamName, i, 0, text, 0.0f);
            if (name == text)
            {
                effect->setParameter (effect, i, value);
                return;
            }
        }
        ADD_FAILURE() << "no host parameter \"" << name << "\"";
    }

    juce::MemoryBlock getState() const
    {
        void* data = nullptr;
        const auto size = dispatch (Vst2::effGetChunk, 0, &data);
        return data != nullptr ? juce::MemoryBlock (data, (size_t) size) : juce::MemoryBlock();
    }

    void setState (juce::MemoryBlock block) const
    {
        dispatch (Vst2::effSetChunk, (juce::pointer_sized_int) block.getSize(), block.getData());
    }

    // The input in blocks; in real time, the disk worker streams a reference as it would for a host.
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input, bool inRealTime)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::AudioBuffer<float> in (2, blockSize), out (2, blockSize);
        auto due = std::chrono::steady_clock::now();
        for (int at = 0; at < input.getNumSamples(); at += blockSize)
        {
            const int n = std::min (blockSize, input.getNumSamples() - at);
            for (int ch = 0; ch < 2; ++ch)
                in.copyFrom (ch, 0, input, ch, at, n);
            effect->processReplacing (effect, const_cast<float**> (in.getArrayOfWritePointers()), const_cast<float**> (out.getArrayOfWritePointers()), n);
            for (int ch = 0; ch < 2; ++ch)
                output.copyFrom (ch, at, out, ch, 0, n);
            position += n;

            if (inRealTime)
            {
                due = std::max (due + std::chrono::microseconds ((juce::int64) (n * 1.0e6 / rate)), std::chrono::steady_clock::now());
                std::this_thread::sleep_until (due);
            }
        }
        return output;
    }

private:
    // Called on the thread that processes for the time, on the plug-in's message thread for the rest.
    static juce::pointer_sized_int hostCallback (Vst2::AEffect* effect, int32_t opcode, int32_t, juce::pointer_sized_int, void*, float)
    {
        if (opcode == Vst2::audioMasterVersion)
            return 2400;
        if (opcode == Vst2::audioMasterGetCurrentProcessLevel)
            return Vst2::kVstProcessLevelRealtime;
        if (opcode == Vst2::audioMasterGetTime && effect != nullptr && effect->user != nullptr)
            return reinterpret_cast<juce::pointer_sized_int> (static_cast<RawVst2*> (effect->user)->timeInfo());
        return 0;
    }

    Vst2::VstTimeInfo* timeInfo()
    {
        time = {};
        time.samplePos = (double) position;
        time.sampleRate = rate;
        time.tempo = 120.0;
        time.ppqPos = (double) position / rate * 2.0;
        time.timeSigNumerator = time.timeSigDenominator = 4;
        time.flags = Vst2::kVstTransportPlaying | Vst2::kVstTempoValid | Vst2::kVstPpqPosValid | Vst2::kVstTimeSigValid;
        return &time;
    }

    Vst2::AEffect* effect = nullptr;
    double rate;
    juce::int64 position = 0;
    Vst2::VstTimeInfo time {};
};

// The listening filter on a band, as the host's parameters set it.
void setFilterBand (const RawVst2& plugin)
{
    plugin.setParameter ("Filter Switch", 1.0f);
    plugin.setParameter ("Filter Low Freq", 0.3f);
    plugin.setParameter ("Filter High Freq", 0.6f);
}

// The frequency of the left channel's tone over the frames from `from` on, by its rising zero
// crossings.
double toneFrequency (const juce::AudioBuffer<float>& audio, int from, double rate)
{
    const float* x = audio.getReadPointer (0);
    int first = -1, last = -1, crossings = 0;
    for (int i = from + 1; i < audio.getNumSamples(); ++i)
    {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f)
        {
            if (first < 0)
                first = i;
            else
                ++crossings;
            last = i;
        }
    }
    return crossings > 0 ? crossings * rate / (last - first) : 0.0;
}
} // namespace

// Both instances hear the same input and host parameters at 48 kHz; one was resumed at 44.1 kHz
// and told the new rate while resumed, as Audacity does at Play.
TEST (Vst2RateChange, ARateSetWhileResumedRunsAsOneResumedAtIt)
{
    const auto input = noise (2, 48000, 11);

    RawVst2 told (44100.0), resumed (48000.0);
    ASSERT_TRUE (told.loaded() && resumed.loaded());
    setFilterBand (told);
    told.setSampleRate (48000.0);
    setFilterBand (resumed);

    const auto fromTold = told.process (input, false);
    const auto fromResumed = resumed.process (input, false);

    float largest = 0.0f, filtered = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            largest = std::max (largest, std::abs (fromTold.getSample (ch, i) - fromResumed.getSample (ch, i)));
            filtered = std::max (filtered, std::abs (fromResumed.getSample (ch, i) - input.getSample (ch, i)));
        }
    }
    EXPECT_GT (filtered, 0.05f) << "the filter changed nothing: the comparison shows nothing";
    EXPECT_LE (largest, 1.0e-6f) << "the instance told 48 kHz while resumed runs otherwise";
}

// A 44.1 kHz reference heard as B in a 48 kHz host that set its rate while resumed: a 1 kHz tone
// stays 1 kHz (unconverted, it would play 8.8 % fast).
TEST (Vst2RateChange, BPlaysAReferenceAtItsSpeedAfterARateSetWhileResumed)
{
    juce::AudioBuffer<float> tone (2, 6 * 44100);
    for (int i = 0; i < tone.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            tone.setSample (ch, i, 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 1000.0 * i / 44100.0));
    const auto file = configFolder().getChildFile ("refs/tone-44100.wav");
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    ASSERT_TRUE (writeWav (file, tone, 44100.0));

    RawVst2 plugin (44100.0);
    ASSERT_TRUE (plugin.loaded());
    // At Play, Audacity puts back its copy of the state, then sets the project's rate.
    plugin.setState (withReferenceAsB (plugin.getState(), file.getFullPathName()));
    plugin.setSampleRate (48000.0);

    juce::AudioBuffer<float> silence (2, 3 * 48000);
    silence.clear();
    const auto output = plugin.process (silence, true);
    const int from = 2 * 48000;
    EXPECT_GT (output.getMagnitude (0, from, output.getNumSamples() - from), 0.4f) << "B is silent";
    EXPECT_NEAR (toneFrequency (output, from, 48000.0), 1000.0, 2.0);
}
} // namespace korvix::test
