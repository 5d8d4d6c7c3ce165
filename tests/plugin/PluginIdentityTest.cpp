#include "plugin/PluginFixture.h"

#include "tools/host/PluginReport.h"
#include "tools/host/Vst3Interfaces.h"

#include <elf.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace korvix::test
{
namespace
{
// The names of the dynamic symbols the shared object takes from other objects.
std::vector<std::string> importedSymbols (const juce::File& file)
{
    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes) || bytes.getSize() < sizeof (Elf64_Ehdr)
        || std::memcmp (bytes.getData(), ELFMAG, SELFMAG) != 0)
    {
        ADD_FAILURE() << "not an ELF file: " << file.getFullPathName();
        return {};
    }
    const auto* base = static_cast<const char*> (bytes.getData());
    const auto& header = *reinterpret_cast<const Elf64_Ehdr*> (base);
    const auto* sections = reinterpret_cast<const Elf64_Shdr*> (base + header.e_shoff);

    std::vector<std::string> names;
    for (int i = 0; i < header.e_shnum; ++i)
    {
        if (sections[i].sh_type != SHT_DYNSYM)
            continue;
        const char* strings = base + sections[sections[i].sh_link].sh_offset;
        const auto* symbols = reinterpret_cast<const Elf64_Sym*> (base + sections[i].sh_offset);
        for (size_t s = 0; s < sections[i].sh_size / sizeof (Elf64_Sym); ++s)
            if (symbols[s].st_shndx == SHN_UNDEF && symbols[s].st_name != 0)
                names.emplace_back (strings + symbols[s].st_name);
    }
    return names;
}
} // namespace

using PluginIdentity = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginIdentity);

// A host that loads the plug-in with RTLD_DEEPBIND (Audacity does) and uses the standard streams
// itself constructs only its own copies of them: the plug-in's references would bind to
// libstdc++'s objects, never constructed, and its first write would crash the host.
TEST_P (PluginIdentity, ImportsNoStandardStreamObject)
{
    const auto imports = importedSymbols (pluginBinary (GetParam()));
    ASSERT_FALSE (imports.empty());
    const std::pair<const char*, const char*> streams[] = {
        { "_ZSt3cin", "std::cin" },     { "_ZSt4cout", "std::cout" },   { "_ZSt4cerr", "std::cerr" },
        { "_ZSt4clog", "std::clog" },   { "_ZSt4wcin", "std::wcin" },   { "_ZSt5wcout", "std::wcout" },
        { "_ZSt5wcerr", "std::wcerr" }, { "_ZSt5wclog", "std::wclog" },
    };
    for (const auto& [symbol, name] : streams)
        EXPECT_EQ (std::count (imports.begin(), imports.end(), symbol), 0) << name;
}

TEST_P (PluginIdentity, NameManufacturerVersionAndKind)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto& d = plugin->getDescription();

    EXPECT_EQ (d.manufacturerName, "Halvoria");
    EXPECT_FALSE (d.isInstrument);
    if (isVst3())
    {
        EXPECT_EQ (d.name, "ZARVO Korvidan");
        EXPECT_EQ (plugin->getInstance().getName(), "ZARVO Korvidan");
        EXPECT_EQ (d.version, "1.4.1");
        EXPECT_EQ (d.category, "Fx");
    }
    else
    {
        // JUCE's VST2 hosting names the plug-in after its file; the plug-in's own name is the
        // effect name. It prints the vendor version 0x10401 with a build number appended.
        EXPECT_EQ (d.descriptiveName, "ZARVO Korvidan");
        EXPECT_EQ (d.version, "1.4.1.0");
        EXPECT_EQ (d.uniqueId, 0x5a756465) << "plug-in code 'Zude'";
        EXPECT_EQ (d.category, "Effect");
    }
}

TEST_P (PluginIdentity, StereoBusesAndNoMidi)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto& p = plugin->getInstance();

    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    ASSERT_EQ (p.getBusCount (true), 1);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (p.getBus (false, 0)->getDefaultLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    EXPECT_TRUE (p.getBus (false, 0)->isEnabled());
    if (isVst3()) // VST2 has no bus names, JUCE names them after the first pin
    {
        EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
        EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    }
}

TEST_P (PluginIdentity, AcceptsMonoOrStereoInButNeverFewerOutputs)
{
    struct Case
    {
        int ins, outs;
        bool accepted;
    };
    for (const auto c : { Case { 1, 1, true }, Case { 1, 2, true }, Case { 2, 2, true }, Case { 2, 1, false } })
    {
        auto plugin = load();
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->isLayoutAccepted (c.ins, c.outs), c.accepted) << c.ins << " -> " << c.outs;
        if (! c.accepted)
            continue;

        // An accepted layout really runs: signal in, finite signal out on every output.
        ASSERT_TRUE (plugin->setLayout (c.ins, c.outs));
        plugin->prepare (48000.0, 512);
        EXPECT_EQ (plugin->getNumInputChannels(), c.ins);
        EXPECT_EQ (plugin->getNumOutputChannels(), c.outs);
        const auto out = plugin->processAll (noise (c.ins, 4096), 512);
        for (int ch = 0; ch < c.outs; ++ch)
        {
            float peak = 0.0f;
            for (int i = 0; i < out.getNumSamples(); ++i)
            {
                ASSERT_TRUE (std::isfinite (out.getSample (ch, i)));
                peak = std::max (peak, std::abs (out.getSample (ch, i)));
            }
            EXPECT_GT (peak, 0.1f) << "output " << ch << " of " << c.ins << " -> " << c.outs;
        }
    }
}

TEST_P (PluginIdentity, InfiniteTailAtEveryRate)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        auto plugin = loadPrepared (2, 2, rate);
        ASSERT_NE (plugin, nullptr);
        const double tail = plugin->getInstance().getTailLengthSeconds();
        EXPECT_TRUE (std::isinf (tail) && tail > 0.0) << "tail " << tail << " s at " << rate << " Hz";
        EXPECT_EQ (host::describeTail (tail), "infinite");
    }
}

TEST_P (PluginIdentity, LatencyIsOneFrameByDefault)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        auto plugin = loadPrepared (2, 2, rate);
        ASSERT_NE (plugin, nullptr);
        EXPECT_EQ (plugin->getInstance().getLatencySamples(), 1) << rate << " Hz";
    }
}

TEST_P (PluginIdentity, OneProgramNamedDefault)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    auto& p = plugin->getInstance();
    if (isVst3())
    {
        // The VST3 wrapper publishes a program parameter only for more than one program, so
        // JUCE's hosting shows none; a validator reads the program list of the unit.
        EXPECT_EQ (p.getNumPrograms(), 0);
        for (auto* parameter : p.getParameters())
            EXPECT_FALSE (host::HostedPlugin::nameOf (*parameter).containsIgnoreCase ("program"));
        EXPECT_EQ (host::queryVst3ProgramNames (p), juce::StringArray ("Default"));
    }
    else
    {
        EXPECT_EQ (p.getNumPrograms(), 1);
        EXPECT_EQ (p.getCurrentProgram(), 0);
        EXPECT_EQ (p.getProgramName (0), "Default");
    }
}
} // namespace korvix::test
