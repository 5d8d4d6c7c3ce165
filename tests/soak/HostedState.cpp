#include "soak/HostedState.h"

#include "plugin/PluginFixture.h"

namespace korvix::test
{
std::unique_ptr<juce::XmlElement> stateDocument (const juce::MemoryBlock& block)
{
    const int at = findBytes (block, "VC2!", 4);
    if (at < 0 || at + 8 > (int) block.getSize())
        return {};
    const auto* data = static_cast<const char*> (block.getData());
    const auto count = (int) juce::ByteOrder::littleEndianInt (data + at + 4);
    if (count < 0 || at + 8 + count > (int) block.getSize())
        return {};
    return juce::parseXML (juce::String::fromUTF8 (data + at + 8, count));
}

juce::MemoryBlock stateBlock (const juce::XmlElement& document)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (document, block);
    return block;
}

void setTrackEntry (juce::XmlElement& document, int track, const juce::String& path)
{
    auto* list = document.getChildByName ("SampleManager");
    if (list == nullptr)
        list = document.createNewChildElement ("SampleManager");
    for (auto* entry = list->getFirstChildElement(); entry != nullptr;)
    {
        auto* next = entry->getNextElement();
        if (entry->getIntAttribute ("index", -1) == track)
            list->removeChildElement (entry, true);
        entry = next;
    }
    if (path.isNotEmpty())
    {
        auto* entry = list->createNewChildElement ("Sample");
        entry->setAttribute ("index", track);
        entry->setAttribute ("path", path);
    }
}
} // namespace korvix::test
