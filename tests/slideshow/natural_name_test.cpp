// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>
#include <ostream>

#include <algorithm>
#include <string>
#include <vector>

#include "natural_name.h"

using morlinde::slideshow::NaturalNameLess;

// Checks the order that NaturalNameLess gives to file names. A table of pairs feeds one
// parameterized test, which asks the comparison in both directions, so a row fails when the two
// names tie as well as when they come out reversed. Further tests hold the comparison to the
// ordering rules std::sort relies on, then sort a whole list and compare the result.
struct OrderCase {
  std::string name;
  std::string first;
  std::string second;  // strictly after first
};

// Rows print as their name when a case fails.
void PrintTo(const OrderCase& row, std::ostream* os) { *os << row.name; }

class NaturalOrder : public ::testing::TestWithParam<OrderCase> {};

TEST_P(NaturalOrder, FirstComesBeforeSecond) {
  const OrderCase& c = GetParam();
  EXPECT_TRUE(NaturalNameLess(c.first, c.second));
  EXPECT_FALSE(NaturalNameLess(c.second, c.first));
}

// Comparing byte by byte would fail the first row: '1' sorts before '2', so img10.jpg would come
// ahead of img2.jpg.
const OrderCase kOrders[] = {
    {"NumbersByValue", "img2.jpg", "img10.jpg"},
    {"NumbersByValueInTheMiddle", "scan9b.png", "scan10a.png"},
    {"LetterCaseIgnored", "a.jpg", "B.png"},
    {"LetterCaseIgnoredTheOtherWay", "A.jpg", "b.png"},
    {"SameNameUpperCaseFirst", "B.png", "b.png"},
    {"EqualValueLeadingZeroFirst", "img01.jpg", "img1.jpg"},
    {"EqualValueThenTheRest", "img002a.jpg", "img2b.jpg"},
    {"PrefixFirst", "img", "img1"},
    {"ShorterNumberRunFirst", "a1", "a1b"},
    {"NumbersLongerThan64Bits", "p99999999999999999999.gif", "p100000000000000000000.gif"},
    {"DigitsBeforeLetters", "1a", "a1"},
    {"DotBeforeLetters", ".hidden.gif", "a.jpg"},
    {"BlankBeforeDigits", "file 9", "file10"},
    {"UnderscoreBeforeLetters", "a_b", "aB"},
    {"NonAsciiAfterAscii", "z.jpg", "\xC3\xA4.jpg"},
    {"ExtensionDecidesLast", "photo.gif", "photo.jpg"},
};

// GoogleTest appends the row's name to the test's name, so each must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Table, NaturalOrder, ::testing::ValuesIn(kOrders),
                         [](const auto& info) { return info.param.name; });

TEST(NaturalNameLess, NoNameComesBeforeItself) {
  for (const char* name : {"", "a", "img01", "B.png", "007"}) EXPECT_FALSE(NaturalNameLess(name, name));
}

// std::sort needs a strict weak ordering; with the exact-name tie-break it
// must even be total.  Check every pair and triple of a mixed sample.
TEST(NaturalNameLess, IsAStrictTotalOrderOnASample) {
  const std::vector<std::string> names{"",   "0",  "00",  "1",   "01",  "a",    "A",     "a0",    "a00",
                                       "a1", "A1", "a01", "a1b", "a10", "a9",   "a_",    "a.",    "a-1",
                                       "b",  "B",  "1a",  "10",  "9",   "img2", "IMG02", "img2x", "\xC3\xA4"};
  for (const auto& a : names) {
    for (const auto& b : names) {
      if (a == b) continue;
      // Exactly one direction may hold. Two false answers would be a tie between different names
      // such as "1" and "01", two true ones a contradiction.
      EXPECT_NE(NaturalNameLess(a, b), NaturalNameLess(b, a)) << a << " / " << b;
      for (const auto& c : names) {
        if (NaturalNameLess(a, b) && NaturalNameLess(b, c)) {
          EXPECT_TRUE(NaturalNameLess(a, c)) << a << " < " << b << " < " << c;
        }
      }
    }
  }
}

TEST(NaturalNameLess, SortsAFolderTheWayAViewerShowsIt) {
  // The input mixes the rules: IMG1.png goes before img02.jpg because 1 is less than 2 whatever
  // the case, and img02.jpg before img2.jpg because equal values put the leading zero first.
  std::vector<std::string> names{"img10.jpg", "d.gif", "IMG1.png", "b.PNG", "img2.jpg", "c.txt", "a.jpg", "img02.jpg"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalNameLess(a, b); });
  const std::vector<std::string> expected{"a.jpg",    "b.PNG",     "c.txt",    "d.gif",
                                          "IMG1.png", "img02.jpg", "img2.jpg", "img10.jpg"};
  EXPECT_EQ(names, expected);
}
