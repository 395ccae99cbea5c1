// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace morlinde::platform {

// Decimal text of an integer, "-" in front when negative.
std::string IntToStr(long long value);

// The integer written in text (optional sign, decimal digits, surrounding
// blanks allowed); raises ConvertError naming the text otherwise, also for a
// number outside the 32-bit range.
int StrToInt(std::string_view text);

// Like StrToInt, but gives fallback instead of raising.
int StrToIntDef(std::string_view text, int fallback);

// The value rounded to one decimal, fixed notation: 0 -> "0.0", -1.2 -> "-1.2".
std::string FloatToStrOneDecimal(double value);

// Elapsed time as [d.]hh:mm:ss[.fffffff], the fraction in units of 100 ns
// and shown only when non-zero: 31.25 ms -> "00:00:00.0312500".
std::string TimeSpanText(std::chrono::nanoseconds elapsed);

}  // namespace morlinde::platform
