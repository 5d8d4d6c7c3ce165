#pragma once

#include "tracks/LoopRegion.h"
#include "tracks/SincResampler.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace korvix
{

class Audio;
class SampleInfo;

// Plays a file held whole in its sample record at the host's rate: sample-exact copies when
// the rates are equal, windowed-sinc interpolation otherwise.
class MemoryVoice
{
public:
    MemoryVoice (double hostRate, const SincTableSet& tables);

    // Audio thread.
    void setSample (const std::shared_ptr<SampleInfo>& sample) noexcept;
    void setHostRate (double rate) noexcept;
    void setLoop (const LoopRegion& region) noexcept { loop = region; }
    void setRewindAtEnd (bool shouldRewind) noexcept { rewindAtEnd = shouldRewind; }
    void setPosition (std::int64_t frame, double fraction) noexcept;
    void clear() noexcept;
    void render (Audio& out, int frameCount) noexcept;

    // Any thread: the play position in file frames, truncated.
    std::int64_t getPosition() const noexcept { return publishedPosition.load (std::memory_order_relaxed); }

private:
    void publishPosition() noexcept { publishedPosition.store ((std::int64_t) position, std::memory_order_relaxed); }

    double hostRate;
    std::shared_ptr<SampleInfo> sample;
    double position = 0.0;
    bool rewindAtEnd = false;
    LoopRegion loop;
    SincResampler resampler;
    std::atomic<std::int64_t> publishedPosition { 0 };
};

} // namespace korvix
