// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels for CPUs with AVX2; this file alone is compiled with -mavx2
// (and without -mfma), and runs only after the CPU check in fast_options.
#define MORLINDE_KERNEL_NS avx2_kernels
#define MORLINDE_KERNEL_ENTRY Avx2Kernels
#include "fast_kernels.inc"
