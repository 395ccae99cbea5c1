// SPDX-License-Identifier: GPL-3.0-or-later
#include "number_text.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <string>

#include "errors.h"

namespace morlinde::platform {
namespace {

// Checks the conversions between numbers and text: strict reading of decimal integers, with an
// error or a default for bad input, and the writing of one-decimal numbers and time spans. The
// tests call the functions directly and share no state.
TEST(StrToInt, ReadsSignedDecimalsWithSurroundingBlanks) {
  EXPECT_EQ(StrToInt("187"), 187);
  EXPECT_EQ(StrToInt(" -5 "), -5);
  EXPECT_EQ(StrToInt("+20000"), 20000);
  EXPECT_EQ(StrToInt("2147483647"), INT_MAX);
  EXPECT_EQ(StrToInt("-2147483648"), INT_MIN);
}

TEST(StrToInt, RaisesAConversionErrorNamingTheText) {
  // 2147483648 is one more than INT_MAX, and 0x10 shows that hexadecimal is not read.
  for (const char* bad : {"", " ", "abc", "12a", "1 2", "-", "2147483648", "1.5", "0x10"}) {
    try {
      StrToInt(bad);
      // Reached only if StrToInt did not throw; the failure is recorded and the loop goes on to
      // the next text.
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const ConvertError& e) {
      // The quotes are part of the search, so even the empty text must appear, as ''.
      EXPECT_NE(std::string(e.what()).find(std::string("'") + bad + "'"), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(StrToIntDef("", 7), 7);
  EXPECT_EQ(StrToIntDef("3", 7), 3);
}

TEST(FloatToStrOneDecimal, RoundsToOneDecimalAsTheReadOutsShow) {
  EXPECT_EQ(FloatToStrOneDecimal(0.0), "0.0");
  EXPECT_EQ(FloatToStrOneDecimal(0.30000000000000004), "0.3");
  EXPECT_EQ(FloatToStrOneDecimal(-1.2), "-1.2");
  EXPECT_EQ(FloatToStrOneDecimal(1), "1.0");
  EXPECT_EQ(FloatToStrOneDecimal(20), "20.0");
  // Accumulated steps that miss zero by a rounding error still read as zero.
  EXPECT_EQ(FloatToStrOneDecimal(2.8e-17), "0.0");
  // Rounding alone would leave a minus sign and show -0.0.
  EXPECT_EQ(FloatToStrOneDecimal(-2.8e-17), "0.0");
  EXPECT_EQ(FloatToStrOneDecimal(2.9999999999999996), "3.0");
}

TEST(TimeSpanText, ShowsHoursMinutesSecondsAndA100NsFractionOnlyWhenPresent) {
  using namespace std::chrono;
  EXPECT_EQ(TimeSpanText(microseconds(31250)), "00:00:00.0312500");
  EXPECT_EQ(TimeSpanText(seconds(2)), "00:00:02");
  // The fraction counts units of 100 ns and is cut, not rounded: 150 ns is 1.5 units and shows as
  // 1.
  EXPECT_EQ(TimeSpanText(nanoseconds(150)), "00:00:00.0000001");
  // 25 hours are one day and one hour, and the day goes in front with a dot.
  EXPECT_EQ(TimeSpanText(hours(25) + minutes(3) + seconds(4)), "1.01:03:04");
  EXPECT_EQ(TimeSpanText(nanoseconds(0)), "00:00:00");
}

}  // namespace
}  // namespace morlinde::platform
