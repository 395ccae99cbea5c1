// SPDX-License-Identifier: GPL-3.0-or-later
// Morlinde's display run side by side with OpenCV's closest chain, in one
// process, interleaved round by round, reporting medians and the ratio
// Morlinde / OpenCV.  Built only with -DMORLINDE_BENCH_OPENCV=ON; run through
// bench/run_comparison.sh.
//
// OpenCV's chain for the start-up modes: warpAffine INTER_CUBIC,
// GaussianBlur 3x3, filter2D with the 3x3 all-direction kernel; for the
// heaviest: warpAffine INTER_LANCZOS4, GaussianBlur 5x5 five times, filter2D
// with the weighted 5x5 kernel.  OpenCV computes in fixed point and float,
// so it is the speed to beat, not a source of the same bytes.
//
// After the table, one line per speed target: the measured ratio, its aim,
// and whether it is met.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "compute_floor.h"
#include "display_run.h"
#include "fast_options.h"
#include "interleave.h"
#include "sharpen.h"
#include "sharpen_fast.h"
#include "smooth_fast.h"
#include "workloads.h"
#include "zoom_fast.h"
#include "zoom_plan.h"

using namespace morlinde;
using namespace morlinde::pipeline;
using morlinde::bench::Mode;
using morlinde::bench::Workload;

namespace {

using morlinde::bench::Contender;
using morlinde::bench::Interleave;

cv::Mat Wrap(Raster24& r) { return cv::Mat(r.Height(), r.Width(), CV_8UC3, r.Bits(), r.Stride()); }

cv::Mat SharpenKernel(const ViewerState& s) {
  const MethodChoice m = LookupEdge(s.Edge, s.CoefE);
  cv::Mat k(m.n, m.n, CV_32F);
  for (int I = 0; I < m.n; ++I)
    for (int J = 0; J < m.n; ++J) k.at<float>(I, J) = static_cast<float>(CalcW2(s.CoefE, m.method, m.n, J, I));
  return k;
}

struct Row {
  std::string run;        // workload and mode, "W1 startup"
  std::string stage;      // whole, zoom, smooth, sharpen
  double m1, m2, o1, o2;  // wall medians
  double c1, p1;          // processor-time medians, one thread: Morlinde, OpenCV
};

void Print(const Row& r) {
  const std::string label = r.run + " " + r.stage;
  std::printf("%-24s %8.2f %8.2f %8.2f %8.2f %7.2fx %7.2fx %7.2fx | %8.2f %8.2f %7.2fx\n", label.c_str(), r.m1, r.m2,
              r.o1, r.o2, r.m1 / r.o1, r.m2 / r.o1, r.m2 / r.o2, r.c1, r.p1, r.c1 / r.p1);
}

std::vector<Row> Compare(const Workload& w, const Mode& mode, int rounds) {
  ViewerState s;
  morlinde::bench::FillPhotoLike(s.bmp0, w.srcW, w.srcH);
  morlinde::bench::Apply(s, w, mode);
  const int W = w.srcW, H = w.srcH;
  Raster24 A(w.width, w.height), B(w.width, w.height);
  const bool heavy = std::string(mode.name) == "heaviest";

  cv::Mat src = Wrap(s.bmp0);
  cv::Mat warped(w.height, w.width, CV_8UC3), blurred, shown;
  const double scale = 100.0 / w.ratio;
  const cv::Mat M = (cv::Mat_<double>(2, 3) << scale, 0, -s.dX, 0, scale, -s.dY);
  const int interp = heavy ? cv::INTER_LANCZOS4 : cv::INTER_CUBIC;
  const int blurSize = heavy ? 5 : 3;
  const cv::Mat kernel = SharpenKernel(s);
  auto cvZoom = [&] {
    cv::warpAffine(src, warped, M, warped.size(), interp | cv::WARP_INVERSE_MAP, cv::BORDER_REPLICATE);
  };
  auto cvSmooth = [&] {
    cv::GaussianBlur(warped, blurred, cv::Size(blurSize, blurSize), 0, 0, cv::BORDER_REPLICATE);
    for (int p = 1; p < mode.aveNum; ++p)
      cv::GaussianBlur(blurred, blurred, cv::Size(blurSize, blurSize), 0, 0, cv::BORDER_REPLICATE);
  };
  auto cvSharpen = [&] { cv::filter2D(blurred, shown, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); };
  auto cvWhole = [&] {
    cvZoom();
    cvSmooth();
    cvSharpen();
  };
  auto withCvThreads = [](int t, std::function<void()> f) {
    return [t, f] {
      cv::setNumThreads(t);
      f();
    };
  };

  // Stage inputs for the stage rows: the resampled picture.
  RenderDisplayFast(s, A, B, 2);
  Raster24 zoomed(w.width, w.height);
  // The stage rows time the stages alone; the whole run plans its redraw.
  const DisplayPlan plan = PlanDisplay(s, W, H, w.width, w.height);
  ImgZoomFast(plan, s.bmp0, zoomed, 2);
  Raster24 SA, SB(w.width, w.height);

  const std::string run = std::string(w.name) + " " + mode.name;
  struct Stage {
    const char* name;
    std::function<void(int)> morlinde;
    std::function<void()> opencv;
    // Untimed before each Morlinde call: the smoothing stage leaves its
    // result in its input raster, so the input is put back first.
    std::function<void()> restore = {};
  };
  const Stage stages[] = {
      {"whole", [&](int t) { RenderDisplayFast(s, A, B, t); }, cvWhole},
      {"zoom", [&](int t) { ImgZoomFast(plan, s.bmp0, A, t); }, cvZoom},
      {"smooth", [&](int t) { ImgAveFast(plan, SA, SB, t); }, cvSmooth, [&] { SA.CopyFrom(zoomed); }},
      {"sharpen", [&](int t) { ImgEdgeFast(plan, zoomed, B, t); }, cvSharpen},
  };
  cvWhole();  // OpenCV's stage inputs
  std::vector<Row> rows;
  for (const Stage& st : stages) {
    std::vector<Contender> cs = {
        {"morlinde 1T", [&] { st.morlinde(1); }, st.restore},
        {"morlinde 2T", [&] { st.morlinde(2); }, st.restore},
        {"opencv 1T", withCvThreads(1, st.opencv)},
        {"opencv 2T", withCvThreads(2, st.opencv)},
    };
    const std::vector<double> m = Interleave(cs, rounds);
    rows.push_back({run, st.name, m[0], m[1], m[2], m[3], m[4], m[6]});
    Print(rows.back());
  }
  return rows;
}

// One target: the measured figure, its aim (at most), and by how much it
// misses.
void PrintTarget(const std::string& what, const char* measure, double measured, double aim) {
  std::printf("  %-20s %-22s %7.2f  aim <= %4.2f  ", what.c_str(), measure, measured, aim);
  if (measured <= aim)
    std::printf("met\n");
  else
    std::printf("short by %.2f\n", measured - aim);
}

// The speed targets, from the rows above: the whole start-up run at W1, each
// stage of every row on one thread, and the W1 resampler against its compute
// floor on AVX-512.
void PrintTargets(const std::vector<Row>& rows) {
  std::printf("\nTargets (ratios of wall medians; \"short by\" is how far above its aim)\n");
  for (const Row& r : rows) {
    if (r.run == "W1 startup" && r.stage == "whole") {
      PrintTarget(r.run + " whole", "Mor 1T / OCV 1T", r.m1 / r.o1, 0.6);
      PrintTarget(r.run + " whole", "Mor 2T / OCV 1T", r.m2 / r.o1, 0.35);
    }
  }
  for (const Row& r : rows)
    if (r.stage != "whole") PrintTarget(r.run + " " + r.stage, "Mor 1T / OCV 1T", r.m1 / r.o1, 0.8);

  const Workload& w = morlinde::bench::kWorkloads[0];
  const int n = LookupHokan(morlinde::bench::kStartup.hokan).n;
  const AxisSpan cols = PictureSpan(w.width, w.ratio, 0, w.srcW);
  const AxisSpan lines = PictureSpan(w.height, w.ratio, 0, w.srcH);
  const double pixels = static_cast<double>(cols.end - cols.begin) * (lines.end - lines.begin);
  const double peak = morlinde::bench::PeakMulAddPerMs();
  if (peak <= 0.0 || ActiveKernelPath() != KernelPath::Avx512) {
    std::printf("  W1 startup zoom      floor on avx512: not measured (this run is on %s)\n",
                KernelPathName(ActiveKernelPath()));
    return;
  }
  const double floorMs = pixels * (morlinde::bench::ZoomMultiplies(n) + morlinde::bench::ZoomAdds(n)) / peak;
  for (const Row& r : rows) {
    if (r.run != "W1 startup" || r.stage != "zoom") continue;
    std::printf("  W1 startup zoom      %d mul + %d add a pixel, %.0f Gop/s peak: floor %.2f ms, avx512 1T %.2f ms\n",
                morlinde::bench::ZoomMultiplies(n), morlinde::bench::ZoomAdds(n), peak / 1e6, floorMs, r.m1);
    PrintTarget("W1 startup zoom", "avx512 1T / floor", r.m1 / floorMs, 3.0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 11;
  if (rounds < 1) rounds = 1;
  std::printf("Medians of %d interleaved rounds, milliseconds; OpenCV %s\n", rounds, CV_VERSION);
  std::printf("Wall time, then processor time of the one-thread runs (steadier on a busy machine)\n");
  std::printf("%-24s %8s %8s %8s %8s %8s %8s %8s | %8s %8s %8s\n", "workload mode stage", "Mor 1T", "Mor 2T", "OCV 1T",
              "OCV 2T", "M1/O1", "M2/O1", "M2/O2", "Mor cpu", "OCV cpu", "ratio");
  std::vector<Row> rows;
  auto compare = [&](const Workload& w, const Mode& mode) {
    for (Row& r : Compare(w, mode, rounds)) rows.push_back(std::move(r));
  };
  for (const Workload& w : morlinde::bench::kWorkloads) {
    compare(w, morlinde::bench::kStartup);
    if (std::string(w.name) == "W2") compare(w, morlinde::bench::kHeaviest);
    if (std::string(w.name) == "W1") compare(w, morlinde::bench::kColour);
  }
  PrintTargets(rows);
  return 0;
}
