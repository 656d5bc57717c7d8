// Kernel choice where no vector kernel is built: the portable one.
#include "stress_engine/identity_kernel.h"

namespace velmora {

IdentityKernel best_identity_kernel() { return &identity_errors_scalar; }
const char* best_identity_kernel_name() { return "scalar"; }

std::vector<std::pair<const char*, IdentityKernel>> available_identity_kernels() {
    return {{"scalar", &identity_errors_scalar}};
}

}  // namespace velmora
