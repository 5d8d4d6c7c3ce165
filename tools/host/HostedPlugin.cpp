/*
 * Loads a VST3 or VST2 plug-in file into a JUCE AudioPluginInstance and drives it: bus layout
 * checks, prepare, process and release, parameter lookup, and raw state get and set. Parameters
 * can be set by normalised value or by the text the plug-in shows for a value. load installs the
 * member HostedTransport as the play head. prepare must run before process or processAll, and the
 * prepared flag makes releaseResources run only once per prepare. For VST2 texts, a second
 * instance of the same file is loaded on first use as a probe, so trial values are set on it
 * instead of on the hosted instance.
 */
#include "tools/host/HostedPlugin.h"

#include "tools/host/Vst3Interfaces.h"

// The VST2 headers are included inside namespace Vst2 so their names stay apart from others, with
// their warnings muted. juce_VSTCommon supplies the SpeakerMappings used by askVst2Arrangement.
JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wzero-as-null-pointer-constant", "-Wcpp")
namespace Vst2
{
struct AEffect;
#include <pluginterfaces/vst2.x/aeffect.h>
#include <pluginterfaces/vst2.x/aeffectx.h>
} // namespace Vst2
#include <juce_audio_processors/format_types/juce_VSTCommon.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <cmath>

namespace korvix::host
{
namespace
{
juce::AudioChannelSet channelSetFor (int channels)
{
    // One channel is mono. Other counts use JUCE's canonical set, so 2 gives stereo.
    return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::canonicalChannelSet (channels);
}

juce::AudioProcessor::BusesLayout layoutFor (int inputChannels, int outputChannels)
{
    // Every layout asked for has exactly one main input bus and one main output bus.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add (channelSetFor (inputChannels));
    layout.outputBuses.add (channelSetFor (outputChannels));
    return layout;
}

bool sameText (const juce::String& a, const juce::String& b)
{
    return a.trim().equalsIgnoreCase (b.trim());
}

// Leading number of a value text such as "+6.0 dB" or "-14 LUFS".
std::optional<double> leadingNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    // For "+6.0 dB" the leading section is "+6.0", which gives 6. Text starting with a letter, or
    // a section with no digit such as "-", gives nothing. The finiteness check rejects overflowing
    // text such as "1e999".
    const auto number = trimmed.initialSectionContainingOnly ("+-0123456789.eE");
    if (number.isEmpty() || ! number.containsAnyOf ("0123456789"))
        return std::nullopt;
    const auto value = number.getDoubleValue();
    return std::isfinite (value) ? std::optional<double> (value) : std::nullopt;
}

// Whether a shown value text stands for the wanted one: the same words, or the same number
// ("6" for "+6.0 dB").
bool showsText (const juce::String& shown, const juce::String& wanted)
{
    if (sameText (shown, wanted))
        return true;
    const auto a = leadingNumber (shown), b = leadingNumber (wanted);
    // The tolerance is relative: 1e-6 × max(1, |wanted|). So "6" shows "+6.0 dB", and near zero
    // the check becomes an absolute 1e-6.
    return a && b && std::abs (*a - *b) <= 1.0e-6 * juce::jmax (1.0, std::abs (*b));
}
} // namespace

std::unique_ptr<HostedPlugin> HostedPlugin::load (const juce::File& file, double sampleRate, int blockSize,
                                                  juce::String& error)
{
    std::unique_ptr<HostedPlugin> plugin (new HostedPlugin());
    // The order of addFormat matters, because the lookup below takes index 0 for VST3 and index 1
    // for VST2.
    plugin->formats.addFormat (new juce::VST3PluginFormat());
    plugin->formats.addFormat (new juce::VSTPluginFormat());

    if (! file.exists())
    {
        error = "no such file: " + file.getFullPathName();
        return nullptr;
    }

    // Any file without a .vst3 extension is tried as VST2.
    const bool vst3 = file.hasFileExtension (".vst3");
    auto* format = plugin->formats.getFormat (vst3 ? 0 : 1);

    juce::OwnedArray<juce::PluginDescription> found;
    format->findAllTypesForFile (found, file.getFullPathName());
    if (found.isEmpty())
    {
        error = "no " + format->getName() + " plug-in found in " + file.getFullPathName();
        return nullptr;
    }

    // Only the first plug-in type found in the file is hosted.
    plugin->description = *found.getFirst();
    plugin->instance = plugin->formats.createPluginInstance (plugin->description, sampleRate, blockSize, error);
    if (plugin->instance == nullptr)
    {
        // createPluginInstance may leave error empty on failure, so a generic message is supplied.
        if (error.isEmpty())
            error = "the plug-in could not be created";
        return nullptr;
    }

    plugin->sampleRate = sampleRate;
    plugin->maximumBlockSize = blockSize;
    plugin->transport.setSampleRate (sampleRate);
    // The play head points into this object. The destructor resets the instance itself, before the
    // members that hold the transport are destroyed.
    plugin->instance->setPlayHead (&plugin->transport);
    return plugin;
}

HostedPlugin::~HostedPlugin()
{
    // The probe instance is destroyed first, then the hosted instance is released (if prepared)
    // and destroyed.
    probe.reset();
    if (instance != nullptr)
    {
        if (prepared)
            instance->releaseResources();
        instance.reset();
    }
}

//==============================================================================
bool HostedPlugin::askVst2Arrangement (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    const juce::SpeakerMappings::VstSpeakerConfigurationHolder inArrangement (in), outArrangement (out);
    // The input arrangement pointer goes in the value argument and the output arrangement pointer
    // in ptr. A nonzero reply means the plug-in accepted them.
    return juce::VSTPluginFormat::dispatcher (instance.get(), Vst2::effSetSpeakerArrangement, 0,
                                              (juce::pointer_sized_int) &inArrangement.get(),
                                              (void*) &outArrangement.get(), 0.0f)
           != 0;
}

bool HostedPlugin::isLayoutAccepted (int inputChannels, int outputChannels)
{
    // Layouts may only be checked or changed while the plug-in is not prepared.
    jassert (! prepared);
    const auto wanted = layoutFor (inputChannels, outputChannels);

    if (isVst3())
        return instance->checkBusesLayoutSupported (wanted);

    // A VST2 with fixed buses may leave the arrangement request unanswered, as many do: the
    // layout it already has is accepted (DAWs load such plug-ins the same way).
    const auto current = instance->getBusesLayout();
    // A VST2 that already has the wanted layout is accepted without asking.
    if (current == wanted)
        return true;

    const bool accepted = askVst2Arrangement (wanted.getMainInputChannelSet(), wanted.getMainOutputChannelSet());
    // Asking applies an accepted arrangement inside the plug-in; put back the one in use.
    askVst2Arrangement (current.getMainInputChannelSet(), current.getMainOutputChannelSet());
    return accepted;
}

bool HostedPlugin::setLayout (int inputChannels, int outputChannels)
{
    if (! isLayoutAccepted (inputChannels, outputChannels))
        return false;
    // The instance can still refuse the layout here, which also gives false.
    return instance->setBusesLayout (layoutFor (inputChannels, outputChannels));
}

void HostedPlugin::prepare (double newSampleRate, int newMaximumBlockSize, bool offline)
{
    // Calling prepare again first releases, so resources are never prepared twice without a
    // release in between.
    if (prepared)
        release();

    sampleRate = newSampleRate;
    maximumBlockSize = newMaximumBlockSize;
    transport.setSampleRate (sampleRate);
    instance->setPlayHead (&transport);
    instance->setNonRealtime (offline);
    instance->prepareToPlay (sampleRate, maximumBlockSize);
    // A latency reported through the VST3 query takes precedence over the instance's own figure
    // when the two differ.
    if (const auto latency = queryVst3Latency (*instance); latency && *latency != instance->getLatencySamples())
        instance->setLatencySamples (*latency);
    // The MIDI buffer is emptied before every block, so the plug-in never receives events, and
    // events it writes are dropped.
    midi.ensureSize (256);
    prepared = true;
}

void HostedPlugin::release()
{
    if (! prepared)
        return;
    instance->releaseResources();
    prepared = false;
}

void HostedPlugin::process (juce::AudioBuffer<float>& buffer)
{
    // A block may not be longer than the maximum block size given to prepare.
    jassert (prepared && buffer.getNumSamples() <= maximumBlockSize);
    midi.clear();
    instance->processBlock (buffer, midi);
    // The transport moves on only after the block, so each block sees the position at its own
    // first sample.
    transport.advance (buffer.getNumSamples());
}

juce::AudioBuffer<float> HostedPlugin::processAll (const juce::AudioBuffer<float>& input, int blockSize)
{
    const int ins = getNumInputChannels();
    const int outs = getNumOutputChannels();
    const int total = input.getNumSamples();
    jassert (input.getNumChannels() >= ins);

    juce::AudioBuffer<float> output (outs, total);
    // Processing is in place, so the work buffer has as many channels as the larger side. Channels
    // beyond the inputs are zeroed by clear.
    juce::AudioBuffer<float> block (juce::jmax (ins, outs), blockSize);

    for (int start = 0; start < total; start += blockSize)
    {
        // With 1000 samples and blocks of 256, the block lengths are 256, 256, 256 and 232. Empty
        // input runs no block and returns an empty output.
        const int n = juce::jmin (blockSize, total - start);
        block.setSize (block.getNumChannels(), n, false, false, true);
        block.clear();
        for (int ch = 0; ch < ins; ++ch)
            block.copyFrom (ch, 0, input, ch, start, n);

        process (block);

        for (int ch = 0; ch < outs; ++ch)
            output.copyFrom (ch, start, block, ch, 0, n);
    }
    return output;
}

//==============================================================================
juce::String HostedPlugin::nameOf (const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName (1024);
}

juce::AudioProcessorParameter* HostedPlugin::findParameter (const juce::String& name) const
{
    // An exact name match wins over one that differs only in case. Within each pass the first
    // parameter in order wins.
    const auto& parameters = instance->getParameters();
    for (auto* parameter : parameters)
        if (nameOf (*parameter) == name)
            return parameter;
    for (auto* parameter : parameters)
        if (nameOf (*parameter).equalsIgnoreCase (name))
            return parameter;
    return nullptr;
}

juce::AudioProcessorParameter* HostedPlugin::probeParameterFor (juce::AudioProcessorParameter& parameter)
{
    // The probe is loaded once and kept. If loading fails, nullptr is returned and the next call
    // tries again. The probe parameter is picked by the same index as the hosted one.
    if (probe == nullptr)
    {
        juce::String error;
        probe = load (juce::File (description.fileOrIdentifier), sampleRate, maximumBlockSize, error);
        if (probe == nullptr)
            return nullptr;
    }
    return probe->instance->getParameters()[parameter.getParameterIndex()];
}

juce::String HostedPlugin::textForValue (juce::AudioProcessorParameter& parameter, float normalised)
{
    if (isVst3())
        return parameter.getText (normalised, 1024);

    // Setting the value on the probe leaves the hosted parameter untouched. Without a probe, the
    // parameter's own getText is used.
    auto* twin = probeParameterFor (parameter);
    if (twin == nullptr)
        return parameter.getText (normalised, 1024);
    twin->setValue (normalised);
    return twin->getCurrentValueAsText();
}

std::optional<float> HostedPlugin::valueForText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    // A text the plug-in parses itself counts when its value shows that text again; plug-ins
    // may read unknown texts as some default instead of refusing them.
    if (isVst3())
    {
        const float parsed = parameter.getValueForText (text);
        // The parsed value is accepted only if its text reads back as the wanted text, by words or
        // by number.
        if (showsText (textForValue (parameter, parsed), text))
            return parsed;
    }

    // Otherwise search the plug-in's own texts (VST2 has no text-to-value call in JUCE's
    // hosting at all). First a grid, which finds every choice of up to a few hundred entries;
    // take the middle of the run of values showing the text.
    constexpr int gridSteps = 1024;
    int firstHit = -1, lastHit = -1;
    // The grid probes 1025 values, i / 1024, and stops at the end of the first run of exact text
    // matches. For example, a text shown from i = 0 to i = 341 returns 341 / 2048 ≈ 0.1665.
    for (int i = 0; i <= gridSteps; ++i)
    {
        if (sameText (textForValue (parameter, (float) i / gridSteps), text))
        {
            if (firstHit < 0)
                firstHit = i;
            lastHit = i;
        }
        else if (firstHit >= 0)
            break;
    }
    if (firstHit >= 0)
        return (float) (firstHit + lastHit) / (2.0f * gridSteps);

    // Then a number between the grid points, by bisection over the shown numbers.
    const auto target = leadingNumber (text);
    const auto low = leadingNumber (textForValue (parameter, 0.0f));
    const auto high = leadingNumber (textForValue (parameter, 1.0f));
    // The bisection needs numbers at both ends that differ, and the target must lie between them.
    // It also relies on the shown number moving in one direction as the value goes from 0 to 1.
    if (! target || ! low || ! high || *low == *high)
        return std::nullopt;

    const bool rising = *high > *low;
    if (*target < juce::jmin (*low, *high) || *target > juce::jmax (*low, *high))
        return std::nullopt;

    float a = 0.0f, b = 1.0f;
    // There are at most 40 halvings, ending early once the interval is under 1e-7. a stays on the
    // side showing numbers before the target. For example, with -60 at 0 and 0 at 1, a target of
    // -6 and a middle showing -30 move a to 0.5.
    for (int i = 0; i < 40 && b - a > 1.0e-7f; ++i)
    {
        const float middle = 0.5f * (a + b);
        const auto shown = leadingNumber (textForValue (parameter, middle));
        if (! shown)
            return std::nullopt;
        if ((*shown < *target) == rising)
            a = middle;
        else
            b = middle;
    }
    // a is returned if it shows the text within tolerance. Otherwise b, the nearest value past the
    // target, is returned.
    return showsText (textForValue (parameter, a), text) ? a : b;
}

std::optional<float> HostedPlugin::parseValue (juce::AudioProcessorParameter& parameter,
                                               const juce::String& valueOrText)
{
    const auto trimmed = valueOrText.trim();
    // The prefix forces a text lookup, so "text:1" finds a value labelled 1 instead of the
    // normalised value 1.
    if (trimmed.startsWith ("text:"))
        return valueForText (parameter, trimmed.substring (5));

    // Only digits and dots count as a normalised value. "-0.5", "1e-3" and numbers above 1 such as
    // "6" are looked up as text.
    if (trimmed.isNotEmpty() && trimmed.containsOnly ("0123456789.") && trimmed.containsAnyOf ("0123456789"))
    {
        const auto value = trimmed.getDoubleValue();
        if (value >= 0.0 && value <= 1.0)
            return (float) value;
    }
    return valueForText (parameter, trimmed);
}

bool HostedPlugin::setParameter (const juce::String& name, const juce::String& valueOrText, juce::String& error)
{
    auto* parameter = findParameter (name);
    if (parameter == nullptr)
    {
        error = "no parameter named \"" + name + "\"";
        return false;
    }
    const auto value = parseValue (*parameter, valueOrText);
    if (! value)
    {
        error = "\"" + valueOrText + "\" is neither a value from 0 to 1 nor a value text of \"" + name + "\"";
        return false;
    }
    parameter->setValueNotifyingHost (*value);
    return true;
}

//==============================================================================
juce::MemoryBlock HostedPlugin::getState()
{
    juce::MemoryBlock block;
    // The wrapper's IComponent child holds the component state as base64 text. If the wrapper
    // cannot be read, or that child is missing, an empty block is returned.
    if (isVst3())
    {
        // JUCE's VST3 hosting wraps the component and controller states in its own XML.
        juce::MemoryBlock hostState;
        instance->getStateInformation (hostState);
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
            if (auto* component = xml->getChildByName ("IComponent"))
                block.fromBase64Encoding (component->getAllSubText());
        return block;
    }

    // Passing false asks for the whole bank chunk rather than a single preset.
    juce::VSTPluginFormat::getChunkData (instance.get(), block, false);
    return block;
}

void HostedPlugin::setState (const juce::MemoryBlock& block)
{
    setState (*instance, isVst3(), block);
}

void HostedPlugin::setState (juce::AudioPluginInstance& instance, bool isVst3, const juce::MemoryBlock& block)
{
    if (isVst3)
    {
        juce::MemoryBlock hostState;
        // The current wrapper is read so that the controller state and other children are kept.
        // Only the IComponent text is replaced, and a fresh root is used if the wrapper cannot be
        // read.
        instance.getStateInformation (hostState);
        auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (xml == nullptr)
            xml = std::make_unique<juce::XmlElement> ("VST3PluginState");

        auto* component = xml->getChildByName ("IComponent");
        if (component == nullptr)
            component = xml->createNewChildElement ("IComponent");
        // The old base64 text is removed first, so the child ends up holding exactly one text
        // element.
        component->deleteAllChildElements();
        component->addTextElement (block.toBase64Encoding());

        juce::AudioProcessor::copyXmlToBinary (*xml, hostState);
        instance.setStateInformation (hostState.getData(), (int) hostState.getSize());
        return;
    }

    // Straight to the plug-in: JUCE's own call drops empty blocks before the plug-in sees them.
    juce::VSTPluginFormat::dispatcher (&instance, Vst2::effSetChunk, 0, (juce::pointer_sized_int) block.getSize(),
                                       const_cast<void*> (block.getData()), 0.0f);
}
} // namespace korvix::host
