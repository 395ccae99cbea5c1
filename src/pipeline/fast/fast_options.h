// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace morlinde::pipeline {

// Run-time switches of the fast display path.  Each one has an environment
// variable for users and benchmarks and a setter for tests, so one process
// can compare every path with the literal reference.

// True when MORLINDE_REFERENCE=1 is set (read on every call) or a test forced
// the reference with SetForceReference(true).
bool UseReferencePipeline();
void SetForceReference(bool force);

// How many cores the program uses: 1 or 2 (two cores is the machine we tune
// for).  The one place that decides it: the fast path splits its rows over
// this many threads, a load counts its statistics on as many, and the
// window reads ahead on as many workers.  Default: 2 when the machine has two
// or more cores, or MORLINDE_THREADS when set.  0 restores the default.
int FastThreads();
void SetFastThreads(int threads);

// The builds of the row kernels, each wider than the one before.  All give
// the same bytes; the switches exist to prove it.
enum class KernelPath { Baseline, Avx2, Avx512 };

const char* KernelPathName(KernelPath path);

// Whether this program has the build and this processor (and its operating
// system) can run it.  The AVX-512 build exists on x86-64 only.
bool KernelPathAvailable(KernelPath path);

// The build that runs: the widest one the processor has, lowered by
// MORLINDE_NOVECTOR=1 (baseline) or MORLINDE_NOAVX512=1 (at most AVX2), and
// by a test's SetKernelPathLimit.
KernelPath ActiveKernelPath();

// Caps the build at `path` (never raises it above what the processor has);
// SetKernelPathLimit(KernelPath::Avx512) lifts the cap.
void SetKernelPathLimit(KernelPath path);

}  // namespace morlinde::pipeline
