#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvix::test
{
/** Runs the korvidan-host command-line tool; it inherits the test's user folders. */
struct HostToolResult
{
    int exitCode = -1;
    juce::String output; // standard output and standard error together
};

HostToolResult runHostTool (const juce::StringArray& arguments, int timeoutMs = 120000);

/** A fresh folder for one test's files, removed with the object. */
struct ScratchFolder
{
    ScratchFolder();
    ~ScratchFolder();
    juce::File folder;
};

bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);
/** Empty buffer when the file cannot be read. */
juce::AudioBuffer<float> readWav (const juce::File& file, double* sampleRate = nullptr);
} // namespace korvix::test
