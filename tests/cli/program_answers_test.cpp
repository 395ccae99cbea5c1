// SPDX-License-Identifier: GPL-3.0-or-later
// --help and --version of both programs, run as they are run from a shell:
// answered on the standard output with exit status 0, with no display to
// connect to, and never taken for done when the answer could not be written.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "render_options.h"
#include "run_program.h"
#include "version.h"
#include "viewer_command_line.h"

namespace morlinde::cli {
namespace {

using morlinde::testing::ProgramRun;
using morlinde::testing::ProgramStart;
using morlinde::testing::RunProgram;

constexpr const char* kViewer = MORLINDE_VIEWER_PATH;
constexpr const char* kRenderer = MORLINDE_RENDER_PATH;

struct AnswerCase {
  const char* label;
  std::vector<std::string> argv;  // the program's path first
  std::string stdout_path;        // empty: captured
  int exit_code;
  std::string out;                 // the whole standard output
  std::optional<std::string> err;  // the whole standard error; none: the toolkit's, unread
};

void PrintTo(const AnswerCase& row, std::ostream* os) { *os << row.label; }

class ProgramAnswers : public ::testing::TestWithParam<AnswerCase> {};

TEST_P(ProgramAnswers, WithoutADisplay) {
  const AnswerCase& c = GetParam();
  // Nothing to show a window on, and no toolkit platform chosen for it.
  const ProgramRun run = RunProgram(
      {.argv = c.argv, .unset = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}, .stdout_path = c.stdout_path});
  ASSERT_FALSE(run.crashed) << run.err;
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err;
  EXPECT_EQ(run.out, c.out);
  if (c.err) {
    EXPECT_EQ(run.err, *c.err);
  }
}

const AnswerCase kAnswers[] = {
    {"viewer_help", {kViewer, "--help"}, "", 0, ViewerUsage(), ""},
    {"viewer_version", {kViewer, "--version"}, "", 0, VersionText("morlinde"), ""},
    // Read again after the toolkit has started and taken its own options;
    // it may have warned about its environment by then.
    {"viewer_help_after_toolkit_options",
     {kViewer, "-platform", "offscreen", "--help"},
     "",
     0,
     ViewerUsage(),
     std::nullopt},
    {"viewer_help_into_a_full_disk",
     {kViewer, "--help"},
     "/dev/full",
     1,
     "",
     "morlinde: write error: No space left on device\n"},
    {"renderer_help", {kRenderer, "--help"}, "", 0, render::RenderUsage(), ""},
    {"renderer_version", {kRenderer, "--version"}, "", 0, VersionText("morlinde-render"), ""},
    {"renderer_version_among_options",
     {kRenderer, "--ratio", "50", "--version", "in.png"},
     "",
     0,
     VersionText("morlinde-render"),
     ""},
    {"renderer_version_into_a_full_disk",
     {kRenderer, "--version"},
     "/dev/full",
     1,
     "",
     "morlinde-render: write error: No space left on device\n"},
};

INSTANTIATE_TEST_SUITE_P(Table, ProgramAnswers, ::testing::ValuesIn(kAnswers),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::cli
