#include "plugin/PluginFixture.h"

#include <cstring>

namespace korvix::test
{
namespace
{
constexpr char magic[] = "VC2!";

juce::uint32 readLittleEndian32 (const juce::MemoryBlock& block, int offset)
{
    return juce::ByteOrder::littleEndianInt (static_cast<const char*> (block.getData()) + offset);
}

/** Moves the first plug-in parameter (not the host's bypass) away from where it is, so that a
    state restored by mistake would show. False when the plug-in has no such parameter. */
bool changeSomeParameter (host::HostedPlugin& plugin)
{
    for (auto* parameter : plugin.getInstance().getParameters())
    {
        if (host::HostedPlugin::nameOf (*parameter) == "Bypass")
            continue;
        parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 0.8f : 0.2f);
        return true;
    }
    return false;
}

juce::MemoryBlock withSize (const juce::MemoryBlock& block, int size)
{
    return juce::MemoryBlock (block.getData(), (size_t) size);
}
} // namespace

using PluginState = PluginTest;
KORVIDAN_FOR_BOTH_FORMATS (PluginState);

TEST_P (PluginState, BlockHoldsMagicByteCountAndOneLineXml)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    const auto block = plugin->getState();

    const int at = findBytes (block, magic, 4);
    ASSERT_GE (at, 0) << "no \"VC2!\" in a block of " << block.getSize() << " bytes";
    if (isVst3())
        EXPECT_EQ (findBytes (block, "VstW", 4), 0) << "VST2-compatible VST3 state header";
    else
        EXPECT_EQ (at, 0);

    const auto count = (int) readLittleEndian32 (block, at + 4);
    ASSERT_GT (count, 0);
    const int end = at + 8 + count + 1;
    if (isVst3()) // the wrapper appends its private data (bypass), ending in its name
    {
        ASSERT_LE (end, (int) block.getSize());
        EXPECT_EQ (findBytes (block, "JUCEPrivateData", 15, (int) block.getSize() - 15), (int) block.getSize() - 15);
    }
    else
        ASSERT_EQ (end, (int) block.getSize()) << "the block ends after the XML and its NUL";
    const auto* text = static_cast<const char*> (block.getData()) + at + 8;
    EXPECT_EQ (text[count], 0);
    EXPECT_TRUE (juce::CharPointer_UTF8::isValidString (text, count));

    const auto xmlText = juce::String::fromUTF8 (text, count);
    EXPECT_FALSE (xmlText.containsAnyOf ("\r\n")) << xmlText;
    const auto xml = juce::parseXML (xmlText);
    ASSERT_NE (xml, nullptr) << xmlText;
    EXPECT_EQ (xml->getTagName(), "Korvidan");
}

TEST_P (PluginState, RestoredStateSavesIdentically)
{
    auto first = load();
    ASSERT_NE (first, nullptr);
    changeSomeParameter (*first);
    const auto saved = first->getState();

    auto second = load();
    ASSERT_NE (second, nullptr);
    second->setState (saved);
    EXPECT_EQ (second->getState(), saved);
}

TEST_P (PluginState, DamagedBlocksChangeNothing)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);
    changeSomeParameter (*plugin);
    const auto before = plugin->getState();

    // Damage a valid block of another instance, so that applying any of it would show.
    auto other = load();
    ASSERT_NE (other, nullptr);
    const auto good = other->getState();
    const int at = findBytes (good, magic, 4);
    ASSERT_GE (at, 0);
    const int count = (int) readLittleEndian32 (good, at + 4);
    const int size = (int) good.getSize();

    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[at] = 'X';
    auto zeroCount = good;
    std::memset (static_cast<char*> (zeroCount.getData()) + at + 4, 0, 4);
    auto notXml = withSize (good, at + 4);
    const char garbage[] = "\x0c\x00\x00\x00not xml here";
    notXml.append (garbage, sizeof (garbage));

    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "empty", {} },
        { "magic only", withSize (good, at + 4) },
        { "header without XML", withSize (good, at + 8) },
        { "XML cut in half", withSize (good, at + 8 + count / 2) },
        { "XML without its last character", withSize (good, size - 2) },
        { "wrong magic", wrongMagic },
        { "byte count zero", zeroCount },
        { "not XML", notXml },
    };
    for (const auto& [name, damaged] : cases)
    {
        plugin->setState (damaged);
        EXPECT_EQ (plugin->getState(), before) << name;
    }
}
} // namespace korvix::test
