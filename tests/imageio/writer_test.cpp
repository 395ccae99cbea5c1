// SPDX-License-Identifier: GPL-3.0-or-later
#include "writer.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <ostream>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "errors.h"
#include "file_size_limit.h"
#include "load_picture.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "replacing_file.h"

namespace morlinde::imageio {
namespace {

using testing::FillPattern;
using testing::ReadBytes;
using testing::SamePixels;
using testing::WriteBytes;

QStringList FolderEntries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The owner, group and other bits (Qt adds "user" bits that mirror the
// owner's for the current user).
QFile::Permissions OwnerGroupOther(const QString& path) {
  return QFile::permissions(path) & QFile::Permissions(0x7077);
}

Raster24 LoadBack(const QString& path) {
  Raster24 back;
  back = morlinde::load::LoadPicture(KindForPath(path.toStdString()), QFile::encodeName(path).toStdString()).raster;
  return back;
}

int MaxDifference(const Raster24& a, const Raster24& b) {
  int worst = 0;
  for (int y = 0; y < a.Height(); ++y) {
    for (int i = 0; i < a.Width() * 3; ++i) worst = std::max(worst, std::abs(a.ScanLine(y)[i] - b.ScanLine(y)[i]));
  }
  return worst;
}

// A few flat colours, as in a chart or a screenshot: a GIF palette holds
// every one of them.
void FillFewColours(Raster24& raster) {
  const std::uint8_t colours[5][3] = {{0, 0, 255}, {40, 200, 16}, {255, 255, 255}, {128, 128, 128}, {250, 10, 90}};
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      const std::uint8_t* c = colours[(x / 4 + y / 3) % 5];
      std::memcpy(raster.ScanLine(y) + 3 * x, c, 3);
    }
  }
}

// One colour: the smallest palette a GIF can hold still has two entries.
void FillUniform(Raster24& raster) {
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) std::memcpy(raster.ScanLine(y) + 3 * x, "\x30\xa0\xf0", 3);
  }
}

// Gentle ramps: what a JPEG keeps close at quality 100.
void FillSmooth(Raster24& raster) {
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      std::uint8_t* p = raster.ScanLine(y) + 3 * x;
      p[0] = static_cast<std::uint8_t>(200 - 2 * x - y);
      p[1] = static_cast<std::uint8_t>(60 + 3 * y);
      p[2] = static_cast<std::uint8_t>(40 + 4 * x);
    }
  }
}

// Seeded noise: no filter predicts it and no match finds much.
void FillNoise(Raster24& raster) {
  std::uint32_t x = 88172645u;
  for (int y = 0; y < raster.Height(); ++y) {
    for (int i = 0; i < 3 * raster.Width(); ++i) {
      x = x * 1664525u + 1013904223u;
      raster.ScanLine(y)[i] = static_cast<std::uint8_t>(x >> 24);
    }
  }
}

// ---- Every kind round-trips through the loader --------------------------------

struct RoundTripCase {
  const char* label;
  const char* file_name;
  std::function<void(Raster24&)> fill;
  int tolerance;         // largest channel difference after loading back
  QByteArray signature;  // the file's first bytes
  int width = 37;        // odd: rows carry padding
  int height = 23;
};

// Rows print as their label when a case fails.
void PrintTo(const RoundTripCase& row, std::ostream* os) { *os << row.label; }

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(RoundTripTest, LoadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  Raster24 picture(c.width, c.height);
  c.fill(picture);
  const QString path = dir_.filePath(c.file_name);
  WritePicture(picture, path);

  EXPECT_TRUE(ReadBytes(path).startsWith(c.signature)) << c.file_name;
  const Raster24 back = LoadBack(path);
  ASSERT_EQ(back.Width(), picture.Width());
  ASSERT_EQ(back.Height(), picture.Height());
  if (c.tolerance == 0) {
    EXPECT_TRUE(SamePixels(back, picture));
  } else {
    EXPECT_LE(MaxDifference(back, picture), c.tolerance);
  }
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{c.file_name}) << "a temporary file was left behind";
}

const RoundTripCase kRoundTripCases[] = {
    {"bmp", "out.bmp", FillPattern, 0, QByteArray("BM")},
    {"png_upper_case", "OUT.PNG", FillPattern, 0, QByteArray("\x89PNG")},
    // Many stripes deflated apart and joined; flat areas also take the
    // full search.
    {"png_noise_in_stripes", "noise.png", FillNoise, 0, QByteArray("\x89PNG"), 701, 203},
    {"png_few_colours_in_stripes", "flat.png", FillFewColours, 0, QByteArray("\x89PNG"), 701, 203},
    {"tif", "out.tif", FillPattern, 0, QByteArray("II*\0", 4)},
    {"jpg_smooth", "out.JPG", FillSmooth, 4, QByteArray("\xff\xd8")},
    {"gif_few_colours", "out.gif", FillFewColours, 0, QByteArray("GIF8")},
    {"gif_one_colour", "flat.gif", FillUniform, 0, QByteArray("GIF8")},
};

INSTANTIATE_TEST_SUITE_P(Kinds, RoundTripTest, ::testing::ValuesIn(kRoundTripCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriterFormatTest, BmpHas24BitsAPixel) {
  QTemporaryDir dir;
  Raster24 picture(5, 3);
  FillPattern(picture);
  WritePicture(picture, dir.filePath("p.bmp"));
  const QByteArray bytes = ReadBytes(dir.filePath("p.bmp"));
  ASSERT_GE(bytes.size(), 54);
  EXPECT_EQ(static_cast<unsigned char>(bytes[28]), 24u);
  EXPECT_EQ(bytes.size(), 54 + 16 * 3);  // rows of 15 bytes padded to 16
}

// Other programs read our TIFF too: the toolkit's own reader sees the same
// red, green and blue, on an odd width whose rows are not whole words.
TEST(WriterFormatTest, TiffReadsBackThroughTheToolkit) {
  QTemporaryDir dir;
  Raster24 picture(37, 23);
  FillPattern(picture);
  WritePicture(picture, dir.filePath("p.tif"));
  QImageReader reader(dir.filePath("p.tif"), "tiff");
  if (!reader.canRead()) GTEST_SKIP() << "the toolkit's TIFF plugin is not installed";
  const QImage image = reader.read().convertToFormat(QImage::Format_RGB888);
  ASSERT_EQ(image.size(), QSize(37, 23));
  for (int y = 0; y < 23; ++y) {
    for (int x = 0; x < 37; ++x) {
      const std::uint8_t* bgr = picture.ScanLine(y) + 3 * x;
      const std::uint8_t* rgb = image.constScanLine(y) + 3 * x;
      ASSERT_EQ(rgb[0], bgr[2]);
      ASSERT_EQ(rgb[1], bgr[1]);
      ASSERT_EQ(rgb[2], bgr[0]);
    }
  }
}

// Quality 100 makes every entry of every quantisation table 1.
TEST(WriterFormatTest, JpegIsWrittenAtQuality100) {
  QTemporaryDir dir;
  Raster24 picture(16, 16);
  FillPattern(picture);
  WritePicture(picture, dir.filePath("q.jpg"));
  const QByteArray jpeg = ReadBytes(dir.filePath("q.jpg"));
  int tables = 0;
  for (qsizetype at = jpeg.indexOf("\xff\xdb"); at >= 0; at = jpeg.indexOf("\xff\xdb", at + 2)) {
    const int length = (static_cast<unsigned char>(jpeg[at + 2]) << 8) | static_cast<unsigned char>(jpeg[at + 3]);
    for (qsizetype t = at + 4; t + 65 <= at + 2 + length; t += 65, ++tables) {
      ASSERT_EQ(static_cast<unsigned char>(jpeg[t]) >> 4, 0) << "8-bit table expected";
      for (int i = 1; i <= 64; ++i) EXPECT_EQ(static_cast<unsigned char>(jpeg[t + i]), 1) << "table " << tables;
    }
  }
  EXPECT_GE(tables, 1);
}

TEST(WriterFormatTest, GifHoldsAPaletteOfAtMost256Colours) {
  QTemporaryDir dir;
  Raster24 picture(64, 48);  // thousands of colours
  FillPattern(picture);
  const QString path = dir.filePath("many.gif");
  WritePicture(picture, path);

  // Logical screen flags: a global table of 2^(n+1) entries.
  const QByteArray gif = ReadBytes(path);
  ASSERT_GE(gif.size(), 13);
  const auto flags = static_cast<unsigned char>(gif[10]);
  EXPECT_TRUE(flags & 0x80) << "no global colour table";
  EXPECT_EQ(2 << (flags & 0x07), 256);

  const Raster24 back = LoadBack(path);
  ASSERT_EQ(back.Width(), 64);
  ASSERT_EQ(back.Height(), 48);
  std::set<std::uint32_t> colours;
  for (int y = 0; y < back.Height(); ++y) {
    for (int x = 0; x < back.Width(); ++x) {
      const std::uint8_t* p = back.ScanLine(y) + 3 * x;
      colours.insert(p[0] | (p[1] << 8) | (p[2] << 16));
    }
  }
  EXPECT_LE(colours.size(), 256u);
  EXPECT_GT(colours.size(), 64u);  // the quantiser used the palette, not a handful of grey levels
}

// ---- Refusals and failures ---------------------------------------------------

TEST(WriterRefusalTest, NamesWithoutAKnownExtensionWriteNothing) {
  QTemporaryDir dir;
  Raster24 picture(4, 4);
  FillPattern(picture);
  for (const char* name : {"out.webp", "out.avif", "out.HEIC", "out.jxl", "out"}) {
    EXPECT_THROW(WritePicture(picture, dir.filePath(name)), platform::PlatformError) << name;
  }
  EXPECT_THROW(WritePicture(Raster24(), dir.filePath("empty.png")), platform::PlatformError);
  EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

// Every spelling of a saved kind writes that kind as its usual spelling does.
TEST(WriterSpellingTest, OtherSpellingsWriteTheSameFile) {
  QTemporaryDir dir;
  Raster24 picture(16, 8);
  FillPattern(picture);
  const std::pair<const char*, const char*> pairs[] = {
      {"a.jpg", "b.jpeg"}, {"c.jpg", "d.JFIF"}, {"e.jpg", "f.jpe"}, {"g.tif", "h.tiff"}};
  for (const auto& [usual, other] : pairs) {
    WritePicture(picture, dir.filePath(usual));
    WritePicture(picture, dir.filePath(other));
    QFile a(dir.filePath(usual));
    QFile b(dir.filePath(other));
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll()) << other;
  }
}

struct FailedSaveCase {
  const char* label;
  const char* file_name;
  int width;
  int height;
  bool existing_file;  // a file of that name is already there and must survive
  const char* reason;  // what the message says after the name
};

// Rows print as their label when a case fails.
void PrintTo(const FailedSaveCase& row, std::ostream* os) { *os << row.label; }

class FailedSaveTest : public ::testing::TestWithParam<FailedSaveCase> {
 protected:
  QTemporaryDir dir_;
};

// Failures of the coders themselves (a JPEG or a GIF wider than their
// formats allow) and of the file system; a full disk and a read-only folder
// have their own table below.
TEST_P(FailedSaveTest, KeepsTheOldFileAndLeavesNoPartialFile) {
  const FailedSaveCase& c = GetParam();
  const QString path = dir_.filePath(c.file_name);
  const QByteArray old_bytes("the picture the user already had");
  if (c.existing_file) {
    WriteBytes(path, old_bytes);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  }
  const QStringList before = FolderEntries(dir_.path());

  Raster24 picture(c.width, c.height);
  FillPattern(picture);
  try {
    WritePicture(picture, path);
    FAIL() << "the save did not fail";
  } catch (const platform::PlatformError& e) {
    const std::string start = "Cannot save \"" + path.toStdString() + "\": ";
    EXPECT_EQ(std::string(e.what()).substr(0, start.size()), start) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.reason, start.size()), std::string::npos) << e.what();
  }
  EXPECT_EQ(FolderEntries(dir_.path()), before);
  if (c.existing_file) {
    EXPECT_EQ(ReadBytes(path), old_bytes);
    EXPECT_EQ(OwnerGroupOther(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  }
}

const FailedSaveCase kFailedSaveCases[] = {
    {"jpeg_too_wide", "wide.jpg", 70000, 1, true, "a JPEG picture is at most 65500 pixels wide and high"},
    {"gif_too_wide", "wide.gif", 70000, 1, true, "a GIF picture is at most 65535 pixels wide and high"},
    {"folder_does_not_exist", "missing/out.png", 4, 4, false, "No such file or directory"},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailedSaveTest, ::testing::ValuesIn(kFailedSaveCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriterFailureTest, TargetThatIsAFolderStaysAFolder) {
  QTemporaryDir dir;
  const QString path = dir.filePath("folder.png");
  ASSERT_TRUE(QDir().mkpath(path + "/inside"));
  Raster24 picture(4, 4);
  FillPattern(picture);
  try {
    WritePicture(picture, path);
    ADD_FAILURE() << "the save did not fail";
  } catch (const platform::PlatformError& e) {
    EXPECT_STREQ(e.what(), ("Cannot save \"" + path.toStdString() + "\": Is a directory").c_str());
  }
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(FolderEntries(dir.path()), QStringList{"folder.png"});
  EXPECT_EQ(FolderEntries(path), QStringList{"inside"});
}

struct StatOf {
  mode_t mode;
  uid_t owner;
  gid_t group;
};

StatOf StatOfPath(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return {0, static_cast<uid_t>(-1), static_cast<gid_t>(-1)};
  return {st.st_mode & 07777, st.st_uid, st.st_gid};
}

struct KeptModeCase {
  const char* label;
  mode_t mode;
};

void PrintTo(const KeptModeCase& row, std::ostream* os) { *os << row.label; }

class KeptModeTest : public ::testing::TestWithParam<KeptModeCase> {
 protected:
  QTemporaryDir dir_;
};

// None of these is what a new file gets under the usual umask.
TEST_P(KeptModeTest, ReplacesTheFileAndKeepsItsPermissions) {
  const QString path = dir_.filePath("keep.png");
  const std::string bytes = QFile::encodeName(path).toStdString();
  WriteBytes(path, "old");
  ASSERT_EQ(chmod(bytes.c_str(), GetParam().mode), 0);

  Raster24 picture(6, 5);
  FillPattern(picture);
  WritePicture(picture, path);
  EXPECT_TRUE(SamePixels(LoadBack(path), picture));
  EXPECT_EQ(StatOfPath(bytes).mode, GetParam().mode);
  EXPECT_EQ(FolderEntries(dir_.path()), QStringList{"keep.png"});
}

const KeptModeCase kKeptModeCases[] = {
    {"owner_and_group_read", 0640},
    {"owner_only", 0600},
    {"group_writes_too", 0664},
};

INSTANTIATE_TEST_SUITE_P(Modes, KeptModeTest, ::testing::ValuesIn(kKeptModeCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriterOverwriteTest, KeepsTheOwnerAndGroupWhereAllowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  QTemporaryDir dir;
  const QString path = dir.filePath("theirs.png");
  const std::string bytes = QFile::encodeName(path).toStdString();
  WriteBytes(path, "old");
  ASSERT_EQ(chown(bytes.c_str(), 4321, 8765), 0);
  ASSERT_EQ(chmod(bytes.c_str(), 0640), 0);

  Raster24 picture(6, 5);
  FillPattern(picture);
  WritePicture(picture, path);
  EXPECT_TRUE(SamePixels(LoadBack(path), picture));
  const StatOf after = StatOfPath(bytes);
  EXPECT_EQ(after.owner, 4321u);
  EXPECT_EQ(after.group, 8765u);
  EXPECT_EQ(after.mode, 0640u);
}

// ---- A file the user may not write is not replaced ----------------------------

// The tests run as root, whom no mode bit stops; for a scope this process
// then acts as an ordinary user.  Run as anyone else, it stays who it is.
class AsOrdinaryUser {
 public:
  static constexpr uid_t kUser = 65534;
  AsOrdinaryUser() : was_root_(geteuid() == 0) {
    if (was_root_ && seteuid(kUser) != 0) ADD_FAILURE() << "cannot act as user " << kUser;
  }
  ~AsOrdinaryUser() {
    if (was_root_ && seteuid(0) != 0) ADD_FAILURE() << "cannot go back to root";
  }
  AsOrdinaryUser(const AsOrdinaryUser&) = delete;
  AsOrdinaryUser& operator=(const AsOrdinaryUser&) = delete;

  // The user the scope runs as.
  static uid_t Who() { return geteuid() == 0 ? kUser : geteuid(); }

 private:
  bool was_root_;
};

enum class Owner { kTheUser, kAnother };

struct ReplaceRightCase {
  const char* label;
  mode_t folder_mode;
  mode_t file_mode;
  Owner owner;
  bool refused;
};

void PrintTo(const ReplaceRightCase& row, std::ostream* os) { *os << row.label; }

class ReplaceRightTest : public ::testing::TestWithParam<ReplaceRightCase> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(ReplaceRightTest, RefusedWhereWritingInPlaceWouldBe) {
  const ReplaceRightCase& c = GetParam();
  const bool root = geteuid() == 0;
  if (c.owner == Owner::kAnother && !root) GTEST_SKIP() << "only root can make another user's file";
  const std::string base = QFile::encodeName(dir_.path()).toStdString();
  const std::string folder = base + "/shared";
  const std::string path = folder + "/picture.png";
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  ASSERT_EQ(chmod(base.c_str(), 0711), 0);
  ASSERT_EQ(chmod(folder.c_str(), c.folder_mode), 0);
  const QByteArray old_bytes("the picture its owner left");
  WriteBytes(QFile::decodeName(path.c_str()), old_bytes);
  if (root) {
    ASSERT_EQ(chown(path.c_str(), c.owner == Owner::kAnother ? 4321 : AsOrdinaryUser::Who(), 4321), 0);
  }
  ASSERT_EQ(chmod(path.c_str(), c.file_mode), 0);

  Raster24 picture(6, 5);
  FillPattern(picture);
  std::string message = "saved";
  {
    const AsOrdinaryUser user;
    try {
      WritePicture(picture, path);
    } catch (const platform::PlatformError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(FolderEntries(QFile::decodeName(folder.c_str())), QStringList{"picture.png"});
  EXPECT_EQ(StatOfPath(path).mode, c.file_mode);
  if (c.refused) {
    EXPECT_EQ(message, "Cannot save \"" + path + "\": Permission denied");
    EXPECT_EQ(ReadBytes(QFile::decodeName(path.c_str())), old_bytes);
  } else {
    EXPECT_EQ(message, "saved");
    EXPECT_TRUE(SamePixels(LoadBack(QFile::decodeName(path.c_str())), picture));
  }
}

const ReplaceRightCase kReplaceRightCases[] = {
    {"own_read_only_file", 0777, 0444, Owner::kTheUser, true},
    {"own_file_in_sticky_folder", 01777, 0644, Owner::kTheUser, false},
    {"anothers_file_in_open_folder", 0777, 0644, Owner::kAnother, true},
    {"anothers_writable_file_in_open_folder", 0777, 0666, Owner::kAnother, false},
    {"anothers_writable_file_in_sticky_folder", 01777, 0666, Owner::kAnother, true},
};

INSTANTIATE_TEST_SUITE_P(Rights, ReplaceRightTest, ::testing::ValuesIn(kReplaceRightCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriterOverwriteTest, SavingOverALinkReplacesTheFileItPointsTo) {
  QTemporaryDir dir;
  const QString target = dir.filePath("real.png");
  const QString link = dir.filePath("link.png");
  WriteBytes(target, "old");
  ASSERT_TRUE(QFile::link(target, link));

  Raster24 picture(6, 5);
  FillPattern(picture);
  WritePicture(picture, link);
  EXPECT_TRUE(QFileInfo(link).isSymLink());
  EXPECT_TRUE(SamePixels(LoadBack(target), picture));
  EXPECT_EQ(FolderEntries(dir.path()), (QStringList{"link.png", "real.png"}));
}

// ---- A failed save tells the system's reason ---------------------------------

struct SaveKind {
  const char* label;
  const char* file_name;
};

enum class Obstacle { kFileSizeLimit, kReadOnlyFolder };

struct ObstacleCase {
  const char* label;
  Obstacle obstacle;
  const char* reason;  // the system's words for it
};

const SaveKind kSaveKinds[] = {
    {"bmp", "old.bmp"}, {"jpeg", "old.jpg"}, {"tiff", "old.tif"}, {"gif", "old.gif"}, {"png", "old.png"},
};

const ObstacleCase kObstacles[] = {
    // Writes are cut short at the limit as on a full disk, and the next one
    // fails.
    {"file_too_large", Obstacle::kFileSizeLimit, "File too large"},
    {"read_only_folder", Obstacle::kReadOnlyFolder, "Permission denied"},
};

// A folder's permission bits for as long as this lives.
class FolderMode {
 public:
  FolderMode(const QString& folder, mode_t mode) : folder_(QFile::encodeName(folder)) {
    struct stat st {};
    stat(folder_.constData(), &st);
    saved_ = st.st_mode & 07777;
    chmod(folder_.constData(), mode);
  }
  ~FolderMode() { chmod(folder_.constData(), saved_); }
  FolderMode(const FolderMode&) = delete;
  FolderMode& operator=(const FolderMode&) = delete;

 private:
  QByteArray folder_;
  mode_t saved_ = 0700;
};

using SaveReasonParam = std::tuple<SaveKind, ObstacleCase>;

class SaveReasonTest : public ::testing::TestWithParam<SaveReasonParam> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(SaveReasonTest, MessageTellsWhyAndTheOldFileStays) {
  const auto& [kind, obstacle] = GetParam();
  if (obstacle.obstacle == Obstacle::kReadOnlyFolder && geteuid() == 0) {
    GTEST_SKIP() << "folder permissions do not stop root";
  }
  const QString folder = dir_.filePath("pictures");
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString path = folder + "/" + kind.file_name;
  const QByteArray old_bytes("the picture the user already had");
  WriteBytes(path, old_bytes);
  Raster24 picture(200, 200);  // far more than the size limit in every kind
  FillPattern(picture);

  std::string message = "the save did not fail";
  {
    std::optional<morlinde::testing::FileSizeLimit> limit;
    std::optional<FolderMode> read_only;
    if (obstacle.obstacle == Obstacle::kFileSizeLimit) limit.emplace(1000);
    if (obstacle.obstacle == Obstacle::kReadOnlyFolder) read_only.emplace(folder, 0555);
    try {
      WritePicture(picture, path);
    } catch (const platform::PlatformError& e) {
      message = e.what();
    }
  }
  EXPECT_EQ(message, "Cannot save \"" + path.toStdString() + "\": " + obstacle.reason);
  EXPECT_EQ(ReadBytes(path), old_bytes);
  EXPECT_EQ(FolderEntries(folder), QStringList{kind.file_name}) << "a temporary file was left behind";
}

INSTANTIATE_TEST_SUITE_P(KindsAndObstacles, SaveReasonTest,
                         ::testing::Combine(::testing::ValuesIn(kSaveKinds), ::testing::ValuesIn(kObstacles)),
                         [](const ::testing::TestParamInfo<SaveReasonParam>& info) {
                           return std::string(std::get<0>(info.param).label) + "_" + std::get<1>(info.param).label;
                         });

// ---- Names that are not UTF-8 --------------------------------------------------

// Linux names are bytes.  0xE9 alone is "é" in Latin-1 and no UTF-8 at all:
// a text conversion on the way turns it into something else.
struct ByteNameCase {
  const char* label;
  const char* folder;  // below the test's folder; "" for the folder itself
  const char* name;
  bool existing_file;  // a file of that name is replaced
};

void PrintTo(const ByteNameCase& row, std::ostream* os) { *os << row.label; }

std::vector<std::string> ByteEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class ByteNameTest : public ::testing::TestWithParam<ByteNameCase> {
 protected:
  // The toolkit sees these names only through a lossy conversion and could
  // not remove them.
  ~ByteNameTest() override { std::filesystem::remove_all(QFile::encodeName(dir_.path()).toStdString()); }

  QTemporaryDir dir_;
};

TEST_P(ByteNameTest, WritesUnderExactlyThoseBytes) {
  const ByteNameCase& c = GetParam();
  const std::string folder = QFile::encodeName(dir_.path()).toStdString() + "/" + c.folder;
  ASSERT_TRUE(std::filesystem::create_directories(folder) || std::string(c.folder).empty());
  const std::string path = folder + c.name;
  if (c.existing_file) std::ofstream(path) << "old";

  Raster24 picture(9, 7);
  FillPattern(picture);
  WritePicture(picture, path);
  EXPECT_EQ(ByteEntries(folder), std::vector<std::string>{c.name});
  Raster24 back;
  back = morlinde::load::LoadPicture(KindForPath(path), path).raster;
  EXPECT_TRUE(SamePixels(back, picture));
}

const ByteNameCase kByteNameCases[] = {
    {"latin1_name", "", "caf\xE9.png", false},
    {"latin1_name_replaced", "", "\xE9.tif", true},
    {"latin1_folder", "\xE9t\xE9/", "out.bmp", false},
};

INSTANTIATE_TEST_SUITE_P(Names, ByteNameTest, ::testing::ValuesIn(kByteNameCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- The file device holds exactly what was written where ---------------------

// A write of `bytes` fresh bytes, after a seek when seek_to is not negative.
struct DeviceStep {
  qint64 seek_to;
  int bytes;
};

struct DeviceCase {
  const char* label;
  std::vector<DeviceStep> steps;
};

void PrintTo(const DeviceCase& row, std::ostream* os) { *os << row.label; }

class ReplacingFileTest : public ::testing::TestWithParam<DeviceCase> {
 protected:
  QTemporaryDir dir_;
};

// The same writes applied to a string show what the file must hold; the
// device collects small writes and sends out big ones directly, and a seek
// may land in bytes still collected or already written.
TEST_P(ReplacingFileTest, FileHoldsWhatASimpleModelHolds) {
  const std::string path = QFile::encodeName(dir_.filePath("device.bin")).toStdString();
  std::string model;
  ReplacingFile file(path);
  ASSERT_TRUE(file.Begin()) << file.Error().message();
  unsigned counter = 0;
  qint64 pos = 0;
  for (const DeviceStep& step : GetParam().steps) {
    if (step.seek_to >= 0) {
      ASSERT_TRUE(file.seek(step.seek_to));
      pos = step.seek_to;
    }
    std::string data(static_cast<std::size_t>(step.bytes), '\0');
    for (char& c : data) c = static_cast<char>((counter++ * 131u + 7u) >> 3);
    ASSERT_EQ(file.write(data.data(), step.bytes), step.bytes);
    if (model.size() < static_cast<std::size_t>(pos) + data.size()) model.resize(pos + data.size(), '\0');
    model.replace(static_cast<std::size_t>(pos), data.size(), data);
    pos += step.bytes;
  }
  EXPECT_EQ(file.size(), static_cast<qint64>(model.size()));
  ASSERT_TRUE(file.Commit()) << file.Error().message();

  std::ifstream in(path, std::ios::binary);
  const std::string held((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(held.size(), model.size());
  const auto diff = std::mismatch(held.begin(), held.end(), model.begin());
  EXPECT_TRUE(diff.first == held.end()) << "first difference at byte " << (diff.first - held.begin());
}

// 300000 bytes is more than the device collects before writing.
const DeviceCase kDeviceCases[] = {
    {"small_writes_in_order", {{-1, 10}, {-1, 255}, {-1, 1}}},
    {"writes_larger_than_the_buffer", {{-1, 100}, {-1, 300000}, {-1, 200000}, {-1, 7}}},
    {"seek_back_into_collected_bytes", {{-1, 5000}, {8, 4}, {-1, 2}, {5000, 3}}},
    {"seek_back_into_written_bytes", {{-1, 300000}, {-1, 100}, {16, 8}, {-1, 300}}},
    {"seek_back_then_on_at_the_end", {{-1, 1000}, {4, 4}, {1000, 20}, {-1, 300000}}},
    {"seek_past_the_end_leaves_zeros", {{-1, 10}, {100, 5}}},
};

INSTANTIATE_TEST_SUITE_P(Writes, ReplacingFileTest, ::testing::ValuesIn(kDeviceCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- A save told as it goes, and stopped ---------------------------------------

struct ToldSaveCase {
  const char* label;
  const char* file_name;
  int total_rows_per_height;  // what the save counts to, in picture heights
};

void PrintTo(const ToldSaveCase& row, std::ostream* os) { *os << row.label; }

const ToldSaveCase kToldSaveCases[] = {
    {"bmp", "told.bmp", 1}, {"gif", "told.gif", 2}, {"png", "told.png", 1},
    {"tif", "told.tif", 1}, {"jpg", "told.JPG", 1},
};

struct Report {
  std::int64_t done, total;
};

class ToldSaveTest : public ::testing::TestWithParam<ToldSaveCase> {
 protected:
  // Noise, so that even the compressing coders write many times.
  static Raster24 Noise() {
    Raster24 picture(173, 151);
    std::uint32_t x = 12345;
    for (int y = 0; y < picture.Height(); ++y) {
      for (int i = 0; i < 3 * picture.Width(); ++i) {
        x = x * 1103515245u + 12345u;
        picture.ScanLine(y)[i] = static_cast<std::uint8_t>(x >> 16);
      }
    }
    return picture;
  }
  QTemporaryDir dir_;
};

TEST_P(ToldSaveTest, WritesTheUntoldBytesAndReportsRiseToTheTotal) {
  const ToldSaveCase& c = GetParam();
  const Raster24 picture = Noise();
  const QString plain = dir_.filePath(QStringLiteral("plain_") + c.file_name);
  const QString told = dir_.filePath(c.file_name);
  WritePicture(picture, plain);
  std::vector<Report> reports;
  ASSERT_TRUE(WritePicture(picture, told, [&](std::int64_t done, std::int64_t total) {
    reports.push_back({done, total});
    return true;
  }));
  EXPECT_EQ(ReadBytes(told), ReadBytes(plain));

  const std::int64_t total = static_cast<std::int64_t>(c.total_rows_per_height) * picture.Height();
  ASSERT_GE(reports.size(), 2u);
  for (std::size_t i = 0; i < reports.size(); ++i) {
    EXPECT_EQ(reports[i].total, total) << "report " << i;
    if (i > 0) {
      EXPECT_GE(reports[i].done, reports[i - 1].done) << "report " << i;
    }
  }
  EXPECT_EQ(reports.front().done, 0);
  EXPECT_EQ(reports.back().done, total);
}

// Stopped at the first report, halfway through the reports a whole save
// gives, and at the last one before the file is complete: no file is left,
// and a file of that name keeps its bytes.
TEST_P(ToldSaveTest, AStopLeavesNoFileAndTheOldOneWhole) {
  const ToldSaveCase& c = GetParam();
  const Raster24 picture = Noise();
  std::size_t whole = 0;
  ASSERT_TRUE(WritePicture(picture, dir_.filePath(QStringLiteral("count_") + c.file_name),
                           [&](std::int64_t, std::int64_t) { return ++whole > 0; }));
  ASSERT_GE(whole, 4u) << "too few reports to stop halfway";
  const QString path = dir_.filePath(c.file_name);
  for (const bool existing : {false, true}) {
    for (const std::size_t stopAt : {std::size_t{1}, whole / 2, whole - 1}) {
      const QByteArray old_bytes("the picture the user already had");
      QFile::remove(path);
      if (existing) WriteBytes(path, old_bytes);
      const QStringList before = FolderEntries(dir_.path());
      std::size_t reports = 0;
      const bool written = WritePicture(picture, path, [&](std::int64_t, std::int64_t) { return ++reports < stopAt; });
      const std::string where = "stop at report " + std::to_string(stopAt) + (existing ? ", over a file" : "");
      EXPECT_FALSE(written) << where;
      EXPECT_EQ(reports, stopAt) << where << ": reports went on after the stop";
      EXPECT_EQ(FolderEntries(dir_.path()), before) << where;
      if (existing) {
        EXPECT_EQ(ReadBytes(path), old_bytes) << where;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ToldSaveTest, ::testing::ValuesIn(kToldSaveCases),
                         [](const auto& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace morlinde::imageio
