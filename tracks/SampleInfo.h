#pragma once

#include "core/Audio.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace korvix
{

/** One reference file: its open reader and its audio in memory (the whole file, or the
    preload buffer of a streamed file). Shared by reference counting between the track table,
    queued disk tasks, playback slots and views.

    `loaded`, `available` and `loudness` are read by other threads: each is published with
    release and read with acquire; `loaded` only goes false -> true, `available` only
    true -> false. Everything else is fixed at construction, apart from the tags that the
    sample manager sets before it shares the record. */
class SampleInfo
{
public:
    /** Makes a missing-file record (loaded, not available, no reader) when the path is empty,
        not absolute, gone or a folder. Throws `korvix::Exception` when the file exists but no
        reader can be made for it. */
    SampleInfo (int id, juce::String path, int streamMode, float bufferSeconds);
    ~SampleInfo();

    SampleInfo (const SampleInfo&) = delete;
    SampleInfo& operator= (const SampleInfo&) = delete;

    /** Reads `count` frames from file frame `fileStart` into `dest` from frame `destStart`, as
        float; frames past the end of the file read as zeros. False when the file has gone
        (the record is then no longer available), the read failed, or `dest` is too short. */
    bool read (Audio& dest, int64_t destStart, int64_t fileStart, int64_t count);

    juce::AudioFormatReader* getReader() const noexcept { return reader.get(); }
    /** The whole file or the preload buffer; null for a missing file or another stream mode. */
    Audio* getBuffer() const noexcept { return buffer.get(); }

    bool isAvailable() const noexcept { return available.load (std::memory_order_acquire); }
    int getChannels() const noexcept { return channels; }
    int64_t getLength() const noexcept { return length; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getBits() const noexcept { return bits; }
    const juce::String& getExtension() const noexcept { return extension; }
    int getId() const noexcept { return id; }
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }
    void setLoaded() noexcept { loaded.store (true, std::memory_order_release); }
    const juce::String& getPath() const noexcept { return path; }
    int getStreamMode() const noexcept { return streamMode; }

    /** Integrated loudness in LUFS; `notMeasured` until measured. */
    float getLoudness() const noexcept { return loudness.load (std::memory_order_acquire); }
    void setLoudness (float lufs) noexcept { loudness.store (lufs, std::memory_order_release); }
    static constexpr float notMeasured = -200.0f;

    const juce::String& getArtist() const noexcept { return artist; }
    const juce::String& getTitle() const noexcept { return title; }
    void setArtist (const juce::String& text) { artist = text; }
    void setTitle (const juce::String& text) { title = text; }

    /** An absolute path naming an existing file (not a folder). */
    static bool fileIsThere (const juce::String& path);

private:
    std::unique_ptr<juce::AudioFormatReader> reader;
    std::unique_ptr<Audio> buffer;
    std::atomic<bool> available { true };
    int channels = 0;
    int64_t length = 0;
    double sampleRate = 0.0;
    int bits = 0;
    juce::String extension;
    int id = 0;
    std::atomic<bool> loaded { false };
    juce::String path;
    int streamMode = 0;
    std::atomic<float> loudness { notMeasured };
    juce::String artist;
    juce::String title;
};

} // namespace korvix
