/*
 * Turns the kernel path the options chose into its kernel table; Baseline leaves the switch for
 * the final return.
 */
#include "fast_kernels.h"

#include "fast_options.h"

namespace morlinde::pipeline {

const FastKernels& ActiveKernels() {
  switch (ActiveKernelPath()) {
    case KernelPath::Avx512:
      return Avx512Kernels();
    case KernelPath::Avx2:
      return Avx2Kernels();
    case KernelPath::Baseline:
      break;
  }
  return BaselineKernels();
}

}  // namespace morlinde::pipeline
