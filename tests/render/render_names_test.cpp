// SPDX-License-Identifier: GPL-3.0-or-later
// The renderer's file names as bytes, and the reason of a failed save in its
// message.

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "colour.h"
#include "display_run.h"
#include "file_size_limit.h"
#include "load_picture.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "render_options.h"
#include "run_render.h"
#include "viewer_state.h"
#include "writer.h"

namespace morlinde::render {
namespace {

using testing::RenderRun;
using testing::RunRenderBytes;

// Runs the renderer on file names given as raw bytes and on saves that have to fail, then looks at
// the exit code, the message and the folder's listing. Each test writes a small patterned picture
// into a RenderFolder, passes the paths through RunRenderBytes and compares ByteEntries with the
// names that should be there. The listing is sorted because directory iteration has no set order.
// Where the save succeeds, Expected computes the picture through the display pipeline in this
// process, and the written pixels have to equal it.
std::vector<std::string> ByteEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// What the window would show of the picture with no options.
Raster24 Expected(const Raster24& source) {
  ViewerState s;
  s.bmp0.CopyFrom(source);
  // Both calls come after bmp0 holds the picture and before the options are applied, the same
  // order as in render_output_test.cpp.
  pipeline::InitAve(s);
  pipeline::CalcAve(s);
  // The two words fill the places of the file names on a command line without options; the picture
  // itself comes from source.
  ApplyRenderOptions(ParseRenderOptions({"in", "out"}), s);
  Raster24 A;
  Raster24 B;
  pipeline::RenderDisplay(s, A, B);
  return B;
}

class RenderFolder {
 public:
  // The toolkit could not remove names that are not UTF-8.
  ~RenderFolder() { std::filesystem::remove_all(Root()); }
  // Ends in a slash, so callers append a name directly. The destructor body runs before dir_ is
  // destroyed, so the path can still be read there.
  std::string Root() const { return QFile::encodeName(dir_.path()).toStdString() + "/"; }

 private:
  QTemporaryDir dir_;
};

// ---- Names that are not UTF-8 --------------------------------------------------

// 0xE9 alone is "é" in Latin-1 and no UTF-8 at all.
struct ByteNameCase {
  const char* label;
  // Any other value must end in a slash, since the file names are joined to it as they stand.
  const char* folder;  // below the test's folder; "" for the folder itself
  const char* input;
  const char* output;
};

// GoogleTest finds this through the namespace of ByteNameCase, so it has to stay in the same
// namespace as the type.
void PrintTo(const ByteNameCase& row, std::ostream* os) { *os << row.label; }

class RenderByteNameTest : public ::testing::TestWithParam<ByteNameCase> {
 protected:
  RenderFolder root_;
};

TEST_P(RenderByteNameTest, ReadsAndWritesExactlyThoseBytes) {
  const ByteNameCase& c = GetParam();
  const std::string folder = root_.Root() + c.folder;
  std::filesystem::create_directories(folder);
  Raster24 source(29, 21);
  imageio::testing::FillPattern(source);
  imageio::WritePicture(source, folder + c.input);

  const RenderRun run = RunRenderBytes({folder + c.input, folder + c.output});
  ASSERT_FALSE(run.crashed) << run.err.toStdString();
  ASSERT_EQ(run.exit_code, 0) << run.err.toStdString();
  // The whole listing is compared, so a name written in another encoding fails the test, and so
  // does an extra file left in the folder.
  std::vector<std::string> expected{c.input, c.output};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ByteEntries(folder), expected);

  Raster24 written;
  written = morlinde::load::LoadPicture(imageio::KindForPath(c.output), folder + c.output).raster;
  EXPECT_TRUE(imageio::testing::SamePixels(written, Expected(source)));
}

// A hex escape swallows all hex digits that follow it, so the character after \xE9 must not be
// one; here it is a dot, a "t" or a slash.
const ByteNameCase kByteNameCases[] = {
    {"latin1_input", "", "\xE9.png", "out.png"},
    {"latin1_output", "", "in.png", "\xE9.bmp"},
    {"latin1_folder", "\xE9t\xE9/", "in.png", "out.tif"},
};

// The label becomes the end of the test's name, so it has to be unique in the table and made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Names, RenderByteNameTest, ::testing::ValuesIn(kByteNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- A failed save says why ----------------------------------------------------

enum class Obstacle { kFileSizeLimit, kReadOnlyFolder };

struct FailedSaveCase {
  const char* label;
  Obstacle obstacle;
  const char* reason;  // the system's words for it
};

void PrintTo(const FailedSaveCase& row, std::ostream* os) { *os << row.label; }

class RenderFailedSaveTest : public ::testing::TestWithParam<FailedSaveCase> {
 protected:
  RenderFolder root_;
};

TEST_P(RenderFailedSaveTest, ExitsWithTheReasonAndLeavesNoFile) {
  const FailedSaveCase& c = GetParam();
  if (c.obstacle == Obstacle::kReadOnlyFolder && geteuid() == 0) GTEST_SKIP() << "folder permissions do not stop root";
  const std::string folder = root_.Root();
  Raster24 source(29, 21);  // its BMP is 1,902 bytes
  imageio::testing::FillPattern(source);
  // Written before the obstacle is set up, because a read-only folder would refuse this file too.
  imageio::WritePicture(source, folder + "in.png");

  RenderRun run;
  {
    // The renderer inherits both: the limit, and SIGXFSZ ignored.
    std::optional<morlinde::testing::FileSizeLimit> limit;
    // The BMP needs 54 header bytes and 21 rows of 88 (29 * 3 = 87, padded to a multiple of 4),
    // 1,902 in all, so a limit of 1,000 stops it partway.
    if (c.obstacle == Obstacle::kFileSizeLimit) limit.emplace(1000);
    // Mode 0555 still lets in.png be opened, but no entry can be created in the folder.
    if (c.obstacle == Obstacle::kReadOnlyFolder) chmod(folder.c_str(), 0555);
    run = RunRenderBytes({folder + "in.png", folder + "out.bmp"});
    // Done before the assertions, which may leave the test early: without write permission the
    // RenderFolder destructor could not delete the files.
    chmod(folder.c_str(), 0700);
  }
  ASSERT_FALSE(run.crashed) << run.err.toStdString();
  EXPECT_EQ(run.exit_code, 1);
  // Both values go into one arg call, so a percent sign in the folder's path is not taken for a
  // place marker.
  const QString message =
      QStringLiteral("Cannot save \"%1out.bmp\": %2").arg(QString::fromStdString(folder), QString::fromUtf8(c.reason));
  EXPECT_TRUE(run.err.contains(message)) << run.err.toStdString();
  EXPECT_EQ(ByteEntries(folder), std::vector<std::string>{"in.png"});
}

const FailedSaveCase kFailedSaveCases[] = {
    {"file_too_large", Obstacle::kFileSizeLimit, "File too large"},
    {"read_only_folder", Obstacle::kReadOnlyFolder, "Permission denied"},
};

INSTANTIATE_TEST_SUITE_P(Obstacles, RenderFailedSaveTest, ::testing::ValuesIn(kFailedSaveCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::render
