// The soak run on the built VST3 and VST2, loaded through the test host as a DAW loads them.
#include "plugin/PluginFixture.h"
#include "soak/HostedState.h"
#include "soak/SoakDriver.h"

namespace korvix::test
{
namespace
{
class HostedTarget : public SoakTarget
{
public:
    explicit HostedTarget (std::unique_ptr<host::HostedPlugin> p) : plugin (std::move (p)) {}

    juce::AudioProcessor& processor() override { return plugin->getInstance(); }
    host::HostTransport& transport() override { return plugin->getTransport(); }
    void prepare (double sampleRate, int maximumBlockSize) override { plugin->prepare (sampleRate, maximumBlockSize); }
    void release() override { plugin->release(); }
    juce::MemoryBlock saveState() override { return plugin->getState(); }
    void restoreState (const juce::MemoryBlock& block) override { plugin->setState (block); }
    juce::String textFor (juce::AudioProcessorParameter& p, float value) override { return plugin->textForValue (p, value); }

    // A host reaches the tracks only through the state: the current one with the track's entry
    // replaced or removed.
    bool loadTrack (int track, const juce::File& file) override { return restoreWithTrack (track, file.getFullPathName()); }
    bool removeTrack (int track) override { return restoreWithTrack (track, {}); }

    std::optional<float> valueFor (juce::AudioProcessorParameter& p, const juce::String& text) override
    {
        // VST3 has the plug-in's own text-to-value call; JUCE's VST2 hosting has none, so the
        // host searches the plug-in's texts.
        if (plugin->isVst3())
            return p.getValueForText (text);
        return plugin->valueForText (p, text);
    }

private:
    bool restoreWithTrack (int track, const juce::String& path)
    {
        auto document = stateDocument (plugin->getState());
        if (document == nullptr)
            return false;
        setTrackEntry (*document, track, path);
        plugin->setState (stateBlock (*document));
        return true;
    }

    std::unique_ptr<host::HostedPlugin> plugin;
};

class HostedSoak : public PluginTest
{
protected:
    void soak (int inputChannels, juce::int64 seed)
    {
        auto plugin = load (48000.0, 16384);
        ASSERT_NE (plugin, nullptr);
        ASSERT_TRUE (plugin->setLayout (inputChannels, 2));
        HostedTarget target (std::move (plugin));

        SoakOptions options;
        options.seed = seed;
        options.inputChannels = inputChannels;
        options.referenceFiles = writeReferenceFiles (juce::File ("~/references"), 6);
        const auto report = runSoak (target, options);
        expectCleanRun (report);
    }
};
} // namespace

KORVIDAN_FOR_BOTH_FORMATS (HostedSoak);

TEST_P (HostedSoak, StereoSixtySecondsOfRandomUse) { soak (2, isVst3() ? 11 : 12); }
TEST_P (HostedSoak, MonoInSixtySecondsOfRandomUse) { soak (1, isVst3() ? 13 : 14); }
} // namespace korvix::test
