#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>

namespace korvix
{

/** Decodes the first audio stream of a local file through libavformat, libavcodec and
    libswresample to interleaved 32-bit samples: lossless codecs to integers (left-justified),
    lossy ones to single-precision floats, which keep the decode's overshoots above full scale.

    Only the caller's input stream is read: no URL is ever opened and the demuxer is fixed by
    the caller, so a file cannot be probed as a playlist that pulls in other files or
    network sources. Positions are frames from the first audible frame: the encoder delay
    that the file declares is already removed, and `getLength` excludes the declared padding.
    Used by one thread at a time. */
class FFmpegDecoder
{
public:
    /** demuxer: "mov" (MPEG-4) or "mp3". The stream must outlive the decoder. */
    FFmpegDecoder (juce::InputStream& source, const char* demuxer);
    ~FFmpegDecoder();

    FFmpegDecoder (const FFmpegDecoder&) = delete;
    FFmpegDecoder& operator= (const FFmpegDecoder&) = delete;

    bool isOpen() const noexcept;
    double getSampleRate() const noexcept;
    int getNumChannels() const noexcept;
    /** 16 for lossy codecs, the source depth for lossless ones. */
    int getBitsPerSample() const noexcept;
    /** True for lossy codecs: blocks hold floats. */
    bool isFloatingPoint() const noexcept;
    int64_t getLength() const noexcept;

    /** Positions the decoder a little before `frame` (the codec needs the preceding packets
        to decode it exactly); the blocks that follow start at or before `frame` unless
        the file has a gap there. */
    bool seek (int64_t frame);

    struct Block
    {
        int64_t start = 0; // frame position of the first frame
        int frames = 0;
        // frames x channels, interleaved, valid until the next call: integers, or the bits of
        // floats when isFloatingPoint()
        const std::int32_t* data = nullptr;
    };

    enum class Result
    {
        block,
        endOfStream,
        failed
    };

    /** Decodes the next block. Damaged packets are skipped; endOfStream is returned again on
        every further call until the next seek. May throw std::bad_alloc. */
    Result decodeNext (Block& block);

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace korvix
