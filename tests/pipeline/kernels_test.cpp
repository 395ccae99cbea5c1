// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "kernels.h"
#include "pixel_test_support.h"

namespace morlinde::pipeline {
namespace {

using morlinde::testing::PrintTo;
using morlinde::testing::RowName;

// ---------------------------------------------------------------------------
// Lanczos tables.

struct TableRow {
  const char* name;
  // Distance in hundredths: 150 stands for 1.5. The rows also pass -1 and 400, just outside the 0
  // to 399 that the sweep further down covers.
  int index;
  double sinc2;
  double sinc3;
};

class LanczosTable : public ::testing::TestWithParam<TableRow> {};

TEST_P(LanczosTable, TellingRow) {
  const TableRow& row = GetParam();
  // Exact equality works because the table is expected to hold the very doubles that the
  // six-decimal literals give; recomputing the sines at run time would fail here.
  EXPECT_EQ(sinc2(row.index), row.sinc2) << "sinc2(" << row.index << ")";
  EXPECT_EQ(sinc3(row.index), row.sinc3) << "sinc3(" << row.index << ")";
}

// The rows sit where a slip by one index would show: the peak, both sides of each zero crossing,
// the ends of the two windows (200 and 300), and the indices outside the table, which must read as
// 0. At150, for example, is sin(1.5 pi)/(1.5 pi) = -0.212207 times sin(0.75 pi)/(0.75 pi) =
// 0.300105, giving -0.063684 for sinc2.
INSTANTIATE_TEST_SUITE_P(Rows, LanczosTable,
                         ::testing::Values(TableRow{"At0", 0, 1.0, 1.0},                  //
                                           TableRow{"At1", 1, 0.999794, 0.999817},        //
                                           TableRow{"At50", 50, 0.573159, 0.607927},      //
                                           TableRow{"At99", 99, 0.006494, 0.008385},      //
                                           TableRow{"At100", 100, 0.0, 0.0},              //
                                           TableRow{"At101", 101, -0.006239, -0.008154},  //
                                           TableRow{"At150", 150, -0.063684, -0.135095},  //
                                           TableRow{"At199", 199, -0.000025, -0.0021},    //
                                           TableRow{"At200", 200, 0.0, 0.0},              //
                                           TableRow{"At201", 201, 0.0, 0.002034},         //
                                           TableRow{"At250", 250, 0.0, 0.024317},         //
                                           TableRow{"At299", 299, 0.0, 0.000011},         //
                                           TableRow{"At300", 300, 0.0, 0.0},              //
                                           TableRow{"At399", 399, 0.0, 0.0},              //
                                           TableRow{"BelowRange", -1, 0.0, 0.0},          //
                                           TableRow{"AboveRange", 400, 0.0, 0.0}),
                         RowName<TableRow>);

// Reference window of half-width a, for distances x >= 0 only: a negative x would not be cut off
// at -a.
double Lanczos(double x, double a) {
  if (x >= a) return 0.0;
  // The quotients below would be 0/0 here, and a NaN fails every comparison.
  if (x == 0.0) return 1.0;
  const double px = std::numbers::pi * x;
  return (std::sin(px) / px) * (std::sin(px / a) / (px / a));
}

// Three checks that complement one another: close to the formula, no digits beyond the sixth
// decimal, and exact zeros past each window.
TEST(LanczosTable, EveryEntryIsTheKernelRoundedToSixDecimals) {
  for (int i = 0; i < 400; ++i) {
    const double x = i / 100.0;
    // Rounding to six decimals moves a value by at most half a unit, 5e-7; the slight excess
    // leaves room for ties and for error in the computed sine.
    EXPECT_NEAR(sinc2(i), Lanczos(x, 2.0), 5.0000001e-7) << "sinc2 at index " << i;
    EXPECT_NEAR(sinc3(i), Lanczos(x, 3.0), 5.0000001e-7) << "sinc3 at index " << i;
    for (const double v : {sinc2(i), sinc3(i)}) {
      // Scaled by a million, a six-decimal value is whole up to double rounding, hence a small
      // tolerance instead of equality.
      EXPECT_NEAR(v * 1e6, std::round(v * 1e6), 1e-6) << "index " << i << " holds more than six decimals: " << v;
    }
  }
  // The tolerances above would let a tiny residue through; past the window the entry has to be
  // exactly 0.
  for (int i = 200; i < 400; ++i) EXPECT_EQ(sinc2(i), 0.0) << "sinc2 at index " << i;
  for (int i = 300; i < 400; ++i) EXPECT_EQ(sinc3(i), 0.0) << "sinc3 at index " << i;
}

// ---------------------------------------------------------------------------
// Interpolation weights.

using enum Interpolation;

struct KernelRow {
  const char* name;
  Interpolation method;
  int n;
  bool wholeDistancesExact;  // weight 1 at distance 0 and 0 at every other whole distance
};

class WholeDistances : public ::testing::TestWithParam<KernelRow> {};

TEST_P(WholeDistances, WeightsAtWholeDistances) {
  const KernelRow& row = GetParam();
  const int reach = row.n / 2;  // whole distances that a block of n taps meets
  if (row.wholeDistancesExact) {
    EXPECT_EQ(CalcW(row.method, row.n, 0.0), 1.0);
    // For n = 4 this checks distances 1 and 2, the latter being the outermost tap of a block at a
    // whole position.
    for (int d = 1; d <= reach; ++d) EXPECT_EQ(CalcW(row.method, row.n, d), 0.0) << "distance " << d;
  } else {
    // The taps of a block at a whole position add up to just under 1, which
    // is why uniform areas come out one lower.
    double sum = 0.0;
    // The taps lie at offsets 1 - n/2 to n/2 from the base pixel. With n = 4 that is -1, 0, 1, 2,
    // so the distances are 1, 0, 1, 2; the trailing 0.0 is the fractional position.
    for (int k = 0; k < row.n; ++k) sum += CalcW(row.method, row.n, std::fabs(k + 1 - row.n / 2 - 0.0));
    EXPECT_LT(sum, 1.0);
    // The shortfall may only be rounding error; a wrong coefficient would miss by far more.
    EXPECT_GT(sum, 1.0 - 1e-14);
  }
}

INSTANTIATE_TEST_SUITE_P(Kernels, WholeDistances,
                         ::testing::Values(KernelRow{"Linear", Bilinear, 2, true},    //
                                           KernelRow{"Cubic4", Bicubic, 4, true},     //
                                           KernelRow{"Cubic6", Bicubic, 6, false},    //
                                           KernelRow{"Lanczos4", Lanczos2, 4, true},  //
                                           KernelRow{"Lanczos6", Lanczos3, 6, true},  //
                                           KernelRow{"Spline4", Spline, 4, false}),   //
                         RowName<KernelRow>);

// The polynomial pieces as the kernel definitions give them: coefficients
// as fractions, ranges tested from the nearest piece outwards.
struct Fraction {
  double num, den;
  double value() const { return num / den; }  // the double nearest to num/den
};

struct Piece {
  double upTo;  // the piece holds for x <= upTo (after the pieces before it)
  Fraction a3, a2, a1, a0;
};

struct PolynomialRow {
  const char* name;
  Interpolation method;
  int n;
  Piece pieces[3];
  // Entries of pieces from count on are zero-filled and must not be evaluated: their denominators
  // are 0.
  int count;
};

// ((a3 x) x) x + (a2 x) x, then + a1 x, then + a0: the one grouping whose
// rounding the pictures show.
double Stated(const Piece& p, double x) {
  // Floating-point addition and multiplication are not associative, so the parentheses are part of
  // the expected result. Simplifying them changes last bits and breaks the exact comparison.
  return ((((p.a3.value() * x) * x) * x + (p.a2.value() * x) * x) + p.a1.value() * x) + p.a0.value();
}

// Equal to Stated in exact arithmetic but rounded differently; it serves only to prove that the
// test can notice a changed grouping.
double Horner(const Piece& p, double x) {
  return ((p.a3.value() * x + p.a2.value()) * x + p.a1.value()) * x + p.a0.value();
}

class Polynomial : public ::testing::TestWithParam<PolynomialRow> {};

TEST_P(Polynomial, BitExactInStatedGrouping) {
  const PolynomialRow& row = GetParam();
  const double end = row.pieces[row.count - 1].upTo;
  int hornerDiffers = 0;
  // Thousandths and sevenths up to half a unit beyond the last piece.
  for (double den : {1000.0, 7.0}) {
    for (int i = 0; i / den <= end + 0.5; ++i) {
      const double x = i / den;
      // Beyond the last piece no branch matches and 0 stays expected, so the extra half unit also
      // checks the cut-off.
      double expected = 0.0, horner = 0.0;
      for (int k = 0; k < row.count; ++k) {
        // A distance on a boundary belongs to the nearer piece: x = 1 uses the first one.
        if (x <= row.pieces[k].upTo) {
          expected = Stated(row.pieces[k], x);
          horner = Horner(row.pieces[k], x);
          break;
        }
      }
      ASSERT_EQ(CalcW(row.method, row.n, x), expected) << "x = " << x;
      if (horner != expected) ++hornerDiffers;
    }
  }
  // The grid is fine enough to tell the grouping apart.
  EXPECT_GT(hornerDiffers, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Kernels, Polynomial,
    ::testing::Values(
        PolynomialRow{
            "Cubic4", Bicubic, 4, {{1, {3, 2}, {-5, 2}, {0, 1}, {1, 1}}, {2, {-1, 2}, {5, 2}, {-4, 1}, {2, 1}}}, 2},
        PolynomialRow{"Cubic6",
                      Bicubic,
                      6,
                      {{1, {4, 3}, {-7, 3}, {0, 1}, {1, 1}},
                       {2, {-7, 12}, {3, 1}, {-59, 12}, {5, 2}},
                       {3, {1, 12}, {-2, 3}, {7, 4}, {-3, 2}}},
                      3},
        PolynomialRow{
            "Spline4", Spline, 4, {{1, {1, 1}, {-9, 5}, {-1, 5}, {1, 1}}, {2, {-1, 3}, {9, 5}, {-46, 15}, {8, 5}}}, 2},
        PolynomialRow{"Spline6",
                      Spline,
                      6,
                      {{1, {13, 11}, {-453, 209}, {-3, 209}, {1, 1}},
                       {2, {-6, 11}, {612, 209}, {-1038, 209}, {540, 209}},
                       {3, {1, 11}, {-159, 209}, {434, 209}, {-384, 209}}},
                      3}),
    RowName<PolynomialRow>);

TEST(CalcW, LinearIsOneMinusDistance) {
  // The grid runs past distance 1 on purpose: the linear weight is not clamped, so 1.5 gives -0.5.
  for (int i = 0; i <= 1500; ++i) EXPECT_EQ(CalcW(Bilinear, 2, i / 1000.0), 1.0 - i / 1000.0) << "x = " << i / 1000.0;
}

TEST(CalcW, LanczosCutsTheDistanceDownToHundredths) {
  EXPECT_EQ(CalcW(Lanczos2, 4, 0.257), sinc2(25));
  // Rounding to the nearest hundredth would pick index 100, whose weight is 0, instead of 99.
  EXPECT_EQ(CalcW(Lanczos2, 4, 0.999), sinc2(99));
  EXPECT_EQ(CalcW(Lanczos3, 6, 1.509), sinc3(150));
  EXPECT_EQ(CalcW(Lanczos3, 6, 2.5), sinc3(250));
  EXPECT_EQ(CalcW(Lanczos2, 4, 2.5), 0.0);
}

TEST(CalcW, ZeroBeyondTheWindow) {
  // The cubic and spline windows end at n/2, so just past 2 or 3 the weight must be 0 and not the
  // last polynomial carried on.
  EXPECT_EQ(CalcW(Bicubic, 4, 2.01), 0.0);
  EXPECT_EQ(CalcW(Bicubic, 6, 3.01), 0.0);
  EXPECT_EQ(CalcW(Spline, 4, 2.01), 0.0);
  EXPECT_EQ(CalcW(Spline, 6, 3.01), 0.0);
}

TEST(CalcW, HalfwayWeights) {
  // Cubic convolution with a = -1/2 at 0.5 and 1.5: 9/16 and -1/16, exact in
  // binary; linear at 0.25 is 0.75.
  EXPECT_EQ(CalcW(Bicubic, 4, 0.5), 0.5625);
  EXPECT_EQ(CalcW(Bicubic, 4, 1.5), -0.0625);
  EXPECT_EQ(CalcW(Bilinear, 2, 0.25), 0.75);
  // Spline16 at 0.5: 1/8 - 9/20 - 1/10 + 1 = 0.575, to within the
  // coefficients' rounding.
  EXPECT_NEAR(CalcW(Spline, 4, 0.5), 0.575, 1e-15);
}

}  // namespace
}  // namespace morlinde::pipeline
