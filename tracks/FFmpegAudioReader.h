#pragma once

#include "tracks/FFmpegDecoder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace korvix
{

/** A framework reader over `korvix::FFmpegDecoder` for one local file.

    Delivers floats for lossy codecs (values above full scale kept) and 32-bit integers for
    lossless ones, as `usesFloatingPointData` says. The last decoded block stays in a
    cache, so consecutive reads continue without seeking; a read anywhere else seeks first.
    Frames past the length, past the decodable end of a damaged file and in gaps between
    decoded blocks read as silence. Until the constructor finds a readable local file the
    sample rate stays 0, which the formats take as "no reader". */
class FFmpegAudioReader : public juce::AudioFormatReader
{
public:
    FFmpegAudioReader (juce::InputStream* stream, const juce::String& formatName, const char* demuxer);
    ~FFmpegAudioReader() override;

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

    const juce::String& getPath() const noexcept { return path; }

    /** Seeks made so far; consecutive reads make none. */
    int getNumSeeks() const noexcept { return numSeeks; }

private:
    bool fillCache (juce::int64 position);
    void invalidateCache() noexcept;

    std::unique_ptr<FFmpegDecoder> decoder;
    juce::String path;

    // Frames [cacheStart, dataStart) are silence (a gap before the decoded block or the end of
    // the stream), [dataStart, cacheEnd) are `cache`, interleaved.
    std::vector<std::int32_t> cache;
    juce::int64 cacheStart = 0;
    juce::int64 dataStart = 0;
    juce::int64 cacheEnd = 0;
    int numSeeks = 0;
};

} // namespace korvix
