// SPDX-License-Identifier: GPL-3.0-or-later
// The kernels for CPUs with AVX-512 (F, BW, DQ, VL); this file alone is
// compiled with those (and without -mfma), and runs only after the CPU check
// in fast_options.
#define MORLINDE_KERNEL_NS avx512_kernels
#define MORLINDE_KERNEL_ENTRY Avx512Kernels
#include "fast_kernels.inc"
