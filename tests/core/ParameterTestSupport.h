/*
 * Provides test doubles for the parameter tests. There is an inert processor that can own an
 * AudioProcessorValueTreeState, with a wrapper that finds its parameters by ID, and a listener
 * that records each callback under a mutex. A delegate forwards editor-style calls to a
 * ParameterManager with the user-interface change source, and a guard redirects HOME and
 * XDG_CONFIG_HOME to a temporary folder. Tests create TreeHost first and hand its tree to a
 * manager or scope, which publishes host-flagged specs into it.
 */
#pragma once

#include "core/ParameterDelegate.h"
#include "core/ParameterManager.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace korvix::test
{

// The smallest processor that can own a tree state and its host parameters.
struct HostlessProcessor : juce::AudioProcessor
{
    const juce::String getName() const override { return "test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

// tree is declared after processor, so the processor exists when the tree state is built on it,
// with no undo manager. hostParameter dereferences the lookup, so the ID must name a published
// parameter.
struct TreeHost
{
    HostlessProcessor processor;
    juce::AudioProcessorValueTreeState tree { processor, nullptr };

    juce::RangedAudioParameter& hostParameter (const juce::String& id) { return *tree.getParameter (id); }
};

// Records every call; thread-safe so that host threads may call it too.
struct RecordingListener : ParameterListener
{
    struct Call
    {
        ParameterAddress address;
        double value;
    };

    // Any thread may call this. calls is guarded by the mutex, while count is atomic so it can be
    // read without the lock, as the scope test does for a listener that must stay silent.
    void parameterChanged (ParameterAddress address, double value) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        calls.push_back ({ address, value });
        ++count;
    }

    // Hands back every call since the last take and leaves the list empty, so each check sees only
    // the calls made since then.
    std::vector<Call> take()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return std::exchange (calls, {});
    }

    std::mutex mutex;
    std::vector<Call> calls;
    std::atomic<int> count { 0 };
};

// What the editor's root component does: forwards with change source 1 and listener kind 1.
struct ManagerDelegate : ParameterDelegate
{
    explicit ManagerDelegate (ParameterManager& m) : manager (m) {}

    std::vector<std::string> getScopeNames() override { return manager.getScopeNames(); }
    ParameterScopeInfo getScopeInfo (std::string scope) override { return manager.getScopeInfo (scope); }
    float getValue (ParameterAddress a) override { return (float) manager.getValue (a); }
    void setValue (ParameterAddress a, double v, ParameterListener* s) override
    {
        manager.setValue (a, v, s, changeSourceUserInterface);
    }
    void addListener (ParameterAddress a, ParameterListener* l) override
    {
        manager.addListener (a, l, changeSourceUserInterface);
    }
    void removeListener (ParameterAddress a, ParameterListener* l) override { manager.removeListener (a, l); }
    // resetToDefault goes to revert, which returns to the user default. restoreFactoryDefault also
    // resets that default, as the table test shows. getValue narrows the value to float.
    void resetToDefault (ParameterAddress a) override { manager.revert (a); }
    void restoreFactoryDefault (ParameterAddress a) override { manager.restoreFactoryDefault (a); }
    ParameterSpec getSpec (ParameterAddress a) override { return manager.getSpec (a); }
    double* getValues (std::string scope) override { return manager.getValues (scope); }

    ParameterManager& manager;
};

// Points HOME and XDG_CONFIG_HOME at a fresh folder for one test, so that every test starts
// without a settings file.
struct ScopedHome
{
    // The current variables are saved before being overwritten with setenv, which is told to
    // overwrite. createTempFile picks an unused name, and createDirectory makes the folder.
    ScopedHome()
    {
        old = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        oldConfig = juce::SystemStats::getEnvironmentVariable ("XDG_CONFIG_HOME", {});
        folder = juce::File::createTempFile ("home");
        folder.createDirectory();
        setenv ("HOME", folder.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", configFolder().getFullPathName().toRawUTF8(), 1);
    }

    // HOME is always set back. If XDG_CONFIG_HOME read as empty, either because it was unset or
    // because it was blank, it is unset again. The whole temporary folder is then deleted.
    ~ScopedHome()
    {
        setenv ("HOME", old.toRawUTF8(), 1);
        if (oldConfig.isEmpty())
            unsetenv ("XDG_CONFIG_HOME");
        else
            setenv ("XDG_CONFIG_HOME", oldConfig.toRawUTF8(), 1);
        folder.deleteRecursively();
    }

    juce::File configFolder() const { return folder.getChildFile (".config"); }
    // This is the location under the redirected config folder where the settings are read, and
    // writeSettings writes to the same file.
    juce::File settingsFile() const { return configFolder().getChildFile ("ZARVO/Korvidan/Korvidan.settings"); }

    // Writes a PROPERTIES element with one VALUE child per key, holding name and val attributes.
    // The parent folders are created first.
    void writeSettings (const juce::StringPairArray& values) const
    {
        juce::XmlElement doc ("PROPERTIES");
        for (auto& key : values.getAllKeys())
        {
            auto* v = doc.createNewChildElement ("VALUE");
            v->setAttribute ("name", key);
            v->setAttribute ("val", values[key]);
        }
        settingsFile().getParentDirectory().createDirectory();
        doc.writeTo (settingsFile());
    }

    juce::String old, oldConfig;
    juce::File folder;
};

} // namespace korvix::test
