/*
 * Walks the decades from 10 Hz to 10 kHz, adding each decade's start except 10 Hz, then its
 * multiples two to nine.
 */
#include "analysis/graphs/LogFrequencyGrid.h"

namespace zanalysis
{

CValueList<double> createLogFrequencyGrid()
{
    CValueList<double> list (20);
    for (double x = 10.0; x < 20000.0; x *= 10.0)
    {
        if (x != 10.0)
            list.add (x);
        for (const double m : { 2.0, 5.0, 3.0, 4.0, 6.0, 7.0, 8.0, 9.0 })
            list.add (m * x);
    }
    return list;
}

} // namespace zanalysis
