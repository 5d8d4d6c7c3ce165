#pragma once

#include "analysis/CArrayGeneric.h"
#include "analysis/GraphRecords.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace zanalysis
{

// Every value of one measurement since the last clear, with minimum/maximum summaries over
// groups of 4, 16 and 64 values, so that a view of any interval of a long history is built from
// a few summaries per column instead of every value.
class CValueHistory
{
public:
    // inputRate: addValue calls per second; each call appends subSteps values rising linearly
    // from the previous value. defaultPair: the view columns after the newest value.
    CValueHistory (double inputRate, int subSteps, SValueMinMax defaultPair);
    virtual ~CValueHistory() = default;

    void addValue (double x);
    // Forgets every value; the storage is kept.
    void clear();

    // Time of the newest value, (count - 1) / values per second.
    double getDuration() const;
    int getValueCount() const;
    double getValuesPerSecond() const noexcept { return valuesPerSecond; }

    void setView (int points, double start, double end);

    // The interval a view shows, `now` being the newest time minus the display delay: fit (mode 0),
    // scroll (1) or fixed (2); any other mode keeps the previous interval.
    static STimeInterval viewInterval (const SHistoryViewSettings& view, double now, STimeInterval previous) noexcept;
    // Fills `out` with one {minimum, maximum} column per view point.
    void buildView (CArrayGeneric<SValueMinMax>& out) const;

    // Minimum and maximum of the values between the two times (both ends included); the empty
    // range when the interval holds none, the default pair when it lies before 0 or is empty.
    SValueMinMax getMinMax (double from, double to) const;

    // Storage reserved, in values (grows by doubling after two hours).
    int getValueStorage() const noexcept { return values.getCapacity(); }

private:
    // A list whose storage is reserved but not written until used: two hours of history are
    // reserved up front, and writing them at construction would make tens of megabytes resident
    // per engine for nothing. Doubles when full, copying only the used part.
    template <typename T>
    class ReservedList
    {
        static_assert (std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

    public:
        explicit ReservedList (int initialCapacity) { allocate (std::max (1, initialCapacity)); }

        void add (const T& v)
        {
            if (count == capacity)
            {
                ReservedList bigger (2 * capacity);
                std::memcpy (bigger.data.get(), data.get(), (size_t) count * sizeof (T));
                data.swap (bigger.data);
                capacity = bigger.capacity;
            }
            data[(size_t) count++] = v;
        }

        void clear() noexcept { count = 0; }
        int size() const noexcept { return count; }
        int getCapacity() const noexcept { return capacity; }
        const T& operator[] (int i) const noexcept { return data[(size_t) i]; }

    private:
        struct Free
        {
            void operator() (T* p) const noexcept { std::free (p); }
        };

        void allocate (int n)
        {
            // malloc leaves the pages untouched; the element types are implicit-lifetime.
            data.reset (static_cast<T*> (std::malloc ((size_t) n * sizeof (T))));
            if (data == nullptr)
                throw std::bad_alloc();
            capacity = n;
        }

        std::unique_ptr<T[], Free> data;
        int capacity = 0;
        int count = 0;
    };

    void append (double v);
    static void fold (SValueMinMax& into, const SValueMinMax& x) noexcept;
    static SValueMinMax summarise (const ReservedList<SValueMinMax>& level);

    SValueMinMax defaultPair;
    int subSteps;
    double valuesPerSecond;
    int viewPoints = 800;
    double viewStart = 0.0, viewEnd = 10.0;

    ReservedList<double> values;
    static constexpr int groupSize = 4; // each level summarises 4 entries of the one below
    ReservedList<SValueMinMax> level1, level2, level3;
    juce::CriticalSection lock;
};

} // namespace zanalysis
