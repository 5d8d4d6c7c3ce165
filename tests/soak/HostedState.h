#pragma once

// A plug-in loaded by a host receives reference tracks only through its state: these edit the
// track list of a state block.
#include <juce_core/juce_core.h>

#include <memory>

namespace korvix::test
{
/** The plug-in's own block for a document, which both formats accept as a state. */
juce::MemoryBlock stateBlock (const juce::XmlElement& document);

/** Sets a track's entry in the document's track list, or removes it for an empty path. */
void setTrackEntry (juce::XmlElement& document, int track, const juce::String& path);
} // namespace korvix::test
