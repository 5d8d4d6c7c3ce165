/*
 * Checks the plug-in's life cycle in both formats: the log each processor writes, that twenty
 * load, play, state round-trip and delete cycles leave no threads, open files or resident memory
 * behind, and that the bare shared object loads and unloads through dlopen without creating an
 * instance. Thread, descriptor and memory counts come from /proc/self, with baselines taken after
 * the first cycles so that one-time framework setup is not counted as a leak. The VST3 module
 * check walks the factory's classes and compares their IDs byte by byte.
 */
#include "plugin/PluginFixture.h"

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wnon-virtual-dtor", "-Wzero-as-null-pointer-constant", "-Wshadow")
#include <pluginterfaces/base/ipluginbase.h>
JUCE_END_IGNORE_WARNINGS_GCC_LIKE

#include <dlfcn.h>
#include <unistd.h>

#include <cstring>

namespace korvix::test
{
namespace
{
int countEntries (const char* folder)
{
    // Counts files and folders alike, so under /proc/self/task this is one per thread and under
    // /proc/self/fd one per open descriptor.
    return juce::File (folder).getNumberOfChildFiles (juce::File::findFilesAndDirectories);
}

juce::int64 residentBytes()
{
    const auto fields = juce::StringArray::fromTokens (juce::File ("/proc/self/statm").loadFileAsString(), false);
    // The second statm field is resident pages; 1000 pages with a 4096-byte page gives 4096000
    // bytes.
    return fields[1].getLargeIntValue() * (juce::int64) sysconf (_SC_PAGESIZE);
}

int countOccurrences (const juce::String& text, const juce::String& what)
{
    int count = 0;
    // Each search resumes after the end of the last match, so overlaps are not counted: "aa"
    // occurs once in "aaa".
    for (int i = text.indexOf (what); i >= 0; i = text.indexOf (i + what.length(), what))
        ++count;
    return count;
}

juce::File vst3SharedObject (const juce::File& bundle)
{
    // Takes the first .so found anywhere under Contents; with none, the empty File makes the
    // caller's existsAsFile check fail.
    const auto found = bundle.getChildFile ("Contents").findChildFiles (juce::File::findFiles, true, "*.so");
    return found.isEmpty() ? juce::File() : found.getFirst();
}

// The class ID the framework derives from the VST2 plug-in code and name: "VST" (or "VSE" for
// the controller), then 'Zude', then the first nine characters of the name in lower case.
bool sameClassId (const Steinberg::TUID cid, const char* expected)
{
    // All 16 bytes are compared, and each expected string is exactly 16 characters, so its
    // terminator is never read.
    return std::memcmp (cid, expected, 16) == 0;
}

void loadVst3ModuleOnce (const juce::File& so)
{
    // RTLD_NOW resolves every imported symbol at once, so an unresolved import fails here rather
    // than at first use.
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();

    using EntryFunction = bool (*) (void*);
    using ExitFunction = bool (*)();
    using FactoryFunction = Steinberg::IPluginFactory* (*) ();
    auto entry = reinterpret_cast<EntryFunction> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunction> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunction> (dlsym (handle, "GetPluginFactory"));
    // An ASSERT here returns only from this helper; the test checks HasFatalFailure afterwards.
    ASSERT_TRUE (entry != nullptr && exit != nullptr && getFactory != nullptr);
    ASSERT_TRUE (entry (handle));

    auto* factory = getFactory();
    ASSERT_NE (factory, nullptr);
    Steinberg::PFactoryInfo info {};
    EXPECT_EQ (factory->getFactoryInfo (&info), Steinberg::kResultOk);
    EXPECT_STREQ (info.vendor, "Halvoria");

    bool component = false, controller = false;
    for (Steinberg::int32 i = 0; i < factory->countClasses(); ++i)
    {
        Steinberg::PClassInfo classInfo {};
        ASSERT_EQ (factory->getClassInfo (i, &classInfo), Steinberg::kResultOk);
        EXPECT_STREQ (classInfo.name, "ZARVO Korvidan");
        if (std::strcmp (classInfo.category, "Audio Module Class") == 0)
            component = sameClassId (classInfo.cid, "VSTZudezarvo kor");
        else if (std::strcmp (classInfo.category, "Component Controller Class") == 0)
            controller = sameClassId (classInfo.cid, "VSEZudezarvo kor");
    }
    EXPECT_TRUE (component) << "audio module class with the VST2-compatible ID";
    EXPECT_TRUE (controller) << "controller class with the VST2-compatible ID";

    // The factory is released before ModuleExit and dlclose so that no factory object outlives the
    // module's code.
    factory->release();
    EXPECT_TRUE (exit());
    EXPECT_EQ (dlclose (handle), 0);
}

void loadVst2ModuleOnce (const juce::File& so)
{
    void* handle = dlopen (so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (handle, nullptr) << dlerror();
    EXPECT_NE (dlsym (handle, "VSTPluginMain"), nullptr);
    EXPECT_EQ (dlclose (handle), 0);
}
} // namespace

using PluginLifecycle = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginLifecycle);

TEST_P (PluginLifecycle, LogNamesTheHostAndTheWrapper)
{
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
    }
    ASSERT_TRUE (logFile().existsAsFile()) << logFile().getFullPathName();
    const auto lines = juce::StringArray::fromLines (logFile().loadFileAsString());

    bool hostInfo = false, wrapper = false;
    for (const auto& line : lines)
    {
        // Drops whatever precedes the first two spaces of a line and keeps the message after them.
        const auto message = line.fromFirstOccurrenceOf ("  ", false, false);
        hostInfo = hostInfo || message.startsWith ("Host Info: ");
        // No space follows the colon: the line reads "Wrapper Type:VST3" or "Wrapper Type:VST".
        wrapper = wrapper || message == "Wrapper Type:" + wrapperName (GetParam());
    }
    EXPECT_TRUE (hostInfo);
    EXPECT_TRUE (wrapper) << "no line \"Wrapper Type:" << wrapperName (GetParam()) << "\"";
}

TEST_P (PluginLifecycle, TwentyCreateDeleteCyclesLeaveNothingBehind)
{
    int threadsAfterFirst = 0, filesAfterFirst = 0;
    juce::int64 memoryAfterSecond = 0;

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        {
            auto plugin = loadPrepared();
            ASSERT_NE (plugin, nullptr);
            plugin->getTransport().setPlaying (true);
            plugin->processAll (noise (2, 4096), 512);
            plugin->setState (plugin->getState());
        }
        // Baselines after the first cycle include threads and files the framework creates once and
        // keeps.
        if (cycle == 0)
        {
            threadsAfterFirst = countEntries ("/proc/self/task");
            filesAfterFirst = countEntries ("/proc/self/fd");
        }
        // Memory is sampled after the second cycle, once first-use allocations have settled.
        if (cycle == 1)
            memoryAfterSecond = residentBytes();
    }

    // A stopped framework thread is detached and may take a moment to leave the process's list
    // on a busy machine; one that never leaves is what this looks for.
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + 20000.0;
    while (countEntries ("/proc/self/task") > threadsAfterFirst && juce::Time::getMillisecondCounterHiRes() < deadline)
        juce::Thread::sleep (10);
    EXPECT_LE (countEntries ("/proc/self/task"), threadsAfterFirst) << "threads left running";
    EXPECT_LE (countEntries ("/proc/self/fd"), filesAfterFirst) << "files left open";
    EXPECT_LT (residentBytes() - memoryAfterSecond, 64 * 1024 * 1024) << "memory kept";

    // Every processor released the shared logger: each one opened it afresh with a banner.
    const auto log = logFile().loadFileAsString();
    const int processors = countOccurrences (log, "Wrapper Type:");
    EXPECT_GE (processors, 20);
    // One banner per processor means the logger was closed and reopened each time rather than kept
    // open.
    EXPECT_EQ (countOccurrences (log, "Korvidan log file start"), processors);
}

TEST_P (PluginLifecycle, ModuleLoadsAndUnloadsWithoutAnInstance)
{
    const auto file = pluginFile (GetParam());
    // For VST3 the bundle is a folder, so the shared object inside it is what gets opened.
    const auto so = isVst3() ? vst3SharedObject (file) : file;
    ASSERT_TRUE (so.existsAsFile()) << file.getFullPathName();

    for (int i = 0; i < 10; ++i)
    {
        if (isVst3())
            loadVst3ModuleOnce (so);
        else
            loadVst2ModuleOnce (so);
        // Stops at the first fatal failure instead of repeating the same failure ten times.
        if (HasFatalFailure())
            return;
    }

    // Only a processor opens the log.
    EXPECT_FALSE (logFile().exists());
}
} // namespace korvix::test
