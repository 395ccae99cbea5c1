#include "fast_kernels.h"

#include "fast_options.h"

namespace morlinde::pipeline {

const FastKernels& ActiveKernels() { return UseAvx2Kernels() ? Avx2Kernels() : BaselineKernels(); }

}  // namespace morlinde::pipeline
