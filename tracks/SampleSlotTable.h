#pragma once

#include "core/ParameterManager.h"
#include "tracks/DiskTaskManager.h"

namespace korvix
{

// Stand-ins until playback lands.
class SampleSlotTable
{
public:
    SampleSlotTable (double sampleRate, ParameterManager&, DiskTaskManager&) : rate (sampleRate) {}
    void useStreamingSources() {}

private:
    double rate;
};

class TransportRestartTrigger
{
};

} // namespace korvix
