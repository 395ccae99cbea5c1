// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string_view>

namespace morlinde::pipeline {

// The methods of each table, numbered as the table numbers them; the
// window size tells the 4x4 and 6x6 rows of one method apart.
enum class Interpolation { Nearest = 0, Bilinear = 1, Bicubic = 2, Lanczos2 = 3, Lanczos3 = 4, Spline = 5 };
enum class Smoothing { None = 0, MovingAverage3 = 1, MovingAverage5 = 2, Gaussian3 = 3, Gaussian5 = 4 };
enum class Sharpening { None = 0, AllDirections3 = 5, AllDirections5 = 6, AllDirectionsS5 = 7 };

// The smoothing kernels computed in integers by their binomial weights.
constexpr bool IsGaussian(Smoothing method) { return method == Smoothing::Gaussian3 || method == Smoothing::Gaussian5; }

// One row of a method table: the display name held in the viewer state, the
// method and window size the stage computes with, and the short name the
// command-line renderer accepts.
template <class Method>
struct MethodRow {
  std::string_view name;
  Method method;
  int n;
  std::string_view option;
};

template <class Method>
struct MethodChoice {
  Method method;
  int n;
};

// Interpolation methods (the values of Hokan).
inline constexpr MethodRow<Interpolation> kHokanTable[] = {
    {"最近傍補間(1x1)", Interpolation::Nearest, 1, "nearest"},
    {"バイリニア補間(2x2)", Interpolation::Bilinear, 2, "bilinear"},
    {"バイキュービック補間(4x4)", Interpolation::Bicubic, 4, "bicubic4"},
    {"バイキュービック補間(6x6)", Interpolation::Bicubic, 6, "bicubic6"},
    {"ランツォシュ補間(4x4)", Interpolation::Lanczos2, 4, "lanczos4"},
    {"ランツォシュ補間(6x6)", Interpolation::Lanczos3, 6, "lanczos6"},
    {"スプライン補間(4x4)", Interpolation::Spline, 4, "spline4"},
    {"スプライン補間(6x6)", Interpolation::Spline, 6, "spline6"},
};

// Smoothing methods (the values of Ave).
inline constexpr MethodRow<Smoothing> kAveTable[] = {
    {"平均化フィルタなし", Smoothing::None, 1, "none"},
    {"移動平均フィルタ(3x3)", Smoothing::MovingAverage3, 3, "mean3"},
    {"移動平均フィルタ(5x5)", Smoothing::MovingAverage5, 5, "mean5"},
    {"ガウシアンフィルタ(3x3)", Smoothing::Gaussian3, 3, "gauss3"},
    {"ガウシアンフィルタ(5x5)", Smoothing::Gaussian5, 5, "gauss5"},
};

// Sharpening methods (the values of Edge).
inline constexpr MethodRow<Sharpening> kEdgeTable[] = {
    {"エッジ強調なし", Sharpening::None, 1, "none"},
    {"全方向(3x3)", Sharpening::AllDirections3, 3, "all3"},
    {"全方向(5x5)", Sharpening::AllDirections5, 5, "all5"},
    {"全方向S(5x5)", Sharpening::AllDirectionsS5, 5, "alls5"},
};

template <class Method, std::size_t N>
constexpr MethodChoice<Method> LookupMethod(const MethodRow<Method> (&table)[N], std::string_view name) {
  for (const MethodRow<Method>& row : table) {
    if (row.name == name) return {row.method, row.n};
  }
  // An unknown name computes like the first row: a plain copy or the nearest pixel.
  return {table[0].method, table[0].n};
}

template <class Method, std::size_t N>
constexpr const MethodRow<Method>* FindOption(const MethodRow<Method> (&table)[N], std::string_view option) {
  for (const MethodRow<Method>& row : table) {
    if (row.option == option) return &row;
  }
  return nullptr;
}

inline constexpr MethodChoice<Interpolation> LookupHokan(std::string_view name) {
  return LookupMethod(kHokanTable, name);
}
inline constexpr MethodChoice<Smoothing> LookupAve(std::string_view name) { return LookupMethod(kAveTable, name); }

// The plain-copy name wins first, then an exactly zero strength turns any
// kernel into a copy, then the table.
inline constexpr MethodChoice<Sharpening> LookupEdge(std::string_view name, double CoefE) {
  if (name == kEdgeTable[0].name) return {Sharpening::None, 1};
  if (CoefE == 0.0) return {Sharpening::None, 1};
  return LookupMethod(kEdgeTable, name);
}

}  // namespace morlinde::pipeline
