/*
 * Supplies the helpers and fixture shared by the plug-in tests. It builds plug-in and settings
 * paths, writes and removes a scoped settings file, and creates seeded noise. It also renders
 * paced to the wall clock and pumps the message loop until a condition holds. State blocks are
 * read and rewritten through their "VC2!" chunk: stateDocument parses the XML, and withDocument
 * splices in a new one, fixing the enclosing size fields for the bank layout. PluginTest loads the
 * parameterised format and, in loadPrepared, sets the layout before preparing it.
 */
#include "plugin/PluginFixture.h"

#include "tools/host/EditorSnapshot.h"
#include "tools/host/X11Support.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace juce
{
// Declares a JUCE message-loop function so the tests can call it directly and drain pending
// messages.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace korvix::test
{
namespace
{
// Xlib must be made thread-safe and forgiving before the test main starts JUCE (which does
// neither outside a JUCEApplication); static initialisation runs ahead of main.
const bool x11Prepared = [] {
    // This runs during static initialisation, so X11 is prepared before any test loads a plug-in.
    host::prepareX11();
    return true;
}();
} // namespace

// Renders two channels in blocks of the plug-in's maximum size, pacing them to the wall clock.
// Messages are dispatched after each block, so editor and timer callbacks run while audio plays.
juce::AudioBuffer<float> renderInRealTime (host::HostedPlugin& plugin, const juce::AudioBuffer<float>& input)
{
    const int blockSize = plugin.getMaximumBlockSize();
    juce::AudioBuffer<float> output (2, input.getNumSamples());
    juce::AudioBuffer<float> block (2, blockSize);
    auto due = std::chrono::steady_clock::now();
    for (int at = 0; at < input.getNumSamples(); at += blockSize)
    {
        const int n = std::min (blockSize, input.getNumSamples() - at);
        // The view uses block's own channel pointers but only n frames, so a short last block is
        // processed at its true length without allocating.
        juce::AudioBuffer<float> view (block.getArrayOfWritePointers(), 2, n);
        for (int ch = 0; ch < 2; ++ch)
            view.copyFrom (ch, 0, input, ch, at, n);
        plugin.process (view);
        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, at, view, ch, 0, n);

        // Each block moves the deadline on by its duration; for example, 512 frames at 48 kHz move
        // it by about 10667 µs. Clamping to now stops a late block from causing a burst of unpaced
        // blocks after it.
        due = std::max (due + std::chrono::microseconds ((juce::int64) (n * 1.0e6 / plugin.getSampleRate())),
                        std::chrono::steady_clock::now());
        std::this_thread::sleep_until (due);
        // Keeps dispatching while the call reports that it handled a message, and returns once the
        // queue is empty.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
    }
    return output;
}

// Checks the condition before the deadline, so a condition that already holds returns true even
// with zero seconds. Otherwise it pumps 50 ms at a time and returns false once the deadline
// passes.
bool pumpUntil (const std::function<bool()>& condition, double seconds)
{
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + seconds * 1000.0;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return false;
        host::EditorSnapshot::pump (0.05);
    }
    return true;
}

juce::File pluginFile (PluginFormat format)
{
    // Both paths come from macros supplied at build time.
    return juce::File (format == PluginFormat::vst3 ? KORVIDAN_TEST_VST3_PATH : KORVIDAN_TEST_VST2_PATH);
}

juce::File pluginBinary (PluginFormat format)
{
    const auto file = pluginFile (format);
    if (format == PluginFormat::vst2)
        return file;
    // A VST2 plug-in is its own binary. For VST3, the shared object inside the bundle takes the
    // bundle's name without its extension.
    return file.getChildFile ("Contents/x86_64-linux").getChildFile (file.getFileNameWithoutExtension() + ".so");
}

juce::String wrapperName (PluginFormat format)
{
    return format == PluginFormat::vst3 ? "VST3" : "VST";
}

std::string formatLabel (const ::testing::TestParamInfo<PluginFormat>& info)
{
    // The label becomes the suffix of each parameterised test's name.
    return info.param == PluginFormat::vst3 ? "VST3" : "VST2";
}

juce::File configFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
}

juce::File logFile()
{
    return configFolder().getChildFile ("ZARVO/Korvidan/Korvidan.log");
}

juce::File settingsFile()
{
    return configFolder().getChildFile ("ZARVO/Korvidan/Korvidan.settings");
}

// Writes the values as VALUE elements with name and val attributes under PROPERTIES. Any existing
// settings file is replaced, and its folder is created first.
ScopedSettings::ScopedSettings (std::initializer_list<std::pair<const char*, const char*>> values)
{
    juce::XmlElement doc ("PROPERTIES");
    for (auto& [key, value] : values)
    {
        auto* v = doc.createNewChildElement ("VALUE");
        v->setAttribute ("name", key);
        v->setAttribute ("val", value);
    }
    settingsFile().getParentDirectory().createDirectory();
    doc.writeTo (settingsFile());
}

ScopedSettings::~ScopedSettings()
{
    // Removes the settings file, so later tests run without these values.
    settingsFile().deleteFile();
}

// The block must hold the "VC2!" marker. The old chunk is 4 marker bytes, a 4-byte little-endian
// length, count bytes of text and one trailing zero byte, so it ends at at + 8 + count + 1. It is
// replaced by a chunk of the same form that holds text.
juce::MemoryBlock withDocument (const juce::MemoryBlock& block, const std::string& text)
{
    const int at = findBytes (block, "VC2!", 4);
    const auto count = (int) juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + at + 4);
    const int end = at + 8 + count + 1;

    juce::MemoryBlock chunk;
    {
        juce::MemoryOutputStream out (chunk, false);
        out.write ("VC2!", 4);
        out.writeInt ((int) text.size());
        out.write (text.data(), text.size());
        out.writeByte (0);
    }

    // The new block is the bytes before the marker, the new chunk, then every byte after the old
    // chunk.
    juce::MemoryBlock result (block.getData(), (size_t) at);
    result.append (chunk.getData(), chunk.getSize());
    result.append (static_cast<const char*> (block.getData()) + end, block.getSize() - (size_t) end);

    constexpr int vstwHeader = 16, bankHeader = 160;
    // The two header size fields are patched only when the chunk sits right after both headers.
    // They are big-endian and count the new chunk's size; for example, a 100-byte chunk writes 252
    // at offset 20 and 100 at offset 172.
    if (at == vstwHeader + bankHeader)
    {
        auto* bytes = static_cast<char*> (result.getData());
        const auto bigEndian = [] (char* where, juce::uint32 value) {
            value = juce::ByteOrder::swapIfLittleEndian (value);
            std::memcpy (where, &value, 4);
        };
        bigEndian (bytes + vstwHeader + 4, (juce::uint32) (bankHeader - 8 + chunk.getSize()));
        bigEndian (bytes + vstwHeader + 156, (juce::uint32) chunk.getSize());
    }
    return result;
}

juce::MemoryBlock withDocument (const juce::MemoryBlock& block, const juce::XmlElement& document)
{
    // The document is written on a single line before it is spliced in.
    return withDocument (block, document.toString (juce::XmlElement::TextFormat().singleLine()).toStdString());
}

// Adds a Sample at index 0 with the given path and sets the Global "AB Switch" mapped value to
// 1.0. It then runs the optional edit before writing the document back. If the state cannot be
// parsed, the failure is recorded and the block comes back unchanged.
juce::MemoryBlock withReferenceAsB (const juce::MemoryBlock& block, const juce::String& path,
                                    const std::function<void (juce::XmlElement&)>& edit)
{
    auto document = stateDocument (block);
    EXPECT_NE (document, nullptr);
    if (document == nullptr)
        return block;
    auto* sample = document->getChildByName ("SampleManager")->createNewChildElement ("Sample");
    sample->setAttribute ("index", 0);
    sample->setAttribute ("path", path);
    parameterOf (*document, "Global", "AB Switch")->setAttribute ("mapped", 1.0);
    if (edit)
        edit (*document);
    return withDocument (block, *document);
}

// Returns null when the document has no ParameterManager or that manager has no child named scope.
juce::XmlElement* scopeOf (juce::XmlElement& document, const juce::String& scope)
{
    auto* manager = document.getChildByName ("ParameterManager");
    return manager == nullptr ? nullptr : manager->getChildByName (scope);
}

juce::XmlElement* parameterOf (juce::XmlElement& document, const juce::String& scope, const juce::String& name)
{
    // Returns the first child in the scope whose name attribute matches exactly, or null.
    if (auto* element = scopeOf (document, scope))
        for (auto* parameter : element->getChildIterator())
            if (parameter->getStringAttribute ("name") == name)
                return parameter;
    return nullptr;
}

std::unique_ptr<juce::XmlElement> stateDocument (const juce::MemoryBlock& block)
{
    const int at = findBytes (block, "VC2!", 4);
    // Gives no document when there is no marker, no room for the length after it, or a length that
    // is negative or runs past the block's end.
    if (at < 0 || at + 8 > (int) block.getSize())
        return {};
    const auto* data = static_cast<const char*> (block.getData());
    const auto count = (int) juce::ByteOrder::littleEndianInt (data + at + 4);
    if (count < 0 || at + 8 + count > (int) block.getSize())
        return {};
    // The text is read as UTF-8 over exactly count bytes, so the trailing zero byte is not part of
    // it.
    return juce::parseXML (juce::String::fromUTF8 (data + at + 8, count));
}

double stateValue (host::HostedPlugin& plugin, const juce::String& scope, const juce::String& name)
{
    // Reads the parameter's "mapped" attribute. If the state or parameter is missing, it records a
    // test failure and returns NaN.
    if (const auto document = stateDocument (plugin.getState()))
        if (auto* parameter = parameterOf (*document, scope, name))
            return parameter->getDoubleAttribute ("mapped");
    ADD_FAILURE() << "no " << scope << " \"" << name << "\" in the state";
    return std::nan ("");
}

int findBytes (const juce::MemoryBlock& block, const char* bytes, int length, int from)
{
    const auto* data = static_cast<const char*> (block.getData());
    // A linear search from max(0, from); a match must fit wholly inside the block, and the result
    // is -1 when there is none.
    for (int i = juce::jmax (0, from); i + length <= (int) block.getSize(); ++i)
        if (std::memcmp (data + i, bytes, (size_t) length) == 0)
            return i;
    return -1;
}

juce::AudioBuffer<float> noise (int channels, int frames, juce::int64 seed)
{
    // The same seed gives the same buffer, and each sample is uniform in [-0.25, 0.25).
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, frames);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < frames; ++i)
            buffer.setSample (ch, i, 0.25f * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

std::unique_ptr<host::HostedPlugin> PluginTest::load (double sampleRate, int blockSize)
{
    // Referring to x11Prepared here means the variable counts as used.
    juce::ignoreUnused (x11Prepared);
    juce::String error;
    auto plugin = host::HostedPlugin::load (pluginFile (GetParam()), sampleRate, blockSize, error);
    EXPECT_NE (plugin, nullptr) << error;
    return plugin;
}

std::unique_ptr<host::HostedPlugin> PluginTest::loadPrepared (int inputs, int outputs, double sampleRate,
                                                              int blockSize, bool offline)
{
    // A layout the plug-in refuses is recorded as a test failure, but the plug-in is still
    // prepared and returned.
    auto plugin = load (sampleRate, blockSize);
    if (plugin == nullptr)
        return nullptr;
    EXPECT_TRUE (plugin->setLayout (inputs, outputs)) << inputs << " -> " << outputs;
    plugin->prepare (sampleRate, blockSize, offline);
    return plugin;
}
} // namespace korvix::test
