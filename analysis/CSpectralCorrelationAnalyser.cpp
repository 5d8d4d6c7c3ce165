#include "analysis/CSpectralCorrelationAnalyser.h"

namespace zanalysis
{

CSpectralCorrelationAnalyser::~CSpectralCorrelationAnalyser()
{
    stopWorker();
}

} // namespace zanalysis
