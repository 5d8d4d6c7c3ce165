#pragma once

#include "core/Audio.h"
#include "core/ParameterManager.h"
#include "tracks/DiskTaskManager.h"
#include "tracks/SampleInfo.h"

#include <cstdint>
#include <memory>

namespace korvix
{

// Stand-ins until playback lands.
class SampleSlotTable
{
public:
    SampleSlotTable (double sampleRate, ParameterManager&, DiskTaskManager&) : rate (sampleRate) {}
    void useStreamingSources() {}

    void setHostSampleRate (double newRate) noexcept { rate = newRate; }
    void setSyncOffset (int64_t) noexcept {}
    void setSample (int, const std::shared_ptr<SampleInfo>&) noexcept {}
    void syncToHost (bool, int64_t) noexcept {}
    void setHostLoop (bool, int64_t, int64_t) noexcept {}
    void process (Audio&, bool, int) noexcept {}
    bool requestRestart() noexcept { return false; }

private:
    double rate;
};

class TransportRestartTrigger
{
public:
    void noteBSelected (bool) noexcept {}
    void notePlaying (bool) noexcept {}
    bool consume() noexcept { return false; }
};

} // namespace korvix
