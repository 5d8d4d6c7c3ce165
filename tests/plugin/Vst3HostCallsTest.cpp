// The VST3 plug-in's calls to its host's component handler while the host restores a state, as a
// DAW recalls one of its own presets of the plug-in: the component's setState, then the edit
// controller's setComponentState. The framework's hosting answers every call at once, so the
// host here is an edit controller of its own, connected to the hosted component, with a handler
// that stands for a host holding a lock across setComponentState (Ardour 7.3 does).

#include "plugin/PluginFixture.h"

#include "tools/host/Vst3Interfaces.h"

#include <dlfcn.h>

#include <atomic>
#include <mutex>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wshadow")
#include <pluginterfaces/base/ibstream.h>
#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivsteditcontroller.h>
#include <pluginterfaces/vst/ivstmessage.h>
#include <public.sdk/source/common/memorystream.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

namespace korvix::test
{
namespace
{
using namespace Steinberg;

// A host that holds a lock across setComponentState which its restartComponent takes too: a
// restart from another thread waits for the lock, one from inside the host's own call would wait
// for itself for good, and is counted and failed instead.
class LockingHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (iid, FUnknown::iid) || FUnknownPrivate::iidEqual (iid, Vst::IComponentHandler::iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives on the test's stack: the reference count is not its to end.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }

    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        if (holder.load() == std::this_thread::get_id())
        {
            ++restartsInsideRestore;
            return kResultFalse;
        }
        const std::lock_guard<std::mutex> wait (lock);
        if ((flags & Vst::kParamValuesChanged) != 0)
            ++valueRestarts;
        return kResultOk;
    }

    // The host's call, under its lock.
    template <typename Call>
    void restore (Call&& call)
    {
        const std::lock_guard<std::mutex> hold (lock);
        holder = std::this_thread::get_id();
        call();
        holder = std::thread::id();
    }

    std::atomic<int> restartsInsideRestore { 0 }, valueRestarts { 0 };

private:
    std::mutex lock;
    std::atomic<std::thread::id> holder {};
};

double normalisedValueOf (Vst::IEditController& controller, const juce::String& title)
{
    for (int32 i = 0; i < controller.getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        if (controller.getParameterInfo (i, info) == kResultOk
            && juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (info.title))) == title)
            return controller.getParamNormalized (info.id);
    }
    ADD_FAILURE() << "no parameter " << title;
    return -1.0;
}
} // namespace

// The values a restore brings reach the host's handler after its call has returned, never from
// inside it.
TEST (Vst3HostCalls, RestoredValuesAreToldAfterTheHostsCallReturns)
{
    juce::String error;
    auto plugin = host::HostedPlugin::load (pluginFile (PluginFormat::vst3), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;
    auto* component = host::vst3ComponentOf (plugin->getInstance());
    ASSERT_NE (component, nullptr);

    const auto block = plugin->getState();
    auto document = stateDocument (block);
    ASSERT_NE (document, nullptr);
    parameterOf (*document, "Global", "AB Switch")->setAttribute ("mapped", 1.0);
    const auto state = withDocument (block, *document);

    void* module = dlopen (pluginBinary (PluginFormat::vst3).getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE (module, nullptr) << dlerror();
    using GetFactory = IPluginFactory* (PLUGIN_API*) ();
    auto* factory = reinterpret_cast<GetFactory> (dlsym (module, "GetPluginFactory")) ();
    ASSERT_NE (factory, nullptr);

    TUID controllerClass {};
    ASSERT_EQ (component->getControllerClassId (controllerClass), kResultOk);
    Vst::IEditController* controller = nullptr;
    ASSERT_EQ (factory->createInstance (controllerClass, Vst::IEditController::iid, (void**) &controller), kResultOk);
    ASSERT_NE (controller, nullptr);
    ASSERT_EQ (controller->initialize (nullptr), kResultTrue);
    FUnknownPtr<Vst::IConnectionPoint> componentPoint (component), controllerPoint (controller);
    ASSERT_TRUE (componentPoint != nullptr && controllerPoint != nullptr);
    controllerPoint->connect (componentPoint);

    LockingHandler handler;
    controller->setComponentHandler (&handler);
    EXPECT_EQ (normalisedValueOf (*controller, "AB Switch"), 0.0);

    // The SDK's stream over bytes of its caller's, one read each.
    auto componentBytes = state, controllerBytes = state;
    MemoryStream forComponent (componentBytes.getData(), (TSize) componentBytes.getSize());
    MemoryStream forController (controllerBytes.getData(), (TSize) controllerBytes.getSize());
    EXPECT_EQ (component->setState (&forComponent), kResultOk);
    handler.restore ([&] { controller->setComponentState (&forController); });

    EXPECT_EQ (handler.restartsInsideRestore.load(), 0) << "from inside the host's call";
    EXPECT_TRUE (pumpUntil ([&] { return handler.valueRestarts.load() > 0; }, 5.0)) << "the host never heard of the restored values";
    EXPECT_EQ (normalisedValueOf (*controller, "AB Switch"), 1.0) << "what the host reads then";

    controller->setComponentHandler (nullptr);
    controllerPoint->disconnect (componentPoint);
    controller->terminate();
    controller->release();
    factory->release();
    dlclose (module);
}
} // namespace korvix::test
