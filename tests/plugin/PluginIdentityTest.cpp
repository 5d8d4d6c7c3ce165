#include "plugin/PluginFixture.h"

#include "tools/host/PluginReport.h"
#include "tools/host/Vst3Interfaces.h"

#include <cmath>

namespace korvix::test
{
using PluginIdentity = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginIdentity);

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
