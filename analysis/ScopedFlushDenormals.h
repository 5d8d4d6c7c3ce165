#pragma once

#if defined(__SSE__) || defined(__x86_64__) || defined(_M_X64)
#include <xmmintrin.h>
#define ZANALYSIS_HAS_MXCSR 1
#endif

namespace zanalysis
{

// Filters decaying into silence produce denormals, which are very slow on x86. Off the audio
// thread (which already runs with them flushed) analysis code sets flush-to-zero for its scope.
class ScopedFlushDenormals
{
public:
    ScopedFlushDenormals() noexcept
    {
#if ZANALYSIS_HAS_MXCSR
        saved = _mm_getcsr();
        _mm_setcsr (saved | 0x8040); // flush-to-zero and denormals-are-zero
#endif
    }

    ~ScopedFlushDenormals() noexcept
    {
#if ZANALYSIS_HAS_MXCSR
        _mm_setcsr (saved);
#endif
    }

    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;

private:
    [[maybe_unused]] unsigned int saved = 0;
};

} // namespace zanalysis
