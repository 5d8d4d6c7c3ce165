#include "analysis/CRealFFT.h"

#include <cmath>
#include <cstring>

namespace zanalysis
{

namespace
{
// The passes below keep the one-based, column-major indexing of the published
// algorithm: CC(i, k, j) is element i of row k of input block j, and so on.
// Writing them this way keeps every index recognisable against the reference.

constexpr double twoPi = 6.283185307179586;

void radf2 (int ido, int l1, const double* cc, double* ch, const double* wa1) noexcept
{
    auto CC = [=] (int i, int k, int j) { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH = [=] (int i, int j, int k) -> double& { return ch[(i - 1) + ido * ((j - 1) + 2 * (k - 1))]; };
    auto WA1 = [=] (int i) { return wa1[i - 1]; };

    for (int k = 1; k <= l1; ++k)
    {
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
                const int ic = idp2 - i;
                const double tr2 = WA1 (i - 2) * CC (i - 1, k, 2) + WA1 (i - 1) * CC (i, k, 2);
                const double ti2 = WA1 (i - 2) * CC (i, k, 2) - WA1 (i - 1) * CC (i - 1, k, 2);
                CH (i, 1, k) = CC (i, k, 1) + ti2;
                CH (ic, 2, k) = ti2 - CC (i, k, 1);
                CH (i - 1, 1, k) = CC (i - 1, k, 1) + tr2;
                CH (ic - 1, 2, k) = CC (i - 1, k, 1) - tr2;
            }
        }

        if (ido % 2 == 1)
            return;
    }

    for (int k = 1; k <= l1; ++k)
    {
        CH (1, 2, k) = -CC (ido, k, 2);
        CH (ido, 1, k) = CC (ido, k, 1);
    }
}

void radf3 (int ido, int l1, const double* cc, double* ch, const double* wa1, const double* wa2) noexcept
{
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
    constexpr double hsqt2 = 0.7071067811865476;

    auto CC = [=] (int i, int k, int j) { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH = [=] (int i, int j, int k) -> double& { return ch[(i - 1) + ido * ((j - 1) + 4 * (k - 1))]; };
    auto WA1 = [=] (int i) { return wa1[i - 1]; };
    auto WA2 = [=] (int i) { return wa2[i - 1]; };
    auto WA3 = [=] (int i) { return wa3[i - 1]; };

    for (int k = 1; k <= l1; ++k)
    {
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
    auto CC = [=] (int i, int j, int k) -> double& { return cc[(i - 1) + ido * ((j - 1) + ip * (k - 1))]; };
    auto C1 = [=] (int i, int k, int j) -> double& { return cc[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto C2 = [=] (int ik, int j) -> double& { return cc[(ik - 1) + idl1 * (j - 1)]; };
    auto CH = [=] (int i, int k, int j) -> double& { return ch[(i - 1) + ido * ((k - 1) + l1 * (j - 1))]; };
    auto CH2 = [=] (int ik, int j) -> double& { return ch[(ik - 1) + idl1 * (j - 1)]; };
    auto WA = [=] (int i) { return wa[i - 1]; };

    const double arg = twoPi / ip;
    const double dcp = std::cos (arg);
    const double dsp = std::sin (arg);
    const int ipph = (ip + 1) / 2;
    const int ipp2 = ip + 2;
    const int idp2 = ido + 2;

    if (ido == 1)
    {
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

    for (int j = 2; j <= ipph; ++j)
        for (int ik = 1; ik <= idl1; ++ik)
            CH2 (ik, 1) += C2 (ik, j);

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
} // namespace

void CRealFFT::setLength (int length)
{
    if (length == n)
        return;

    if (length < 1)
    {
        n = 0;
        factors = {};
        work.clear();
        return;
    }

    work.assign (2 * static_cast<size_t> (length) + 15, 0.0);
    n = length;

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
        trial = attempt < 4 ? firstTrials[attempt] : trial + 2;

        while (remaining % trial == 0)
        {
            ++nf;
            factors[(size_t) nf + 1] = trial;
            remaining /= trial;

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

    double* c = x;
    double* ch = work.data();
    const double* wa = work.data() + n;
    const int nf = factors[1];

    bool inScratch = false; // where the latest pass left its result
    int l2 = n;
    int iw = n; // one-based twiddle position, as in the reference

    for (int k1 = 1; k1 <= nf; ++k1)
    {
        const int ip = factors[(size_t) (nf - k1) + 2];
        const int l1 = l2 / ip;
        const int ido = n / l2;
        const int idl1 = ido * l1;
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

    if (inScratch)
        std::memcpy (x, ch, sizeof (double) * static_cast<size_t> (n));
}

} // namespace zanalysis
