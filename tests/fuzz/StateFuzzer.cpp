// Feeds host state blobs and state documents to the plug-in's state restore, then saves the
// state and plays a few audio blocks with whatever was restored.
//
// The first input byte picks how the rest is handed over: as a raw state block, as XML text
// wrapped in a well-formed state block (so mutations reach the document reader quickly), or
// as a preset file or preset archive read from disk. Seeds are in tests/fuzz/corpus/; see run.sh.
// A document that names the reference file below as a track gets it loaded before the blocks
// run, with the host playing, so that its cue, sync and gain values reach a voice and its reads.

#include "core/KorvidanAudioProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace
{
// Every file the plug-in touches lives under one scratch folder, never in the user's own.
juce::File scratch;

void useScratchFolders()
{
    const char* tmp = std::getenv ("TMPDIR");
    std::string pattern = std::string (tmp != nullptr && *tmp != 0 ? tmp : "/tmp") + "/korvidan-fuzz-XXXXXX";
    if (mkdtemp (pattern.data()) == nullptr)
        std::abort();
    setenv ("HOME", pattern.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (pattern + "/.config").c_str(), 1);
    scratch = juce::File (pattern);
}

// The seeds name this file as a track, so restores reach real loads.
const juce::String referencePath ("/tmp/korvidan-fuzz-reference.wav");

void writeReferenceFile()
{
    const juce::File file (referencePath);
    if (file.existsAsFile())
        return;

    juce::AudioBuffer<float> buffer (2, 4410);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        for (int c = 0; c < 2; ++c)
            buffer.setSample (c, i, 0.25f * std::sin ((float) i * 0.03f * (float) (c + 1)));

    // The stream appends: a part left by an interrupted run would come first.
    const auto temporary = file.getSiblingFile (file.getFileName() + ".part");
    temporary.deleteFile();
    juce::WavAudioFormat wav;
    if (std::unique_ptr<juce::AudioFormatWriter> writer { wav.createWriterFor (new juce::FileOutputStream (temporary), 44100.0, 2, 16, {}, 0) })
        writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
    temporary.moveFileTo (file);
}

// A host that plays on from its position, block by block.
struct PlayHead : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setTimeInSamples (samples);
        info.setTimeInSeconds ((double) samples / 48000.0);
        info.setBpm (120.0);
        info.setPpqPosition ((double) samples / 24000.0);
        return info;
    }

    juce::int64 samples = 0;
};

struct Instance
{
    Instance()
    {
        processor.setPlayConfigDetails (2, 2, 48000.0, 256);
        processor.prepareToPlay (48000.0, 256);
        processor.setPlayHead (&playHead);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    KorvidanAudioProcessor processor;
    PlayHead playHead;
    juce::AudioBuffer<float> audio { 2, 256 };
    juce::MidiBuffer midi;
};

Instance* instance = nullptr;

void pump()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

// Waits, within a bound, until every track that names the reference file has its record loaded
// and disk worker A has run what is queued. False when no track names it.
bool waitForReference (korvix::Korvidan& model)
{
    auto& workerA = model.getDiskTaskManager().getWorkerA();
    bool named = false;
    for (int round = 0; round < 100; ++round)
    {
        pump();
        bool waiting = workerA.getReadCount() != workerA.getWriteCount();
        const auto view = model.getSampleManager().readTable();
        for (int t = 0; t < 16; ++t)
        {
            const auto& sample = (*view)[t].sample;
            if (sample != nullptr && sample->getPath() == referencePath)
            {
                named = true;
                waiting = waiting || ! sample->isLoaded();
            }
        }
        if (! named || ! waiting)
            return named;
        juce::Thread::sleep (2);
    }
    return named;
}

void runBlock()
{
    instance->audio.clear();
    instance->processor.processBlock (instance->audio, instance->midi);
    instance->playHead.samples += instance->audio.getNumSamples();
}
} // namespace

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    useScratchFolders();
    writeReferenceFile();
    instance = new Instance();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;

    auto& processor = instance->processor;
    const int how = data[0] % 4;
    const auto* body = reinterpret_cast<const char*> (data + 1);
    const auto length = size - 1;

    if (how == 0)
    {
        processor.setStateInformation (body, (int) length);
    }
    else if (how == 1)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356); // "VC2!"
        out.writeInt ((int) length);
        out.write (body, length);
        out.writeByte (0);
        out.flush();
        processor.setStateInformation (block.getData(), (int) block.getSize());
    }
    else
    {
        // A preset file or an archive's preset: its path is where an upgraded or repaired
        // preset is written back, and an archive's files are looked up beside it.
        const auto file = scratch.getChildFile ("Archive").getChildFile ("Fuzz.kvd");
        file.getParentDirectory().createDirectory();
        file.replaceWithData (body, length);
        if (auto xml = korvix::Korvidan::readDocument (file))
            processor.getModel().setState (*xml, file.getFullPathName(),
                                           how == 2 ? korvix::Korvidan::presetFile : korvix::Korvidan::presetArchive);
    }

    pump();

    juce::MemoryBlock saved;
    processor.getStateInformation (saved);

    // A restore requests a restart: the voices take their positions in the next blocks.
    instance->playHead.samples = 0;
    if (waitForReference (processor.getModel()))
    {
        for (int block = 0; block < 8; ++block)
        {
            runBlock();
            waitForReference (processor.getModel());
        }
    }
    else
    {
        runBlock();
    }
    return 0;
}
