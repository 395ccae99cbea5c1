// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace morlinde::shell {

// What the spin edits of the processing modes mean: the method name stored
// in the viewer state and the hint the spin edit shows.  The names are the
// rows of the pipeline's method tables.

// Interpolation from the window size s and the family (1 bicubic, 2 spline,
// 3 Lanczos, anything else nearest neighbour).  A window size that none of
// the family's methods has keeps the method and the size hint.
struct HokanChoice {
  std::optional<std::string_view> hokan;  // nothing: Hokan stays
  std::string hintIM;
  std::optional<std::string> hintIS;  // nothing: the hint stays
};
HokanChoice HokanFor(int s, int hokanMode);

struct NamedChoice {
  std::string_view name;
  std::string hint;
};
// Sharpening from the value of the sharpening spin edit.
NamedChoice EdgeFor(int e);
// Smoothing from the value of the smoothing spin edit.
NamedChoice AveFor(int a);

// Smoothing passes: 0 to 5 as given, anything else 0.
struct PassChoice {
  int aveNum;
  std::string hint;
};
PassChoice AveNumFor(int c);

// The hint of the slide-show interval.
std::string SpanHint(int t);

}  // namespace morlinde::shell
