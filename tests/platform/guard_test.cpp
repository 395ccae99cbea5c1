// SPDX-License-Identifier: GPL-3.0-or-later
#include <new>

#include <gtest/gtest.h>

#include "errors.h"
#include "guard.h"
#include "platform_fakes.h"
#include "raster24.h"

using morlinde::platform::RunGuarded;
using Kind = morlinde::testing::ScriptedMessages::Kind;

namespace {

// Checks that RunGuarded turns whatever a handler throws into one error message and stays silent
// when the handler succeeds. Each table row pairs a function that throws with the text the user
// must see. The tests create a ScriptedMessages first, run a handler through RunGuarded, then read
// the collected messages from its shown list.
template <typename Error>
void Throw(const char* text) {
  throw Error(text);
}

struct GuardCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table must not capture anything.
  void (*fail)();
  const char* shown;
};
void PrintTo(const GuardCase& row, std::ostream* os) { *os << row.name; }

// The first three errors are shown with their own text; std::bad_alloc and the thrown int, which
// is no std::exception, get fixed texts.
const GuardCase kCases[] = {
    {"PlatformError", [] { Throw<morlinde::platform::PlatformError>("cannot decode photo.jpg"); },
     "cannot decode photo.jpg"},
    {"ConvertError", [] { Throw<morlinde::platform::ConvertError>("'abc' is not a valid integer value"); },
     "'abc' is not a valid integer value"},
    {"RasterSizeError", [] { Throw<morlinde::RasterSizeError>("raster too large"); }, "raster too large"},
    {"BadAlloc", [] { throw std::bad_alloc(); }, "Out of memory."},
    {"NoStdException", [] { throw 42; }, "An unknown error ended the action."},
};

class GuardTable : public ::testing::TestWithParam<GuardCase> {};

TEST_P(GuardTable, ShowsTheErrorAndKeepsWhatTheHandlerChanged) {
  morlinde::testing::ScriptedMessages messages;
  int changed = 0;
  RunGuarded([&] {
    // Set to 1 before the throw and to 2 after it: a final 1 proves that the handler started, was
    // cut short and had its change kept.
    changed = 1;
    GetParam().fail();
    changed = 2;
  });
  EXPECT_EQ(changed, 1);
  // This has to stop the test on failure, since the next lines read shown[0].
  ASSERT_EQ(messages.shown.size(), 1u);
  EXPECT_EQ(messages.shown[0].kind, Kind::Error);
  EXPECT_EQ(messages.shown[0].text, QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Errors, GuardTable, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Guard, AHandlerThatSucceedsShowsNothing) {
  morlinde::testing::ScriptedMessages messages;
  bool ran = false;
  RunGuarded([&] { ran = true; });
  EXPECT_TRUE(ran);
  EXPECT_TRUE(messages.shown.empty());
}

}  // namespace
