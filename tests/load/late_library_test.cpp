// SPDX-License-Identifier: GPL-3.0-or-later
#include "late_library.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "decode_error.h"

namespace morlinde::load {
namespace {

// Runs an attempt and returns the text of the DecodeError it raises, or "(no error)" if it raises
// none, so that the tests can compare whole messages. They look up a real function in the C
// library, then ask for a library and a function that do not exist.
std::string ReasonOf(void (*attempt)()) {
  try {
    attempt();
  } catch (const DecodeError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(LateLibraryTest, FindsAFunctionOfAnInstalledLibrary) {
  const LateLibrary libc("libc.so.6", "test");
  // Calls go through this pointer's type, so it has to match strlen's real signature.
  std::size_t (*length)(const char*) = nullptr;
  libc.Resolve("strlen", length);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("abc"), 3u);
}

TEST(LateLibraryTest, AMissingLibraryOrFunctionIsAPlainReason) {
  EXPECT_EQ(ReasonOf([] { LateLibrary("libmorlinde-absent.so.9", "HEIF"); }),
            "HEIF pictures need libmorlinde-absent.so.9, which is not installed");
  EXPECT_EQ(ReasonOf([] {
              const LateLibrary libc("libc.so.6", "AVIF");
              int (*f)() = nullptr;
              libc.Resolve("morlinde_no_such_function", f);
            }),
            "AVIF pictures need libc.so.6, which has no morlinde_no_such_function");
}

}  // namespace
}  // namespace morlinde::load
