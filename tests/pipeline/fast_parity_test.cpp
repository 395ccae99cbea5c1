// SPDX-License-Identifier: GPL-3.0-or-later
// Every fast path against the literal stages, byte for byte, on seeded
// random pictures over a grid of modes, ratios, offsets and sizes, on one and
// two threads and with every build of the row kernels (baseline, AVX2,
// AVX-512; a build this processor cannot run is skipped).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "colour.h"
#include "colour_fast.h"
#include "display_run.h"
#include "fast_kernels.h"
#include "fast_options.h"
#include "methods.h"
#include "run_progress.h"
#include "sharpen.h"
#include "sharpen_fast.h"
#include "smooth.h"
#include "smooth_fast.h"
#include "zoom.h"
#include "zoom_fast.h"
#include "zoom_plan.h"

namespace morlinde::pipeline {
// Names the kernel build in a failing parameter's description.
void PrintTo(KernelPath path, std::ostream* os) { *os << KernelPathName(path); }
}  // namespace morlinde::pipeline

using namespace morlinde;
using namespace morlinde::pipeline;

namespace {

// Noise for the clamped sums, a smooth ramp with a little noise for the
// in-range truncations where a fast path most easily drifts by one.
void FillPicture(Raster24& r, int w, int h, std::uint32_t seed) {
  r.SetSize(w, h);
  std::mt19937 rng(seed);
  const bool noise = seed % 2 == 0;
  for (int y = 0; y < h; ++y) {
    std::uint8_t* p = r.ScanLine(y);
    for (int x = 0; x < 3 * w; ++x) {
      if (noise) {
        p[x] = static_cast<std::uint8_t>(rng() & 0xFF);
      } else {
        const int ramp = (x * 7 + y * 5 + (x % 3) * 40) % 200;
        p[x] = static_cast<std::uint8_t>(ramp + static_cast<int>(rng() % 24));
      }
    }
  }
}

// The first differing pixel byte, or an empty text when the two are equal.
std::string FirstDifference(const Raster24& expected, const Raster24& actual) {
  if (expected.Width() != actual.Width() || expected.Height() != actual.Height()) {
    return "size " + std::to_string(actual.Width()) + "x" + std::to_string(actual.Height()) + " instead of " +
           std::to_string(expected.Width()) + "x" + std::to_string(expected.Height());
  }
  static const char* const kChannel[] = {"blue", "green", "red"};
  for (int y = 0; y < expected.Height(); ++y) {
    const std::uint8_t* e = expected.ScanLine(y);
    const std::uint8_t* a = actual.ScanLine(y);
    for (int i = 0; i < 3 * expected.Width(); ++i) {
      if (e[i] != a[i]) {
        char text[160];
        std::snprintf(text, sizeof text, "first difference at x=%d y=%d %s: reference %d, fast %d", i / 3, y,
                      kChannel[i % 3], e[i], a[i]);
        return text;
      }
    }
  }
  return {};
}

struct ShiftCase {
  double y, u, v;
};

constexpr ShiftCase kShifts[] = {
    {0.0, 0.0, 0.0},
    {0.3, -1.2, 2.0},
    {2.8e-17, 0.0, 0.0},
    {-3.0, 0.0, 20.0},
};

void SetShift(ViewerState& s, const ShiftCase& c) {
  s.CoefY = c.y;
  s.CoefU = c.u;
  s.CoefV = c.v;
  s.SigmaY = 17.3;
  s.SigmaU = 9.1;
  s.SigmaV = 6.7;
}

// Every table below runs once per kernel build; within a table the runs
// alternate one and two threads.
constexpr KernelPath kKernelPaths[] = {KernelPath::Baseline, KernelPath::Avx2, KernelPath::Avx512};

int ThreadsOfRun(int run) { return 1 + run % 2; }

// A name part for test names (letters and digits only).
std::string PathTag(KernelPath path) {
  switch (path) {
    case KernelPath::Baseline:
      return "baseline";
    case KernelPath::Avx2:
      return "avx2";
    case KernelPath::Avx512:
      return "avx512";
  }
  return "unknown";
}

class KernelPathGuard {
 public:
  explicit KernelPathGuard(KernelPath path) { SetKernelPathLimit(path); }
  ~KernelPathGuard() { SetKernelPathLimit(KernelPath::Avx512); }
  KernelPathGuard(const KernelPathGuard&) = delete;
  KernelPathGuard& operator=(const KernelPathGuard&) = delete;
};

#define SKIP_UNLESS_THE_CPU_RUNS(path) \
  if (!KernelPathAvailable(path)) GTEST_SKIP() << "no " << KernelPathName(path) << " kernels in this build or processor"

// The test name of a (case, kernel build) parameter.
template <typename Case>
std::string CaseAndPathName(const testing::TestParamInfo<std::tuple<Case, KernelPath>>& i) {
  return std::string(std::get<0>(i.param).name) + "_" + PathTag(std::get<1>(i.param));
}

// ---------------------------------------------------------------- resampler

struct ZoomCase {
  const char* name;
  const char* hokan;
};

const ZoomCase kZoomCases[] = {
    {"nearest", "最近傍補間(1x1)"},
    {"bilinear", "バイリニア補間(2x2)"},
    {"bicubic4", "バイキュービック補間(4x4)"},
    {"bicubic6", "バイキュービック補間(6x6)"},
    {"lanczos4", "ランツォシュ補間(4x4)"},
    {"lanczos6", "ランツォシュ補間(6x6)"},
    {"spline4", "スプライン補間(4x4)"},
    {"spline6", "スプライン補間(6x6)"},
    {"unknown", ""},
};

constexpr int kRatios[] = {1, 30, 37, 99, 100, 101, 187, 200, 333, 10000};

struct Size {
  int w, h;
};
constexpr Size kSources[] = {{1, 1}, {1, 5}, {6, 1}, {23, 17}};
constexpr Size kOffsets[] = {{0, 0}, {3, -2}, {-9, 5}};

void PrintTo(const ZoomCase& c, std::ostream* os) { *os << c.name; }

class ZoomParity : public testing::TestWithParam<std::tuple<ZoomCase, KernelPath>> {};

TEST_P(ZoomParity, SameBytesAsImgZoom) {
  const auto& [zc, kernelPath] = GetParam();
  SKIP_UNLESS_THE_CPU_RUNS(kernelPath);
  const KernelPathGuard guard(kernelPath);
  int run = 0;
  for (int ratio : kRatios) {
    for (const Size& src : kSources) {
      for (const Size& off : kOffsets) {
        for (const ShiftCase& shift : kShifts) {
          ++run;
          ViewerState s;
          FillPicture(s.bmp0, src.w, src.h, 1000u + static_cast<std::uint32_t>(run));
          s.Hokan = zc.hokan;
          s.ratio = ratio;
          s.dX = off.w;
          s.dY = off.h;
          SetShift(s, shift);
          const int width = 41, height = 33;
          Raster24 expected(width, height), actual(width, height);
          ImgZoom(s, expected, src.w, src.h, width, height);
          const int threads = ThreadsOfRun(run);
          ImgZoomFast(PlanDisplay(s, src.w, src.h, width, height), s.bmp0, actual, threads);
          const std::string diff = FirstDifference(expected, actual);
          ASSERT_EQ(diff, "") << "ratio " << ratio << ", source " << src.w << "x" << src.h << ", dX " << off.w
                              << ", dY " << off.h << ", CoefY " << shift.y << ", threads " << threads;
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ZoomParity,
                         testing::Combine(testing::ValuesIn(kZoomCases), testing::ValuesIn(kKernelPaths)),
                         CaseAndPathName<ZoomCase>);

// Larger and odd-sized pictures, where the wide loads and the side-by-side
// pixels run far from the edges, whole groups of columns and a last part
// group meet, and the bands split real work.
class ZoomParityLarge : public testing::TestWithParam<KernelPath> {};

TEST_P(ZoomParityLarge, ReductionAndEnlargementOfPhotoSizedPictures) {
  const KernelPath kernelPath = GetParam();
  SKIP_UNLESS_THE_CPU_RUNS(kernelPath);
  const KernelPathGuard guard(kernelPath);
  const struct {
    int srcW, srcH, ratio, dX, dY, width, height;
  } cases[] = {
      {211, 157, 30, -4, 3, 97, 61},   {211, 157, 187, -4, 3, 97, 61}, {1237, 811, 7, 0, 0, 87, 57},
      {1237, 811, 30, 2, -1, 373, 29}, {123, 81, 400, 0, 0, 493, 23},  {123, 81, 100, 1, 0, 127, 13},
  };
  int run = 0;
  for (const ZoomCase& zc : kZoomCases) {
    for (const auto& c : cases) {
      ++run;
      ViewerState s;
      FillPicture(s.bmp0, c.srcW, c.srcH, 7u + static_cast<std::uint32_t>(run));
      s.Hokan = zc.hokan;
      s.ratio = c.ratio;
      s.dX = c.dX;
      s.dY = c.dY;
      Raster24 expected(c.width, c.height), actual(c.width, c.height);
      ImgZoom(s, expected, c.srcW, c.srcH, c.width, c.height);
      ImgZoomFast(PlanDisplay(s, c.srcW, c.srcH, c.width, c.height), s.bmp0, actual, ThreadsOfRun(run));
      ASSERT_EQ(FirstDifference(expected, actual), "") << zc.name << " at " << c.ratio << " %, source " << c.srcW << "x"
                                                       << c.srcH << ", threads " << ThreadsOfRun(run);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, ZoomParityLarge, testing::ValuesIn(kKernelPaths),
                         [](const testing::TestParamInfo<KernelPath>& i) { return PathTag(i.param); });

// Enlargements, where the AVX-512 build computes by source pixel: groups of
// eight source pixels with two to eight output columns each, a last group
// of one to a few columns (the whole-vector stores before it must not reach
// past it), the picture's edges clamped on either side, areas that start
// inside a source pixel, wider than the picture or one column wide, a
// source of one column, and ratios just above 100 % and above 800 %, where
// the plan takes the other paths.
struct EnlargeCase {
  const char* name;
  int srcW, srcH, ratio, dX, dY, width, height;
};

const EnlargeCase kEnlargeCases[] = {
    {"r187_whole", 37, 23, 187, 0, 0, 70, 44},
    {"r187_shortLastGroup", 61, 13, 187, 0, 0, 17, 9},
    {"r187_offsetsInside", 61, 19, 187, 7, -3, 83, 31},
    {"r187_pictureRightOfArea", 29, 17, 187, -11, 4, 90, 37},
    {"r101_nearlyOne", 45, 9, 101, 2, 1, 44, 11},
    {"r150_everyOther", 33, 21, 150, -1, 0, 53, 27},
    {"r199", 27, 15, 199, 3, 3, 57, 29},
    {"r200_exactHalves", 31, 11, 200, 0, -1, 63, 21},
    {"r250_threeColumns", 23, 14, 250, 1, 0, 61, 33},
    {"r333_threeOrFour", 19, 12, 333, -2, 2, 67, 41},
    {"r399", 17, 9, 399, 0, 0, 69, 35},
    {"r400_whole", 21, 13, 400, 0, 0, 84, 52},
    {"r400_oneColumnLast", 21, 13, 400, 3, 0, 33, 19},
    {"r400_oneColumnArea", 21, 13, 400, 0, 0, 1, 23},
    {"r400_widerThanPicture", 9, 7, 400, -5, -3, 61, 40},
    {"r401_fivePerPixel", 15, 9, 401, 0, 0, 61, 37},
    {"r500_shortLastGroup", 23, 9, 500, 0, 0, 53, 31},
    {"r600", 19, 8, 600, 2, -1, 97, 43},
    {"r777_sevenOrEight", 13, 7, 777, -1, 0, 101, 47},
    {"r800", 11, 6, 800, 1, 1, 83, 45},
    {"r801_ninePerPixel", 11, 6, 801, 0, 0, 89, 41},
    {"r400_oneSourceColumn", 1, 6, 400, 0, 0, 9, 25},
    {"r187_twoSourceColumns", 2, 4, 187, 0, 0, 6, 9},
};

void PrintTo(const EnlargeCase& c, std::ostream* os) { *os << c.name; }

class ZoomParityEnlarge : public testing::TestWithParam<std::tuple<EnlargeCase, KernelPath>> {};

// A run with progress hands each thread its rows in pieces of eight, which
// share the rows they convert.
TEST_P(ZoomParityEnlarge, SameBytesAsImgZoomForEveryMethodShiftAndThreadCount) {
  const auto& [c, kernelPath] = GetParam();
  SKIP_UNLESS_THE_CPU_RUNS(kernelPath);
  const KernelPathGuard guard(kernelPath);
  int run = 0;
  for (const ZoomCase& zc : kZoomCases) {
    for (const ShiftCase& shift : {kShifts[0], kShifts[1]}) {
      for (int mode = 0; mode < 3; ++mode) {
        const int threads = mode == 0 ? 1 : 2;
        const bool inPieces = mode == 2;
        ++run;
        ViewerState s;
        FillPicture(s.bmp0, c.srcW, c.srcH, 300u + static_cast<std::uint32_t>(run));
        s.Hokan = zc.hokan;
        s.ratio = c.ratio;
        s.dX = c.dX;
        s.dY = c.dY;
        SetShift(s, shift);
        Raster24 expected(c.width, c.height), actual(c.width, c.height);
        ImgZoom(s, expected, c.srcW, c.srcH, c.width, c.height);
        RunProgress progress([](std::int64_t, std::int64_t) { return true; });
        progress.Begin(c.height);
        ImgZoomFast(PlanDisplay(s, c.srcW, c.srcH, c.width, c.height), s.bmp0, actual, threads,
                    inPieces ? &progress : nullptr);
        ASSERT_EQ(FirstDifference(expected, actual), "")
            << zc.name << ", picture " << (run % 2 == 0 ? "noise" : "ramp") << ", CoefY " << shift.y << ", threads "
            << threads << (inPieces ? ", in pieces" : "");
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Areas, ZoomParityEnlarge,
                         testing::Combine(testing::ValuesIn(kEnlargeCases), testing::ValuesIn(kKernelPaths)),
                         CaseAndPathName<EnlargeCase>);

// ------------------------------------------------------ smoothing, sharpening

struct FilterGeometry {
  int ratio, dX, dY, width, height;
};

// Whole picture, edges pushed off on either side, an area of one column and
// of one row, and areas narrower than a 5x5 block.
constexpr FilterGeometry kFilterGeometries[] = {
    {100, 0, 0, 31, 23}, {100, 4, -3, 29, 21}, {37, -2, 5, 27, 19}, {187, 0, 0, 1, 9},
    {200, -6, 2, 11, 1}, {100, 0, 0, 3, 4},    {333, 1, 0, 2, 2},
};

struct SmoothCase {
  const char* name;
  const char* ave;
};
const SmoothCase kSmoothCases[] = {
    {"none", "平均化フィルタなし"},        {"mean3", "移動平均フィルタ(3x3)"},    {"mean5", "移動平均フィルタ(5x5)"},
    {"gauss3", "ガウシアンフィルタ(3x3)"}, {"gauss5", "ガウシアンフィルタ(5x5)"}, {"unknown", "?"},
};

void PrintTo(const SmoothCase& c, std::ostream* os) { *os << c.name; }

class SmoothParity : public testing::TestWithParam<std::tuple<SmoothCase, KernelPath>> {};

TEST_P(SmoothParity, SameBytesAsImgAveForEveryPassCount) {
  const auto& [sc, kernelPath] = GetParam();
  SKIP_UNLESS_THE_CPU_RUNS(kernelPath);
  const KernelPathGuard guard(kernelPath);
  int run = 0;
  for (const FilterGeometry& g : kFilterGeometries) {
    for (int passes = 0; passes <= 5; ++passes) {
      ++run;
      ViewerState s;
      FillPicture(s.bmp0, 24, 18, 500u + static_cast<std::uint32_t>(run));
      s.Ave = sc.ave;
      s.AveNum = passes;
      s.ratio = g.ratio;
      s.dX = g.dX;
      s.dY = g.dY;
      // The stage's input is a resampled picture with grey around it.
      Raster24 refA(g.width, g.height), refB(g.width, g.height);
      ImgZoom(s, refA, 24, 18, g.width, g.height);
      Raster24 fastA, fastB(g.width, g.height);
      fastA.CopyFrom(refA);
      FillPicture(refB, g.width, g.height, 3);  // stale contents the stage must not depend on
      fastB.CopyFrom(refB);
      ImgAve(s, refA, refB, 24, 18, g.width, g.height);
      const int threads = ThreadsOfRun(run);
      ImgAveFast(PlanDisplay(s, 24, 18, g.width, g.height), fastA, fastB, threads);
      ASSERT_EQ(FirstDifference(refA, fastA), "")
          << passes << " passes, area " << g.width << "x" << g.height << " at " << g.ratio << " %, threads " << threads;
      if (passes == 0) {
        ASSERT_EQ(FirstDifference(refB, fastB), "") << "no pass must leave the second raster alone";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SmoothParity,
                         testing::Combine(testing::ValuesIn(kSmoothCases), testing::ValuesIn(kKernelPaths)),
                         CaseAndPathName<SmoothCase>);

struct SharpenCase {
  const char* name;
  const char* edge;
};
const SharpenCase kSharpenCases[] = {
    {"none", "エッジ強調なし"}, {"all3", "全方向(3x3)"}, {"all5", "全方向(5x5)"},
    {"alls5", "全方向S(5x5)"},  {"unknown", "x"},
};
constexpr double kCoefs[] = {0.0, 1.0, -1.0, 20.0, 1.4e-16, -3.0, 0.3, -0.1};

void PrintTo(const SharpenCase& c, std::ostream* os) { *os << c.name; }

class SharpenParity : public testing::TestWithParam<std::tuple<SharpenCase, KernelPath>> {};

TEST_P(SharpenParity, SameBytesAsImgEdgeForEveryStrength) {
  const auto& [sc, kernelPath] = GetParam();
  SKIP_UNLESS_THE_CPU_RUNS(kernelPath);
  const KernelPathGuard guard(kernelPath);
  int run = 0;
  for (const FilterGeometry& g : kFilterGeometries) {
    for (double c : kCoefs) {
      ++run;
      ViewerState s;
      FillPicture(s.bmp0, 24, 18, 900u + static_cast<std::uint32_t>(run));
      s.Edge = sc.edge;
      s.CoefE = c;
      s.ratio = g.ratio;
      s.dX = g.dX;
      s.dY = g.dY;
      Raster24 input(g.width, g.height), expected(g.width, g.height), actual(g.width, g.height);
      ImgZoom(s, input, 24, 18, g.width, g.height);
      ImgEdge(s, input, expected, 24, 18, g.width, g.height);
      const int threads = ThreadsOfRun(run);
      ImgEdgeFast(PlanDisplay(s, 24, 18, g.width, g.height), input, actual, threads);
      ASSERT_EQ(FirstDifference(expected, actual), "")
          << "CoefE " << c << ", area " << g.width << "x" << g.height << " at " << g.ratio << " %, threads " << threads;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SharpenParity,
                         testing::Combine(testing::ValuesIn(kSharpenCases), testing::ValuesIn(kKernelPaths)),
                         CaseAndPathName<SharpenCase>);

// ------------------------------------------------------------ whole display

// Random states over every mode, checked through RenderDisplayFast against
// RenderDisplayReference on both work rasters.
class DisplayParity : public testing::TestWithParam<KernelPath> {};

TEST_P(DisplayParity, RandomStatesGiveTheReferenceRasters) {
  const KernelPath kernelPath = GetParam();
  SKIP_UNLESS_THE_CPU_RUNS(kernelPath);
  const KernelPathGuard guard(kernelPath);
  std::mt19937 rng(20261217);
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  Raster24 fastA, fastB;  // kept between runs, as the window keeps them
  for (int run = 0; run < 160; ++run) {
    ViewerState s;
    const Size src = {1 + pick(40), 1 + pick(30)};
    FillPicture(s.bmp0, src.w, src.h, static_cast<std::uint32_t>(run));
    s.Hokan = kHokanTable[pick(8)].name;
    s.Ave = kAveTable[pick(5)].name;
    s.AveNum = pick(6);
    s.Edge = kEdgeTable[pick(4)].name;
    s.CoefE = kCoefs[pick(8)];
    s.ratio = kRatios[pick(10)];
    s.dX = pick(21) - 10;
    s.dY = pick(21) - 10;
    s.xsizeI = 1 + pick(45);
    s.ysizeI = 1 + pick(35);
    SetShift(s, kShifts[pick(4)]);
    Raster24 refA, refB;
    RenderDisplayReference(s, refA, refB);
    const int threads = ThreadsOfRun(run);
    RenderDisplayFast(s, fastA, fastB, threads);
    const std::string where = "run " + std::to_string(run) + ": " + s.Hokan + ", " + s.Ave + " x" +
                              std::to_string(s.AveNum) + ", " + s.Edge + " " + std::to_string(s.CoefE) + ", ratio " +
                              std::to_string(s.ratio) + ", threads " + std::to_string(threads);
    ASSERT_EQ(FirstDifference(refB, fastB), "") << "shown raster B, " << where;
    ASSERT_EQ(FirstDifference(refA, fastA), "") << "work raster A, " << where;
  }
}

INSTANTIATE_TEST_SUITE_P(Builds, DisplayParity, testing::ValuesIn(kKernelPaths),
                         [](const testing::TestParamInfo<KernelPath>& i) { return PathTag(i.param); });

// Ratios the zoom controls never set still give whatever the reference
// gives, and areas or pictures without pixels pass without a fault.
TEST(DisplayParityAnyBuild, DegenerateInputsMatchTheReference) {
  const struct {
    int srcW, srcH, ratio, width, height;
  } cases[] = {{9, 7, 0, 12, 10},   {9, 7, -37, 12, 10}, {9, 7, -100, 12, 10},
               {0, 0, 100, 12, 10}, {9, 7, 100, 0, 10},  {9, 7, 100, 12, 0}};
  for (const auto& c : cases) {
    ViewerState s;
    FillPicture(s.bmp0, c.srcW, c.srcH, 5);
    s.Hokan = "バイキュービック補間(4x4)";
    s.Ave = "移動平均フィルタ(3x3)";
    s.AveNum = 2;
    s.Edge = "全方向(3x3)";
    s.ratio = c.ratio;
    s.dX = -3;
    s.xsizeI = c.width;
    s.ysizeI = c.height;
    Raster24 refA, refB, A, B;
    RenderDisplayReference(s, refA, refB);
    RenderDisplayFast(s, A, B, 2);
    EXPECT_EQ(FirstDifference(refB, B), "")
        << "ratio " << c.ratio << ", source " << c.srcW << "x" << c.srcH << ", area " << c.width << "x" << c.height;
  }
}

TEST(DisplayParityAnyBuild, RenderDisplayTakesTheReferenceWhenForced) {
  ViewerState s;
  FillPicture(s.bmp0, 30, 20, 11);
  s.Hokan = "スプライン補間(6x6)";
  s.Ave = "ガウシアンフィルタ(5x5)";
  s.AveNum = 3;
  s.Edge = "全方向S(5x5)";
  s.ratio = 187;
  s.xsizeI = 50;
  s.ysizeI = 40;
  Raster24 refA, refB, A, B;
  RenderDisplayReference(s, refA, refB);
  SetForceReference(true);
  EXPECT_TRUE(UseReferencePipeline());
  RenderDisplay(s, A, B);
  SetForceReference(false);
  EXPECT_EQ(FirstDifference(refB, B), "");
  RenderDisplay(s, A, B);
  EXPECT_EQ(FirstDifference(refB, B), "");
}

// ------------------------------------------------------------ colour model

// Every colour through the row kernels of every build, in rows whose odd
// length leaves a scalar tail.
TEST(ColourParity, RowKernelsMatchTheConversionsForEveryValue) {
  constexpr int kRow = 4099;
  std::vector<std::uint8_t> bgr(3 * kRow), back(3 * kRow), Y(kRow), U(kRow), V(kRow);
  for (KernelPath kernelPath : kKernelPaths) {
    if (!KernelPathAvailable(kernelPath)) continue;
    const KernelPathGuard guard(kernelPath);
    const FastKernels& k = ActiveKernels();
    std::uint32_t next = 0;
    while (next < (1u << 24)) {
      const int count = static_cast<int>(std::min<std::uint32_t>(kRow, (1u << 24) - next));
      for (int i = 0; i < count; ++i) {
        const std::uint32_t v = next + static_cast<std::uint32_t>(i);
        bgr[3 * i] = v & 0xFF;
        bgr[3 * i + 1] = (v >> 8) & 0xFF;
        bgr[3 * i + 2] = (v >> 16) & 0xFF;
      }
      // The same values read as Y, U, V for the way back.
      k.bgrToYuvRow(bgr.data(), count, Y.data(), U.data(), V.data());
      for (int i = 0; i < count; ++i) {
        std::uint8_t y, u, v;
        RgbToYuv(bgr[3 * i + 2], bgr[3 * i + 1], bgr[3 * i], &y, &u, &v);
        ASSERT_TRUE(Y[i] == y && U[i] == u && V[i] == v) << "RGB " << +bgr[3 * i + 2] << "," << +bgr[3 * i + 1] << ","
                                                         << +bgr[3 * i] << " " << KernelPathName(kernelPath);
        Y[i] = bgr[3 * i];
        U[i] = bgr[3 * i + 1];
        V[i] = bgr[3 * i + 2];
      }
      k.yuvToBgrRow(Y.data(), U.data(), V.data(), count, back.data());
      for (int i = 0; i < count; ++i) {
        std::uint8_t r, g, b;
        YuvToRgb(Y[i], U[i], V[i], &r, &g, &b);
        ASSERT_TRUE(back[3 * i] == b && back[3 * i + 1] == g && back[3 * i + 2] == r)
            << "YUV " << +Y[i] << "," << +U[i] << "," << +V[i] << " " << KernelPathName(kernelPath);
      }
      next += static_cast<std::uint32_t>(count);
    }
  }
}

TEST(ColourParity, ShiftedRowsMatchShiftColour) {
  std::mt19937 rng(77);
  constexpr int kRow = 1001;
  std::vector<std::uint8_t> row(3 * kRow);
  for (const ShiftCase& c : kShifts) {
    ViewerState s;
    SetShift(s, c);
    const ColourShiftTables tables(s);
    for (int rep = 0; rep < 50; ++rep) {
      for (std::uint8_t& b : row) b = static_cast<std::uint8_t>(rng() & 0xFF);
      std::vector<std::uint8_t> expected = row;
      for (int i = 2; i < kRow - 3; ++i) {
        ShiftColour(s, &expected[3 * i + 2], &expected[3 * i + 1], &expected[3 * i]);
      }
      tables.ApplySpan(row.data(), 2, kRow - 3);
      for (int i = 0; i < 3 * kRow; ++i) {
        ASSERT_EQ(row[i], expected[i]) << "pixel " << i / 3 << " channel " << i % 3 << " with CoefY " << c.y;
      }
    }
  }
}

struct StatsCase {
  const char* name;
  int w, h;
  std::uint32_t seed;
};
const StatsCase kStatsCases[] = {
    {"empty", 0, 0, 1},       {"one_pixel", 1, 1, 2}, {"one_row", 37, 1, 4},
    {"one_column", 1, 29, 5}, {"noise", 301, 203, 6}, {"ramp", 640, 97, 7},
};

void PrintTo(const StatsCase& c, std::ostream* os) { *os << c.name; }

class StatsParity : public testing::TestWithParam<StatsCase> {};

TEST_P(StatsParity, SameMeansAndDeviationsAsTheTwoPassForm) {
  const StatsCase& c = GetParam();
  Raster24 bmp;
  FillPicture(bmp, c.w, c.h, c.seed);
  ViewerState ref, fast;
  CalcAveReference(bmp, ref);
  for (KernelPath kernelPath : kKernelPaths) {
    if (!KernelPathAvailable(kernelPath)) continue;
    const KernelPathGuard guard(kernelPath);
    for (int threads : {1, 2}) {
      fast.AveY = fast.SigmaY = fast.SigmaU = fast.SigmaV = 7.5;  // an earlier picture's
      CalcAveFast(bmp, fast, threads);
      // Exact equality: the same doubles, not close ones.
      const std::string where = std::string(KernelPathName(kernelPath)) + ", threads " + std::to_string(threads);
      EXPECT_EQ(ref.AveY, fast.AveY) << where;
      EXPECT_EQ(ref.AveU, fast.AveU) << where;
      EXPECT_EQ(ref.AveV, fast.AveV) << where;
      EXPECT_EQ(ref.SigmaY, fast.SigmaY) << where;
      EXPECT_EQ(ref.SigmaU, fast.SigmaU) << where;
      EXPECT_EQ(ref.SigmaV, fast.SigmaV) << where;
    }
  }
  // And through the entry point the loader calls.
  ViewerState loaded;
  loaded.bmp0.CopyFrom(bmp);
  CalcAve(loaded);
  EXPECT_EQ(ref.SigmaY, loaded.SigmaY);
  EXPECT_EQ(ref.SigmaU, loaded.SigmaU);
  EXPECT_EQ(ref.SigmaV, loaded.SigmaV);
  EXPECT_EQ(ref.AveY, loaded.AveY);
}

INSTANTIATE_TEST_SUITE_P(Pictures, StatsParity, testing::ValuesIn(kStatsCases),
                         [](const testing::TestParamInfo<StatsCase>& i) { return std::string(i.param.name); });

}  // namespace

namespace {

// At 100 % the methods whose weights are exactly 1 and 0 at whole pixels
// copy the source bytes; the parity tables above show the copy gives the
// reference's bytes at 100 % with every offset.  Splines blur even there,
// and the 6 x 6 cubic's outer taps are not exactly zero.
TEST(ZoomPlanAt100, CopiesWhereTheWeightsAreOneAndZero) {
  for (const auto& row : kHokanTable) {
    ViewerState s;
    s.Hokan = std::string(row.name);
    s.ratio = 100;
    s.dX = 3;
    s.dY = -2;
    const ZoomPlan plan = BuildZoomPlan(s, 40, 30, 50, 40, PictureSpan(40, 100, -2, 30), PictureSpan(50, 100, 3, 40));
    const bool copies = row.method == Interpolation::Bilinear || row.method == Interpolation::Lanczos2 ||
                        row.method == Interpolation::Lanczos3 || (row.method == Interpolation::Bicubic && row.n == 4);
    EXPECT_EQ(plan.uniformCopy, copies) << row.name;
    // Nearest neighbour reads consecutive source pixels: one copy a row.
    EXPECT_EQ(plan.nearestRun, row.method == Interpolation::Nearest) << row.name;
    if (copies) {
      EXPECT_EQ(plan.uniformEnd - plan.uniformBegin, plan.cols.span.end - plan.cols.span.begin) << row.name;
    }
  }
}

// Away from 100 % nearest columns repeat or skip a source pixel within a few
// columns, so these rows are no plain copy.
TEST(ZoomPlanAt100, NearestCopiesRowsOnlyAtOneHundred) {
  for (const int ratio : {50, 90, 110, 187}) {
    ViewerState s;
    s.Hokan = std::string(kHokanTable[0].name);
    s.ratio = ratio;
    const ZoomPlan plan =
        BuildZoomPlan(s, 40, 30, 50, 40, PictureSpan(40, ratio, 0, 30), PictureSpan(50, ratio, 0, 40));
    ASSERT_EQ(plan.m.method, Interpolation::Nearest);
    EXPECT_FALSE(plan.nearestRun) << ratio << " %";
  }
}

// The tables by source pixel name every on-picture column exactly once, in
// column order, with the weights of the per-column tables; so each output
// pixel is computed once, from its own weights.
TEST(ZoomPlanSets, EveryColumnOnceWithItsOwnWeights) {
  if (!KernelPathAvailable(KernelPath::Avx512)) GTEST_SKIP() << "the tables by source pixel are made for AVX-512";
  const KernelPathGuard guard(KernelPath::Avx512);
  for (const EnlargeCase& c : kEnlargeCases) {
    for (const auto& row : kHokanTable) {
      ViewerState s;
      s.Hokan = std::string(row.name);
      s.ratio = c.ratio;
      const ZoomPlan plan =
          BuildZoomPlan(s, c.srcW, c.srcH, c.width, c.height, PictureSpan(c.height, c.ratio, c.dY, c.srcH),
                        PictureSpan(c.width, c.ratio, c.dX, c.srcW));
      const ZoomSetColumns& t = plan.sets;
      const int n = plan.m.n;
      const bool wanted =
          row.method != Interpolation::Nearest && c.ratio <= 800 && plan.cols.span.begin < plan.cols.span.end;
      ASSERT_EQ(!t.Empty(), wanted) << c.name << ", " << row.option;
      if (t.Empty()) continue;
      constexpr int L = ZoomSetTable::kLanes;
      int next = plan.cols.span.begin;
      for (int g = 0; g < t.groups; ++g) {
        ASSERT_EQ(t.column[g], next) << c.name << ", " << row.option << ", group " << g;
        for (int k = 0; k < t.count[g]; ++k) {
          const int pick = t.pick[static_cast<std::size_t>(g) * t.sets * L + k];
          const int set = pick / L, lane = pick % L;
          const int col = next + k;
          ASSERT_EQ(static_cast<int>(plan.cols.pos[col]) - t.first - (n / 2 - 1), t.base[g] + lane) << c.name;
          for (int j = 0; j < n; ++j) {
            const double w = t.w[((static_cast<std::size_t>(g) * t.sets + set) * n + j) * L + lane];
            ASSERT_EQ(w, plan.cols.w[static_cast<std::size_t>(col) * n + j]) << c.name << ", column " << col;
            if (w != 0.0) {
              ASSERT_NE(t.taps[static_cast<std::size_t>(g) * t.sets + set] & (1u << j), 0u);
            }
          }
        }
        next += t.count[g];
      }
      EXPECT_EQ(next, plan.cols.span.end) << c.name << ", " << row.option;
    }
  }
}

}  // namespace
