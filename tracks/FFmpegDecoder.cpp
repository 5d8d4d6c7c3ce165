#include "tracks/FFmpegDecoder.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/intreadwrite.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <vector>

namespace korvix
{

namespace
{

// FFmpeg and the libraries it depends on (about 110 of them, 20 MB resident in a host) are loaded
// when a file first needs them, not with the plug-in: most sessions never open an MP3 or MPEG-4
// file.
#define KORVIDAN_FFMPEG_FUNCTIONS(X)     \
    X (av_channel_layout_compare)        \
    X (av_channel_layout_copy)           \
    X (av_channel_layout_uninit)         \
    X (av_dict_free)                     \
    X (av_dict_set)                      \
    X (av_find_input_format)             \
    X (av_frame_alloc)                   \
    X (av_frame_free)                    \
    X (av_frame_unref)                   \
    X (av_free)                          \
    X (av_freep)                         \
    X (av_get_bytes_per_sample)          \
    X (av_malloc)                        \
    X (av_packet_alloc)                  \
    X (av_packet_free)                   \
    X (av_packet_unref)                  \
    X (av_read_frame)                    \
    X (av_rescale_q)                     \
    X (av_rescale_q_rnd)                 \
    X (av_seek_frame)                    \
    X (avcodec_alloc_context3)           \
    X (avcodec_descriptor_get)           \
    X (avcodec_find_decoder)             \
    X (avcodec_free_context)             \
    X (avcodec_open2)                    \
    X (avcodec_parameters_to_context)    \
    X (avcodec_receive_frame)            \
    X (avcodec_send_packet)              \
    X (avformat_alloc_context)           \
    X (avformat_close_input)             \
    X (avformat_find_stream_info)        \
    X (avformat_index_get_entries_count) \
    X (avformat_index_get_entry)         \
    X (avformat_open_input)              \
    X (avio_alloc_context)               \
    X (avio_context_free)                \
    X (swr_alloc_set_opts2)              \
    X (swr_convert)                      \
    X (swr_free)                         \
    X (swr_init)

struct FFmpegLibrary
{
#define KORVIDAN_FFMPEG_POINTER(name) decltype (&::name) name = nullptr;
    KORVIDAN_FFMPEG_FUNCTIONS (KORVIDAN_FFMPEG_POINTER)
#undef KORVIDAN_FFMPEG_POINTER
    bool loaded = false;

    FFmpegLibrary()
    {
        // The versions the headers were built against. Never closed: decoders may run until exit.
        const juce::String names[] = { "libavutil.so." + juce::String (LIBAVUTIL_VERSION_MAJOR),
                                       "libswresample.so." + juce::String (LIBSWRESAMPLE_VERSION_MAJOR),
                                       "libavcodec.so." + juce::String (LIBAVCODEC_VERSION_MAJOR),
                                       "libavformat.so." + juce::String (LIBAVFORMAT_VERSION_MAJOR) };
        std::vector<void*> handles;
        for (const auto& name : names)
            if (auto* handle = dlopen (name.toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
                handles.push_back (handle);
            else
                return;

        const auto find = [&handles] (const char* symbol) -> void* {
            for (auto* handle : handles)
                if (auto* address = dlsym (handle, symbol))
                    return address;
            return nullptr;
        };
        bool complete = true;
#define KORVIDAN_FFMPEG_FIND(name)                              \
    name = reinterpret_cast<decltype (&::name)> (find (#name)); \
    complete = complete && name != nullptr;
        KORVIDAN_FFMPEG_FUNCTIONS (KORVIDAN_FFMPEG_FIND)
#undef KORVIDAN_FFMPEG_FIND
        loaded = complete;
    }
};
#undef KORVIDAN_FFMPEG_FUNCTIONS

// Loaded once, on first use, by whichever thread opens a file first.
const FFmpegLibrary& ffmpeg()
{
    static const FFmpegLibrary library;
    return library;
}

// Decoding restarts this many codec frames before a seek target, so that the target
// decodes exactly as in a linear decode. MP3 decoders need the most: they output silence
// and then converge until the bit reservoir is refilled (up to 9 frames measured at low
// bit rates).
constexpr int seekPreRollCodecFrames = 16;
constexpr int64_t minimumSeekPreRoll = 4096;
constexpr int ioBufferBytes = 32768;

int readFromStream (void* opaque, uint8_t* buffer, int size)
{
    auto& stream = *static_cast<juce::InputStream*> (opaque);
    const int n = stream.read (buffer, size);
    return n > 0 ? n : AVERROR_EOF;
}

int64_t seekInStream (void* opaque, int64_t offset, int whence)
{
    auto& stream = *static_cast<juce::InputStream*> (opaque);

    if ((whence & AVSEEK_SIZE) != 0)
    {
        const auto total = stream.getTotalLength();
        return total >= 0 ? total : AVERROR (ENOSYS);
    }

    int64_t target = 0;

    switch (whence & ~AVSEEK_FORCE)
    {
        case SEEK_SET: target = offset; break;
        case SEEK_CUR: target = stream.getPosition() + offset; break;
        case SEEK_END:
        {
            const auto total = stream.getTotalLength();
            if (total < 0)
                return AVERROR (ENOSYS);
            target = total + offset;
            break;
        }
        default: return AVERROR (EINVAL);
    }

    if (target < 0)
        return AVERROR (EINVAL);

    return stream.setPosition (target) ? target : AVERROR (EIO);
}

// Demuxers may try to open further files (MPEG-4 data references, playlists): never.
int refuseToOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR (EPERM);
}
} // namespace

struct FFmpegDecoder::Impl
{
    explicit Impl (juce::InputStream& s) : source (s) {}

    ~Impl()
    {
        ffmpeg().swr_free (&resampler);
        ffmpeg().av_frame_free (&frame);
        ffmpeg().av_packet_free (&packet);
        ffmpeg().avcodec_free_context (&codec);
        ffmpeg().avformat_close_input (&format);

        if (io != nullptr)
        {
            ffmpeg().av_freep (&io->buffer);
            ffmpeg().avio_context_free (&io);
        }

        ffmpeg().av_channel_layout_uninit (&converterLayout);
    }

    bool open (const char* demuxer)
    {
        const AVInputFormat* inputFormat = ffmpeg().av_find_input_format (demuxer);
        if (inputFormat == nullptr)
            return false;

        isMp3 = std::strcmp (demuxer, "mp3") == 0;
        if (isMp3)
            mp3GaplessEnd = readMp3GaplessEnd (source);
        if (! source.setPosition (0))
            return false;

        auto* ioBuffer = static_cast<unsigned char*> (ffmpeg().av_malloc (ioBufferBytes));
        if (ioBuffer == nullptr)
            return false;

        io = ffmpeg().avio_alloc_context (ioBuffer, ioBufferBytes, 0, &source, readFromStream, nullptr, seekInStream);
        if (io == nullptr)
        {
            ffmpeg().av_free (ioBuffer);
            return false;
        }

        format = ffmpeg().avformat_alloc_context();
        if (format == nullptr)
            return false;

        format->pb = io;
        format->flags |= AVFMT_FLAG_CUSTOM_IO;
        format->io_open = refuseToOpen;

        AVDictionary* options = nullptr;
        if (isMp3)
            ffmpeg().av_dict_set (&options, "usetoc", "0", 0); // the table of contents only gives approximate positions
        else
            ffmpeg().av_dict_set (&options, "enable_drefs", "0", 0);

        const int opened = ffmpeg().avformat_open_input (&format, "", inputFormat, &options);
        ffmpeg().av_dict_free (&options);
        if (opened < 0)
            return false; // the context has been freed

        if (ffmpeg().avformat_find_stream_info (format, nullptr) < 0)
            return false;

        for (unsigned i = 0; i < format->nb_streams; ++i)
        {
            if (streamIndex < 0 && format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO)
                streamIndex = (int) i;
            else
                format->streams[i]->discard = AVDISCARD_ALL;
        }

        if (streamIndex < 0)
            return false;

        auto* stream = format->streams[streamIndex];
        timeBase = stream->time_base;

        if (! openCodec())
            return false;

        sampleRate = codec->sample_rate;
        channels = codec->ch_layout.nb_channels;

        if (sampleRate <= 0 || channels <= 0 || timeBase.num <= 0 || timeBase.den <= 0)
            return false;

        const auto* descriptor = ffmpeg().avcodec_descriptor_get (stream->codecpar->codec_id);
        const bool lossless = descriptor != nullptr && (descriptor->props & AV_CODEC_PROP_LOSSLESS) != 0
                              && (descriptor->props & AV_CODEC_PROP_LOSSY) == 0;
        // Each packet of a lossless intra-only codec (ALAC, FLAC) decodes on its own; lossy audio
        // codecs call themselves intra-only too, yet overlap with the previous packet.
        const bool independentPackets = lossless && (descriptor->props & AV_CODEC_PROP_INTRA_ONLY) != 0;
        seekPreRoll = independentPackets ? 0 : std::max<int64_t> (minimumSeekPreRoll, seekPreRollCodecFrames * (int64_t) std::max (codec->frame_size, 1152));

        // A lossy decode of a loud master overshoots full scale; integers would clip it. It has no
        // bit depth of its own: like any float source it reports 32 bits.
        floatingPoint = ! lossless;
        bits = 32;
        if (lossless)
        {
            const int raw = stream->codecpar->bits_per_raw_sample;
            const int stored = ffmpeg().av_get_bytes_per_sample (codec->sample_fmt) * 8;
            bits = raw > 0 ? std::min (raw, 32) : (stored > 0 ? std::min (stored, 32) : 16);
        }

        packet = ffmpeg().av_packet_alloc();
        frame = ffmpeg().av_frame_alloc();
        if (packet == nullptr || frame == nullptr)
            return false;

        startFrames = stream->start_time != AV_NOPTS_VALUE ? toFrames (stream->start_time) : 0;
        length = std::max<int64_t> (0, findEndFrame() - startFrames);

        return seek (0);
    }

    // A fresh decoder rather than a flushed one: some keep state across a flush, and the
    // first frames after a seek to the start must equal a linear decode.
    bool openCodec()
    {
        ffmpeg().avcodec_free_context (&codec);

        const auto* parameters = format->streams[streamIndex]->codecpar;
        const AVCodec* decoder = ffmpeg().avcodec_find_decoder (parameters->codec_id);
        if (decoder == nullptr || decoder->type != AVMEDIA_TYPE_AUDIO)
            return false;

        codec = ffmpeg().avcodec_alloc_context3 (decoder);
        if (codec == nullptr || ffmpeg().avcodec_parameters_to_context (codec, parameters) < 0)
            return false;

        codec->pkt_timebase = timeBase;
        codec->thread_count = 1;
        return ffmpeg().avcodec_open2 (codec, decoder, nullptr) >= 0;
    }

    int64_t toFrames (int64_t timestamp) const
    {
        return ffmpeg().av_rescale_q (timestamp, timeBase, AVRational { 1, sampleRate });
    }

    int64_t toTimestamp (int64_t frames) const
    {
        return ffmpeg().av_rescale_q (frames, AVRational { 1, sampleRate }, timeBase);
    }

    // End of the audible part in frames from timestamp 0.
    int64_t findEndFrame()
    {
        const auto* stream = format->streams[streamIndex];
        int64_t end = 0;

        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        {
            end = ffmpeg().av_rescale_q_rnd (stream->duration, timeBase, AVRational { 1, sampleRate }, AV_ROUND_DOWN);
            // An MPEG-4 duration counts from the stream's start (the edit list already removed
            // the priming); an MP3 duration counts from timestamp 0 and still holds the padding.
            if (! isMp3)
                end += startFrames;
        }
        else if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        {
            end = ffmpeg().av_rescale_q_rnd (format->duration, AVRational { 1, AV_TIME_BASE }, AVRational { 1, sampleRate }, AV_ROUND_DOWN)
                  + startFrames;
        }

        // The demuxer drops the declared padding at the end as it reads the last packets; the
        // tag gives the same end up front. Only when it also removed the declared delay.
        if (isMp3 && mp3GaplessEnd > 0 && startFrames > 0)
            end = std::min (end, mp3GaplessEnd);

        return end;
    }

    // The end of the audible part declared by an MP3 encoder's Xing/Info tag with its LAME
    // extension, in frames from the first decoded frame, as the demuxer computes it:
    // frames x samples per frame - padding + the decoder's 529-frame delay. -1 when absent.
    int64_t readMp3GaplessEnd (juce::InputStream& in)
    {
        uint8_t header[10];

        // Skip ID3v2 tags: "ID3", version, flags, 28-bit size (+ 10 with a footer).
        int64_t position = 0;
        for (;;)
        {
            if (! in.setPosition (position) || in.read (header, 10) != 10)
                return -1;
            if (std::memcmp (header, "ID3", 3) != 0)
                break;
            const int64_t size = (header[6] & 0x7f) << 21 | (header[7] & 0x7f) << 14 | (header[8] & 0x7f) << 7 | (header[9] & 0x7f);
            position += 10 + size + ((header[5] & 0x10) != 0 ? 10 : 0);
        }

        uint8_t frame[256];
        if (! in.setPosition (position) || in.read (frame, (int) sizeof (frame)) != (int) sizeof (frame))
            return -1;

        const uint32_t word = AV_RB32 (frame);
        const int version = (int) (word >> 19) & 3; // 3: MPEG-1, 2: MPEG-2, 0: MPEG-2.5
        const int layer = (int) (word >> 17) & 3;   // 1: layer III
        if ((word & 0xffe00000u) != 0xffe00000u || version == 1 || layer != 1)
            return -1;

        const bool mpeg1 = version == 3;
        const bool mono = ((word >> 6) & 3) == 3;
        const int samplesPerFrame = mpeg1 ? 1152 : 576;
        size_t at = 4 + (mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17));

        if (std::memcmp (frame + at, "Xing", 4) != 0 && std::memcmp (frame + at, "Info", 4) != 0)
            return -1;

        const uint32_t flags = AV_RB32 (frame + at + 4);
        at += 8;
        int64_t frames = 0;
        if ((flags & 1) != 0)
        {
            frames = AV_RB32 (frame + at);
            at += 4;
        }
        at += ((flags & 2) != 0 ? 4 : 0) + ((flags & 4) != 0 ? 100 : 0) + ((flags & 8) != 0 ? 4 : 0);

        if (frames <= 0 || at + 24 > sizeof (frame)
            || (std::memcmp (frame + at, "LAME", 4) != 0 && std::memcmp (frame + at, "Lavf", 4) != 0 && std::memcmp (frame + at, "Lavc", 4) != 0))
            return -1;

        const int64_t padding = AV_RB24 (frame + at + 21) & 0xfff;
        return frames * samplesPerFrame - std::max<int64_t> (0, padding - 529);
    }

    bool seek (int64_t target)
    {
        const auto from = std::max<int64_t> (0, target - seekPreRoll);
        auto timestamp = toTimestamp (from + startFrames);

        // Near the start go to the very first packet, which carries the decoder's delay to drop:
        // MPEG-4 priming packets have negative timestamps, and an MP3 delay can span packets.
        if (from == 0)
        {
            timestamp = 0;
            if (ffmpeg().avformat_index_get_entries_count (format->streams[streamIndex]) > 0)
                timestamp = std::min<int64_t> (0, ffmpeg().avformat_index_get_entry (format->streams[streamIndex], 0)->timestamp);
        }

        if (ffmpeg().av_seek_frame (format, streamIndex, timestamp, AVSEEK_FLAG_BACKWARD) < 0
            && ffmpeg().av_seek_frame (format, streamIndex, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
            return false;

        if (! openCodec())
            return false;

        inputEnded = false;
        decoderEnded = false;
        nextStart = -1;
        return true;
    }

    bool prepareConverter()
    {
        const bool matches = resampler != nullptr && converterFormat == frame->format
                             && converterRate == frame->sample_rate
                             && ffmpeg().av_channel_layout_compare (&converterLayout, &frame->ch_layout) == 0;
        if (matches)
            return true;

        ffmpeg().swr_free (&resampler);
        ffmpeg().av_channel_layout_uninit (&converterLayout);

        if (ffmpeg().av_channel_layout_copy (&converterLayout, &frame->ch_layout) < 0)
            return false;

        // Same layout and rate on both sides: only the sample format changes.
        const auto outputFormat = floatingPoint ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S32;
        if (ffmpeg().swr_alloc_set_opts2 (&resampler, &converterLayout, outputFormat, frame->sample_rate,
                                          &converterLayout, (AVSampleFormat) frame->format, frame->sample_rate, 0, nullptr)
                < 0
            || ffmpeg().swr_init (resampler) < 0)
        {
            ffmpeg().swr_free (&resampler);
            return false;
        }

        converterFormat = frame->format;
        converterRate = frame->sample_rate;
        return true;
    }

    // Returns 1 for a usable frame, 0 for a frame to skip, -1 on failure.
    int convertFrame (Block& block)
    {
        // A frame whose shape differs from what the file announced cannot be placed; skip it.
        if (frame->nb_samples <= 0 || frame->sample_rate != sampleRate || frame->ch_layout.nb_channels != channels)
            return 0;

        if (! prepareConverter())
            return -1;

        samples.resize ((size_t) frame->nb_samples * (size_t) channels);
        auto* out = reinterpret_cast<uint8_t*> (samples.data());
        const int converted = ffmpeg().swr_convert (resampler, &out, frame->nb_samples,
                                                    const_cast<const uint8_t**> (frame->extended_data), frame->nb_samples);
        if (converted < 0)
            return -1;
        if (converted == 0)
            return 0;

        const auto timestamp = frame->pts != AV_NOPTS_VALUE ? frame->pts : frame->best_effort_timestamp;
        int64_t start = nextStart;

        if (timestamp != AV_NOPTS_VALUE)
        {
            start = toFrames (timestamp) - startFrames;
            // Timestamps in a coarse time base can be a frame off; keep consecutive blocks contiguous.
            if (nextStart >= 0 && std::abs (start - nextStart) <= 2)
                start = nextStart;
        }
        else if (nextStart < 0)
        {
            return 0; // no position known after a seek
        }

        block.start = start;
        block.frames = converted;
        block.data = samples.data();
        nextStart = start + converted;
        return 1;
    }

    Result decodeNext (Block& block)
    {
        for (;;)
        {
            if (decoderEnded)
                return Result::endOfStream;

            const int received = ffmpeg().avcodec_receive_frame (codec, frame);

            if (received == 0)
            {
                const int usable = convertFrame (block);
                ffmpeg().av_frame_unref (frame);
                if (usable < 0)
                    return Result::failed;
                if (usable > 0)
                    return Result::block;
                continue;
            }

            if (received == AVERROR_EOF)
            {
                decoderEnded = true;
                continue;
            }

            if (received == AVERROR (ENOMEM))
                return Result::failed;

            if (received != AVERROR (EAGAIN))
                continue; // a damaged frame: the decoder goes on with the next one

            if (inputEnded)
            {
                decoderEnded = true; // the decoder wants input we do not have
                continue;
            }

            if (ffmpeg().av_read_frame (format, packet) < 0)
            {
                // End of file, or a truncated / unreadable tail: drain what the decoder holds.
                inputEnded = true;
                if (ffmpeg().avcodec_send_packet (codec, nullptr) < 0)
                    decoderEnded = true;
                continue;
            }

            if (packet->stream_index != streamIndex)
            {
                ffmpeg().av_packet_unref (packet);
                continue;
            }

            const int sent = ffmpeg().avcodec_send_packet (codec, packet);
            ffmpeg().av_packet_unref (packet);

            if (sent == AVERROR (ENOMEM))
                return Result::failed;
            // Any other refusal (damaged packet) drops just that packet.
        }
    }

    juce::InputStream& source;
    AVIOContext* io = nullptr;
    AVFormatContext* format = nullptr;
    AVCodecContext* codec = nullptr;
    SwrContext* resampler = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    AVChannelLayout converterLayout {};
    int converterFormat = -1;
    int converterRate = 0;

    int streamIndex = -1;
    AVRational timeBase { 0, 1 };
    int sampleRate = 0;
    int channels = 0;
    int bits = 16;
    bool floatingPoint = false;
    bool isMp3 = false;
    int64_t startFrames = 0;
    int64_t length = 0;
    int64_t seekPreRoll = minimumSeekPreRoll;
    int64_t mp3GaplessEnd = -1;

    bool inputEnded = false;
    bool decoderEnded = false;
    int64_t nextStart = -1;
    std::vector<std::int32_t> samples; // 32-bit words: integers or floats, as the converter writes them
};

FFmpegDecoder::FFmpegDecoder (juce::InputStream& source, const char* demuxer)
{
    // Without the libraries the file is not opened, as for any file FFmpeg cannot read.
    if (! ffmpeg().loaded)
        return;
    impl = std::make_unique<Impl> (source);
    if (! impl->open (demuxer))
        impl.reset();
}

FFmpegDecoder::~FFmpegDecoder() = default;

bool FFmpegDecoder::isOpen() const noexcept { return impl != nullptr; }
double FFmpegDecoder::getSampleRate() const noexcept { return impl != nullptr ? impl->sampleRate : 0.0; }
int FFmpegDecoder::getNumChannels() const noexcept { return impl != nullptr ? impl->channels : 0; }
int FFmpegDecoder::getBitsPerSample() const noexcept { return impl != nullptr ? impl->bits : 0; }
bool FFmpegDecoder::isFloatingPoint() const noexcept { return impl != nullptr && impl->floatingPoint; }
int64_t FFmpegDecoder::getLength() const noexcept { return impl != nullptr ? impl->length : 0; }

bool FFmpegDecoder::seek (int64_t frame)
{
    return impl != nullptr && impl->seek (frame);
}

FFmpegDecoder::Result FFmpegDecoder::decodeNext (Block& block)
{
    return impl != nullptr ? impl->decodeNext (block) : Result::failed;
}

} // namespace korvix
