#include "tracks/SampleTable.h"

#include "tracks/SampleInfo.h"
#include "tracks/WaveformInfo.h"

#include <algorithm>

namespace korvix
{

namespace
{
const SampleTableSnapshot::Entry emptyEntry {};
const std::shared_ptr<SampleInfo> noSample {};
} // namespace

const SampleTableSnapshot::Entry& SampleTableSnapshot::operator[] (int track) const noexcept
{
    return track >= 0 && track < numTracks ? entries[(size_t) track] : emptyEntry;
}

const std::shared_ptr<SampleInfo>& SampleTableSnapshot::getSample (int track) const noexcept
{
    return (*this)[track].sample;
}

const std::shared_ptr<SampleInfo>& SampleTableSnapshot::getLoadedSample (int track) const noexcept
{
    const auto& sample = (*this)[track].sample;
    return sample != nullptr && sample->isLoaded() ? sample : noSample;
}

int SampleTableSnapshot::getLoadId (int track) const noexcept
{
    return (*this)[track].loadId;
}

int SampleTableSnapshot::findTrack (int id) const noexcept
{
    for (int t = 0; t < numTracks; ++t)
        if (entries[(size_t) t].sample != nullptr && entries[(size_t) t].loadId == id)
            return t;
    return -1;
}

SampleTable::SampleTable()
{
    current.store (new SampleTableSnapshot(), std::memory_order_seq_cst);
}

SampleTable::~SampleTable()
{
    for (auto* s : retired)
        delete s;
    delete current.load();
}

// The hazard protocol: the reader names the snapshot in its slot and then checks that it is
// still current; the publisher replaces the current pointer and then scans the slots. With
// sequentially consistent operations on both sides, either the reader sees the new pointer and
// moves to it, or the publisher's scan sees the reader's slot.
SampleTable::Reader::Reader (const SampleTable& table) noexcept
{
    auto* candidate = table.current.load();

    while (slot == nullptr)
    {
        for (auto& h : table.hazards)
        {
            const SampleTableSnapshot* expected = nullptr;
            if (h.compare_exchange_strong (expected, candidate))
            {
                slot = &h;
                break;
            }
        }
    }

    for (;;)
    {
        auto* now = table.current.load();
        if (now == candidate)
            break;
        candidate = now;
        slot->store (candidate);
    }

    snapshot = candidate;
}

SampleTable::Reader::~Reader()
{
    slot->store (nullptr);
}

void SampleTable::publish (const std::array<SampleTableSnapshot::Entry, SampleTableSnapshot::numTracks>& entries)
{
    auto next = std::make_unique<SampleTableSnapshot>();
    next->entries = entries;
    next->version = current.load()->version + 1;

    retired.reserve (retired.size() + 1);
    retired.push_back (current.exchange (next.release()));
    collect();
}

size_t SampleTable::collect()
{
    const auto held = [this] (const SampleTableSnapshot* s) {
        return std::any_of (hazards.begin(), hazards.end(), [s] (const auto& h) { return h.load() == s; });
    };

    auto kept = std::stable_partition (retired.begin(), retired.end(), held);
    for (auto it = kept; it != retired.end(); ++it)
        delete *it;
    retired.erase (kept, retired.end());
    return retired.size();
}

} // namespace korvix
