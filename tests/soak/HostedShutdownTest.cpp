// Deleting the plug-in while its workers are busy, as a host does when a project closes or a
// track is deleted: analysers with full queues, sixteen track loads and their disk tasks under way.
#include "plugin/PluginFixture.h"
#include "soak/HostedState.h"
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

    // A project's state with all sixteen tracks, so that every instance starts loading them.
    const auto references = writeReferenceFiles (juce::File ("~/references"), 6);
    ASSERT_FALSE (references.isEmpty());
    juce::MemoryBlock withTracks;
    {
        auto first = load();
        ASSERT_NE (first, nullptr);
        auto document = stateDocument (first->getState());
        ASSERT_NE (document, nullptr);
        for (int track = 0; track < 16; ++track)
            setTrackEntry (*document, track, references[track % references.size()].getFullPathName());
        withTracks = stateBlock (*document);
    }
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
        // Before or after prepare, as hosts differ in the order they restore a project.
        const bool restoreFirst = random.nextBool();
        if (restoreFirst)
            host::HostedPlugin::setState (*plugin, isVst3(), withTracks);
        plugin->prepareToPlay (48000.0, 16384);
        if (! restoreFirst)
            host::HostedPlugin::setState (*plugin, isVst3(), withTracks);

        // Large blocks fill every analyser's queue and ask for stream blocks of the selected
        // track; the deletion comes at once or a moment later, while the workers are taking
        // them and the disk workers still read the tracks.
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
