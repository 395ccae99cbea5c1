// SPDX-License-Identifier: GPL-3.0-or-later
// File URIs as file managers pass them, to the bytes of a local path.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

#include "file_uri.h"

namespace morlinde::cli {
namespace {

struct UriCase {
  const char* label;
  std::string text;
  std::optional<std::string> path;  // none: not a file on this machine
};

void PrintTo(const UriCase& row, std::ostream* os) { *os << row.label; }

class FileUri : public ::testing::TestWithParam<UriCase> {};

TEST_P(FileUri, GivesTheLocalPathAsBytes) { EXPECT_EQ(LocalPathOfFileUri(GetParam().text), GetParam().path); }

const UriCase kUris[] = {
    // The local forms.
    {"empty_host", "file:///tmp/a.png", "/tmp/a.png"},
    {"localhost", "file://localhost/tmp/a.png", "/tmp/a.png"},
    {"localhost_any_case", "file://LocalHost/tmp/a.png", "/tmp/a.png"},
    {"no_host", "file:/tmp/a.png", "/tmp/a.png"},
    {"scheme_any_case", "FILE:///tmp/a.png", "/tmp/a.png"},
    {"root", "file:///", "/"},
    // Escapes stand for bytes, whatever their encoding.
    {"blank", "file:///tmp/my%20photo.png", "/tmp/my photo.png"},
    {"utf8", "file:///tmp/%E5%86%99%E7%9C%9F.png", "/tmp/\u5199\u771f.png"},
    {"latin1", "file:///tmp/%E9t%E9.png", "/tmp/\xE9t\xE9.png"},
    {"lower_case_hex", "file:///tmp/%e9.png", "/tmp/\xE9.png"},
    {"escaped_percent", "file:///tmp/100%25.png", "/tmp/100%.png"},
    {"escaped_hash", "file:///tmp/a%23b.png", "/tmp/a#b.png"},
    {"escaped_question_mark", "file:///tmp/why%3F.png", "/tmp/why?.png"},
    {"raw_utf8", "file:///tmp/\u5199\u771f.png", "/tmp/\u5199\u771f.png"},
    // A '%' that starts no escape stands for itself.
    {"lone_percent", "file:///tmp/100%.png", "/tmp/100%.png"},
    {"percent_last", "file:///tmp/a%", "/tmp/a%"},
    {"one_digit_last", "file:///tmp/a%4", "/tmp/a%4"},
    {"not_hex", "file:///tmp/%zz.png", "/tmp/%zz.png"},
    {"half_hex", "file:///tmp/%4g.png", "/tmp/%4g.png"},
    // The path ends at a query or a fragment.
    {"fragment", "file:///tmp/a.png#page2", "/tmp/a.png"},
    {"query", "file:///tmp/a.png?size=2", "/tmp/a.png"},
    // Not a file of this machine.
    {"plain_path", "/tmp/a.png", std::nullopt},
    {"relative_path", "a.png", std::nullopt},
    {"relative_uri", "file:a.png", std::nullopt},
    {"other_machine", "file://server/share/a.png", std::nullopt},
    {"host_without_path", "file://server", std::nullopt},
    {"nothing_after_slashes", "file://", std::nullopt},
    {"scheme_alone", "file:", std::nullopt},
    {"shorter_than_the_scheme", "fil", std::nullopt},
    {"other_scheme", "smb://server/a.png", std::nullopt},
    {"escaped_nul", "file:///tmp/a%00b.png", std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, FileUri, ::testing::ValuesIn(kUris),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::cli
