// The RAM sweeps with SSE2, which every x86-64 processor has. Stores go around the caches
// (non-temporal), as memset does for large blocks, so a fill costs one write of every line
// instead of a read and a write; the count folds 64 bytes at a time and only looks at single
// words in a block that holds a difference.
#include <emmintrin.h>

#include <cstdint>

#include "stress_engine/ram_sweeps.h"

namespace velmora {
namespace {

constexpr std::size_t kWordsPerBlock = 8;  // 64 bytes, one cache line

bool aligned16(const void* p) { return (reinterpret_cast<std::uintptr_t>(p) & 15u) == 0; }

std::uint64_t count_scalar(const std::uint64_t* words, std::size_t count, std::uint64_t pattern) {
    std::uint64_t mismatches = 0;
    for (std::size_t i = 0; i < count; ++i) mismatches += words[i] != pattern ? 1u : 0u;
    return mismatches;
}

}  // namespace

void fill_words(std::uint64_t* words, std::size_t count, std::uint64_t pattern) {
    std::size_t i = 0;
    for (; i < count && !aligned16(words + i); ++i) words[i] = pattern;
    const __m128i value = _mm_set1_epi64x(static_cast<long long>(pattern));
    for (; i + kWordsPerBlock <= count; i += kWordsPerBlock) {
        auto* line = reinterpret_cast<__m128i*>(words + i);
        _mm_stream_si128(line, value);
        _mm_stream_si128(line + 1, value);
        _mm_stream_si128(line + 2, value);
        _mm_stream_si128(line + 3, value);
    }
    for (; i < count; ++i) words[i] = pattern;
    // Non-temporal stores are weakly ordered: make them visible before anyone reads the buffer.
    _mm_sfence();
}

std::uint64_t count_mismatches(const std::uint64_t* words, std::size_t count,
                               std::uint64_t pattern) {
    std::size_t i = 0;
    std::uint64_t mismatches = 0;
    for (; i < count && !aligned16(words + i); ++i) mismatches += words[i] != pattern ? 1u : 0u;
    const __m128i value = _mm_set1_epi64x(static_cast<long long>(pattern));
    const __m128i zero = _mm_setzero_si128();
    for (; i + kWordsPerBlock <= count; i += kWordsPerBlock) {
        const auto* line = reinterpret_cast<const __m128i*>(words + i);
        const __m128i d0 = _mm_xor_si128(_mm_load_si128(line), value);
        const __m128i d1 = _mm_xor_si128(_mm_load_si128(line + 1), value);
        const __m128i d2 = _mm_xor_si128(_mm_load_si128(line + 2), value);
        const __m128i d3 = _mm_xor_si128(_mm_load_si128(line + 3), value);
        const __m128i any = _mm_or_si128(_mm_or_si128(d0, d1), _mm_or_si128(d2, d3));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF) {
            mismatches += count_scalar(words + i, kWordsPerBlock, pattern);
        }
    }
    return mismatches + count_scalar(words + i, count - i, pattern);
}

}  // namespace velmora
