// SPDX-License-Identifier: GPL-3.0-or-later
#include "fast_kernels.h"

#include "fast_options.h"

namespace morlinde::pipeline {

// Maps the active kernel path to its table; off x86-64 the Avx512 case falls through to AVX2, and
// Baseline leaves the switch.
const FastKernels& ActiveKernels() {
  switch (ActiveKernelPath()) {
    case KernelPath::Avx512:
#if defined(__x86_64__)
      return Avx512Kernels();
#endif
    case KernelPath::Avx2:
      return Avx2Kernels();
    case KernelPath::Baseline:
      break;
  }
  return BaselineKernels();
}

}  // namespace morlinde::pipeline
