// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_text.h"

#include <cerrno>
#include <cinttypes>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "errors.h"

namespace morlinde::platform {

// Converts between numbers and their display text. StrToInt() and StrToIntDef() share ParseInt()
// and differ only in how they treat its failure: one throws, the other gives the fallback.
std::string IntToStr(long long value) { return std::to_string(value); }

namespace {

// Leaves `out` untouched on failure. Blanks are trimmed at both ends only, so "- 5" and "1 2" are
// refused.
bool ParseInt(std::string_view text, int& out) {
  std::size_t i = 0, end = text.size();
  while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t')) --end;
  if (i == end) return false;
  bool negative = false;
  if (text[i] == '+' || text[i] == '-') {
    negative = text[i] == '-';
    ++i;
  }
  // A sign with no digit after it is no number.
  if (i == end) return false;
  long long value = 0;
  for (; i < end; ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Checked at each digit, so that a long text cannot overflow the long long. The limit is one
    // above INT_MAX to let the magnitude of INT_MIN through: "-2147483648" is accepted, while
    // "2147483648" passes here and fails the final range check.
    if (value > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return false;
  out = static_cast<int>(value);
  return true;
}

}  // namespace

int StrToInt(std::string_view text) {
  int value = 0;
  if (!ParseInt(text, value)) {
    throw ConvertError("'" + std::string(text) + "' is not a valid integer value");
  }
  return value;
}

int StrToIntDef(std::string_view text, int fallback) {
  int value = 0;
  return ParseInt(text, value) ? value : fallback;
}

std::string FloatToStrOneDecimal(double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.1f", value);
  std::string text = buf;
  // A value that rounds to zero shows without a minus sign.
  if (text == "-0.0") text = "0.0";
  return text;
}

std::string TimeSpanText(std::chrono::nanoseconds elapsed) {
  // Anything below 100 ns is cut off, not rounded. For 90061.5 s the seconds split into 1 day, 25
  // % 24 = 1 hour, 1501 % 60 = 1 minute and 1 second, with a fraction of 5000000:
  // "1.01:01:01.5000000".
  const long long ticks = elapsed.count() / 100;  // units of 100 ns
  const long long totalSeconds = ticks / 10'000'000;
  const long long fraction = ticks % 10'000'000;
  const long long days = totalSeconds / 86400;
  const long long hours = totalSeconds / 3600 % 24;
  const long long minutes = totalSeconds / 60 % 60;
  const long long seconds = totalSeconds % 60;
  char buf[64];
  std::string text;
  if (days > 0) text += std::to_string(days) + ".";
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld", hours, minutes, seconds);
  text += buf;
  if (fraction != 0) {
    std::snprintf(buf, sizeof buf, ".%07lld", fraction);
    text += buf;
  }
  return text;
}

}  // namespace morlinde::platform
