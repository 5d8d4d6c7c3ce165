#pragma once

#include "tools/host/HostTransport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <optional>

namespace korvix::host
{
/** One plug-in instance loaded through JUCE's own hosting classes, the way a DAW loads it.
    Everything except process() runs on the message thread. */
class HostedPlugin
{
public:
    /** Loads the first effect of a VST3 bundle (".vst3") or a VST2 shared object (".so"). */
    static std::unique_ptr<HostedPlugin> load (const juce::File& file, double sampleRate, int blockSize,
                                               juce::String& error);
    ~HostedPlugin();

    juce::AudioPluginInstance& getInstance() { return *instance; }
    const juce::PluginDescription& getDescription() const { return description; }
    bool isVst3() const { return description.pluginFormatName == "VST3"; }
    HostTransport& getTransport() { return transport; }

    //==============================================================================
    /** Asks the plug-in itself whether it takes this main-bus layout (channel counts 1 or 2).
        VST2 is asked through its speaker-arrangement call, which JUCE's own VST2 hosting does
        not consult. Only while not prepared. */
    bool isLayoutAccepted (int inputChannels, int outputChannels);
    /** Applies the layout when the plug-in accepts it. Only while not prepared. */
    bool setLayout (int inputChannels, int outputChannels);

    void prepare (double sampleRate, int maximumBlockSize, bool offline = false);
    void release();
    /** Switches between real-time and offline processing from the next block on without
        preparing again, as a DAW does for an export: VST3 hears of it in the next block's
        process mode, VST2 when it asks for the process level. */
    void setOffline (bool offline) { instance->setNonRealtime (offline); }
    bool isPrepared() const { return prepared; }
    double getSampleRate() const { return sampleRate; }
    int getMaximumBlockSize() const { return maximumBlockSize; }
    int getNumInputChannels() const { return instance->getTotalNumInputChannels(); }
    int getNumOutputChannels() const { return instance->getTotalNumOutputChannels(); }

    /** One block in place; the buffer holds max(inputs, outputs) channels and at most the
        prepared block size. Moves the transport on. */
    void process (juce::AudioBuffer<float>& buffer);

    /** Runs a whole signal through in blocks of the given size (prepared beforehand) and
        returns the output channels. The input has the plug-in's input channel count. */
    juce::AudioBuffer<float> processAll (const juce::AudioBuffer<float>& input, int blockSize);

    //==============================================================================
    /** Exact name first, then ignoring case. */
    juce::AudioProcessorParameter* findParameter (const juce::String& name) const;
    static juce::String nameOf (const juce::AudioProcessorParameter&);

    /** The plug-in's own text for a normalised value. VST2 plug-ins only show the current
        value, so they are asked through a second, private instance. */
    juce::String textForValue (juce::AudioProcessorParameter&, float normalised);
    /** The normalised value whose text is the given one; empty when no value shows it. */
    std::optional<float> valueForText (juce::AudioProcessorParameter&, const juce::String& text);
    /** A plain number from 0 to 1 is a normalised value; anything else, or a text after
        "text:", is a value text. */
    std::optional<float> parseValue (juce::AudioProcessorParameter&, const juce::String& valueOrText);
    /** Sets a parameter as host automation does. */
    bool setParameter (const juce::String& name, const juce::String& valueOrText, juce::String& error);

    //==============================================================================
    /** The plug-in's own state block as a DAW stores it in a project: the VST3 component
        state, or the VST2 chunk. */
    juce::MemoryBlock getState();
    /** Hands a state block to the plug-in unchanged, also an empty or damaged one. */
    void setState (const juce::MemoryBlock&);
    /** The same for an instance created elsewhere through JUCE's hosting. */
    static void setState (juce::AudioPluginInstance&, bool isVst3, const juce::MemoryBlock&);

private:
    HostedPlugin() = default;
    juce::AudioProcessorParameter* probeParameterFor (juce::AudioProcessorParameter&);
    bool askVst2Arrangement (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out);

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
    HostTransport transport;
    std::unique_ptr<juce::AudioPluginInstance> instance;
    std::unique_ptr<HostedPlugin> probe;
    juce::MidiBuffer midi;
    double sampleRate = 0.0;
    int maximumBlockSize = 0;
    bool prepared = false;
};
} // namespace korvix::host
