// Every fast path against the literal stages, byte for byte, on seeded
// random pictures over a grid of modes, ratios, offsets and sizes, on one and
// two threads and with both builds of the row kernels.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "colour.h"
#include "colour_fast.h"
#include "display_run.h"
#include "fast_kernels.h"
#include "fast_options.h"
#include "methods.h"
#include "sharpen.h"
#include "sharpen_fast.h"
#include "smooth.h"
#include "smooth_fast.h"
#include "zoom.h"
#include "zoom_fast.h"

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

// Alternates threads and kernel builds so every grid row meets both.
struct PathChoice {
  int threads;
  bool baseline;
};
constexpr PathChoice kPaths[] = {{1, false}, {2, false}, {2, true}, {1, true}};

class KernelBuildGuard {
 public:
  explicit KernelBuildGuard(bool baseline) { SetForceBaselineKernels(baseline); }
  ~KernelBuildGuard() { SetForceBaselineKernels(false); }
};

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

class ZoomParity : public testing::TestWithParam<ZoomCase> {};

TEST_P(ZoomParity, SameBytesAsImgZoom) {
  const ZoomCase& zc = GetParam();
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
          const PathChoice path = kPaths[run % 4];
          KernelBuildGuard guard(path.baseline);
          ImgZoomFast(s, actual, src.w, src.h, width, height, path.threads);
          const std::string diff = FirstDifference(expected, actual);
          ASSERT_EQ(diff, "") << "ratio " << ratio << ", source " << src.w << "x" << src.h << ", dX " << off.w
                              << ", dY " << off.h << ", CoefY " << shift.y << ", threads " << path.threads
                              << (path.baseline ? ", baseline kernels" : ", AVX2 kernels");
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, ZoomParity, testing::ValuesIn(kZoomCases),
                         [](const testing::TestParamInfo<ZoomCase>& i) { return std::string(i.param.name); });

// A large reduction and a large source, where the wide loads run far from
// the edges and the bands split real work.
TEST(ZoomParityLarge, ReductionAndEnlargementOfAPhotoSizedPicture) {
  for (const ZoomCase& zc : kZoomCases) {
    for (int ratio : {30, 187}) {
      ViewerState s;
      FillPicture(s.bmp0, 211, 157, 7u + static_cast<std::uint32_t>(ratio));
      s.Hokan = zc.hokan;
      s.ratio = ratio;
      s.dX = -4;
      s.dY = 3;
      const int width = 97, height = 61;
      Raster24 expected(width, height), actual(width, height);
      ImgZoom(s, expected, 211, 157, width, height);
      ImgZoomFast(s, actual, 211, 157, width, height, 2);
      ASSERT_EQ(FirstDifference(expected, actual), "") << zc.name << " at " << ratio << " %";
    }
  }
}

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

class SmoothParity : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothParity, SameBytesAsImgAveForEveryPassCount) {
  int run = 0;
  for (const FilterGeometry& g : kFilterGeometries) {
    for (int passes = 0; passes <= 5; ++passes) {
      ++run;
      ViewerState s;
      FillPicture(s.bmp0, 24, 18, 500u + static_cast<std::uint32_t>(run));
      s.Ave = GetParam().ave;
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
      const PathChoice path = kPaths[run % 4];
      KernelBuildGuard guard(path.baseline);
      ImgAveFast(s, fastA, fastB, 24, 18, g.width, g.height, path.threads);
      ASSERT_EQ(FirstDifference(refA, fastA), "") << passes << " passes, area " << g.width << "x" << g.height << " at "
                                                  << g.ratio << " %, threads " << path.threads;
      if (passes == 0) {
        ASSERT_EQ(FirstDifference(refB, fastB), "") << "no pass must leave the second raster alone";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SmoothParity, testing::ValuesIn(kSmoothCases),
                         [](const testing::TestParamInfo<SmoothCase>& i) { return std::string(i.param.name); });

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

class SharpenParity : public testing::TestWithParam<SharpenCase> {};

TEST_P(SharpenParity, SameBytesAsImgEdgeForEveryStrength) {
  int run = 0;
  for (const FilterGeometry& g : kFilterGeometries) {
    for (double c : kCoefs) {
      ++run;
      ViewerState s;
      FillPicture(s.bmp0, 24, 18, 900u + static_cast<std::uint32_t>(run));
      s.Edge = GetParam().edge;
      s.CoefE = c;
      s.ratio = g.ratio;
      s.dX = g.dX;
      s.dY = g.dY;
      Raster24 input(g.width, g.height), expected(g.width, g.height), actual(g.width, g.height);
      ImgZoom(s, input, 24, 18, g.width, g.height);
      ImgEdge(s, input, expected, 24, 18, g.width, g.height);
      const PathChoice path = kPaths[run % 4];
      KernelBuildGuard guard(path.baseline);
      ImgEdgeFast(s, input, actual, 24, 18, g.width, g.height, path.threads);
      ASSERT_EQ(FirstDifference(expected, actual), "") << "CoefE " << c << ", area " << g.width << "x" << g.height
                                                       << " at " << g.ratio << " %, threads " << path.threads;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, SharpenParity, testing::ValuesIn(kSharpenCases),
                         [](const testing::TestParamInfo<SharpenCase>& i) { return std::string(i.param.name); });

// ------------------------------------------------------------ whole display

// Random states over every mode, checked through RenderDisplayFast against
// RenderDisplayReference on both work rasters.
TEST(DisplayParity, RandomStatesGiveTheReferenceRasters) {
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
    const PathChoice path = kPaths[run % 4];
    KernelBuildGuard guard(path.baseline);
    RenderDisplayFast(s, fastA, fastB, path.threads);
    const std::string where = "run " + std::to_string(run) + ": " + s.Hokan + ", " + s.Ave + " x" +
                              std::to_string(s.AveNum) + ", " + s.Edge + " " + std::to_string(s.CoefE) + ", ratio " +
                              std::to_string(s.ratio) + ", threads " + std::to_string(path.threads);
    ASSERT_EQ(FirstDifference(refB, fastB), "") << "shown raster B, " << where;
    ASSERT_EQ(FirstDifference(refA, fastA), "") << "work raster A, " << where;
  }
}

// Ratios the zoom controls never set still give whatever the reference
// gives, and areas or pictures without pixels pass without a fault.
TEST(DisplayParity, DegenerateInputsMatchTheReference) {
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

TEST(DisplayParity, RenderDisplayTakesTheReferenceWhenForced) {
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

// Every colour through the row kernels of both builds, in rows whose odd
// length leaves a scalar tail.
TEST(ColourParity, RowKernelsMatchTheConversionsForEveryValue) {
  constexpr int kRow = 4099;
  std::vector<std::uint8_t> bgr(3 * kRow), back(3 * kRow), Y(kRow), U(kRow), V(kRow);
  for (bool baseline : {false, true}) {
    KernelBuildGuard guard(baseline);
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
                                                         << +bgr[3 * i] << (baseline ? " baseline" : " AVX2");
        Y[i] = bgr[3 * i];
        U[i] = bgr[3 * i + 1];
        V[i] = bgr[3 * i + 2];
      }
      k.yuvToBgrRow(Y.data(), U.data(), V.data(), count, back.data());
      for (int i = 0; i < count; ++i) {
        std::uint8_t r, g, b;
        YuvToRgb(Y[i], U[i], V[i], &r, &g, &b);
        ASSERT_TRUE(back[3 * i] == b && back[3 * i + 1] == g && back[3 * i + 2] == r)
            << "YUV " << +Y[i] << "," << +U[i] << "," << +V[i] << (baseline ? " baseline" : " AVX2");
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
  for (const PathChoice& path : kPaths) {
    KernelBuildGuard guard(path.baseline);
    fast.AveY = fast.SigmaY = fast.SigmaU = fast.SigmaV = 7.5;  // an earlier picture's
    CalcAveFast(bmp, fast, path.threads);
    // Exact equality: the same doubles, not close ones.
    EXPECT_EQ(ref.AveY, fast.AveY);
    EXPECT_EQ(ref.AveU, fast.AveU);
    EXPECT_EQ(ref.AveV, fast.AveV);
    EXPECT_EQ(ref.SigmaY, fast.SigmaY);
    EXPECT_EQ(ref.SigmaU, fast.SigmaU);
    EXPECT_EQ(ref.SigmaV, fast.SigmaV);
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
