// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "mode_setters.h"

using namespace morlinde::shell;

namespace {

constexpr const char* kKeep = nullptr;  // the value stays as it was

// Inputs s and mode with the expected HokanChoice. hokan and hintIS may be kKeep, which stands for
// an empty optional; hintIM must be real text, since the test compares it without looking for
// null.
struct HokanRow {
  const char* name;
  int s;
  int mode;
  const char* hokan;
  const char* hintIM;
  const char* hintIS;
};
void PrintTo(const HokanRow& row, std::ostream* os) { *os << row.name; }

// In these rows sizes 0 and 2 settle the method whatever the mode: mode 9 at size 0 is still
// nearest. Under modes 1 to 3 the sizes 5, 7 and -1 change the mode hint alone, while modes 0 and
// 4 give nearest with a 1x1 window, even at size 5.
const HokanRow kHokanRows[] = {
    {"Size0AnyFamily", 0, 3, "最近傍補間(1x1)", "補間モード=最近傍補間", "窓枠サイズ=1x1"},
    {"Size0NoFamily", 0, 9, "最近傍補間(1x1)", "補間モード=最近傍補間", "窓枠サイズ=1x1"},
    {"Size2AnyFamily", 2, 2, "バイリニア補間(2x2)", "補間モード=バイリニア補間", "窓枠サイズ=2x2"},
    {"Bicubic4", 4, 1, "バイキュービック補間(4x4)", "補間モード=バイキュービック補間", "窓枠サイズ=4x4"},
    {"Bicubic6", 6, 1, "バイキュービック補間(6x6)", "補間モード=バイキュービック補間", "窓枠サイズ=6x6"},
    {"BicubicOddSizeKeeps", 5, 1, kKeep, "補間モード=バイキュービック補間", kKeep},
    {"Spline4", 4, 2, "スプライン補間(4x4)", "補間モード=スプライン補間", "窓枠サイズ=4x4"},
    {"Spline6", 6, 2, "スプライン補間(6x6)", "補間モード=スプライン補間", "窓枠サイズ=6x6"},
    {"SplineSize7Keeps", 7, 2, kKeep, "補間モード=スプライン補間", kKeep},
    {"Lanczos4", 4, 3, "ランツォシュ補間(4x4)", "補間モード=ランツォシュ補間", "窓枠サイズ=4x4"},
    {"Lanczos6", 6, 3, "ランツォシュ補間(6x6)", "補間モード=ランツォシュ補間", "窓枠サイズ=6x6"},
    {"LanczosNegativeKeeps", -1, 3, kKeep, "補間モード=ランツォシュ補間", kKeep},
    {"Family0Size4IsNearest", 4, 0, "最近傍補間(1x1)", "補間モード=最近傍補間", "窓枠サイズ=1x1"},
    {"Family4Size6IsNearest", 6, 4, "最近傍補間(1x1)", "補間モード=最近傍補間", "窓枠サイズ=1x1"},
    {"Family0Size5IsNearest", 5, 0, "最近傍補間(1x1)", "補間モード=最近傍補間", "窓枠サイズ=1x1"},
};

class HokanTable : public ::testing::TestWithParam<HokanRow> {};

TEST_P(HokanTable, MethodAndHints) {
  const HokanRow& row = GetParam();
  const HokanChoice choice = HokanFor(row.s, row.mode);
  // Both sides are pointers, so this tests for null and does not compare text. It has to come
  // before the comparison below, which would read through the null pointer.
  if (row.hokan == kKeep) {
    EXPECT_FALSE(choice.hokan.has_value());
  } else {
    // Ends the test here when the optional is empty, because the next line dereferences it.
    ASSERT_TRUE(choice.hokan.has_value());
    EXPECT_EQ(*choice.hokan, row.hokan);
  }
  EXPECT_EQ(choice.hintIM, row.hintIM);
  if (row.hintIS == kKeep) {
    EXPECT_FALSE(choice.hintIS.has_value());
  } else {
    EXPECT_EQ(choice.hintIS, std::optional<std::string>(row.hintIS));
  }
}

// The row name becomes part of the test name, so a new row needs a unique one made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Rows, HokanTable, ::testing::ValuesIn(kHokanRows),
                         [](const auto& info) { return std::string(info.param.name); });

struct NamedRow {
  const char* name;
  int value;
  const char* method;
  const char* hint;
};
void PrintTo(const NamedRow& row, std::ostream* os) { *os << row.name; }

// 0 and the unknown values share the method name but not the hint: 0 says 鮮鋭化なし, while 9 and -1
// repeat the method name.
const NamedRow kEdgeRows[] = {
    {"Zero", 0, "エッジ強調なし", "鮮鋭モード=鮮鋭化なし"},
    {"One", 1, "全方向(3x3)", "鮮鋭モード=全方向(3x3)"},
    {"Two", 2, "全方向(5x5)", "鮮鋭モード=全方向(5x5)"},
    {"Three", 3, "全方向S(5x5)", "鮮鋭モード=全方向S(5x5)"},
    {"Nine", 9, "エッジ強調なし", "鮮鋭モード=エッジ強調なし"},
    {"MinusOne", -1, "エッジ強調なし", "鮮鋭モード=エッジ強調なし"},
};

const NamedRow kAveRows[] = {
    {"One", 1, "ガウシアンフィルタ(3x3)", "平滑モード=ガウシアンフィルタ(3x3)"},
    {"Two", 2, "移動平均フィルタ(3x3)", "平滑モード=移動平均フィルタ(3x3)"},
    {"Three", 3, "ガウシアンフィルタ(5x5)", "平滑モード=ガウシアンフィルタ(5x5)"},
    {"Four", 4, "移動平均フィルタ(5x5)", "平滑モード=移動平均フィルタ(5x5)"},
    {"Zero", 0, "平均化フィルタなし", "平滑モード=平滑化なし"},
    {"Five", 5, "平均化フィルタなし", "平滑モード=平滑化なし"},
};

// GoogleTest ties rows to tests through the fixture class; with one shared class both tests would
// run on both tables.
class EdgeTable : public ::testing::TestWithParam<NamedRow> {};
class AveTable : public ::testing::TestWithParam<NamedRow> {};

TEST_P(EdgeTable, MethodAndHint) {
  const NamedChoice choice = EdgeFor(GetParam().value);
  EXPECT_EQ(choice.name, GetParam().method);
  EXPECT_EQ(choice.hint, GetParam().hint);
}

TEST_P(AveTable, MethodAndHint) {
  const NamedChoice choice = AveFor(GetParam().value);
  EXPECT_EQ(choice.name, GetParam().method);
  EXPECT_EQ(choice.hint, GetParam().hint);
}

const auto kRowName = [](const auto& info) { return std::string(info.param.name); };
INSTANTIATE_TEST_SUITE_P(Rows, EdgeTable, ::testing::ValuesIn(kEdgeRows), kRowName);
INSTANTIATE_TEST_SUITE_P(Rows, AveTable, ::testing::ValuesIn(kAveRows), kRowName);

TEST(AveNumFor, KeepsZeroToFiveAndMakesAnythingElseZero) {
  for (int c = 0; c <= 5; ++c) {
    EXPECT_EQ(AveNumFor(c).aveNum, c);
    EXPECT_EQ(AveNumFor(c).hint, "平滑回数=" + std::to_string(c) + "回");
  }
  // -1 and 6 sit just outside the kept range. They turn into 0 and not into the nearest limit, so
  // 6 does not become 5.
  for (int c : {-1, 6, 7, 100}) {
    EXPECT_EQ(AveNumFor(c).aveNum, 0) << c;
    EXPECT_EQ(AveNumFor(c).hint, "平滑回数=0回") << c;
  }
}

// Unlike the count above, a negative number reaches the text unchanged.
TEST(SpanHint, ShowsTheNumberAsGiven) {
  EXPECT_EQ(SpanHint(3), "スライドショー間隔=3秒");
  EXPECT_EQ(SpanHint(100), "スライドショー間隔=100秒");
  EXPECT_EQ(SpanHint(-5), "スライドショー間隔=-5秒");
}

}  // namespace
