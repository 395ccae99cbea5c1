// SPDX-License-Identifier: GPL-3.0-or-later
#include "fast_options.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace morlinde::pipeline {
namespace {

std::atomic<bool> gForceReference{false};
std::atomic<int> gThreads{0};
std::atomic<int> gPathLimit{static_cast<int>(KernelPath::Avx512)};

bool EnvIsOne(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && std::strcmp(v, "1") == 0;
}

int DefaultThreads() {
  if (const char* v = std::getenv("MORLINDE_THREADS")) {
    const int t = std::atoi(v);
    if (t == 1 || t == 2) return t;
  }
  return std::thread::hardware_concurrency() >= 2 ? 2 : 1;
}

// The compiler's CPU check also asks the operating system whether it saves
// the wide registers (XGETBV), so a reported feature is a usable one.  The
// 32-bit build has no AVX-512 kernels: with eight vector registers instead
// of thirty-two they would spill, and no emulator at hand runs them.
KernelPath WidestOfCpu() {
  __builtin_cpu_init();
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
      __builtin_cpu_supports("avx512vl")) {
    return KernelPath::Avx512;
  }
#endif
  if (__builtin_cpu_supports("avx2")) return KernelPath::Avx2;
  return KernelPath::Baseline;
}

KernelPath WidestAllowed() {
  static const KernelPath widest = [] {
    const KernelPath cpu = WidestOfCpu();
    if (EnvIsOne("MORLINDE_NOVECTOR")) return KernelPath::Baseline;
    if (EnvIsOne("MORLINDE_NOAVX512") && cpu == KernelPath::Avx512) return KernelPath::Avx2;
    return cpu;
  }();
  return widest;
}

}  // namespace

bool UseReferencePipeline() { return gForceReference.load() || EnvIsOne("MORLINDE_REFERENCE"); }
void SetForceReference(bool force) { gForceReference.store(force); }

int FastThreads() {
  const int t = gThreads.load();
  if (t == 1 || t == 2) return t;
  static const int fallback = DefaultThreads();
  return fallback;
}
void SetFastThreads(int threads) { gThreads.store(threads); }

const char* KernelPathName(KernelPath path) {
  switch (path) {
    case KernelPath::Baseline:
      return "baseline";
    case KernelPath::Avx2:
      return "AVX2";
    case KernelPath::Avx512:
      return "AVX-512";
  }
  return "?";
}

bool KernelPathAvailable(KernelPath path) {
  static const KernelPath cpu = WidestOfCpu();
  return static_cast<int>(path) <= static_cast<int>(cpu);
}

KernelPath ActiveKernelPath() {
  const int allowed = static_cast<int>(WidestAllowed());
  const int limit = gPathLimit.load();
  return static_cast<KernelPath>(allowed < limit ? allowed : limit);
}

void SetKernelPathLimit(KernelPath path) { gPathLimit.store(static_cast<int>(path)); }

}  // namespace morlinde::pipeline
