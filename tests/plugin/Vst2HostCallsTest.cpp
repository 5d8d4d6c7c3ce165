// Runs under Xvfb of its own with the editor-edits tests (CTest test plugin.EditorEdits).
//
// The VST2 plug-in's calls to its host, as numbers. The framework's hosting and the plug-in are
// built against one interface header, so a call whose number the header gets wrong still reaches
// the test host, and no other host: only a host of its own, with the numbers hosts know, shows it.

#include "plugin/EditorPoints.h"
#include "plugin/PluginFixture.h"

#include "tools/host/X11Input.h"

#include <dlfcn.h>

#include <mutex>
#include <vector>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffectx.h"
}

namespace korvix::test
{
namespace
{
// The numbers of the host calls that report a change, as hosts know them.
constexpr int ioChangedCall = 13, updateDisplayCall = 42;

// Every call the plug-in makes, from any of its threads.
struct HostCalls
{
    std::mutex lock;
    std::vector<int> opcodes;

    void clear()
    {
        const std::lock_guard<std::mutex> hold (lock);
        opcodes.clear();
    }

    int count (int opcode)
    {
        const std::lock_guard<std::mutex> hold (lock);
        return (int) std::count (opcodes.begin(), opcodes.end(), opcode);
    }

    std::vector<int> unknown()
    {
        const std::lock_guard<std::mutex> hold (lock);
        std::vector<int> result;
        std::copy_if (opcodes.begin(), opcodes.end(), std::back_inserter (result), [] (int opcode) { return opcode >= 100000; });
        return result;
    }
};

HostCalls hostCalls;

// Answers a change with an idle call of the editor, as some hosts answer a display update: from
// inside the plug-in's event loop that reported it, on the host's thread while the editor is open
// and on the plug-in's message thread while it is not.
juce::pointer_sized_int hostCallback (Vst2::AEffect* effect, int32_t opcode, int32_t, juce::pointer_sized_int, void*, float)
{
    {
        const std::lock_guard<std::mutex> hold (hostCalls.lock);
        hostCalls.opcodes.push_back (opcode);
    }
    if (opcode == Vst2::audioMasterVersion)
        return 2400;
    if ((opcode == updateDisplayCall || opcode == ioChangedCall) && effect != nullptr)
        effect->dispatcher (effect, Vst2::effEditIdle, 0, 0, nullptr, 0.0f);
    return 0;
}

// The window a host gives the editor, at the screen's top left.
struct HostWindow : juce::Component
{
    HostWindow()
    {
        setOpaque (true);
        setBounds (0, 0, 1200, 800);
        addToDesktop (0);
        setVisible (true);
    }
    void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::black); }
};
} // namespace

// A latency that changes reaches the host as IOChanged; an edit made in the editor, which only
// the plug-in's state holds, as a display update. The host's idle call in answer returns at once,
// and the plug-in's event loops go on. No call carries a number no host knows.
TEST (PluginEditorEditsVst2, HostCallsCarryTheNumbersHostsKnow)
{
    ScopedSettings settings ({ { "Graphics Latency", "1" }, { "Tooltips", "0" } });
    hostCalls.clear(); // the callback is a plain function: its record outlives a run of the case
    void* library = dlopen (pluginFile (PluginFormat::vst2).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr) << dlerror();
    using Entry = Vst2::AEffect* (*) (Vst2::audioMasterCallback);
    const auto entry = reinterpret_cast<Entry> (dlsym (library, "VSTPluginMain"));
    ASSERT_NE (entry, nullptr);
    auto* effect = entry (reinterpret_cast<Vst2::audioMasterCallback> (&hostCallback));
    ASSERT_NE (effect, nullptr);
    const auto dispatch = [effect] (int opcode, juce::pointer_sized_int value = 0, void* ptr = nullptr, float opt = 0.0f) {
        return effect->dispatcher (effect, opcode, 0, value, ptr, opt);
    };

    dispatch (Vst2::effOpen);
    dispatch (Vst2::effSetBlockSize, 512);
    // Twice: the second shows that the idle call answering the first left the message thread whole.
    for (const float rate : { 48000.0f, 96000.0f })
    {
        const int before = hostCalls.count (ioChangedCall);
        dispatch (Vst2::effMainsChanged, 0);
        dispatch (Vst2::effSetSampleRate, 0, nullptr, rate);
        dispatch (Vst2::effMainsChanged, 1);
        ASSERT_TRUE (pumpUntil ([&] { return hostCalls.count (ioChangedCall) > before; }, 5.0))
            << "the latency's change at " << rate << " Hz never reached the host";
        EXPECT_EQ (effect->initialDelay, juce::roundToInt (rate / 10.0f));
    }

    {
        HostWindow window;
        dispatch (Vst2::effEditOpen, 0, window.getPeer()->getNativeHandle());
        // The host calls the editor's idle every turn of its own loop.
        const auto idleFor = [&] (double seconds, const std::function<bool()>& until) {
            const auto idleThenLook = [&] {
                dispatch (Vst2::effEditIdle);
                return until != nullptr && until();
            };
            return pumpUntil (idleThenLook, seconds);
        };
        idleFor (1.0, nullptr);
        EXPECT_EQ (hostCalls.count (updateDisplayCall), 0) << "opening the editor";

        // The track's gain, twice: the second shows that the idle call in answer left the loop whole.
        for (int edit = 1; edit <= 2; ++edit)
        {
            std::string error;
            ASSERT_TRUE (host::scrollAt (gainBox.x, gainBox.y, 3, error)) << error;
            EXPECT_TRUE (idleFor (5.0, [&] { return hostCalls.count (updateDisplayCall) >= edit; }))
                << "edit " << edit << " never reached the host as a display update";
        }
        dispatch (Vst2::effEditClose);
    }

    dispatch (Vst2::effMainsChanged, 0);
    dispatch (Vst2::effClose);
    EXPECT_TRUE (hostCalls.unknown().empty()) << "a call numbered " << hostCalls.unknown().front() << ", which no host knows";
    dlclose (library);
}
} // namespace korvix::test
