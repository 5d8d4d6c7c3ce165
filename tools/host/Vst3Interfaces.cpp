#include "tools/host/Vst3Interfaces.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wshadow")
#include <pluginterfaces/base/funknown.h>
#include <pluginterfaces/vst/ivstaudioprocessor.h>
#include <pluginterfaces/vst/ivstcomponent.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace korvix::host
{
std::optional<int> queryVst3Latency (juce::AudioPluginInstance& instance)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
        Steinberg::Vst::IComponent* component = nullptr;
    } visitor;
    instance.getExtensions (visitor);
    if (visitor.component == nullptr)
        return std::nullopt;

    Steinberg::FUnknownPtr<Steinberg::Vst::IAudioProcessor> processor (visitor.component);
    if (processor == nullptr)
        return std::nullopt;
    return (int) processor->getLatencySamples();
}
} // namespace korvix::host
