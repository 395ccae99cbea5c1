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
#include <functional>
#include <set>
#include <string>

#include "errors.h"
#include "file_size_limit.h"
#include "loader.h"
#include "picture_files.h"
#include "picture_kind.h"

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
  CnvToBmp(KindCodeForPath(path.toStdString()), QFile::encodeName(path).toStdString(), back);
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

// ---- Every kind round-trips through the loader --------------------------------

struct RoundTripCase {
  const char* label;
  const char* file_name;
  std::function<void(Raster24&)> fill;
  int tolerance;         // largest channel difference after loading back
  QByteArray signature;  // the file's first bytes
};

// Rows print as their label when a case fails.
void PrintTo(const RoundTripCase& row, std::ostream* os) { *os << row.label; }

class RoundTripTest : public ::testing::TestWithParam<RoundTripCase> {
 protected:
  QTemporaryDir dir_;
};

TEST_P(RoundTripTest, LoadsBackWhatWasWritten) {
  const RoundTripCase& c = GetParam();
  Raster24 picture(37, 23);  // odd width: rows carry padding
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
    {"tif", "out.tif", FillPattern, 0, QByteArray("II*\0", 4)},
    {"jpg_smooth", "out.JPG", FillSmooth, 4, QByteArray("\xff\xd8")},
    {"gif_few_colours", "out.gif", FillFewColours, 7, QByteArray("GIF8")},
    {"gif_one_colour", "flat.gif", FillUniform, 7, QByteArray("GIF8")},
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
  for (const char* name : {"out.jpeg", "out.tiff", "out"}) {
    EXPECT_THROW(WritePicture(picture, dir.filePath(name)), platform::PlatformError) << name;
  }
  EXPECT_THROW(WritePicture(Raster24(), dir.filePath("empty.png")), platform::PlatformError);
  EXPECT_TRUE(FolderEntries(dir.path()).isEmpty());
}

struct FailedSaveCase {
  const char* label;
  const char* file_name;
  int width;
  int height;
  bool existing_file;                      // a file of that name is already there and must survive
  rlim_t file_size_limit = RLIM_INFINITY;  // bytes this process may write to one file
};

// Rows print as their label when a case fails.
void PrintTo(const FailedSaveCase& row, std::ostream* os) { *os << row.label; }

class FailedSaveTest : public ::testing::TestWithParam<FailedSaveCase> {
 protected:
  QTemporaryDir dir_;
};

// The tests run as root, for whom a read-only folder is no obstacle, so the
// failures come from what the coders cannot do (a JPEG or a GIF wider than
// their formats allow), from a target that is a folder, from a folder that
// does not exist, and from a limit on the file size that cuts writes short
// as a full disk does.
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
    const morlinde::testing::FileSizeLimit limit(c.file_size_limit);
    WritePicture(picture, path);
    FAIL() << "the save did not fail";
  } catch (const platform::PlatformError& e) {
    EXPECT_NE(std::string(e.what()).find(path.toStdString()), std::string::npos) << e.what();
  }
  EXPECT_EQ(FolderEntries(dir_.path()), before);
  if (c.existing_file) {
    EXPECT_EQ(ReadBytes(path), old_bytes);
    EXPECT_EQ(OwnerGroupOther(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
  }
}

const FailedSaveCase kFailedSaveCases[] = {
    {"jpeg_too_wide", "wide.jpg", 70000, 1, true},
    {"gif_too_wide", "wide.gif", 70000, 1, true},
    {"folder_does_not_exist", "missing/out.png", 4, 4, false},
    {"bmp_disk_full", "full.bmp", 200, 200, true, 1000},
    {"jpeg_disk_full", "full.jpg", 200, 200, true, 1000},
    {"tiff_disk_full", "full.tif", 200, 200, true, 1000},
    {"gif_disk_full", "full.gif", 200, 200, true, 1000},
    {"png_disk_full", "full.png", 200, 200, true, 1000},
};

INSTANTIATE_TEST_SUITE_P(Failures, FailedSaveTest, ::testing::ValuesIn(kFailedSaveCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(WriterFailureTest, TargetThatIsAFolderStaysAFolder) {
  QTemporaryDir dir;
  const QString path = dir.filePath("folder.png");
  ASSERT_TRUE(QDir().mkpath(path + "/inside"));
  Raster24 picture(4, 4);
  FillPattern(picture);
  EXPECT_THROW(WritePicture(picture, path), platform::PlatformError);
  EXPECT_TRUE(QFileInfo(path).isDir());
  EXPECT_EQ(FolderEntries(dir.path()), QStringList{"folder.png"});
  EXPECT_EQ(FolderEntries(path), QStringList{"inside"});
}

TEST(WriterOverwriteTest, ReplacesTheFileAndKeepsItsPermissions) {
  QTemporaryDir dir;
  const QString path = dir.filePath("keep.png");
  WriteBytes(path, "old");
  const QFile::Permissions perms = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(path, perms));

  Raster24 picture(6, 5);
  FillPattern(picture);
  WritePicture(picture, path);
  EXPECT_TRUE(SamePixels(LoadBack(path), picture));
  EXPECT_EQ(OwnerGroupOther(path), perms);
  EXPECT_EQ(FolderEntries(dir.path()), QStringList{"keep.png"});
}

}  // namespace
}  // namespace morlinde::imageio
