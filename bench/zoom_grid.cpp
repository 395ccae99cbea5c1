// SPDX-License-Identifier: GPL-3.0-or-later
// The resampler over every interpolation method and a spread of ratios, on
// each kernel build the processor has and on one and two threads, beside
// OpenCV's resize with the closest method.  Contenders run interleaved round
// by round; the table prints medians.  Built only with
// -DMORLINDE_BENCH_OPENCV=ON.
// Usage: zoom_grid [ROUNDS] (default 5).
//
// The source is a photo-like 1237 x 811 picture (odd on both axes).  At each
// ratio the image area is the whole picture at that ratio, ceil(1237 * ratio
// / 100) x ceil(811 * ratio / 100), clipped to 1600 x 1000: small ratios
// resample the whole source into a small area, large ones fill 1600 x 1000
// from its top-left part, and no area is mostly grey.  The plan is made once
// per cell, as a redraw makes it; only ImgZoomFast is timed.  Calls shorter
// than a millisecond are repeated within each timing and divided back.
//
// OpenCV stands in with cv::resize, its own zoom, which like Morlinde's plan
// works out its weights per column and per row; it resizes the part of the
// source the area shows to the area's size.  It samples at pixel centres
// rather than corners, a half-pixel shift that changes no work; at 100 % it
// copies, where Morlinde still computes every tap.  Beside each row:
//   nearest 1x1   INTER_NEAREST
//   bilinear 2x2  INTER_LINEAR
//   bicubic 4x4   INTER_CUBIC (a cubic convolution on the same 4 x 4 taps,
//                 with a = -0.75 where ours has -0.5)
//   lanczos 4x4   INTER_CUBIC: OpenCV's only Lanczos, INTER_LANCZOS4, reads
//                 8 x 8 taps, four times the work; its cubic reads the same
//                 4 x 4 taps and is near in shape to a two-lobe Lanczos
//   lanczos 6x6   INTER_LANCZOS4, 8 x 8 taps against our 6 x 6, so the
//                 ratio flatters Morlinde by up to 64 / 36
//   bicubic 6x6, spline 4x4 and 6x6: nothing alike in OpenCV ("—").
// OpenCV computes in fixed point and float: the speed to beat, not the same
// bytes.  Every path's output is compared with the literal ImgZoom once per
// row; a difference prints a MISMATCH line.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "display_plan.h"
#include "fast_options.h"
#include "interleave.h"
#include "methods.h"
#include "workloads.h"
#include "zoom.h"
#include "zoom_fast.h"

using namespace morlinde;
using namespace morlinde::pipeline;
using morlinde::bench::Contender;

namespace {

constexpr int kSourceW = 1237, kSourceH = 811;
constexpr int kAreaW = 1600, kAreaH = 1000;
constexpr int kRatios[] = {7, 30, 100, 187, 400};
constexpr int kNone = -1;

// OpenCV's interpolation beside each row of kHokanTable, in its order.
constexpr int kOpenCvBeside[] = {cv::INTER_NEAREST, cv::INTER_LINEAR,   cv::INTER_CUBIC, kNone,
                                 cv::INTER_CUBIC,   cv::INTER_LANCZOS4, kNone,           kNone};
static_assert(std::size(kOpenCvBeside) == std::size(kHokanTable));

int Shown(int size, int ratio, int limit) { return std::min(limit, (size * ratio + 99) / 100); }

cv::Mat Wrap(const Raster24& r) {
  return cv::Mat(r.Height(), r.Width(), CV_8UC3, const_cast<std::uint8_t*>(r.Bits()), r.Stride());
}

// Repeats a call that takes less than a millisecond so that each timing
// spans about one; returns the repeat count to divide the medians by.
int RepeatShortCall(Contender& c) {
  if (c.prepare) c.prepare();
  c.run();
  const double ms = morlinde::bench::Millis(c.run).first;
  const int reps = std::clamp(static_cast<int>(std::ceil(1.0 / std::max(ms, 1e-4))), 1, 2000);
  if (reps > 1) {
    c.run = [f = c.run, reps] {
      for (int i = 0; i < reps; ++i) f();
    };
  }
  return reps;
}

// Prints where `got` first differs from the reference, if anywhere.
bool SameBytes(const Raster24& ref, const Raster24& got, const std::string& what) {
  for (int y = 0; y < ref.Height(); ++y) {
    const std::uint8_t* a = ref.ScanLine(y);
    const std::uint8_t* b = got.ScanLine(y);
    for (int i = 0; i < 3 * ref.Width(); ++i) {
      if (a[i] == b[i]) continue;
      std::printf("MISMATCH %s: first at x %d, y %d, channel %d of B, G, R: reference %d, got %d\n", what.c_str(),
                  i / 3, y, i % 3, a[i], b[i]);
      return false;
    }
  }
  return true;
}

constexpr int kCell = 11;  // "baseline 1T"
void PrintCell(double ms) { std::printf(" %*.3f", kCell, ms); }
void PrintDash(int width) { std::printf(" %*s—", width - 1, ""); }  // the dash: one column, three bytes

// One table row: each build's 1T and 2T medians, then OpenCV's and the
// ratio of the fastest one-thread build to OpenCV on one thread.
void PrintRow(const std::string& label, int width, int height, const std::vector<double>& m, std::size_t paths,
              bool opencv) {
  std::printf("%-14s %4dx%-4d", label.c_str(), width, height);
  double best1 = 0.0;
  for (std::size_t i = 0; i < 2 * paths; ++i) {
    PrintCell(m[i]);
    if (i % 2 == 0 && (best1 == 0.0 || m[i] < best1)) best1 = m[i];
  }
  std::printf(" |");
  if (opencv) {
    PrintCell(m[2 * paths]);
    PrintCell(m[2 * paths + 1]);
    std::printf(" %8.2fx\n", best1 / m[2 * paths]);
  } else {
    PrintDash(kCell);
    PrintDash(kCell);
    PrintDash(9);
    std::printf("\n");
  }
}

struct Totals {
  int checked = 0;
  int mismatches = 0;
};

void RunRow(ViewerState& s, std::size_t method, int ratio, const std::vector<KernelPath>& paths, int rounds,
            Totals& totals) {
  const MethodRow<Interpolation>& row = kHokanTable[method];
  s.Hokan = std::string(row.name);
  s.ratio = ratio;
  const int width = Shown(kSourceW, ratio, kAreaW), height = Shown(kSourceH, ratio, kAreaH);
  s.xsizeI = width;
  s.ysizeI = height;

  std::vector<Contender> cs;
  std::vector<DisplayPlan> plans;  // the plan depends on the kernel build
  std::vector<Raster24> outputs;
  plans.reserve(paths.size());
  outputs.reserve(2 * paths.size());
  for (KernelPath p : paths) {
    SetKernelPathLimit(p);
    plans.push_back(PlanDisplay(s, kSourceW, kSourceH, width, height));
    for (int t = 1; t <= 2; ++t) {
      const DisplayPlan& plan = plans.back();
      Raster24& out = outputs.emplace_back(width, height);
      cs.push_back({std::string(KernelPathName(p)) + " " + std::to_string(t) + "T",
                    [&plan, &s, &out, t] { ImgZoomFast(plan, s.bmp0, out, t); }, [p] { SetKernelPathLimit(p); }});
    }
  }
  const int interp = kOpenCvBeside[method];
  const cv::Mat src = Wrap(s.bmp0);
  const cv::Rect part(0, 0, std::min(kSourceW, static_cast<int>(std::ceil(width * 100.0 / ratio))),
                      std::min(kSourceH, static_cast<int>(std::ceil(height * 100.0 / ratio))));
  cv::Mat resized[2];
  if (interp != kNone) {
    for (int t = 1; t <= 2; ++t) {
      cv::Mat& dst = resized[t - 1];
      cs.push_back({"opencv " + std::to_string(t) + "T",
                    [&src, &dst, part, width, height, interp] {
                      cv::resize(src(part), dst, cv::Size(width, height), 0, 0, interp);
                    },
                    [t] { cv::setNumThreads(t); }});
    }
  }
  std::vector<int> reps;
  for (Contender& c : cs) reps.push_back(RepeatShortCall(c));
  std::vector<double> m = morlinde::bench::Interleave(cs, rounds);
  for (std::size_t i = 0; i < cs.size(); ++i) m[i] /= reps[i];
  SetKernelPathLimit(KernelPath::Avx512);  // lifts the cap again

  const std::string label = std::string(row.option) + " " + std::to_string(ratio) + "%";
  PrintRow(label, width, height, m, paths.size(), interp != kNone);

  Raster24 ref(width, height);
  ImgZoom(s, ref, kSourceW, kSourceH, width, height);
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    ++totals.checked;
    if (!SameBytes(ref, outputs[i], label + " " + cs[i].name)) ++totals.mismatches;
  }
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = argc > 1 ? std::atoi(argv[1]) : 5;
  if (rounds < 1) rounds = 1;
  std::vector<KernelPath> paths;
  for (KernelPath p : {KernelPath::Baseline, KernelPath::Avx2, KernelPath::Avx512})
    if (KernelPathAvailable(p)) paths.push_back(p);

  ViewerState s;
  morlinde::bench::FillPhotoLike(s.bmp0, kSourceW, kSourceH);
  s.dX = 0;
  s.dY = 0;

  std::printf("ImgZoomFast from %d x %d, medians of %d interleaved rounds, milliseconds a call; OpenCV %s resize\n",
              kSourceW, kSourceH, rounds, CV_VERSION);
  std::printf("best/O1 = Morlinde's fastest one-thread build / OpenCV one thread; at 100 %% resize only copies\n");
  std::printf("%-14s %-9s", "method ratio", "area");
  for (KernelPath p : paths)
    for (int t = 1; t <= 2; ++t)
      std::printf(" %*s", kCell, (std::string(KernelPathName(p)) + " " + std::to_string(t) + "T").c_str());
  std::printf(" | %*s %*s %9s\n", kCell, "OCV 1T", kCell, "OCV 2T", "best/O1");

  Totals totals;
  for (std::size_t method = 0; method < std::size(kHokanTable); ++method)
    for (int ratio : kRatios) RunRow(s, method, ratio, paths, rounds, totals);
  if (totals.mismatches == 0)
    std::printf("All %d outputs equal the literal ImgZoom.\n", totals.checked);
  else
    std::printf("%d of %d outputs differ from the literal ImgZoom.\n", totals.mismatches, totals.checked);
  return totals.mismatches == 0 ? 0 : 1;
}
