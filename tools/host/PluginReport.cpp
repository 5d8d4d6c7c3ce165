#include "tools/host/PluginReport.h"

#include <cmath>

namespace korvix::host
{
namespace
{
juce::String yesNo (bool value)
{
    return value ? "yes" : "no";
}

juce::String quoted (const juce::String& text)
{
    return "\"" + text + "\"";
}

juce::String channelsName (int channels)
{
    return channels == 1 ? "mono" : channels == 2 ? "stereo"
                                                  : juce::String (channels) + " channels";
}

void describeBuses (juce::AudioProcessor& processor, bool isInput, juce::String& out)
{
    const int count = processor.getBusCount (isInput);
    out << (isInput ? "Input buses:  " : "Output buses: ") << count << "\n";
    for (int i = 0; i < count; ++i)
    {
        auto* bus = processor.getBus (isInput, i);
        out << "  " << i << " " << quoted (bus->getName()) << ": " << bus->getCurrentLayout().getDescription()
            << " (" << bus->getNumberOfChannels() << " ch), default "
            << bus->getDefaultLayout().getDescription() << ", " << (bus->isEnabled() ? "enabled" : "disabled") << "\n";
    }
}

juce::String parameterLine (HostedPlugin& plugin, juce::AudioProcessorParameter& parameter)
{
    juce::String line;
    line << "  " << parameter.getParameterIndex() << " " << quoted (HostedPlugin::nameOf (parameter)) << " = "
         << juce::String (parameter.getValue(), 4) << " " << quoted (parameter.getCurrentValueAsText())
         << ", default " << juce::String (parameter.getDefaultValue(), 4);

    const int steps = parameter.getNumSteps();
    const bool discrete = parameter.isDiscrete() || parameter.isBoolean();
    if (discrete)
        line << ", " << steps << " steps";
    if (parameter.getLabel().isNotEmpty())
        line << ", unit " << quoted (parameter.getLabel());
    if (parameter.isAutomatable())
        line << ", automatable";
    if (parameter.isMetaParameter())
        line << ", meta";
    line << "\n      texts:";

    // Every step of a short list, otherwise five points across the range.
    const int points = discrete && steps >= 2 && steps <= 32 ? steps : 5;
    for (int i = 0; i < points; ++i)
    {
        const float value = (float) i / (float) (points - 1);
        line << (i == 0 ? " " : " | ") << juce::String (value, 3) << " " << quoted (plugin.textForValue (parameter, value));
    }
    return line + "\n";
}
} // namespace

juce::String describeTail (double seconds)
{
    if (std::isinf (seconds) && seconds > 0.0)
        return "infinite";
    if (seconds <= 0.0 || std::isnan (seconds))
        return "none";
    return juce::String (seconds, 6) + " s";
}

juce::String describePlugin (HostedPlugin& plugin, double sampleRate, int blockSize)
{
    auto& processor = plugin.getInstance();
    const auto& description = plugin.getDescription();

    juce::String out;
    out << "File:         " << description.fileOrIdentifier << "\n"
        << "Format:       " << description.pluginFormatName << "\n"
        << "Name:         " << (description.descriptiveName.isNotEmpty() ? description.descriptiveName : description.name)
        << "\n"
        << "Manufacturer: " << description.manufacturerName << "\n"
        << "Version:      " << description.version << "\n"
        << "Category:     " << description.category << "\n"
        << "Unique ID:    0x" << juce::String::toHexString (description.uniqueId).paddedLeft ('0', 8) << "\n"
        << "Identifier:   " << description.createIdentifierString() << "\n"
        << "Instrument:   " << yesNo (description.isInstrument) << "\n"
        << "MIDI input:   " << yesNo (processor.acceptsMidi()) << "\n"
        << "MIDI output:  " << yesNo (processor.producesMidi()) << "\n"
        << "Editor:       " << yesNo (processor.hasEditor()) << "\n";

    describeBuses (processor, true, out);
    describeBuses (processor, false, out);

    out << "Layouts:\n";
    for (const auto& [ins, outs] : { std::pair { 1, 1 }, { 1, 2 }, { 2, 1 }, { 2, 2 } })
        out << "  " << (channelsName (ins) + " -> " + channelsName (outs) + ":").paddedRight (' ', 18)
            << (plugin.isLayoutAccepted (ins, outs) ? "accepted" : "refused") << "\n";

    plugin.prepare (sampleRate, blockSize);
    out << "Latency:      " << processor.getLatencySamples() << " samples at " << sampleRate << " Hz\n"
        << "Tail:         " << describeTail (processor.getTailLengthSeconds()) << "\n";
    plugin.release();

    const int programs = processor.getNumPrograms();
    out << "Programs:     " << programs << ", current " << processor.getCurrentProgram() << "\n";
    for (int i = 0; i < programs; ++i)
        out << "  " << i << " " << quoted (processor.getProgramName (i)) << "\n";

    const auto& parameters = processor.getParameters();
    out << "Parameters:   " << parameters.size() << "\n";
    for (auto* parameter : parameters)
        out << parameterLine (plugin, *parameter);

    return out;
}
} // namespace korvix::host
