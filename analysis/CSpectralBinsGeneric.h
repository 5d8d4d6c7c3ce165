#pragma once

#include "analysis/CArrayGeneric.h"

namespace zanalysis
{

// Rows = channels, columns = bins; bin k of n lies at k / (n - 1) x rate / 2. The rate and the
// window's noise-bandwidth factor travel with the values.
template <typename T>
class CSpectralBinsGeneric : public CArrayGeneric<T>
{
public:
    explicit CSpectralBinsGeneric (const T& defaultValue = T {}, int rows = 0, int bins = 0)
        : CArrayGeneric<T> (defaultValue, rows, bins) {}

    using CArrayGeneric<T>::setSize;

    void setSize (int rows, int bins, int rate, double factor)
    {
        CArrayGeneric<T>::setSize (rows, bins);
        sampleRate = rate;
        noiseBandwidthFactor = factor;
    }

    void copyFrom (const CArrayGeneric<T>& other) override
    {
        CArrayGeneric<T>::copyFrom (other);
        if (auto* bins = dynamic_cast<const CSpectralBinsGeneric*> (&other))
        {
            sampleRate = bins->sampleRate;
            noiseBandwidthFactor = bins->noiseBandwidthFactor;
        }
    }

    int getSampleRate() const noexcept { return sampleRate; }
    double getNoiseBandwidthFactor() const noexcept { return noiseBandwidthFactor; }
    void setSampleRate (int rate) noexcept { sampleRate = rate; }
    void setNoiseBandwidthFactor (double factor) noexcept { noiseBandwidthFactor = factor; }

    // Spacing of the bins in Hz (0 for fewer than two bins).
    double getBinWidth() const noexcept
    {
        const int n = this->getNumColumns();
        return n > 1 ? (sampleRate * 0.5) / (n - 1) : 0.0;
    }

private:
    int sampleRate = 44100;
    double noiseBandwidthFactor = 1.0;
};

} // namespace zanalysis
