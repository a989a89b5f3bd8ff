#pragma once

#include <xmmintrin.h>

namespace pg::test
{

// Denormals flushed and treated as zero, as in the processor's audio callback,
// for the life of a test or a benchmark run.
struct ScopedFlushDenormals
{
    unsigned int saved = _mm_getcsr();
    ScopedFlushDenormals() { _mm_setcsr (saved | 0x8040u); }
    ~ScopedFlushDenormals() { _mm_setcsr (saved); }
    ScopedFlushDenormals (const ScopedFlushDenormals&) = delete;
    ScopedFlushDenormals& operator= (const ScopedFlushDenormals&) = delete;
};

} // namespace pg::test
