#pragma once

#include <string_view>

namespace morlinde::pipeline {

// One row of a method table: the display name held in the viewer state, the
// method number and window size the stage computes with, and the short name
// the command-line renderer accepts.
struct MethodRow {
  std::string_view name;
  int method;
  int n;
  std::string_view option;
};

struct MethodChoice {
  int method;
  int n;
};

// Interpolation methods (the values of Hokan).
inline constexpr MethodRow kHokanTable[] = {
    {"最近傍補間(1x1)", 0, 1, "nearest"},
    {"バイリニア補間(2x2)", 1, 2, "bilinear"},
    {"バイキュービック補間(4x4)", 2, 4, "bicubic4"},
    {"バイキュービック補間(6x6)", 2, 6, "bicubic6"},
    {"ランツォシュ補間(4x4)", 3, 4, "lanczos4"},
    {"ランツォシュ補間(6x6)", 4, 6, "lanczos6"},
    {"スプライン補間(4x4)", 5, 4, "spline4"},
    {"スプライン補間(6x6)", 5, 6, "spline6"},
};

// Smoothing methods (the values of Ave).
inline constexpr MethodRow kAveTable[] = {
    {"平均化フィルタなし", 0, 1, "none"},        {"移動平均フィルタ(3x3)", 1, 3, "mean3"},
    {"移動平均フィルタ(5x5)", 2, 5, "mean5"},    {"ガウシアンフィルタ(3x3)", 3, 3, "gauss3"},
    {"ガウシアンフィルタ(5x5)", 4, 5, "gauss5"},
};

// Sharpening methods (the values of Edge).
inline constexpr MethodRow kEdgeTable[] = {
    {"エッジ強調なし", 0, 1, "none"},
    {"全方向(3x3)", 5, 3, "all3"},
    {"全方向(5x5)", 6, 5, "all5"},
    {"全方向S(5x5)", 7, 5, "alls5"},
};

template <std::size_t N>
constexpr MethodChoice LookupMethod(const MethodRow (&table)[N], std::string_view name) {
  for (const MethodRow& row : table) {
    if (row.name == name) return {row.method, row.n};
  }
  return {0, 1};  // an unknown name computes like the first row: a plain copy or the nearest pixel
}

template <std::size_t N>
constexpr const MethodRow* FindOption(const MethodRow (&table)[N], std::string_view option) {
  for (const MethodRow& row : table) {
    if (row.option == option) return &row;
  }
  return nullptr;
}

inline constexpr MethodChoice LookupHokan(std::string_view name) { return LookupMethod(kHokanTable, name); }
inline constexpr MethodChoice LookupAve(std::string_view name) { return LookupMethod(kAveTable, name); }

// The plain-copy name wins first, then an exactly zero strength turns any
// kernel into a copy, then the table.
inline constexpr MethodChoice LookupEdge(std::string_view name, double CoefE) {
  if (name == kEdgeTable[0].name) return {0, 1};
  if (CoefE == 0.0) return {0, 1};
  return LookupMethod(kEdgeTable, name);
}

}  // namespace morlinde::pipeline
