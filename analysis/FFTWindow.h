#pragma once

namespace zanalysis
{

/** Window types of the FFT block analyser. */
enum EFFTWindowType
{
    kWindowHann = 0,
    kWindowHamming = 1,
    kWindowBlackman = 2,
    kWindowTriangular = 3
};

/** Fills w[0 .. n-1] with the periodic window of the given type, scaled so that a
    sine of amplitude A centred on a bin reads 0.95 A after a transform scaled by
    1/n. A type outside 0..3 gives the Hann window. Returns the window's
    equivalent noise bandwidth in bins, n * sum(w^2) / sum(w)^2. */
double fillFFTWindow (int type, double* w, int n) noexcept;

} // namespace zanalysis
