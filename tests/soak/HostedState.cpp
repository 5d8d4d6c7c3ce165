/*
 * Edits a plug-in state held as XML, whose track list is a "SampleManager" child of "Sample"
 * entries keyed by an "index" attribute, and packs the document back with JUCE's binary XML
 * wrapping.
 */
#include "soak/HostedState.h"

#include "plugin/PluginFixture.h"

namespace korvix::test
{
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
        // The next sibling is taken before removing, since removal deletes the entry; every entry
        // with that index goes, so duplicates never survive.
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
