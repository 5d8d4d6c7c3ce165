// The soak run on the processor linked into the test, where every block's allocations are
// counted (the counter replaces this binary's allocation functions).
#include "core/AllocationCounter.h"
#include "core/KorvidanAudioProcessor.h"
#include "soak/SoakDriver.h"

#include <gtest/gtest.h>

namespace korvix::test
{
namespace
{
// Wraps a linked KorvidanAudioProcessor as a SoakTarget, calling its state and track methods
// directly and counting allocations around each block.
class InProcessTarget : public SoakTarget
{
public:
    explicit InProcessTarget (int inputChannels)
    {
        juce::AudioProcessor::BusesLayout layout;
        // canonicalChannelSet gives mono for one channel and stereo for two; the output is always
        // stereo.
        layout.inputBuses.add (juce::AudioChannelSet::canonicalChannelSet (inputChannels));
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        EXPECT_TRUE (instance.setBusesLayout (layout));
        instance.setPlayHead (&head);
    }

    // head is declared after instance and so is destroyed first; clearing the play head here keeps
    // instance from holding a pointer to it while it goes.
    ~InProcessTarget() override { instance.setPlayHead (nullptr); }

    juce::AudioProcessor& processor() override { return instance; }
    host::HostTransport& transport() override { return head; }

    // As the plug-in wrappers do.
    void prepare (double sampleRate, int maximumBlockSize) override
    {
        head.setSampleRate (sampleRate);
        // The rate and block size are recorded before prepareToPlay so the processor reports the
        // new values during preparation, and the transport already has the same rate.
        instance.setRateAndBufferSizeDetails (sampleRate, maximumBlockSize);
        instance.prepareToPlay (sampleRate, maximumBlockSize);
    }

    void release() override { instance.releaseResources(); }

    juce::MemoryBlock saveState() override
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }

    void restoreState (const juce::MemoryBlock& block) override
    {
        // The block's size is cast to int, the type setStateInformation takes.
        instance.setStateInformation (block.getData(), (int) block.getSize());
    }

    bool loadTrack (int track, const juce::File& file) override
    {
        instance.getModel().getSampleManager().loadSample (track, file.getFullPathName());
        // The driver counts every call here as a track load, whatever the sample manager then does
        // with the file.
        return true;
    }

    bool removeTrack (int track) override
    {
        instance.getModel().getSampleManager().removeSample (track);
        return true;
    }

    juce::String textFor (juce::AudioProcessorParameter& p, float value) override { return p.getText (value, 1024); }
    std::optional<float> valueFor (juce::AudioProcessorParameter& p, const juce::String& text) override
    {
        return p.getValueForText (text);
    }

    void blockStarts() override { AllocationCounter::start(); }
    long blockEnded() override
    {
        const long n = AllocationCounter::stop();
        // -1 tells the driver that nothing was counted, so the block adds nothing to the
        // allocation total.
        return AllocationCounter::isAvailable() ? n : -1;
    }

private:
    KorvidanAudioProcessor instance;
    host::HostTransport head;
};

struct Configuration
{
    int inputChannels;
    juce::int64 seed;
};

class InProcessSoak : public ::testing::TestWithParam<Configuration>
{
};

std::string configurationName (const ::testing::TestParamInfo<Configuration>& info)
{
    // Gives the two cases below the names Stereo1 and MonoIn2, from input channels and seed.
    return (info.param.inputChannels == 1 ? "MonoIn" : "Stereo") + std::to_string (info.param.seed);
}
} // namespace

TEST_P (InProcessSoak, SixtySecondsOfRandomUseStayFiniteBoundedAndAllocationFree)
{
    InProcessTarget target (GetParam().inputChannels);
    SoakOptions options;
    options.seed = GetParam().seed;
    options.inputChannels = GetParam().inputChannels;
    options.referenceFiles = writeReferenceFiles (juce::File ("~/references"), 6);

    const auto report = runSoak (target, options);
    expectCleanRun (report);
    // A build without the counter still runs every other check, but not this one.
    if (AllocationCounter::isAvailable())
        EXPECT_EQ (report.allocations, 0) << report.firstAllocation;
}

INSTANTIATE_TEST_SUITE_P (Configurations, InProcessSoak,
                          ::testing::Values (Configuration { 2, 1 }, Configuration { 1, 2 }), configurationName);
} // namespace korvix::test
