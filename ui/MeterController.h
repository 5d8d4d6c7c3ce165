#pragma once

#include "ui/Controller.h"
#include "ui/MeterSnapshot.h"

#include <algorithm>
#include <array>

namespace korvix
{

// The meter strip. Until its meters are built it keeps what the editor hands it.
class MeterController : public Controller
{
public:
    struct Received
    {
        int updates = 0;
        std::array<float, 2> peak {}, peakMaximum {}, rms {}, lastRms {}, rmsMaximum {};
    };

    using Controller::Controller;

    // Stream 0 (A) or 1 (B); the snapshot is the editor's and is reused for the other stream.
    virtual void updateMeters (int stream, MeterSnapshot& snapshot)
    {
        if (stream < 0 || stream > 1)
            return;
        auto& r = received[(size_t) stream];
        ++r.updates;
        for (int ch = 0; ch < std::min (2, snapshot.getChannelCount()); ++ch)
        {
            r.peak[(size_t) ch] = snapshot.getPeak (ch);
            r.peakMaximum[(size_t) ch] = snapshot.getPeakMaximum (ch);
            r.rms[(size_t) ch] = snapshot.getRms (ch);
            r.lastRms[(size_t) ch] = snapshot.getLastRms (ch);
            r.rmsMaximum[(size_t) ch] = snapshot.getRmsMaximum (ch);
        }
    }

    const Received& getReceived (int stream) const { return received[(size_t) stream]; }

private:
    std::array<Received, 2> received;
};

} // namespace korvix
