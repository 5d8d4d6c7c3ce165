#pragma once

#include <array>
#include <vector>

namespace zanalysis
{

/** A plan for the forward real FFT of one length, in the mixed-radix form of
    FFTPACK (radix 4, 2, 3, 5 and a general odd radix), double precision.

    The output is the packed real layout, unscaled:
      x[0]        = bin 0 (real)
      x[2k-1]     = Re bin k, x[2k] = Im bin k      for k = 1 .. (n-1)/2
      x[n-1]      = bin n/2 (real)                  for even n
    with Im bin k = -sum x[j] sin(2 pi j k / n).

    Lengths that are powers of two from 32 up (every length the block analyser
    uses) go another way to the same result: a complex transform of half the
    length, radix 4 with the real and imaginary parts in separate runs so that
    the butterflies run several at once, then the split into the real spectrum.

    One plan serves one transform at a time: its scratch area is shared. */
class CRealFFT
{
public:
    static constexpr int maxFactors = 29;

    CRealFFT() = default;
    explicit CRealFFT (int length) { setLength (length); }

    /** Rebuilds the plan when the length differs from the current one (this is
        the only place that allocates); lengths below 1 leave an empty plan. */
    void setLength (int length);

    int getLength() const noexcept { return n; }

    /** Factorises the length and fills the twiddle table. */
    void initialise();

    /** Replaces x (getLength() values) by its transform. Allocates nothing. */
    void forward (double* x) noexcept;

    /** Entry 0: length, entry 1: factor count nf, entries 2 .. nf+1: factors in pass order. */
    const std::array<int, maxFactors + 2>& getFactors() const noexcept { return factors; }

private:
    int n = 0;
    std::array<int, maxFactors + 2> factors {};
    std::vector<double> work;         // n scratch, n twiddles, 15 spare
    std::vector<double> halfTwiddles; // the power-of-two path's: per radix-4 pass, then the split's
};

} // namespace zanalysis
