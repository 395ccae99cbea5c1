// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string_view>

namespace morlinde::platform {

// The number rules of a spin edit, apart from any widget.  A handler sees
// the number typed, also outside the range; only the arrows and leaving the
// control keep the value within it.
struct SpinRange {
  int min;
  int max;
  int step;
};

// The integer written in the text, or the minimum when the text holds none.
int SpinValueOfText(std::string_view text, const SpinRange& range);

// The range's nearer bound for a value outside it; the value itself inside.
// A range whose bounds are equal does not limit at all.
int SpinClamp(int value, const SpinRange& range);

// The value after one press of an arrow (direction +1 or -1).
int SpinStepped(std::string_view text, int direction, const SpinRange& range);

// The text that replaces the typed one when the control loses the focus, or
// nothing when the text stays (inside the range, or no integer at all).
std::optional<int> SpinValueOnExit(std::string_view text, const SpinRange& range);

}  // namespace morlinde::platform
