#include "tools/host/Vst3Interfaces.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wshadow")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace korvix::host
{
Steinberg::Vst::IComponent* vst3ComponentOf (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    return visitor.component;
}

std::optional<juce::StringArray> queryVst3ProgramNames (juce::AudioPluginInstance& instance)
{
    Steinberg::FUnknownPtr<Steinberg::Vst::IUnitInfo> units (vst3ComponentOf (instance));
    if (units == nullptr)
        return std::nullopt;

    juce::StringArray names;
    for (Steinberg::int32 list = 0; list < units->getProgramListCount(); ++list)
    {
        Steinberg::Vst::ProgramListInfo info {};
        if (units->getProgramListInfo (list, info) != Steinberg::kResultOk)
            continue;
        for (Steinberg::int32 program = 0; program < info.programCount; ++program)
        {
            Steinberg::Vst::String128 name {};
            units->getProgramName (info.id, program, name);
            names.add (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name))));
        }
    }
    return names;
}

std::optional<int> queryVst3Latency (juce::AudioPluginInstance& instance)
{
    auto* component = vst3ComponentOf (instance);
    if (component == nullptr)
        return std::nullopt;

    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor (component);
    if (processor == nullptr)
        return std::nullopt;
    return (int) processor->getLatencySamples();
}
} // namespace korvix::host
