// SPDX-License-Identifier: GPL-3.0-or-later
#include "spin_value.h"

#include <climits>

#include "number_text.h"

namespace morlinde::platform {

// Reads a spin edit's text as an integer and keeps it to the range; stepping and leaving the
// control both parse first and clamp last, so text without an integer counts as the minimum.
int SpinValueOfText(std::string_view text, const SpinRange& range) { return StrToIntDef(text, range.min); }

int SpinClamp(int value, const SpinRange& range) {
  if (range.min == range.max) return value;
  if (value < range.min) return range.min;
  if (value > range.max) return range.max;
  return value;
}

int SpinStepped(std::string_view text, int direction, const SpinRange& range) {
  // Widened so that a typed value near the integer limits cannot overflow.
  const long long next =
      static_cast<long long>(SpinValueOfText(text, range)) + static_cast<long long>(direction) * range.step;
  // Cut to int before clamping, since equal bounds switch SpinClamp off: 2147483647 stepped up by
  // 1 stays 2147483647.
  const int bounded = next > INT_MAX ? INT_MAX : next < INT_MIN ? INT_MIN : static_cast<int>(next);
  return SpinClamp(bounded, range);
}

std::optional<int> SpinValueOnExit(std::string_view text, const SpinRange& range) {
  const int value = SpinValueOfText(text, range);
  const int clamped = SpinClamp(value, range);
  if (clamped == value) return std::nullopt;
  return clamped;
}

}  // namespace morlinde::platform
