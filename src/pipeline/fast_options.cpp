/*
 * Answers which pipeline, thread count and kernel build to use, combining process-wide atomics the
 * setters write with environment variables and the hardware.
 */
#include "fast_options.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace morlinde::pipeline {
namespace {

std::atomic<bool> gForceReference{false};
std::atomic<int> gThreads{0};
std::atomic<bool> gForceBaseline{false};

bool EnvIsOne(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

int DefaultThreads() {
  if (const char* v = std::getenv("MORLINDE_THREADS")) {
    const int t = std::atoi(v);
    // Other values, such as 8 or text that atoi reads as 0, fall through to the core count.
    if (t == 1 || t == 2) return t;
  }
  return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

bool CpuHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}

}  // namespace

bool UseReferencePipeline() { return gForceReference.load() || EnvIsOne("MORLINDE_REFERENCE"); }
void SetForceReference(bool force) { gForceReference.store(force); }

int FastThreads() {
  const int t = gThreads.load();
  if (t == 1 || t == 2) return t;
  // Worked out once, so later changes to the variable go unseen.
  static const int fallback = DefaultThreads();
  return fallback;
}
void SetFastThreads(int threads) { gThreads.store(threads); }

bool UseAvx2Kernels() {
  // CPU and variable are read once; the force flag is loaded on every call.
  static const bool available = CpuHasAvx2() && !EnvIsOne("MORLINDE_NOVECTOR");
  return available && !gForceBaseline.load();
}
void SetForceBaselineKernels(bool force) { gForceBaseline.store(force); }

}  // namespace morlinde::pipeline
