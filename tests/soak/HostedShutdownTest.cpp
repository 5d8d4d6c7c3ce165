// Deleting the plug-in while its workers are busy, as a host does when a project closes or a
// track is deleted: analysers with full queues, loads and disk tasks under way.
#include "plugin/PluginFixture.h"
#include "soak/SoakDriver.h"

#include <thread>

namespace korvix::test
{
namespace
{
// The plug-in scanned once, then created as often as needed, as a DAW does from its plug-in list.
struct PluginFactory
{
    explicit PluginFactory (const juce::File& file)
    {
        formats.addDefaultFormats();
        juce::OwnedArray<juce::PluginDescription> found;
        for (auto* format : formats.getFormats())
            if (format->fileMightContainThisPluginType (file.getFullPathName()))
                format->findAllTypesForFile (found, file.getFullPathName());
        if (! found.isEmpty())
            description = *found.getFirst();
    }

    std::unique_ptr<juce::AudioPluginInstance> create (double rate, int block)
    {
        juce::String error;
        auto instance = formats.createPluginInstance (description, rate, block, error);
        EXPECT_NE (instance, nullptr) << error;
        return instance;
    }

    juce::AudioPluginFormatManager formats;
    juce::PluginDescription description;
};
} // namespace

using HostedShutdown = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (HostedShutdown);

TEST_P (HostedShutdown, DeletedWhileBusyAHundredTimes)
{
    PluginFactory factory (pluginFile (GetParam()));
    juce::Random random (isVst3() ? 5 : 6);
    const auto input = noise (2, 16384, 7);
    juce::AudioBuffer<float> block (2, 16384);
    juce::MidiBuffer midi;
    host::HostTransport transport;
    transport.setPlaying (true);

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        auto plugin = factory.create (48000.0, 16384);
        ASSERT_NE (plugin, nullptr);
        plugin->setPlayHead (&transport);
        plugin->prepareToPlay (48000.0, 16384);

        // Large blocks fill every analyser's queue; the deletion comes at once or a moment
        // later, while the workers are taking them.
        for (int i = 0, n = 1 + random.nextInt (6); i < n; ++i)
        {
            block.makeCopyOf (input, true);
            plugin->processBlock (block, midi);
            transport.advance (block.getNumSamples());
        }
        if (random.nextBool())
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (20)));
        plugin->releaseResources();
        plugin.reset();
    }
}
} // namespace korvix::test
