#pragma once

namespace morlinde::pipeline {

// Run-time switches of the fast display path.  Each one has an environment
// variable for users and benchmarks and a setter for tests, so one process
// can compare every path with the literal reference.

// True when MORLINDE_REFERENCE=1 is set (read on every call) or a test forced
// the reference with SetForceReference(true).
bool UseReferencePipeline();
void SetForceReference(bool force);

// Threads the fast path splits its rows over: 1 or 2 (two cores is the
// machine we tune for).  Default: 2 when the machine has two or more cores,
// or MORLINDE_THREADS when set.  0 restores the default.
int FastThreads();
void SetFastThreads(int threads);

// Whether the AVX2 build of the kernels runs.  Off when the CPU lacks AVX2 or
// MORLINDE_NOVECTOR=1 is set; a test can force the baseline build.  Both
// builds give the same bytes; the switch exists to prove it.
bool UseAvx2Kernels();
void SetForceBaselineKernels(bool force);

}  // namespace morlinde::pipeline
