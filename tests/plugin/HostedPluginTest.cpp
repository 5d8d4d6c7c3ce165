// The host's own pieces that later plug-in tests lean on.

#include "plugin/PluginFixture.h"

namespace korvix::test
{
TEST (HostTransport, ReportsWhatADawWouldReport)
{
    host::HostTransport transport;
    transport.setSampleRate (48000.0);
    // At 48 kHz, -48000 frames is -1 s. At 120 bpm there are 2 quarter notes per second, which
    // gives the -2.0 checked below.
    transport.setPosition (-48000);
    transport.setTempo (120.0);

    auto position = transport.getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_EQ (*position->getTimeInSamples(), -48000);
    EXPECT_DOUBLE_EQ (*position->getTimeInSeconds(), -1.0);
    EXPECT_DOUBLE_EQ (*position->getPpqPosition(), -2.0);
    EXPECT_DOUBLE_EQ (*position->getBpm(), 120.0);
    EXPECT_FALSE (position->getIsPlaying());

    // Advancing moves the position only while playing. Once playing starts, -48000 + 512 gives
    // -47488.
    transport.advance (512); // stopped: stays
    EXPECT_EQ (*transport.getPosition()->getTimeInSamples(), -48000);
    transport.setPlaying (true);
    transport.advance (512);
    EXPECT_EQ (*transport.getPosition()->getTimeInSamples(), -47488);

    // Odd hosts: no usable tempo gives no quarter notes unless they are set outright.
    transport.setTempo (0.0);
    // A tempo of zero is reported as no quarter-note position at all, rather than a division by
    // zero.
    EXPECT_FALSE (transport.getPosition()->getPpqPosition().hasValue());
    transport.setTempo (std::nullopt);
    // Quarter notes set outright are reported even with no tempo, while the bpm stays absent.
    transport.setQuarterNotes (-2.0);
    EXPECT_DOUBLE_EQ (*transport.getPosition()->getPpqPosition(), -2.0);
    EXPECT_FALSE (transport.getPosition()->getBpm().hasValue());

    // With position reporting off, getPosition gives no value at all.
    transport.setReportsPosition (false);
    EXPECT_FALSE (transport.getPosition().hasValue());
}

// The VST3 wrapper's "Bypass" is the one parameter both builds have in common so far.
TEST (HostedPlugin, FindsParametersAndReadsTheirTexts)
{
    juce::String error;
    auto plugin = host::HostedPlugin::load (pluginFile (PluginFormat::vst3), 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    EXPECT_EQ (plugin->findParameter ("No Such Thing"), nullptr);
    // The lookup ignores case: "bypass" finds the parameter named "Bypass".
    auto* bypass = plugin->findParameter ("bypass");
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (host::HostedPlugin::nameOf (*bypass), "Bypass");
    EXPECT_EQ (plugin->textForValue (*bypass, 1.0f), "On");

    struct Case
    {
        const char* text;
        std::optional<float> value;
    };
    // parseValue accepts numbers from 0 to 1 and value texts with surrounding spaces ignored. It
    // also accepts a "text:" prefix that names a value text. Unknown text and 1.5, which is out of
    // range, give no value.
    for (const auto& c : { Case { "0.25", 0.25f }, Case { "1", 1.0f }, Case { "On", 1.0f }, Case { " off ", 0.0f },
                           Case { "text:On", 1.0f }, Case { "maybe", std::nullopt }, Case { "1.5", std::nullopt } })
        EXPECT_EQ (plugin->parseValue (*bypass, c.text), c.value) << c.text;

    // setParameter parses the text like parseValue. It returns false and sets the error for
    // unparsable text or an unknown name.
    ASSERT_TRUE (plugin->setParameter ("Bypass", "On", error)) << error;
    EXPECT_EQ (bypass->getValue(), 1.0f);
    EXPECT_FALSE (plugin->setParameter ("Bypass", "maybe", error));
    EXPECT_FALSE (plugin->setParameter ("Nothing", "1", error));
}
} // namespace korvix::test
