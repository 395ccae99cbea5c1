// SPDX-License-Identifier: GPL-3.0-or-later
// The whole-picture save's render: a 4000 x 3000 picture at 500 % into
// 15000 x 15000 with the start-up modes, on one and two threads, with the
// peak resident memory of the process (one such raster is 675 MB).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "display_run.h"
#include "workloads.h"

using namespace morlinde;

namespace {

void WholePicture(benchmark::State& st) {
  static ViewerState s;
  static Raster24 A, B;  // kept between runs, as the window keeps its work rasters
  if (s.bmp0.Empty()) {
    morlinde::bench::FillPhotoLike(s.bmp0, 4000, 3000);
    morlinde::bench::Apply(s, {"whole", 4000, 3000, 500, 15000, 15000}, morlinde::bench::kStartup);
  }
  for (auto _ : st) {
    pipeline::RenderDisplayFast(s, A, B, static_cast<int>(st.range(0)));
    benchmark::DoNotOptimize(B.Bits());
  }
  rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  st.counters["peak_MB"] = static_cast<double>(ru.ru_maxrss) / 1024.0;
  st.counters["Mpx/s"] = benchmark::Counter(225.0, benchmark::Counter::kIsIterationInvariantRate);
}

}  // namespace

BENCHMARK(WholePicture)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK_MAIN();
