#pragma once
// The RAM test's two sweeps over a buffer of 64-bit words.

#include <cstddef>
#include <cstdint>

namespace velmora {

// Writes `pattern` into every word, bypassing the caches on the way (like memset does for large
// blocks), so the sweep really reaches memory.
void fill_words(std::uint64_t* words, std::size_t count, std::uint64_t pattern);

// Number of words that differ from `pattern`; reads every word once.
std::uint64_t count_mismatches(const std::uint64_t* words, std::size_t count,
                               std::uint64_t pattern);

}  // namespace velmora
