// The RAM sweeps in portable code, for processors without a tuned version.
#include "stress_engine/ram_sweeps.h"

namespace velmora {

void fill_words(std::uint64_t* words, std::size_t count, std::uint64_t pattern) {
    volatile std::uint64_t* out = words;  // every store is a real store
    for (std::size_t i = 0; i < count; ++i) out[i] = pattern;
}

std::uint64_t count_mismatches(const std::uint64_t* words, std::size_t count,
                               std::uint64_t pattern) {
    const volatile std::uint64_t* in = words;  // every load is a real load
    std::uint64_t mismatches = 0;
    for (std::size_t i = 0; i < count; ++i) mismatches += in[i] != pattern ? 1u : 0u;
    return mismatches;
}

}  // namespace velmora
