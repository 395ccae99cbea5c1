// SPDX-License-Identifier: GPL-3.0-or-later
// Throughput of each stage and of the whole display run, reference against
// the fast path on one and two threads, in megapixels of output per second.
// The W1 start-up rows run once per kernel build the processor has
// (baseline, AVX2, AVX-512), side by side; the others on its widest build.
// Run by hand: build/bench/display_bench [--benchmark_filter=W1]

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "colour.h"
#include "colour_fast.h"
#include "display_run.h"
#include "fast_options.h"
#include "sharpen.h"
#include "sharpen_fast.h"
#include "smooth.h"
#include "smooth_fast.h"
#include "workloads.h"
#include "zoom.h"
#include "zoom_fast.h"

using namespace morlinde;
using namespace morlinde::pipeline;
using morlinde::bench::Mode;
using morlinde::bench::Workload;

namespace {

// One source picture per size, made once.
const Raster24& Source(int w, int h) {
  // Lives until the process ends, so the references handed out stay valid and benchmarks of the
  // same source size share one picture.
  static std::map<std::pair<int, int>, std::unique_ptr<Raster24>> cache;
  // Indexing inserts a null pointer for a new size, and that null is what marks the picture as
  // still to be made.
  auto& slot = cache[{w, h}];
  if (!slot) {
    slot = std::make_unique<Raster24>();
    morlinde::bench::FillPhotoLike(*slot, w, h);
  }
  return *slot;
}

// The state and rasters one benchmark works on. It is built before the timed loop, so filling and
// zooming stay out of the figures. W and H are the source's size, while w.width and w.height are
// the output's.
struct Setup {
  ViewerState s;
  Raster24 A, B;
  int W, H;
  Setup(const Workload& w, const Mode& m) {
    s.bmp0.CopyFrom(Source(w.srcW, w.srcH));
    morlinde::bench::Apply(s, w, m);
    W = s.bmp0.Width();
    H = s.bmp0.Height();
    A.SetSize(w.width, w.height);
    B.SetSize(w.width, w.height);
    ImgZoom(s, A, W, H, w.width, w.height);  // inputs for the later stages
    B.CopyFrom(A);
  }
};

// The counter is the megapixels of one iteration; the library multiplies it by the iterations and
// divides by the time. An output of 2,000,000 pixels drawn in 10 ms gives 2 / 0.01 = 200 Mpx/s.
void SetRate(benchmark::State& st, const Workload& w) {
  st.counters["Mpx/s"] =
      benchmark::Counter(static_cast<double>(w.width) * w.height / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Runs the fast stages on one kernel build while it lives.
class OnKernelPath {
 public:
  explicit OnKernelPath(KernelPath path) { SetKernelPathLimit(path); }
  // Raises the limit to the widest build instead of putting back an earlier one, so these objects
  // must not be nested.
  ~OnKernelPath() { SetKernelPathLimit(KernelPath::Avx512); }
};

// threads 0 = the literal reference.
void Whole(benchmark::State& st, Workload w, Mode m, int threads, KernelPath path) {
  // Declared first, so the limit holds during the setup and the loop and is lifted last.
  OnKernelPath on(path);
  Setup x(w, m);
  for (auto _ : st) {
    if (threads == 0) {
      RenderDisplayReference(x.s, x.A, x.B);
    } else {
      RenderDisplayFast(x.s, x.A, x.B, threads);
    }
    benchmark::DoNotOptimize(x.B.Bits());
  }
  SetRate(st, w);
}

void Zoom(benchmark::State& st, Workload w, Mode m, int threads, KernelPath path) {
  OnKernelPath on(path);
  Setup x(w, m);
  // Planned once outside the loop, so the fast zoom's figure leaves out the cost of the plan. It
  // must follow the kernel limit and the setup, whose state it is made from.
  const DisplayPlan plan = PlanDisplay(x.s, x.W, x.H, w.width, w.height);
  for (auto _ : st) {
    if (threads == 0) {
      ImgZoom(x.s, x.A, x.W, x.H, w.width, w.height);
    } else {
      ImgZoomFast(plan, x.s.bmp0, x.A, threads);
    }
    benchmark::DoNotOptimize(x.A.Bits());
  }
  SetRate(st, w);
}

// One smoothing pass (the reference includes its copy back).
void Smooth(benchmark::State& st, Workload w, Mode m, int threads, KernelPath path) {
  OnKernelPath on(path);
  Setup x(w, m);
  // Set before the plan is made, because the plan is derived from this state; a later change would
  // reach the reference alone.
  x.s.AveNum = 1;
  const DisplayPlan plan = PlanDisplay(x.s, x.W, x.H, w.width, w.height);
  for (auto _ : st) {
    if (threads == 0) {
      ImgAve(x.s, x.A, x.B, x.W, x.H, w.width, w.height);
    } else {
      ImgAveFast(plan, x.A, x.B, threads);
    }
    benchmark::DoNotOptimize(x.A.Bits());
  }
  SetRate(st, w);
}

// Sharpens the zoomed picture that Setup left in A, with no smoothing pass in between.
void Sharpen(benchmark::State& st, Workload w, Mode m, int threads, KernelPath path) {
  OnKernelPath on(path);
  Setup x(w, m);
  const DisplayPlan plan = PlanDisplay(x.s, x.W, x.H, w.width, w.height);
  for (auto _ : st) {
    if (threads == 0) {
      ImgEdge(x.s, x.A, x.B, x.W, x.H, w.width, w.height);
    } else {
      ImgEdgeFast(plan, x.A, x.B, threads);
    }
    benchmark::DoNotOptimize(x.B.Bits());
  }
  SetRate(st, w);
}

// Reads the shared source directly and needs no Setup, since the statistics have no output raster.
// It sets no kernel limit of its own.
void Stats(benchmark::State& st, int threads) {
  const Raster24& bmp = Source(6000, 4000);
  ViewerState s;
  for (auto _ : st) {
    if (threads == 0) {
      CalcAveReference(bmp, s);
    } else {
      CalcAveFast(bmp, s, threads);
    }
    benchmark::DoNotOptimize(s.SigmaY);
  }
  // 6000 x 4000 source pixels are 24 megapixels; here the rate counts input, not output.
  st.counters["Mpx/s"] = benchmark::Counter(24.0, benchmark::Counter::kIsIterationInvariantRate);
}

std::string PathName(int threads) { return threads == 0 ? "reference" : "fast/" + std::to_string(threads) + "T"; }

// The reference gets no build suffix, as it is registered once; two fast threads give "fast/2T/"
// and the build's name.
std::string PathName(int threads, KernelPath path) {
  return threads == 0 ? PathName(0) : PathName(threads) + "/" + KernelPathName(path);
}

// The widest build first: ActiveKernelPath() honours MORLINDE_NOAVX512 and
// MORLINDE_NOVECTOR.
std::vector<KernelPath> BuildsToCompare(bool all) {
  // Asked during registration, before any benchmark has lowered the limit.
  const KernelPath widest = ActiveKernelPath();
  if (!all) return {widest};
  std::vector<KernelPath> builds;
  for (KernelPath p : {KernelPath::Avx512, KernelPath::Avx2, KernelPath::Baseline}) {
    // Relies on the enum's values rising from Baseline to Avx512. With Avx2 as the widest, the
    // list is Avx2, then Baseline.
    if (static_cast<int>(p) <= static_cast<int>(widest)) builds.push_back(p);
  }
  return builds;
}

void RegisterAll() {
  using Fn = void (*)(benchmark::State&, Workload, Mode, int, KernelPath);
  // The four stages share one signature, so a single loop can register them all.
  const struct {
    const char* name;
    Fn fn;
  } stages[] = {{"whole", &Whole}, {"zoom", &Zoom}, {"smooth", &Smooth}, {"sharpen", &Sharpen}};
  for (const Workload& w : morlinde::bench::kWorkloads) {
    for (const Mode* m : {&morlinde::bench::kStartup, &morlinde::bench::kHeaviest, &morlinde::bench::kColour}) {
      // The heaviest modes are a W2 target; the colour shift is shown at W1.
      if (m == &morlinde::bench::kHeaviest && std::string(w.name) != "W2") continue;
      if (m == &morlinde::bench::kColour && std::string(w.name) != "W1") continue;
      const bool everyBuild = std::string(w.name) == "W1" && m == &morlinde::bench::kStartup;
      for (const auto& stage : stages) {
        for (int threads : {0, 1, 2}) {
          // The reference takes one pass even where every build is compared. On an AVX-512
          // processor a W1 start-up stage thus gets 1 + 3 + 3 = 7 rows, and a stage elsewhere gets
          // 3.
          for (KernelPath path : BuildsToCompare(everyBuild && threads != 0)) {
            const std::string name =
                std::string(w.name) + "/" + m->name + "/" + stage.name + "/" + PathName(threads, path);
            auto* b = benchmark::RegisterBenchmark(name.c_str(), stage.fn, w, *m, threads, path);
            // Wall time is needed because the library's default is the calling thread's processor
            // time, which would miss work done on a second thread.
            b->Unit(benchmark::kMillisecond)->UseRealTime();
            // A fixed count keeps the library from repeating the slow reference until its minimum
            // time is reached. An output of 3840 x 2160 (8,294,400 pixels) runs once, one of 1920
            // x 1080 three times.
            if (threads == 0) b->Iterations(w.width * w.height > 5000000 ? 1 : 3);
          }
        }
      }
    }
  }
  for (int threads : {0, 1, 2}) {
    auto* b = benchmark::RegisterBenchmark(("CalcAve/6000x4000/" + PathName(threads)).c_str(), &Stats, threads);
    b->Unit(benchmark::kMillisecond)->UseRealTime();
    if (threads == 0) b->Iterations(2);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Registration must come before the run, which picks from the registered names by the filter
  // that Initialize reads. No picture is made yet, so rows filtered out cost nothing.
  RegisterAll();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
