// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels for any x86-64 CPU.
#define MORLINDE_KERNEL_NS baseline_kernels
#define MORLINDE_KERNEL_ENTRY BaselineKernels
#include "fast_kernels.inc"
