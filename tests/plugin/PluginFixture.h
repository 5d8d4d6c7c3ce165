#pragma once

// Plug-in tests load the built VST3 and VST2 through the headless host, as a DAW does. Most
// suites run once per format: derive a suite from PluginTest and instantiate it with
// KORVIDAN_FOR_BOTH_FORMATS. Suites whose names contain "Editor" run under Xvfb.

#include "tools/host/HostedPlugin.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace korvix::test
{
enum class PluginFormat
{
    vst3,
    vst2
};

juce::File pluginFile (PluginFormat);
/** The shared object a host loads: the VST2's file, or the binary inside the VST3 bundle. */
juce::File pluginBinary (PluginFormat);
/** The wrapper name the plug-in logs for this format ("VST3" or "VST"). */
juce::String wrapperName (PluginFormat);
std::string formatLabel (const ::testing::TestParamInfo<PluginFormat>&);

/** The fresh per-process user folders the test main set up. */
juce::File configFolder();
juce::File logFile();

/** The per-user settings file every instance reads. */
juce::File settingsFile();

/** Writes the settings file with the given keys and values for one test and removes it afterwards. */
struct ScopedSettings
{
    explicit ScopedSettings (std::initializer_list<std::pair<const char*, const char*>> values);
    ~ScopedSettings();
};

/** Runs the message loop until the condition holds or the time is up (a loaded machine paints
    late); returns the condition. */
bool pumpUntil (const std::function<bool()>& condition, double seconds = 10.0);

/** Runs a stereo signal through a prepared plug-in in blocks of its prepared size, no faster than
    real time, the message loop run between blocks, and returns the output. Like an audio device
    it never catches up after a stall (a loaded machine can hold the thread for a while): a burst
    of blocks would empty a streamed reference's ring faster than the disk worker refills it, and
    B would play gaps of silence. */
juce::AudioBuffer<float> renderInRealTime (host::HostedPlugin& plugin, const juce::AudioBuffer<float>& input);

/** Offset of the first occurrence of the bytes, or -1. */
int findBytes (const juce::MemoryBlock& block, const char* bytes, int length, int from = 0);

/** The plug-in's document inside a state block of either format, or null. */
std::unique_ptr<juce::XmlElement> stateDocument (const juce::MemoryBlock& block);

/** The block with another document in place of its own. The VST3 wrapper wraps the plug-in's
    block in a VST2-compatible bank whose two size fields follow the new length. */
juce::MemoryBlock withDocument (const juce::MemoryBlock& block, const std::string& text);
juce::MemoryBlock withDocument (const juce::MemoryBlock& block, const juce::XmlElement& document);

/** The state block with the file in track 0 and "AB Switch" on B; `edit` changes the document
    further. */
juce::MemoryBlock withReferenceAsB (const juce::MemoryBlock& block, const juce::String& path,
                                    const std::function<void (juce::XmlElement&)>& edit = {});

/** A scope's element in a state document, and one parameter's element in it by name; null when
    there is none. */
juce::XmlElement* scopeOf (juce::XmlElement& document, const juce::String& scope);
juce::XmlElement* parameterOf (juce::XmlElement& document, const juce::String& scope, const juce::String& name);

/** A parameter's value in the plug-in's state, by scope element and parameter name; NaN, and a
    failure of the test, when the state has no such parameter. */
double stateValue (host::HostedPlugin& plugin, const juce::String& scope, const juce::String& name);

/** A test signal: deterministic white noise at -12 dBFS. */
juce::AudioBuffer<float> noise (int channels, int frames, juce::int64 seed = 1);

class PluginTest : public ::testing::TestWithParam<PluginFormat>
{
protected:
    bool isVst3() const { return GetParam() == PluginFormat::vst3; }

    /** A fresh instance; the test fails when it cannot be loaded. */
    std::unique_ptr<host::HostedPlugin> load (double sampleRate = 48000.0, int blockSize = 512);

    /** Loaded, with the given main-bus layout, prepared to play. */
    std::unique_ptr<host::HostedPlugin> loadPrepared (int inputs = 2, int outputs = 2, double sampleRate = 48000.0,
                                                      int blockSize = 512, bool offline = false);
};
} // namespace korvix::test

#define KORVIDAN_FOR_BOTH_FORMATS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P (Formats, Suite,                                                                         \
                              ::testing::Values (korvix::test::PluginFormat::vst3, korvix::test::PluginFormat::vst2), \
                              korvix::test::formatLabel)
