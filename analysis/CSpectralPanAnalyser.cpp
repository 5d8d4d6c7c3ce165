#include "analysis/CSpectralPanAnalyser.h"

namespace zanalysis
{

CSpectralPanAnalyser::~CSpectralPanAnalyser()
{
    stopWorker();
}

} // namespace zanalysis
