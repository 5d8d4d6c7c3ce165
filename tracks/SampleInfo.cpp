#include "tracks/SampleInfo.h"

#include "core/Exception.h"
#include "tracks/AudioFormats.h"

#include <algorithm>
#include <limits>

namespace korvix
{

bool SampleInfo::fileIsThere (const juce::String& filePath)
{
    // A relative path would silently resolve against the host's working folder.
    if (filePath.isEmpty() || ! juce::File::isAbsolutePath (filePath))
        return false;

    return juce::File (filePath).existsAsFile();
}

SampleInfo::SampleInfo (int loadId, juce::String filePath, int mode, float bufferSeconds)
    : id (loadId), path (std::move (filePath)), streamMode (mode)
{
    if (! fileIsThere (path))
    {
        available.store (false, std::memory_order_release);
        loaded.store (true, std::memory_order_release);
        return;
    }

    reader = createReferenceFileReader (juce::File (path));
    if (reader == nullptr)
        throw Exception ("SampleInfo::can't create audio file reader.\n");

    channels = (int) reader->numChannels;
    length = reader->lengthInSamples;
    sampleRate = reader->sampleRate;
    bits = (int) reader->bitsPerSample;
    extension = getPathExtension (path).substring (1).toUpperCase();

    const int layout = channels == 2 ? 1 : 0;

    if (streamMode == 0)
        buffer = std::make_unique<Audio> (layout, length);
    else if (streamMode == 1)
        buffer = std::make_unique<Audio> (layout, (int64_t) (bufferSeconds * sampleRate));
}

SampleInfo::~SampleInfo() = default;

bool SampleInfo::read (Audio& dest, int64_t destStart, int64_t fileStart, int64_t count)
{
    if (! fileIsThere (path))
    {
        available.store (false, std::memory_order_release);
        return false;
    }

    if (reader == nullptr || destStart < 0 || count < 0 || ! dest.hasLength (destStart + count))
        return false;

    // Only frames the file holds go to the reader. The framework's readers take any start: one
    // far past the end makes the frames left over, cast to int, a huge positive count that they
    // write into the destination; one before 0 is negated.
    const int64_t lead = fileStart >= 0 ? 0 : (fileStart < -count ? count : -fileStart);
    const int64_t first = fileStart + lead; // not below 0 while frames are left
    const int64_t inFile = count > lead && first < length ? std::min (count - lead, length - first) : 0;

    dest.clear (destStart, lead);
    dest.clear (destStart + lead + inFile, count - lead - inFile);

    // The framework reads at most an int's worth of frames at a time.
    constexpr int64_t maxChunk = 1 << 20;
    const int destChannels = dest.getNumChannels();

    for (int64_t done = 0; done < inFile;)
    {
        const auto n = std::min (inFile - done, maxChunk);
        const auto at = destStart + lead + done;
        int* pointers[2] = { reinterpret_cast<int*> (dest.getSamplePointer (0, at)),
                             reinterpret_cast<int*> (dest.getSamplePointer (1, at)) };

        if (! reader->read (pointers, destChannels, first + done, (int) n, false))
            return false;

        if (! reader->usesFloatingPointData)
            dest.convertFromInt32 (at, n);

        done += n;
    }

    return true;
}

} // namespace korvix
