/*
 * Wraps the host tool as a child process, a home-folder scratch directory and WAV reading and
 * writing for tests. runHostTool returns exitCode -1 if the tool cannot start or times out, with
 * the reason added to the output.
 */
#include "plugin/HostToolRunner.h"

namespace korvix::test
{
HostToolResult runHostTool (const juce::StringArray& arguments, int timeoutMs)
{
    juce::StringArray command (KORVIDAN_TEST_HOST_TOOL);
    command.addArray (arguments);

    HostToolResult result;
    juce::ChildProcess process;
    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        result.output = "could not start " + command[0];
        return result;
    }
    // All output is read before waiting, so the tool's pipe is drained before the timeout starts.
    result.output = process.readAllProcessOutput();
    if (! process.waitForProcessToFinish (timeoutMs))
    {
        // The exit code stays -1 here, which marks the run as failed.
        process.kill();
        result.output += "\n(killed after the timeout)";
        return result;
    }
    result.exitCode = (int) process.getExitCode();
    return result;
}

ScratchFolder::ScratchFolder()
    : folder (juce::File::getSpecialLocation (juce::File::userHomeDirectory).getNonexistentChildFile ("korvidan-host-test", ""))
{
    folder.createDirectory();
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 32, {}, 0));
    if (writer == nullptr)
        return false;
    // The stream is released only after the writer exists, because the writer then owns it; on
    // failure the unique_ptr still deletes it.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate)
{
    auto stream = file.createInputStream();
    if (stream == nullptr)
        return {};
    juce::WavAudioFormat wav;
    // The true argument lets the reader delete the stream even when it cannot open it.
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (stream.release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    if (sampleRate != nullptr)
        *sampleRate = reader->sampleRate;
    return audio;
}
} // namespace korvix::test
