// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <utility>

#include "methods.h"
#include "pixel_test_support.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::PrintTo;
using morlinde::testing::RowName;

// Checks that the lookups for resampling, smoothing and sharpening turn a display name into the
// right method number and window size. Each table row names a stage, and that stage picks which
// lookup receives the text; the result is reduced to a pair of ints, so one test body serves three
// different enumerations. Rows with empty or unrecognised text pin the fallback, method 0 with
// window 1.
enum class Stage { kZoom, kSmooth, kSharpen };

// Rows are built by position, so the order of the fields must match the initialisers in the table
// below.
struct NameRow {
  // Becomes part of the test's name through RowName, so it must be unique within the table.
  const char* name;
  Stage stage;
  const char* text;
  double coefE;  // sharpening only
  // Meaningful only together with the stage: 3 is the 4x4 Lanczos for zoom but the 3x3 Gaussian
  // for smoothing.
  int method;
  // Side of the square window, so "(6x6)" gives 6; plain copies and fallbacks have 1.
  int n;
};

class MethodNames : public ::testing::TestWithParam<NameRow> {};

TEST_P(MethodNames, MethodAndWindow) {
  const NameRow& row = GetParam();
  // The tables' own numbers: each stage's enumeration keeps them.
  const auto numbered = [](auto choice) { return std::pair{static_cast<int>(choice.method), choice.n}; };
  // Starts as {0, 0}; since no row expects a window of 0, a stage without a case below would fail
  // instead of passing unnoticed.
  std::pair<int, int> m;
  switch (row.stage) {
    case Stage::kZoom:
      m = numbered(LookupHokan(row.text));
      break;
    case Stage::kSmooth:
      m = numbered(LookupAve(row.text));
      break;
    case Stage::kSharpen:
      // Strength takes part in the choice here: at exactly 0.0 a known kernel name still yields
      // {0, 1}, while 1e-300 keeps {5, 3}, so a tolerance around zero would break All3AtTiny.
      m = numbered(LookupEdge(row.text, row.coefE));
      break;
  }
  EXPECT_EQ(m.first, row.method) << row.text;
  EXPECT_EQ(m.second, row.n) << row.text;
}

// Matching is exact: a capital X in "(4X4)" or a multiplication sign in "(3×3)" is enough to reach
// the fallback.
INSTANTIATE_TEST_SUITE_P(Tables, MethodNames,
                         ::testing::Values(NameRow{"Nearest", Stage::kZoom, "最近傍補間(1x1)", 0, 0, 1},
                                           NameRow{"Linear", Stage::kZoom, "バイリニア補間(2x2)", 0, 1, 2},
                                           NameRow{"Cubic4", Stage::kZoom, "バイキュービック補間(4x4)", 0, 2, 4},
                                           NameRow{"Cubic6", Stage::kZoom, "バイキュービック補間(6x6)", 0, 2, 6},
                                           NameRow{"Lanczos4", Stage::kZoom, "ランツォシュ補間(4x4)", 0, 3, 4},
                                           NameRow{"Lanczos6", Stage::kZoom, "ランツォシュ補間(6x6)", 0, 4, 6},
                                           NameRow{"Spline4", Stage::kZoom, "スプライン補間(4x4)", 0, 5, 4},
                                           NameRow{"Spline6", Stage::kZoom, "スプライン補間(6x6)", 0, 5, 6},
                                           NameRow{"ZoomEmpty", Stage::kZoom, "", 0, 0, 1},
                                           NameRow{"ZoomHalfWidthDigitsOnly", Stage::kZoom, "バイキュービック補間(4X4)",
                                                   0, 0, 1},
                                           NameRow{"SmoothNone", Stage::kSmooth, "平均化フィルタなし", 0, 0, 1},
                                           NameRow{"Mean3", Stage::kSmooth, "移動平均フィルタ(3x3)", 0, 1, 3},
                                           NameRow{"Mean5", Stage::kSmooth, "移動平均フィルタ(5x5)", 0, 2, 5},
                                           NameRow{"Gauss3", Stage::kSmooth, "ガウシアンフィルタ(3x3)", 0, 3, 3},
                                           NameRow{"Gauss5", Stage::kSmooth, "ガウシアンフィルタ(5x5)", 0, 4, 5},
                                           NameRow{"SmoothUnknown", Stage::kSmooth, "gauss3", 0, 0, 1},
                                           NameRow{"SharpenNone", Stage::kSharpen, "エッジ強調なし", 1.0, 0, 1},
                                           NameRow{"All3", Stage::kSharpen, "全方向(3x3)", 1.0, 5, 3},
                                           NameRow{"All5", Stage::kSharpen, "全方向(5x5)", -3.0, 6, 5},
                                           NameRow{"AllS5", Stage::kSharpen, "全方向S(5x5)", 20.0, 7, 5},
                                           NameRow{"All3AtZero", Stage::kSharpen, "全方向(3x3)", 0.0, 0, 1},
                                           NameRow{"AllS5AtZero", Stage::kSharpen, "全方向S(5x5)", 0.0, 0, 1},
                                           NameRow{"All3AtTiny", Stage::kSharpen, "全方向(3x3)", 1e-300, 5, 3},
                                           NameRow{"SharpenUnknown", Stage::kSharpen, "全方向(3×3)", 1.0, 0, 1}),
                         RowName<NameRow>);

}  // namespace
}  // namespace morlinde::pipeline
