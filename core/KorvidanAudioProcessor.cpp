#include "core/KorvidanAudioProcessor.h"

#include "core/CallbackParameters.h"
#include "ui/KorvidanAudioProcessorEditor.h"

#include <cmath>
#include <limits>

KorvidanAudioProcessor::KorvidanAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      treeState (*this, nullptr),
      model (*this, 44100.0, treeState)
{
    treeState.state = juce::ValueTree (juce::Identifier ("Korvidan"));
    model.loadStartupPreset();

    logger->logMessage ("Host Info: " + juce::String (juce::PluginHostType().getHostDescription()));
    logger->logMessage ("Wrapper Type:" + juce::String (juce::AudioProcessor::getWrapperTypeDescription (wrapperType)));
}

// Members go in reverse order: the logger reference first (the last instance in the process
// closes the file), then the model, then the tree state.
KorvidanAudioProcessor::~KorvidanAudioProcessor() = default;

const juce::String KorvidanAudioProcessor::getName() const { return "ZARVO Korvidan"; }

void KorvidanAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    model.prepareToPlay (sampleRate, maximumExpectedSamplesPerBlock, getTotalNumInputChannels());
    model.setOffline (isNonRealtime());
}

void KorvidanAudioProcessor::releaseResources() {}

juce::AudioPlayHead::PositionInfo KorvidanAudioProcessor::fixPreRollPosition (juce::AudioPlayHead::PositionInfo position,
                                                                              double sampleRate)
{
    const auto ppq = position.getPpqPosition();
    if (position.getIsPlaying() && ppq.hasValue() && *ppq < 0.0)
    {
        auto tempo = position.getBpm();
        const bool hasTempo = tempo.hasValue() && std::isfinite (*tempo) && *tempo > 0.0;
        const double seconds = *ppq * 60.0 / (hasTempo ? *tempo : 60.0);
        position.setTimeInSeconds (seconds);
        position.setTimeInSamples (korvix::CallbackParameters::toInt64 (seconds * sampleRate));
    }
    return position;
}

void KorvidanAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    // Hosts switch to offline rendering (an export) between blocks without preparing again. The
    // VST3 wrapper passes on the process mode of every block; the VST2 wrapper asks for the
    // process level only at the first block after a resume, so ask here.
    if (vstHost)
    {
        constexpr juce::int32 getCurrentProcessLevel = 23, offlineLevel = 4;
        setNonRealtime (vstHost (getCurrentProcessLevel, 0, 0, nullptr, 0.0f) == offlineLevel);
    }
    model.setOffline (isNonRealtime());

    juce::AudioPlayHead::PositionInfo position;
    if (auto* head = getPlayHead())
        if (auto p = head->getPosition())
            position = fixPreRollPosition (*p, getSampleRate());

    auto* const* channels = buffer.getArrayOfWritePointers();
    model.processBlock (channels, getTotalNumOutputChannels(), channels, getTotalNumInputChannels(),
                        position, buffer.getNumSamples());
}

void KorvidanAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    const int numInputs = getMainBusNumInputChannels();
    for (int c = numInputs; c < getTotalNumOutputChannels(); ++c)
        if (c < buffer.getNumChannels())
            buffer.clear (c, 0, buffer.getNumSamples());
}

// The framework reports an infinite tail only for +infinity; the largest finite double would
// become "no tail" in VST3.
double KorvidanAudioProcessor::getTailLengthSeconds() const { return std::numeric_limits<double>::infinity(); }

bool KorvidanAudioProcessor::acceptsMidi() const { return false; }
bool KorvidanAudioProcessor::producesMidi() const { return false; }

juce::AudioProcessorEditor* KorvidanAudioProcessor::createEditor() { return new KorvidanAudioProcessorEditor (*this); }
bool KorvidanAudioProcessor::hasEditor() const { return true; }

int KorvidanAudioProcessor::getNumPrograms() { return 1; }
int KorvidanAudioProcessor::getCurrentProgram() { return 0; }
void KorvidanAudioProcessor::setCurrentProgram (int) {}
// A host's validator reports a program without a name as an error.
const juce::String KorvidanAudioProcessor::getProgramName (int) { return "Default"; }
void KorvidanAudioProcessor::changeProgramName (int, const juce::String&) {}

void KorvidanAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml ("Korvidan");
    model.getState (xml, {}, 0);
    copyXmlToBinary (xml, destData);
}

void KorvidanAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // The block is "VC2!", the text's length (32 bits, little-endian), then the text. It is read
    // here rather than by the framework, whose reader passes invalid UTF-8 from a damaged block
    // to its XML parser, which then reads past the end of the text.
    constexpr juce::uint32 magic = 0x21324356;
    if (data == nullptr || sizeInBytes <= 8 || juce::ByteOrder::littleEndianInt (data) != magic)
        return;

    // A block shorter than its header says is cut off: what is left may still parse, without
    // whatever followed.
    const auto* bytes = static_cast<const char*> (data);
    const auto length = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (length <= 0 || length > sizeInBytes - 8)
        return;

    if (auto xml = korvix::Korvidan::parseDocument (bytes + 8, (size_t) length))
        model.setState (*xml, {}, korvix::Korvidan::hostState);
}

bool KorvidanAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    return (in == mono && out == mono) || (in == mono && out == stereo) || (in == stereo && out == stereo);
}

juce::pointer_sized_int KorvidanAudioProcessor::handleVstManufacturerSpecific (juce::int32, juce::pointer_sized_int, void*, float)
{
    return 0;
}

void KorvidanAudioProcessor::handleVstHostCallbackAvailable (std::function<VstHostCallbackType>&& callback)
{
    vstHost = std::move (callback);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvidanAudioProcessor();
}
