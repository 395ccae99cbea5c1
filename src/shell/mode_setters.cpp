// SPDX-License-Identifier: GPL-3.0-or-later
#include "mode_setters.h"

#include "methods.h"
#include "number_text.h"

namespace morlinde::shell {

namespace {

using pipeline::MethodRow;

// An option the table lacks yields the first row instead of an error, so a misspelt option goes
// unnoticed. The table is taken by reference, so the returned row is the table's own and not a
// copy.
template <class Method, std::size_t N>
constexpr const MethodRow<Method>& Row(const MethodRow<Method> (&table)[N], std::string_view option) {
  const MethodRow<Method>* row = pipeline::FindOption(table, option);
  return row ? *row : table[0];
}

using HokanRow = MethodRow<pipeline::Interpolation>;

// The family part of a method name: "バイキュービック補間(4x4)" -> "バイキュービック補間".
std::string_view FamilyOf(const HokanRow& row) { return row.name.substr(0, row.name.find('(')); }

// The window is square: n = 4 gives "4x4".
std::string WindowOf(const HokanRow& row) { return platform::IntToStr(row.n) + "x" + platform::IntToStr(row.n); }

// The full name goes to the state, while the hints split it: for "バイキュービック補間(4x4)" with n = 4 they
// end in "バイキュービック補間" and "4x4".
HokanChoice Chosen(const HokanRow& row) {
  return {row.name, "補間モード=" + std::string(FamilyOf(row)), "窓枠サイズ=" + WindowOf(row)};
}

// One interpolation family: the value of SpinEdit_IM and its options for window sizes 4 and 6.
struct Family {
  int mode;
  std::string_view option4;
  std::string_view option6;
};
constexpr Family kFamilies[] = {
    {1, "bicubic4", "bicubic6"},
    {2, "spline4", "spline6"},
    {3, "lanczos4", "lanczos6"},
};

}  // namespace

// Sizes 0 and 2 are settled before the family is looked at. (4, 2) gives "spline4", and (5, 1)
// changes only the family hint.
HokanChoice HokanFor(int s, int hokanMode) {
  using pipeline::kHokanTable;
  if (s == 0) return Chosen(Row(kHokanTable, "nearest"));
  if (s == 2) return Chosen(Row(kHokanTable, "bilinear"));
  for (const Family& family : kFamilies) {
    if (family.mode != hokanMode) continue;
    if (s == 4) return Chosen(Row(kHokanTable, family.option4));
    if (s == 6) return Chosen(Row(kHokanTable, family.option6));
    // Only the family is renamed; the method and its window stay.
    return {std::nullopt, "補間モード=" + std::string(FamilyOf(Row(kHokanTable, family.option4))), std::nullopt};
  }
  // Reached only when no family has this mode, whatever the remaining size.
  return Chosen(Row(kHokanTable, "nearest"));
}

NamedChoice EdgeFor(int e) {
  using pipeline::kEdgeTable;
  const auto& none = Row(kEdgeTable, "none");
  switch (e) {
    // Stores the same name as the default case; only the hint differs.
    case 0:
      return {none.name, "鮮鋭モード=鮮鋭化なし"};
    case 1:
      return {Row(kEdgeTable, "all3").name, "鮮鋭モード=" + std::string(Row(kEdgeTable, "all3").name)};
    case 2:
      return {Row(kEdgeTable, "all5").name, "鮮鋭モード=" + std::string(Row(kEdgeTable, "all5").name)};
    case 3:
      return {Row(kEdgeTable, "alls5").name, "鮮鋭モード=" + std::string(Row(kEdgeTable, "alls5").name)};
    default:
      return {none.name, "鮮鋭モード=" + std::string(none.name)};
  }
}

NamedChoice AveFor(int a) {
  using pipeline::kAveTable;
  // Odd values are the Gaussian filters, even values the moving averages.
  std::string_view option;
  switch (a) {
    case 1:
      option = "gauss3";
      break;
    case 2:
      option = "mean3";
      break;
    case 3:
      option = "gauss5";
      break;
    case 4:
      option = "mean5";
      break;
    // Returns at once, so option is set whenever the lookup below is reached.
    default:
      return {Row(kAveTable, "none").name, "平滑モード=平滑化なし"};
  }
  const auto& row = Row(kAveTable, option);
  return {row.name, "平滑モード=" + std::string(row.name)};
}

PassChoice AveNumFor(int c) {
  // Not clamped to the nearest end: 7 gives 0, not 5. The hint is built from the result, so it
  // shows the count that is stored.
  const int passes = (c >= 0 && c <= 5) ? c : 0;
  return {passes, "平滑回数=" + platform::IntToStr(passes) + "回"};
}

// The value is shown unchecked; 3 gives "スライドショー間隔=3秒".
std::string SpanHint(int t) { return "スライドショー間隔=" + platform::IntToStr(t) + "秒"; }

}  // namespace morlinde::shell
