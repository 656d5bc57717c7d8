// Kernel choice on x86-64 with glibc's vector math library: the widest vectors the processor
// runs, so one binary uses AVX-512 or AVX2 where present and stays correct everywhere else.
#include "identity_kernels_x86.h"

namespace velmora {
namespace {

struct Choice {
    IdentityKernel kernel;
    const char* name;
};

Choice choose() {
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f")) return {&identity_errors_avx512, "avx512"};
    if (__builtin_cpu_supports("avx2")) return {&identity_errors_avx2, "avx2"};
    return {&identity_errors_scalar, "scalar"};
}

const Choice& chosen() {
    static const Choice choice = choose();
    return choice;
}

}  // namespace

IdentityKernel best_identity_kernel() { return chosen().kernel; }

std::vector<std::pair<const char*, IdentityKernel>> available_identity_kernels() {
    __builtin_cpu_init();
    std::vector<std::pair<const char*, IdentityKernel>> kernels;
    if (__builtin_cpu_supports("avx512f")) kernels.emplace_back("avx512", &identity_errors_avx512);
    if (__builtin_cpu_supports("avx2")) kernels.emplace_back("avx2", &identity_errors_avx2);
    kernels.emplace_back("scalar", &identity_errors_scalar);
    return kernels;
}
const char* best_identity_kernel_name() { return chosen().name; }

}  // namespace velmora
