// The shut-down run on the processor linked into the test, so that a sanitizer build checks the
// deletion without building the test host: sixteen track loads, full analyser queues and disk
// tasks under way when the instance goes.
#include "core/KorvidanAudioProcessor.h"
#include "soak/SoakDriver.h"
#include "tracks/SincTableSet.h"

#include <gtest/gtest.h>

#include <thread>

namespace korvix::test
{
TEST (InProcessShutdown, DeletedWhileBusyAHundredTimes)
{
    const auto references = writeReferenceFiles (juce::File ("~/references"), 6);
    ASSERT_FALSE (references.isEmpty());

    // The resampler's tables, shared by every instance in the process, stay built across the
    // cycles, as in a host where another instance is open: building them again for every cycle
    // only took time (most of it under AddressSanitizer).
    juce::SharedResourcePointer<SincTableSet> kernelTables;

    juce::Random random (8);
    juce::AudioBuffer<float> input (2, 16384), block (2, 16384);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            input.setSample (c, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    juce::MidiBuffer midi;
    host::HostTransport transport;
    transport.setPlaying (true);

    for (int cycle = 0; cycle < 100; ++cycle)
    {
        auto processor = std::make_unique<KorvidanAudioProcessor>();
        processor->setPlayHead (&transport);
        transport.setSampleRate (48000.0);
        processor->setRateAndBufferSizeDetails (48000.0, 16384);
        processor->prepareToPlay (48000.0, 16384);

        auto& samples = processor->getModel().getSampleManager();
        for (int track = 0; track < 16; ++track)
            samples.loadSample (track, references[track % references.size()].getFullPathName());

        for (int i = 0, n = 1 + random.nextInt (6); i < n; ++i)
        {
            block.makeCopyOf (input, true);
            processor->processBlock (block, midi);
            transport.advance (block.getNumSamples());
        }
        if (random.nextBool())
            std::this_thread::sleep_for (std::chrono::milliseconds (random.nextInt (20)));
        processor->releaseResources();
        processor->setPlayHead (nullptr);
        processor.reset();
    }
}
} // namespace korvix::test
