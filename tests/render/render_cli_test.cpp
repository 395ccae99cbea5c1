// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's exit codes and messages, run as a separate process.

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include <string>

#include "picture_files.h"
#include "run_render.h"

namespace morlinde::render {
namespace {

using testing::RenderRun;
using testing::RunRender;

// Runs the renderer with one set of arguments per table row and checks its exit code, its message
// and that a failed run leaves no files behind. SetUp fills a temporary folder with a good picture
// and an undecodable one, Resolve turns the placeholders in a row into paths there, and RunRender
// returns the exit code and both output streams for the checks.
struct CliCase {
  const char* label;
  QStringList args;  // IN stands for a good input picture, OUT for the output path
  // 0 for the help text, 2 for a command line that cannot be accepted, 1 for an input or output
  // file that cannot be used.
  int exit_code;
  const char* message;  // expected in stderr (stdout for exit 0)
};

// Rows print as their label when a case fails.
void PrintTo(const CliCase& row, std::ostream* os) { *os << row.label; }

// Each row gets its own fixture and so its own folder, which keeps the check for leftover files
// independent of the other rows.
class RenderCliTest : public ::testing::TestWithParam<CliCase> {
 protected:
  void SetUp() override {
    imageio::testing::WriteBytes(dir_.filePath("in.png"),
                                 imageio::testing::Encode(imageio::testing::PatternImage(12, 9), "png"));
    // A hundred equal bytes under a picture's name: the file opens, but decoding it fails.
    imageio::testing::WriteBytes(dir_.filePath("noise.png"), QByteArray(100, '\x33'));
  }

  // IN is replaced only as a whole argument, and a leading DIR/ gives way to the temporary folder,
  // so DIR/none/o.png becomes none/o.png in there. Everything else, such as options and their
  // values, passes unchanged.
  QString Resolve(const QString& arg) const {
    if (arg == "IN") return dir_.filePath("in.png");
    if (arg.startsWith("DIR/")) return dir_.filePath(arg.mid(4));
    return arg;
  }

  // Deletes the folder and its contents when the fixture is destroyed.
  QTemporaryDir dir_;
};

TEST_P(RenderCliTest, ExitCodeAndMessage) {
  const CliCase& c = GetParam();
  QStringList args;
  for (const QString& arg : c.args) args << Resolve(arg);
  const RenderRun run = RunRender(args);
  // Stops here after a crash, as the exit code would then say nothing about the case.
  ASSERT_FALSE(run.crashed) << run.err.toStdString();
  EXPECT_EQ(run.exit_code, c.exit_code) << run.err.toStdString();
  // Help is expected on standard output, errors on standard error.
  const QString& text = c.exit_code == 0 ? run.out : run.err;
  // The table's text needs to be only a part of the output, so rows can name just the option or
  // value that matters.
  EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << text.toStdString();

  // Whatever failed, nothing was written.
  if (c.exit_code != 0) {
    // Folders are listed too, so a row also fails if the renderer creates the missing output
    // folder. The list comes sorted by name, which the comparison relies on.
    const QStringList left = QDir(dir_.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    EXPECT_EQ(left, (QStringList{"in.png", "noise.png"}));
  }
}

// Some rows depend on details. 0x10 as a size is width 0 and height 10, not a hexadecimal number,
// so the width is refused. After a double dash, --help is taken as a file name. DIR/in.txt is
// never created, yet the message is about its kind, so the kind is judged before a missing file is
// reported. 1e999 is too large for a double and is refused like inf.
const CliCase kCliCases[] = {
    {"help", {"--help"}, 0, "Usage: morlinde-render [options] INPUT OUTPUT"},
    {"help_after_double_dash_is_an_input", {"--", "--help", "DIR/o.png"}, 1, "--help: not a picture file"},
    {"no_arguments", {}, 2, "INPUT and OUTPUT are needed"},
    {"only_input", {"IN"}, 2, "INPUT and OUTPUT are needed"},
    {"three_files", {"IN", "DIR/a.png", "DIR/b.png"}, 2, "unexpected argument"},
    {"unknown_option", {"--zoom", "5", "IN", "DIR/o.png"}, 2, "'--zoom'"},
    {"missing_value", {"IN", "DIR/o.png", "--ratio"}, 2, "--ratio"},
    {"ratio_not_a_number", {"--ratio", "abc", "IN", "DIR/o.png"}, 2, "--ratio: 'abc'"},
    {"ratio_fraction", {"--ratio", "1.5", "IN", "DIR/o.png"}, 2, "--ratio: '1.5'"},
    {"ratio_zero", {"--ratio", "0", "IN", "DIR/o.png"}, 2, "--ratio: 0 is outside 1..10000"},
    {"ratio_too_big", {"--ratio", "10001", "IN", "DIR/o.png"}, 2, "--ratio: 10001"},
    {"dx_not_a_number", {"--dx", "left", "IN", "DIR/o.png"}, 2, "--dx: 'left'"},
    {"dy_too_big", {"--dy", "99999999999", "IN", "DIR/o.png"}, 2, "--dy"},
    {"passes_six", {"--passes", "6", "IN", "DIR/o.png"}, 2, "--passes: 6 is outside 0..5"},
    {"passes_negative", {"--passes", "-1", "IN", "DIR/o.png"}, 2, "--passes"},
    {"unknown_interp", {"--interp", "cubic", "IN", "DIR/o.png"}, 2, "--interp: unknown name 'cubic'"},
    {"japanese_name_is_no_option", {"--smooth", "ガウシアンフィルタ(3x3)", "IN", "DIR/o.png"}, 2, "--smooth"},
    {"unknown_sharpen", {"--sharpen", "all7", "IN", "DIR/o.png"}, 2, "--sharpen: unknown name 'all7'"},
    {"size_without_x", {"--size", "640", "IN", "DIR/o.png"}, 2, "--size: '640'"},
    {"size_zero_width", {"--size", "0x10", "IN", "DIR/o.png"}, 2, "--size width"},
    {"size_too_high", {"--size", "10x15001", "IN", "DIR/o.png"}, 2, "--size height"},
    {"size_negative", {"--size", "-5x10", "IN", "DIR/o.png"}, 2, "--size width"},
    {"coef_not_a_number", {"--coef-y", "bright", "IN", "DIR/o.png"}, 2, "--coef-y: 'bright'"},
    {"coef_trailing_text", {"--coef-u", "0.5x", "IN", "DIR/o.png"}, 2, "--coef-u: '0.5x'"},
    {"coef_nan", {"--coef-v", "nan", "IN", "DIR/o.png"}, 2, "--coef-v: 'nan' is not a finite number"},
    {"coef_infinite", {"--coef-e", "inf", "IN", "DIR/o.png"}, 2, "--coef-e"},
    {"coef_overflow", {"--coef-e", "1e999", "IN", "DIR/o.png"}, 2, "--coef-e"},
    {"input_missing", {"DIR/gone.png", "DIR/o.png"}, 1, "Cannot open"},
    {"input_undecodable", {"DIR/noise.png", "DIR/o.png"}, 1, "Cannot decode"},
    {"input_kind_refused", {"DIR/in.txt", "DIR/o.png"}, 1, "not a picture file morlinde-render reads"},
    {"output_kind_refused", {"IN", "DIR/o.webp"}, 1, "does not end in .bmp, .jpg, .tif, .gif or .png"},
    {"output_without_extension", {"IN", "DIR/o"}, 1, "does not end in"},
    {"output_folder_missing", {"IN", "DIR/none/o.png"}, 1, "o.png\": No such file or directory"},
};

// The labels become test names, so a new row needs a unique one made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, RenderCliTest, ::testing::ValuesIn(kCliCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::render
