// SPDX-License-Identifier: GPL-3.0-or-later
// The viewer's command line: which arguments open the window on which
// picture, and which are answered without a window.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "version.h"
#include "viewer_command_line.h"
#include "viewer_state.h"

namespace morlinde::cli {
namespace {

// Checks how ParseViewerCommandLine turns an argument list into a printed answer or a picture to
// open. The rows of kArgv run through one parameterized test that compares both result fields, so
// a help or version row also shows that no picture is set. Two separate tests look at the wording,
// which the rows compare only with what ViewerUsage and VersionText return.
enum class Answer { kNone, kHelp, kVersion };

struct ArgvCase {
  const char* label;
  std::vector<std::string> args;
  Answer answer;
  std::optional<std::string> picture;
};

void PrintTo(const ArgvCase& row, std::ostream* os) { *os << row.label; }

class ViewerArgv : public ::testing::TestWithParam<ArgvCase> {};

TEST_P(ViewerArgv, AnswersOrOpensThePicture) {
  const ArgvCase& c = GetParam();
  const ViewerCommandLine line = ParseViewerCommandLine(c.args);
  switch (c.answer) {
    case Answer::kNone:
      // The text after << is evaluated only when the expectation fails, which is when answer holds
      // a value, so the dereference never meets an empty optional.
      EXPECT_FALSE(line.answer.has_value()) << *line.answer;
      break;
    case Answer::kHelp:
      EXPECT_EQ(line.answer, ViewerUsage());
      break;
    case Answer::kVersion:
      EXPECT_EQ(line.answer, VersionText("morlinde"));
      break;
  }
  // Compared for every row, answered ones included. An empty argument must give an empty string,
  // which is not the same as no picture.
  EXPECT_EQ(line.picture, c.picture);
}

// A single argument is the picture unless it is exactly --help or --version, so -h and --HELP stay
// names. Two arguments give neither answer nor picture, even with an option among them. A local
// file URI is decoded (%20 to a blank), while one naming another host is kept as typed.
const ArgvCase kArgv[] = {
    {"no_argument", {}, Answer::kNone, std::nullopt},
    {"one_picture", {"a.png"}, Answer::kNone, "a.png"},
    {"two_pictures", {"a.png", "b.png"}, Answer::kNone, std::nullopt},
    {"blank_split_path", {"my", "photo.png"}, Answer::kNone, std::nullopt},
    {"blank_in_one_argument", {"my photo.png"}, Answer::kNone, "my photo.png"},
    {"empty_argument", {""}, Answer::kNone, ""},
    {"help", {"--help"}, Answer::kHelp, std::nullopt},
    {"version", {"--version"}, Answer::kVersion, std::nullopt},
    {"picture_named_help", {"./--help"}, Answer::kNone, "./--help"},
    {"help_beside_a_picture", {"--help", "a.png"}, Answer::kNone, std::nullopt},
    {"picture_beside_version", {"a.png", "--version"}, Answer::kNone, std::nullopt},
    {"version_and_help", {"--version", "--help"}, Answer::kNone, std::nullopt},
    {"short_h_is_a_name", {"-h"}, Answer::kNone, "-h"},
    {"help_with_a_value_is_a_name", {"--help=all"}, Answer::kNone, "--help=all"},
    {"help_in_capitals_is_a_name", {"--HELP"}, Answer::kNone, "--HELP"},
    {"help_with_extension_is_a_name", {"--help.png"}, Answer::kNone, "--help.png"},
    {"double_dash_alone_is_a_name", {"--"}, Answer::kNone, "--"},
    {"double_dash_then_help", {"--", "--help"}, Answer::kNone, std::nullopt},
    {"file_uri", {"file:///pics/my%20photo.png"}, Answer::kNone, "/pics/my photo.png"},
    {"file_uri_not_utf8", {"file:///pics/%E9t%E9.png"}, Answer::kNone, "/pics/\xE9t\xE9.png"},
    {"uri_of_another_machine_as_given", {"file://server/a.png"}, Answer::kNone, "file://server/a.png"},
    {"relative_file_colon_name", {"file:a.png"}, Answer::kNone, "file:a.png"},
    {"uri_beside_a_picture", {"file:///a.png", "b.png"}, Answer::kNone, std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Table, ViewerArgv, ::testing::ValuesIn(kArgv),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ViewerUsage, NamesBothOptionsAndTheWayToAPictureCalledLikeOne) {
  const std::string usage = ViewerUsage();
  EXPECT_TRUE(usage.starts_with("Usage: morlinde [PICTURE]\n")) << usage;
  // The blanks around the first two texts keep "./--help" from passing for the option's own entry.
  for (const char* text : {"  --help ", "  --version ", "./--help", "file://"}) {
    EXPECT_NE(usage.find(text), std::string::npos) << text;
  }
}

// The release comes from the build's project version, the bitness from the
// pointer width.
TEST(VersionText, IsTheProjectVersionAndTheBitness) {
  EXPECT_EQ(VersionText("morlinde"), std::string("morlinde " MORLINDE_PROJECT_VERSION " (") + kOsBits + "-bit)\n");
}

}  // namespace
}  // namespace morlinde::cli
