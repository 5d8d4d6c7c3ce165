/*
 * Reads a local file's samples through FFmpegDecoder and keeps one decoded block as a window of
 * frames. readSamples serves each request from the window [cacheStart, cacheEnd) and calls
 * fillCache whenever the position falls outside it. fillCache goes on decoding from the window's
 * end, or seeks first. Any failure invalidates the window, so the next read seeks again.
 */
#include "tracks/FFmpegAudioReader.h"

#include <algorithm>

namespace korvix
{

namespace
{
// Frames of silence handed out at a time once the decoder has nothing more.
constexpr juce::int64 endOfStreamFrames = 256;
}

FFmpegAudioReader::FFmpegAudioReader (juce::InputStream* stream, const juce::String& name, const char* demuxer)
    : juce::AudioFormatReader (stream, name)
{
    // Everything stays zero until a decoder opens, so an unreadable file leaves sampleRate at 0,
    // which createReaderFor takes as failure.
    sampleRate = 0;
    bitsPerSample = 0;
    lengthInSamples = 0;
    numChannels = 0;
    usesFloatingPointData = false;

    // Only a local file: never a network or memory source whose origin we cannot check.
    auto* fileStream = dynamic_cast<juce::FileInputStream*> (stream);
    if (fileStream == nullptr || fileStream->failedToOpen())
        return;

    const auto file = fileStream->getFile();
    path = file.getFullPathName();
    if (path.isEmpty() || ! file.existsAsFile())
        return;

    try
    {
        // An exception here, such as a failed allocation, leaves the reader unopened, just as a
        // failed open does.
        auto opened = std::make_unique<FFmpegDecoder> (*stream, demuxer);
        if (! opened->isOpen())
            return;

        decoder = std::move (opened);
    }
    catch (const std::exception&)
    {
        return;
    }

    numChannels = (unsigned int) decoder->getNumChannels();
    bitsPerSample = (unsigned int) decoder->getBitsPerSample();
    usesFloatingPointData = decoder->isFloatingPoint();
    lengthInSamples = decoder->getLength();
    sampleRate = decoder->getSampleRate();
}

FFmpegAudioReader::~FFmpegAudioReader()
{
    decoder.reset(); // before the base class deletes the stream it reads
}

void FFmpegAudioReader::invalidateCache() noexcept
{
    // An impossible range: the next read seeks.
    cacheStart = dataStart = cacheEnd = -1;
}

bool FFmpegAudioReader::fillCache (juce::int64 position)
{
    // A position equal to cacheEnd continues the decode where the last block ended, and any other
    // position seeks. After invalidateCache, cacheEnd is -1, so the next fill always seeks.
    if (position != cacheEnd)
    {
        ++numSeeks;
        if (! decoder->seek (position))
            return false;
    }

    const auto channels = (size_t) numChannels;

    for (;;)
    {
        FFmpegDecoder::Block block;
        const auto result = decoder->decodeNext (block);

        if (result == FFmpegDecoder::Result::failed)
            return false;

        if (result == FFmpegDecoder::Result::endOfStream)
        {
            // The window is 256 frames of silence from the position, so readSamples still
            // advances. Later fills start at cacheEnd, get endOfStream again and add more silence.
            cacheStart = position;
            dataStart = cacheEnd = position + endOfStreamFrames;
            return true;
        }

        const auto blockEnd = block.start + block.frames;
        // After a seek with pre-roll to, say, frame 10000, each block ending at or before 10000 is
        // decoded and thrown away.
        if (blockEnd <= position)
            continue; // pre-roll before the target, or a block behind it: decode on

        cache.assign (block.data, block.data + (size_t) block.frames * channels);
        dataStart = block.start;
        // If a block starts after the position, the gap reads as silence. For example, position
        // 100 and a 1024-frame block at 120 give the window [100, 1144), with frames 100 to 119 as
        // zero.
        cacheStart = std::min<juce::int64> (position, block.start);
        cacheEnd = blockEnd;
        return true;
    }
}

bool FFmpegAudioReader::readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                                     juce::int64 startSampleInFile, int numSamples)
{
    if (sampleRate <= 0 || decoder == nullptr)
        return false;

    // Zeros the part past lengthInSamples and shortens numSamples, so the loop below decodes only
    // up to the length.
    clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                       startSampleInFile, numSamples, lengthInSamples);

    const int channels = (int) numChannels;
    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;

    // For a start of -100 and 512 samples, this writes 100 zeros and then file frames 0 to 411.
    if (position < 0)
    {
        const auto silent = (int) std::min<juce::int64> (-position, numSamples);
        for (int i = 0; i < numDestChannels; ++i)
            if (destChannels[i] != nullptr)
                std::fill_n (destChannels[i] + offset, silent, 0);
        position += silent;
        offset += silent;
        numSamples -= silent;
    }

    try
    {
        while (numSamples > 0)
        {
            if (position < cacheStart || position >= cacheEnd)
            {
                if (! fillCache (position))
                {
                    invalidateCache();
                    return false;
                }
            }

            // n stops at the window's end, so a read that crosses blocks loops back to fillCache,
            // which continues without a seek.
            const auto n = (int) std::min<juce::int64> (numSamples, cacheEnd - position);

            for (int i = 0; i < numDestChannels; ++i)
            {
                auto* dest = destChannels[i];
                if (dest == nullptr)
                    continue;

                dest += offset;
                // Destination channels beyond the file's own repeat its last channel, so a mono
                // file fills both stereo channels.
                const int source = std::min (i, channels - 1);

                for (int j = 0; j < n; ++j)
                {
                    const auto frame = position + j;
                    // Copies the 32-bit word as it is: an integer sample, or the bits of a float
                    // when usesFloatingPointData is set.
                    dest[j] = frame < dataStart ? 0 : (int) cache[(size_t) (frame - dataStart) * (size_t) channels + (size_t) source];
                }
            }

            position += n;
            offset += n;
            numSamples -= n;
        }
    }
    catch (const std::exception&)
    {
        // Out of memory for a decoded block: a failed read, never an exception into the caller.
        invalidateCache();
        return false;
    }

    return true;
}

} // namespace korvix
