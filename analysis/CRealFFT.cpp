/*
 * Computes the forward transform of n real doubles in place, into a packed real-and-imaginary
 * layout. setLength must run before forward. For powers of two from 32 it fills the half-length
 * twiddle table; for other lengths it fills the factor list and the mixed-radix twiddles, which
 * live in work behind an n-value scratch area. forward then takes the matching path. The
 * mixed-radix passes alternate between x and that scratch. The half-length path reuses x as a pass
 * buffer once its interleaved input has been read, and its split writes the final layout into x.
 */
#include "analysis/CRealFFT.h"

#include <cmath>
#include <cstddef>
#include <cstring>

namespace zanalysis
{

namespace
{
// The passes below keep the one-based, column-major indexing of the published
// algorithm: CC(i, k, j) is element i of row k of input block j, and so on.
// Writing them this way keeps every index recognisable against the reference.

constexpr double twoPi = 6.283185307179586;

// Radix-2 pass: each of the l1 groups combines two input blocks of ido values into one output
// block of 2 ido values, with sums filled from the front and differences from the back.
void radf2 (int ido, int l1, const double* cc, double* ch, const double* wa1) noexcept
{
    // The input is read as ido × l1 × 2 and the output written as ido × 2 × l1, the transposition
    // every pass applies.
    auto CC = [=] (int i, int k, int j) { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH = [=] (int i, int j, int k) -> double& { return ch[(i - 1) + ido * ((j - 1) + 2 * (k - 1))]; };
    auto WA1 = [=] (int i) { return wa1[i - 1]; };

    for (int k = 1; k <= l1; ++k)
    {
        // The first element of each block takes no twiddle: the sum goes to the front of the first
        // row and the difference to the last slot of the second row.
        CH (1, 1, k) = CC (1, k, 1) + CC (1, k, 2);
        CH (ido, 2, k) = CC (1, k, 1) - CC (1, k, 2);
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        const int idp2 = ido + 2;

        for (int k = 1; k <= l1; ++k)
        {
            for (int i = 3; i <= ido; i += 2)
            {
                // ic mirrors i, so the second row fills from its end: with ido 6, i = 3 pairs with
                // ic = 5.
                const int ic = idp2 - i;
                const double tr2 = WA1 (i - 2) * CC (i - 1, k, 2) + WA1 (i - 1) * CC (i, k, 2);
                const double ti2 = WA1 (i - 2) * CC (i, k, 2) - WA1 (i - 1) * CC (i - 1, k, 2);
                CH (i, 1, k) = CC (i, k, 1) + ti2;
                CH (ic, 2, k) = ti2 - CC (i, k, 1);
                CH (i - 1, 1, k) = CC (i - 1, k, 1) + tr2;
                CH (ic - 1, 2, k) = CC (i - 1, k, 1) - tr2;
            }
        }

        // An odd ido has no middle element left to handle.
        if (ido % 2 == 1)
            return;
    }

    // With even ido, the element at position ido sits at half of 2 ido, where the twiddle is a
    // fixed quarter turn. It is applied here as a sign change instead of read from the table.
    for (int k = 1; k <= l1; ++k)
    {
        CH (1, 2, k) = -CC (ido, k, 2);
        CH (ido, 1, k) = CC (ido, k, 1);
    }
}

void radf3 (int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2) noexcept
{
    // taur and taui are the cosine and sine of 2π/3.
    constexpr double taur = -0.5;
    constexpr double taui = 0.8660254037844386;

    auto CC = [=] (int i, int k, int j) { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH = [=] (int i, int j, int k) -> double& { return ch[(i - 1) + ido * ((j - 1) + 3 * (k - 1))]; };
    auto WA1 = [=] (int i) { return wa1[i - 1]; };
    auto WA2 = [=] (int i) { return wa2[i - 1]; };

    for (int k = 1; k <= l1; ++k)
    {
        const double cr2 = CC (1, k, 2) + CC (1, k, 3);
        CH (1, 1, k) = CC (1, k, 1) + cr2;
        CH (1, 3, k) = taui * (CC (1, k, 3) - CC (1, k, 2));
        CH (ido, 2, k) = CC (1, k, 1) + taur * cr2;
    }

    if (ido == 1)
        return;

    const int idp2 = ido + 2;

    for (int k = 1; k <= l1; ++k)
    {
        for (int i = 3; i <= ido; i += 2)
        {
            const int ic = idp2 - i;
            // Each upper input is multiplied by its own twiddle row, wa1 or wa2, before the
            // radix-3 sums.
            const double dr2 = WA1 (i - 2) * CC (i - 1, k, 2) + WA1 (i - 1) * CC (i, k, 2);
            const double di2 = WA1 (i - 2) * CC (i, k, 2) - WA1 (i - 1) * CC (i - 1, k, 2);
            const double dr3 = WA2 (i - 2) * CC (i - 1, k, 3) + WA2 (i - 1) * CC (i, k, 3);
            const double di3 = WA2 (i - 2) * CC (i, k, 3) - WA2 (i - 1) * CC (i - 1, k, 3);
            const double cr2 = dr2 + dr3;
            const double ci2 = di2 + di3;
            CH (i - 1, 1, k) = CC (i - 1, k, 1) + cr2;
            CH (i, 1, k) = CC (i, k, 1) + ci2;
            const double tr2 = CC (i - 1, k, 1) + taur * cr2;
            const double ti2 = CC (i, k, 1) + taur * ci2;
            const double tr3 = taui * (di2 - di3);
            const double ti3 = taui * (dr3 - dr2);
            CH (i - 1, 3, k) = tr2 + tr3;
            CH (ic - 1, 2, k) = tr2 - tr3;
            CH (i, 3, k) = ti2 + ti3;
            CH (ic, 2, k) = ti3 - ti2;
        }
    }
}

void radf4 (int ido, int l1, const double* cc, double* ch,
            const double* wa1, const double* wa2, const double* wa3) noexcept
{
    // hsqt2 is the square root of one half, the cosine and sine of π/4.
    constexpr double hsqt2 = 0.7071067811865476;

    auto CC = [=] (int i, int k, int j) { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH = [=] (int i, int j, int k) -> double& { return ch[(i - 1) + ido * ((j - 1) + 4 * (k - 1))]; };
    auto WA1 = [=] (int i) { return wa1[i - 1]; };
    auto WA2 = [=] (int i) { return wa2[i - 1]; };
    auto WA3 = [=] (int i) { return wa3[i - 1]; };

    for (int k = 1; k <= l1; ++k)
    {
        // For the first element, tr1 and tr2 pair inputs 2 with 4 and 1 with 3, the two radix-2
        // halves of the radix-4 sum.
        const double tr1 = CC (1, k, 2) + CC (1, k, 4);
        const double tr2 = CC (1, k, 1) + CC (1, k, 3);
        CH (1, 1, k) = tr1 + tr2;
        CH (ido, 4, k) = tr2 - tr1;
        CH (ido, 2, k) = CC (1, k, 1) - CC (1, k, 3);
        CH (1, 3, k) = CC (1, k, 4) - CC (1, k, 2);
    }

    if (ido < 2)
        return;

    if (ido > 2)
    {
        const int idp2 = ido + 2;

        for (int k = 1; k <= l1; ++k)
        {
            for (int i = 3; i <= ido; i += 2)
            {
                const int ic = idp2 - i;
                const double cr2 = WA1 (i - 2) * CC (i - 1, k, 2) + WA1 (i - 1) * CC (i, k, 2);
                const double ci2 = WA1 (i - 2) * CC (i, k, 2) - WA1 (i - 1) * CC (i - 1, k, 2);
                const double cr3 = WA2 (i - 2) * CC (i - 1, k, 3) + WA2 (i - 1) * CC (i, k, 3);
                const double ci3 = WA2 (i - 2) * CC (i, k, 3) - WA2 (i - 1) * CC (i - 1, k, 3);
                const double cr4 = WA3 (i - 2) * CC (i - 1, k, 4) + WA3 (i - 1) * CC (i, k, 4);
                const double ci4 = WA3 (i - 2) * CC (i, k, 4) - WA3 (i - 1) * CC (i - 1, k, 4);
                const double tr1 = cr2 + cr4;
                const double tr4 = cr4 - cr2;
                const double ti1 = ci2 + ci4;
                const double ti4 = ci2 - ci4;
                const double ti2 = CC (i, k, 1) + ci3;
                const double ti3 = CC (i, k, 1) - ci3;
                const double tr2 = CC (i - 1, k, 1) + cr3;
                const double tr3 = CC (i - 1, k, 1) - cr3;
                CH (i - 1, 1, k) = tr1 + tr2;
                CH (ic - 1, 4, k) = tr2 - tr1;
                CH (i, 1, k) = ti1 + ti2;
                CH (ic, 4, k) = ti1 - ti2;
                CH (i - 1, 3, k) = ti4 + tr3;
                CH (ic - 1, 2, k) = tr3 - ti4;
                CH (i, 3, k) = tr4 + ti3;
                CH (ic, 2, k) = tr4 - ti3;
            }
        }

        if (ido % 2 == 1)
            return;
    }

    for (int k = 1; k <= l1; ++k)
    {
        // For even ido the middle element's twiddles are eighth turns, so they reduce to hsqt2
        // times sums and differences.
        const double ti1 = -hsqt2 * (CC (ido, k, 2) + CC (ido, k, 4));
        const double tr1 = hsqt2 * (CC (ido, k, 2) - CC (ido, k, 4));
        CH (ido, 1, k) = tr1 + CC (ido, k, 1);
        CH (ido, 3, k) = CC (ido, k, 1) - tr1;
        CH (1, 2, k) = ti1 - CC (ido, k, 3);
        CH (1, 4, k) = ti1 + CC (ido, k, 3);
    }
}

void radf5 (int ido, int l1, const double* cc, double* ch,
            const double* wa1, const double* wa2, const double* wa3, const double* wa4) noexcept
{
    // The cosines and sines of 2π/5 and of 4π/5.
    constexpr double tr11 = 0.30901699437494745;
    constexpr double ti11 = 0.9510565162951535;
    constexpr double tr12 = -0.8090169943749475;
    constexpr double ti12 = 0.5877852522924731;

    auto CC = [=] (int i, int k, int j) { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH = [=] (int i, int j, int k) -> double& { return ch[(i - 1) + ido * ((j - 1) + 5 * (k - 1))]; };
    auto WA1 = [=] (int i) { return wa1[i - 1]; };
    auto WA2 = [=] (int i) { return wa2[i - 1]; };
    auto WA3 = [=] (int i) { return wa3[i - 1]; };
    auto WA4 = [=] (int i) { return wa4[i - 1]; };

    for (int k = 1; k <= l1; ++k)
    {
        const double cr2 = CC (1, k, 5) + CC (1, k, 2);
        const double ci5 = CC (1, k, 5) - CC (1, k, 2);
        const double cr3 = CC (1, k, 4) + CC (1, k, 3);
        const double ci4 = CC (1, k, 4) - CC (1, k, 3);
        CH (1, 1, k) = CC (1, k, 1) + cr2 + cr3;
        CH (ido, 2, k) = CC (1, k, 1) + tr11 * cr2 + tr12 * cr3;
        CH (1, 3, k) = ti11 * ci5 + ti12 * ci4;
        CH (ido, 4, k) = CC (1, k, 1) + tr12 * cr2 + tr11 * cr3;
        CH (1, 5, k) = ti12 * ci5 - ti11 * ci4;
    }

    if (ido == 1)
        return;

    const int idp2 = ido + 2;

    for (int k = 1; k <= l1; ++k)
    {
        for (int i = 3; i <= ido; i += 2)
        {
            const int ic = idp2 - i;
            const double dr2 = WA1 (i - 2) * CC (i - 1, k, 2) + WA1 (i - 1) * CC (i, k, 2);
            const double di2 = WA1 (i - 2) * CC (i, k, 2) - WA1 (i - 1) * CC (i - 1, k, 2);
            const double dr3 = WA2 (i - 2) * CC (i - 1, k, 3) + WA2 (i - 1) * CC (i, k, 3);
            const double di3 = WA2 (i - 2) * CC (i, k, 3) - WA2 (i - 1) * CC (i - 1, k, 3);
            const double dr4 = WA3 (i - 2) * CC (i - 1, k, 4) + WA3 (i - 1) * CC (i, k, 4);
            const double di4 = WA3 (i - 2) * CC (i, k, 4) - WA3 (i - 1) * CC (i - 1, k, 4);
            const double dr5 = WA4 (i - 2) * CC (i - 1, k, 5) + WA4 (i - 1) * CC (i, k, 5);
            const double di5 = WA4 (i - 2) * CC (i, k, 5) - WA4 (i - 1) * CC (i - 1, k, 5);
            // The four twiddled inputs combine as symmetric pairs, 2 with 5 and 3 with 4, whose
            // sums and differences give the real and imaginary parts.
            const double cr2 = dr2 + dr5;
            const double ci5 = dr5 - dr2;
            const double cr5 = di2 - di5;
            const double ci2 = di2 + di5;
            const double cr3 = dr3 + dr4;
            const double ci4 = dr4 - dr3;
            const double cr4 = di3 - di4;
            const double ci3 = di3 + di4;
            CH (i - 1, 1, k) = CC (i - 1, k, 1) + cr2 + cr3;
            CH (i, 1, k) = CC (i, k, 1) + ci2 + ci3;
            const double tr2 = CC (i - 1, k, 1) + tr11 * cr2 + tr12 * cr3;
            const double ti2 = CC (i, k, 1) + tr11 * ci2 + tr12 * ci3;
            const double tr3 = CC (i - 1, k, 1) + tr12 * cr2 + tr11 * cr3;
            const double ti3 = CC (i, k, 1) + tr12 * ci2 + tr11 * ci3;
            const double tr5 = ti11 * cr5 + ti12 * cr4;
            const double ti5 = ti11 * ci5 + ti12 * ci4;
            const double tr4 = ti12 * cr5 - ti11 * cr4;
            const double ti4 = ti12 * ci5 - ti11 * ci4;
            CH (i - 1, 3, k) = tr2 + tr5;
            CH (ic - 1, 2, k) = tr2 - tr5;
            CH (i, 3, k) = ti2 + ti5;
            CH (ic, 2, k) = ti5 - ti2;
            CH (i - 1, 5, k) = tr3 + tr4;
            CH (ic - 1, 4, k) = tr3 - tr4;
            CH (i, 5, k) = ti3 + ti4;
            CH (ic, 4, k) = ti4 - ti3;
        }
    }
}

// General odd radix. The input and the result both live in cc (aliased as c1 and
// c2); ch (aliased as ch2) is scratch. With ido == 1 the input is read from ch.
void radfg (int ido, int ip, int l1, int idl1, double* cc, double* ch, const double* wa) noexcept
{
    // CC views cc as ido × ip × l1, the output order. C1 and CH are ido × l1 × ip. C2 and CH2 are
    // idl1 × ip, with i and k merged into one index.
    auto CC = [=] (int i, int j, int k) -> double& { return cc[(i - 1) + ido * ((j - 1) + ip * (k - 1))]; };
    auto C1 = [=] (int i, int k, int j) -> double& { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto C2 = [=] (int ik, int j) -> double& { return cc[(ik - 1) + idl1 * (j - 1)]; };
    auto CH = [=] (int i, int k, int j) -> double& { return ch[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH2 = [=] (int ik, int j) -> double& { return ch[(ik - 1) + idl1 * (j - 1)]; };
    auto WA = [=] (int i) { return wa[i - 1]; };

    // dcp and dsp make one rotation step of 2π/ip; later angles come from repeated complex
    // multiplication instead of fresh cos and sin calls.
    const double arg = twoPi / ip;
    const double dcp = std::cos (arg);
    const double dsp = std::sin (arg);
    // Inputs j and jc = ip + 2 - j are conjugate partners, so loops run j only up to ipph: for ip
    // 7, ipph is 4 and j = 2 pairs with jc = 7.
    const int ipph = (ip + 1) / 2;
    const int ipp2 = ip + 2;
    const int idp2 = ido + 2;

    if (ido == 1)
    {
        // With ido 1 only the first block is copied into cc; the other blocks are read from ch
        // directly below.
        for (int ik = 1; ik <= idl1; ++ik)
            C2 (ik, 1) = CH2 (ik, 1);
    }
    else
    {
        for (int ik = 1; ik <= idl1; ++ik)
            CH2 (ik, 1) = C2 (ik, 1);

        for (int j = 2; j <= ip; ++j)
            for (int k = 1; k <= l1; ++k)
                CH (1, k, j) = C1 (1, k, j);

        // is steps by ido per input block, so block j uses the twiddles from position (j - 2) ido
        // on.
        int is = -ido;

        for (int j = 2; j <= ip; ++j)
        {
            is += ido;

            for (int k = 1; k <= l1; ++k)
            {
                int idij = is;

                for (int i = 3; i <= ido; i += 2)
                {
                    idij += 2;
                    CH (i - 1, k, j) = WA (idij - 1) * C1 (i - 1, k, j) + WA (idij) * C1 (i, k, j);
                    CH (i, k, j) = WA (idij - 1) * C1 (i, k, j) - WA (idij) * C1 (i - 1, k, j);
                }
            }
        }

        // Replaces each conjugate pair by its sum and difference, which the DFT loop below
        // combines with cosines and sines.
        for (int j = 2; j <= ipph; ++j)
        {
            const int jc = ipp2 - j;

            for (int k = 1; k <= l1; ++k)
            {
                for (int i = 3; i <= ido; i += 2)
                {
                    C1 (i - 1, k, j) = CH (i - 1, k, j) + CH (i - 1, k, jc);
                    C1 (i - 1, k, jc) = CH (i, k, j) - CH (i, k, jc);
                    C1 (i, k, j) = CH (i, k, j) + CH (i, k, jc);
                    C1 (i, k, jc) = CH (i - 1, k, jc) - CH (i - 1, k, j);
                }
            }
        }
    }

    for (int j = 2; j <= ipph; ++j)
    {
        const int jc = ipp2 - j;

        for (int k = 1; k <= l1; ++k)
        {
            C1 (1, k, j) = CH (1, k, j) + CH (1, k, jc);
            C1 (1, k, jc) = CH (1, k, jc) - CH (1, k, j);
        }
    }

    double ar1 = 1.0;
    double ai1 = 0.0;

    for (int l = 2; l <= ipph; ++l)
    {
        const int lc = ipp2 - l;
        // ar1 and ai1 advance to the cosine and sine of 2π (l - 1) / ip.
        const double ar1h = dcp * ar1 - dsp * ai1;
        ai1 = dcp * ai1 + dsp * ar1;
        ar1 = ar1h;

        for (int ik = 1; ik <= idl1; ++ik)
        {
            CH2 (ik, l) = C2 (ik, 1) + ar1 * C2 (ik, 2);
            CH2 (ik, lc) = ai1 * C2 (ik, ip);
        }

        const double dc2 = ar1;
        const double ds2 = ai1;
        double ar2 = ar1;
        double ai2 = ai1;

        for (int j = 3; j <= ipph; ++j)
        {
            const int jc = ipp2 - j;
            // ar2 and ai2 step by the angle of l, so row j gets the angle 2π (l - 1)(j - 1) / ip.
            const double ar2h = dc2 * ar2 - ds2 * ai2;
            ai2 = dc2 * ai2 + ds2 * ar2;
            ar2 = ar2h;

            for (int ik = 1; ik <= idl1; ++ik)
            {
                CH2 (ik, l) += ar2 * C2 (ik, j);
                CH2 (ik, lc) += ai2 * C2 (ik, jc);
            }
        }
    }

    // The first output row is the plain sum of all inputs, the DC term of this radix.
    for (int j = 2; j <= ipph; ++j)
        for (int ik = 1; ik <= idl1; ++ik)
            CH2 (ik, 1) += C2 (ik, j);

    // The remaining loops pack the results into output order: row 1 first, then for each pair j
    // the real part at the end of row 2j - 2 and the imaginary part at the start of row 2j - 1.
    for (int k = 1; k <= l1; ++k)
        for (int i = 1; i <= ido; ++i)
            CC (i, 1, k) = CH (i, k, 1);

    for (int j = 2; j <= ipph; ++j)
    {
        const int jc = ipp2 - j;
        const int j2 = j + j;

        for (int k = 1; k <= l1; ++k)
        {
            CC (ido, j2 - 2, k) = CH (1, k, j);
            CC (1, j2 - 1, k) = CH (1, k, jc);
        }
    }

    // With ido 1 there are no twiddled elements to pack.
    if (ido == 1)
        return;

    for (int j = 2; j <= ipph; ++j)
    {
        const int jc = ipp2 - j;
        const int j2 = j + j;

        for (int k = 1; k <= l1; ++k)
        {
            for (int i = 3; i <= ido; i += 2)
            {
                const int ic = idp2 - i;
                CC (i - 1, j2 - 1, k) = CH (i - 1, k, j) + CH (i - 1, k, jc);
                CC (ic - 1, j2 - 2, k) = CH (i - 1, k, j) - CH (i - 1, k, jc);
                CC (i, j2 - 1, k) = CH (i, k, j) + CH (i, k, jc);
                CC (ic, j2 - 2, k) = CH (i, k, jc) - CH (i, k, j);
            }
        }
    }
}
// The power-of-two path: the n real values are read as m = n / 2 complex values z[j] = x[2j] +
// i x[2j + 1], transformed by radix-4 passes (Stockham's order, so no bit reversal; one radix-2
// pass last when m is not a power of four), and split into the spectrum of the real input. The
// passes keep real and imaginary parts in separate runs: the inner loops then read and write
// consecutive values and run several butterflies at once.

// The passes are built twice, for AVX2 and for the baseline, and the loader picks one for the
// machine. Without contraction into fused multiply-adds both give the same result to the bit.
// Not under ThreadSanitizer: the loader runs the choosing code before that runtime starts, and
// the instrumented code crashes there.
#if defined(__x86_64__) && defined(__GNUC__) && ! defined(__clang__) && ! defined(__SANITIZE_THREAD__)
#define KORVIDAN_FFT_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
#define KORVIDAN_FFT_CLONES
#endif

// Example: 64 and 1024 take the half-length path; 48 and 16 take the mixed-radix one.
bool usesHalfLength (int n) noexcept
{
    return n >= 32 && (n & (n - 1)) == 0;
}

// For each radix-4 pass of sub-length L (m, m / 4, ... down to 4): cos and -sin of 2 pi k p / L
// for k = 1, 2, 3 and p < L / 4, six runs of L / 4; then the split's cos and -sin of 2 pi k / n
// for k <= m / 2, two runs of m / 2 + 1.
void fillHalfTwiddles (int n, std::vector<double>& table)
{
    // Example n = 64: m = 32 gives a pass of length 32 (48 values) and one of length 8 (12
    // values). Length 2 has no radix-4 pass, and the split adds 2 × 17 values, 94 in all.
    const int m = n / 2;
    table.clear();

    for (int length = m; length >= 4; length /= 4)
    {
        const int quarter = length / 4;
        const std::size_t base = table.size();
        table.resize (base + 6 * (std::size_t) quarter);

        for (int k = 1; k <= 3; ++k)
            for (int p = 0; p < quarter; ++p)
            {
                const double angle = twoPi * (double) (k * p) / (double) length;
                table[base + (std::size_t) ((2 * k - 2) * quarter + p)] = std::cos (angle);
                table[base + (std::size_t) ((2 * k - 1) * quarter + p)] = -std::sin (angle);
            }
    }

    const std::size_t base = table.size();
    // half = m / 2 + 1 covers k = 0..m / 2, the range that split reads.
    const int half = m / 2 + 1;
    table.resize (base + 2 * (std::size_t) half);

    for (int k = 0; k < half; ++k)
    {
        const double angle = twoPi * (double) k / (double) n;
        table[base + (std::size_t) k] = std::cos (angle);
        table[base + (std::size_t) (half + k)] = -std::sin (angle);
    }
}

// One radix-4 butterfly: y0 = a + b + c + d, y1..y3 the other three sums with powers of -i,
// times their twiddles.
struct Butterfly4
{
    double y0r, y0i, y1r, y1i, y2r, y2i, y3r, y3i;
};

// Works in decimation-in-frequency order: sums and differences first, then y1..y3 are multiplied
// by w1..w3. y1 is built from (a - c) - i(b - d), y2 from (a + c) - (b + d), and y3 from (a - c) +
// i(b - d).
inline Butterfly4 butterfly4 (double ar, double ai, double br, double bi, double cr, double ci, double dr, double di,
                              double w1r, double w1i, double w2r, double w2i, double w3r, double w3i) noexcept
{
    const double t0r = ar + cr, t0i = ai + ci;
    const double t1r = ar - cr, t1i = ai - ci;
    const double t2r = br + dr, t2i = bi + di;
    const double t3r = bi - di, t3i = dr - br; // -i (b - d)
    const double ur = t1r + t3r, ui = t1i + t3i;
    const double vr = t0r - t2r, vi = t0i - t2i;
    const double zr = t1r - t3r, zi = t1i - t3i;
    return { t0r + t2r, t0i + t2i,
             ur * w1r - ui * w1i, ur * w1i + ui * w1r,
             vr * w2r - vi * w2i, vr * w2i + vi * w2r,
             zr * w3r - zi * w3i, zr * w3i + zi * w3r };
}

// The first pass (stride 1) reads the interleaved input.
KORVIDAN_FFT_CLONES void firstPass4 (int m, const double* __restrict x, double* __restrict yr, double* __restrict yi,
                                     const double* __restrict tw) noexcept
{
    // Inputs z[p], z[p + q], z[p + 2q] and z[p + 3q] give outputs 4p..4p + 3, written as separate
    // real and imaginary runs.
    const int q = m / 4;

    for (int p = 0; p < q; ++p)
    {
        const auto b = butterfly4 (x[2 * p], x[2 * p + 1], x[2 * (p + q)], x[2 * (p + q) + 1],
                                   x[2 * (p + 2 * q)], x[2 * (p + 2 * q) + 1], x[2 * (p + 3 * q)], x[2 * (p + 3 * q) + 1],
                                   tw[p], tw[q + p], tw[2 * q + p], tw[3 * q + p], tw[4 * q + p], tw[5 * q + p]);
        yr[4 * p] = b.y0r;
        yi[4 * p] = b.y0i;
        yr[4 * p + 1] = b.y1r;
        yi[4 * p + 1] = b.y1i;
        yr[4 * p + 2] = b.y2r;
        yi[4 * p + 2] = b.y2i;
        yr[4 * p + 3] = b.y3r;
        yi[4 * p + 3] = b.y3i;
    }
}

// A later radix-4 pass of sub-length L at stride s: element q + s (p + k L / 4) of the input goes
// into element q + s (4 p + k) of the output.
KORVIDAN_FFT_CLONES void pass4 (int length, int s, const double* __restrict xr, const double* __restrict xi, double* __restrict yr,
                                double* __restrict yi, const double* __restrict tw) noexcept
{
    // Example m = 32, length 8, stride 4: q4 is 2 and quarter is 8, and each p runs four
    // butterflies j = 0..3 whose inputs lie 8 apart and outputs 4 apart.
    const int q4 = length / 4;
    const std::ptrdiff_t quarter = (std::ptrdiff_t) s * q4;

    for (int p = 0; p < q4; ++p)
    {
        const double w1r = tw[p], w1i = tw[q4 + p], w2r = tw[2 * q4 + p], w2i = tw[3 * q4 + p];
        const double w3r = tw[4 * q4 + p], w3i = tw[5 * q4 + p];
        const double* ar = xr + (std::ptrdiff_t) s * p;
        const double* ai = xi + (std::ptrdiff_t) s * p;
        double* outR = yr + (std::ptrdiff_t) s * 4 * p;
        double* outI = yi + (std::ptrdiff_t) s * 4 * p;

        // The four inputs and four outputs of a butterfly lie in separate runs of s values.
#pragma GCC ivdep
        for (int j = 0; j < s; ++j)
        {
            const auto b = butterfly4 (ar[j], ai[j], ar[j + quarter], ai[j + quarter], ar[j + 2 * quarter],
                                       ai[j + 2 * quarter], ar[j + 3 * quarter], ai[j + 3 * quarter],
                                       w1r, w1i, w2r, w2i, w3r, w3i);
            outR[j] = b.y0r;
            outI[j] = b.y0i;
            outR[j + s] = b.y1r;
            outI[j + s] = b.y1i;
            outR[j + 2 * s] = b.y2r;
            outI[j + 2 * s] = b.y2i;
            outR[j + 3 * s] = b.y3r;
            outI[j + 3 * s] = b.y3i;
        }
    }
}

// The last pass when m is twice a power of four: sub-length 2 at stride m / 2.
KORVIDAN_FFT_CLONES void lastPass2 (int m, const double* __restrict xr, const double* __restrict xi, double* __restrict yr,
                                    double* __restrict yi) noexcept
{
    // No twiddles are needed: at sub-length 2 they are all 1.
    const int s = m / 2;

    for (int j = 0; j < s; ++j)
    {
        yr[j] = xr[j] + xr[j + s];
        yi[j] = xi[j] + xi[j + s];
        yr[j + s] = xr[j] - xr[j + s];
        yi[j + s] = xi[j] - xi[j + s];
    }
}

using Quad = double __attribute__ ((vector_size (32)));

// By reference: a 32-byte vector passed by value has another calling convention with AVX.
inline void loadQuad (Quad& v, const double* p) noexcept
{
    // memcpy lets the loads and stores work on pointers that need not be 32-byte aligned.
    std::memcpy (&v, p, sizeof (v));
}

inline void storeQuad (double* p, const Quad& v) noexcept
{
    std::memcpy (p, &v, sizeof (v));
}

// From Z, the transform of z, to the packed spectrum of the real input: with E = (Z[k] +
// conj Z[m - k]) / 2 and O = -i (Z[k] - conj Z[m - k]) / 2 (the spectra of the even and the odd
// samples), X[k] = E + W^k O and X[m - k] = conj (E - W^k O), W = exp (-2 pi i / n). Four k at a
// time, their partners m - k read and written in reverse.
KORVIDAN_FFT_CLONES void split (int n, const double* __restrict zr, const double* __restrict zi, double* __restrict x,
                                const double* __restrict tw) noexcept
{
    const int m = n / 2;
    const int half = m / 2 + 1;
    const double* __restrict cr = tw;
    const double* __restrict ci = tw + half;

    // Z[0] gives both real-valued ends: the DC term at x[0] and the Nyquist term at x[n - 1].
    x[0] = zr[0] + zi[0];
    x[n - 1] = zr[0] - zi[0];

    int k = 1;

    // Runs while k + 3 < m / 2, so every partner lies above m / 2 and no vector step touches its
    // own partners. With n = 64 it handles k = 1, 5 and 9 and leaves 13..16 to the scalar loop.
    for (; k + 3 < m / 2; k += 4)
    {
        const int j = m - k - 3; // the lowest of the four partners
        Quad akr, aki, ajr0, aji0, wr, wi;
        loadQuad (akr, zr + k);
        loadQuad (aki, zi + k);
        loadQuad (ajr0, zr + j);
        loadQuad (aji0, zi + j);
        loadQuad (wr, cr + k);
        loadQuad (wi, ci + k);
        // Reverses the partner lanes so that lane i holds Z[m - k - i] beside Z[k + i].
        const Quad ajr = __builtin_shufflevector (ajr0, ajr0, 3, 2, 1, 0);
        const Quad aji = __builtin_shufflevector (aji0, aji0, 3, 2, 1, 0);

        // er and ei form E, orr and oi form O; taking the conjugate of Z[m - k] flips the sign of
        // its imaginary part.
        const Quad er = 0.5 * (akr + ajr), ei = 0.5 * (aki - aji);
        const Quad orr = 0.5 * (aki + aji), oi = 0.5 * (ajr - akr);
        const Quad tr = wr * orr - wi * oi, ti = wr * oi + wi * orr;
        const Quad xkr = er + tr, xki = ei + ti;
        const Quad xjr = er - tr, xji = ti - ei;

        // Interleaves real and imaginary parts so that bin k lands at x[2k - 1] and x[2k]; the
        // partners' stores turn the lanes back to rising index.
        storeQuad (x + 2 * k - 1, __builtin_shufflevector (xkr, xki, 0, 4, 1, 5));
        storeQuad (x + 2 * k + 3, __builtin_shufflevector (xkr, xki, 2, 6, 3, 7));
        storeQuad (x + 2 * j - 1, __builtin_shufflevector (xjr, xji, 3, 7, 2, 6));
        storeQuad (x + 2 * j + 3, __builtin_shufflevector (xjr, xji, 1, 5, 0, 4));
    }

    // k = m / 2 is its own partner, and both of its writes give the same values: for n = 64 at k =
    // 16 the twiddle is (0, -1) and x[32] = -zi[16] either way.
    for (; k <= m / 2; ++k)
    {
        const int j = m - k;
        const double er = 0.5 * (zr[k] + zr[j]), ei = 0.5 * (zi[k] - zi[j]);
        const double orr = 0.5 * (zi[k] + zi[j]), oi = 0.5 * (zr[j] - zr[k]);
        const double tr = cr[k] * orr - ci[k] * oi, ti = cr[k] * oi + ci[k] * orr;
        x[2 * j - 1] = er - tr;
        x[2 * j] = ti - ei;
        x[2 * k - 1] = er + tr;
        x[2 * k] = ei + ti;
    }
}

void forwardByHalfLength (int n, double* x, double* scratch, const double* tw) noexcept
{
    const int m = n / 2;
    // x can serve as the second buffer because firstPass4 has finished reading the interleaved
    // input before anything writes to x.
    double* buffers[2] = { scratch, x }; // each as m real parts, then m imaginary parts
    int current = 0;                     // the buffer holding the latest pass's result

    firstPass4 (m, x, scratch, scratch + m, tw);
    tw += 6 * (m / 4);
    // After the first pass, n = 64 runs one pass4 of length 8 and then lastPass2, while n = 128
    // runs passes of length 16 and 4 and no radix-2 pass.
    int length = m / 4, stride = 4;

    for (; length >= 4; length /= 4, stride *= 4)
    {
        const double* from = buffers[current];
        double* to = buffers[1 - current];
        pass4 (length, stride, from, from + m, to, to + m, tw);
        tw += 6 * (length / 4);
        current = 1 - current;
    }

    if (length == 2)
    {
        const double* from = buffers[current];
        double* to = buffers[1 - current];
        lastPass2 (m, from, from + m, to, to + m);
        current = 1 - current;
    }

    // split reads from scratch and writes x, so a result left in x is moved first. n = 256 passes
    // through scratch, x, scratch, x and needs the copy; n = 64 ends in scratch and does not.
    if (current == 1)
        std::memcpy (scratch, x, sizeof (double) * (std::size_t) n);

    split (n, scratch, scratch + m, x, tw);
}
} // namespace

void CRealFFT::setLength (int length)
{
    // The same length keeps its existing tables.
    if (length == n)
        return;

    // A length below 1 clears everything, and forward then returns without touching x.
    if (length < 1)
    {
        n = 0;
        factors = {};
        work.clear();
        return;
    }

    // work holds n scratch values followed by the mixed-radix twiddles; the half-length path also
    // uses its first n values as scratch.
    work.assign (2 * static_cast<size_t> (length) + 15, 0.0);
    n = length;

    if (usesHalfLength (n))
        fillHalfTwiddles (n, halfTwiddles);
    else
        halfTwiddles = {};

    if (n > 1)
        initialise();
    else
        factors = { 1, 0 };
}

void CRealFFT::initialise()
{
    factors = {};

    if (n < 1)
        return;

    // Trial divisors 4, 2, 3, 5, then every odd number from 7. A factor 2 goes to
    // the front of the list so that the remaining passes are all radix 4.
    int remaining = n;
    int nf = 0;
    int trial = 0;

    for (int attempt = 0; remaining != 1; ++attempt)
    {
        static constexpr int firstTrials[] = { 4, 2, 3, 5 };
        // Trials run 4, 2, 3, 5, 7, 9, 11 and so on. Odd composites never divide, because their
        // prime factors are already removed, so every factor above 5 is prime. A 2 can appear at
        // most once, since 4 was taken first.
        trial = attempt < 4 ? firstTrials[attempt] : trial + 2;

        while (remaining % trial == 0)
        {
            ++nf;
            factors[(size_t) nf + 1] = trial;
            remaining /= trial;

            // Example n = 24: 4 is found, then 2 is moved in front of it, then 3, so the list
            // becomes 2, 4, 3 with factors[0] = 24 and factors[1] = 3.
            if (trial == 2 && nf != 1)
            {
                for (int i = nf; i >= 2; --i)
                    factors[(size_t) i + 1] = factors[(size_t) i];

                factors[2] = 2;
            }

            if (remaining == 1)
                break;
        }
    }

    factors[0] = n;
    factors[1] = nf;

    if (n == 1)
        return;

    double* wa = work.data() + n;
    const double argh = twoPi / n;
    int is = 0;
    int l1 = 1;

    // The last factor gets no twiddles because its pass runs with ido 1. For n = 24 the factor 2
    // takes positions wa[0..11] (ido 12) and the factor 4 takes three runs of 3 from wa[12].
    for (int k1 = 1; k1 <= nf - 1; ++k1)
    {
        const int ip = factors[(size_t) k1 + 1];
        const int l2 = l1 * ip;
        const int ido = n / l2;
        int ld = 0;

        for (int j = 1; j <= ip - 1; ++j)
        {
            ld += l1;
            const double argld = ld * argh;
            int i = is;
            double fi = 0.0;

            for (int ii = 3; ii <= ido; ii += 2)
            {
                i += 2;
                fi += 1.0;
                const double arg = fi * argld;
                // Cosine and sine are stored as a pair per element pair; positions i - 2 and i - 1
                // match WA (i - 2) and WA (i - 1) in the passes.
                wa[i - 2] = std::cos (arg);
                wa[i - 1] = std::sin (arg);
            }

            is += ido;
        }

        l1 = l2;
    }
}

void CRealFFT::forward (double* x) noexcept
{
    if (n <= 1)
        return;

    if (usesHalfLength (n))
    {
        forwardByHalfLength (n, x, work.data(), halfTwiddles.data());
        return;
    }

    double* c = x;
    double* ch = work.data();
    const double* wa = work.data() + n;
    const int nf = factors[1];

    bool inScratch = false; // where the latest pass left its result
    int l2 = n;
    int iw = n; // one-based twiddle position, as in the reference

    for (int k1 = 1; k1 <= nf; ++k1)
    {
        // Factors run from last to first. For n = 24 the passes are 3 (ido 1, iw 22), 4 (ido 3, iw
        // 13) and 2 (ido 12, iw 1); the last two use the twiddles that initialise placed at wa[12]
        // and wa[0].
        const int ip = factors[(size_t) (nf - k1) + 2];
        const int l1 = l2 / ip;
        const int ido = n / l2;
        const int idl1 = ido * l1;
        // iw walks down through the twiddle area by (ip - 1) ido per pass, the amount initialise
        // reserved for that factor.
        iw -= (ip - 1) * ido;

        double* from = inScratch ? ch : c;
        double* to = inScratch ? c : ch;
        const double* w1 = wa + (iw - 1);

        switch (ip)
        {
            case 4:
                radf4 (ido, l1, from, to, w1, w1 + ido, w1 + 2 * ido);
                inScratch = ! inScratch;
                break;
            case 2:
                radf2 (ido, l1, from, to, w1);
                inScratch = ! inScratch;
                break;
            case 3:
                radf3 (ido, l1, from, to, w1, w1 + ido);
                inScratch = ! inScratch;
                break;
            case 5:
                radf5 (ido, l1, from, to, w1, w1 + ido, w1 + 2 * ido, w1 + 3 * ido);
                inScratch = ! inScratch;
                break;
            default:
                // Reads from its first buffer (its second when ido is 1) and leaves the
                // result in its first buffer.
                if (ido == 1)
                {
                    // The arguments are swapped so that the input is read from `from` and the
                    // result lands in `to`.
                    radfg (ido, ip, l1, idl1, to, from, w1);
                    inScratch = ! inScratch;
                }
                else
                {
                    radfg (ido, ip, l1, idl1, from, to, w1);
                }
                break;
        }

        l2 = l1;
    }

    // After an odd number of buffer switches the result sits in scratch and is copied back.
    if (inScratch)
        std::memcpy (x, ch, sizeof (double) * static_cast<size_t> (n));
}

} // namespace zanalysis
