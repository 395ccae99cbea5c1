// SPDX-License-Identifier: GPL-3.0-or-later
// A load of a file gives its picture and its statistics in one go, the
// statistics counted while a JPEG is still being decoded; both must be what
// decoding to an image, converting it and running the two-pass statistics
// over it give, to the bit.

#include <QByteArray>
#include <QColorSpace>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "colour.h"
#include "decode_limits.h"
#include "errors.h"
#include "jpeg_test_files.h"
#include "load_picture.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "same_stats.h"
#include "writer.h"

namespace morlinde::imageio {
namespace {

using testing::EncodeJpeg;
using testing::JpegColours;
using testing::JpegRecipe;

using testing::Bytes;

QByteArray WithProfile(QColorSpace::NamedColorSpace space) {
  QImage image = testing::PatternImage(300, 200);
  image.setColorSpace(QColorSpace(space));
  return testing::Encode(image, "jpeg");
}

// The toolkit writes no GIF: ours does, reducing the pattern to a palette.
QByteArray GifFile() {
  QTemporaryDir dir;
  Raster24 pattern(300, 200);
  testing::FillPattern(pattern);
  const QString path = dir.filePath(QStringLiteral("p.gif"));
  WritePicture(pattern, path);
  return testing::ReadBytes(path);
}

struct LoadCase {
  const char* name;
  const char* file_name;
  std::function<QByteArray()> make;
};

void PrintTo(const LoadCase& row, std::ostream* os) { *os << row.name; }

const LoadCase kCases[] = {
    // Several chunks of counts, the last cut short.
    {"jpeg_baseline_420", "a.jpg", [] { return EncodeJpeg({.width = 613, .height = 401}); }},
    {"jpeg_baseline_444", "a.jpg", [] { return EncodeJpeg({.width = 333, .height = 222, .h_samp = 1, .v_samp = 1}); }},
    {"jpeg_progressive", "a.jpg", [] { return EncodeJpeg({.width = 400, .height = 300, .progressive = true}); }},
    {"jpeg_grey", "a.jpg",
     [] { return EncodeJpeg({.width = 350, .height = 250, .colours = JpegColours::kGrey, .h_samp = 1, .v_samp = 1}); }},
    {"jpeg_grey_progressive", "a.jpg",
     [] { return EncodeJpeg({.width = 350, .height = 250, .colours = JpegColours::kGrey, .progressive = true}); }},
    {"jpeg_cmyk", "a.jpg",
     [] { return EncodeJpeg({.width = 300, .height = 200, .colours = JpegColours::kCmyk, .h_samp = 1, .v_samp = 1}); }},
    {"jpeg_ycck", "a.jpg", [] { return EncodeJpeg({.width = 300, .height = 200, .colours = JpegColours::kYcck}); }},
    {"jpeg_arithmetic_with_restarts", "a.jpg",
     [] { return EncodeJpeg({.width = 300, .height = 200, .arithmetic = true, .restart_blocks = 3}); }},
    {"jpeg_one_column", "a.jpg", [] { return EncodeJpeg({.width = 1, .height = 40000}); }},
    {"jpeg_one_row", "a.jpg", [] { return EncodeJpeg({.width = 40000, .height = 1}); }},
    {"jpeg_one_pixel", "a.jpg", [] { return EncodeJpeg({.width = 1, .height = 1}); }},
    {"jpeg_cut_short", "a.jpg", [] { return EncodeJpeg({.width = 300, .height = 200}).chopped(2000); }},
    // Turned upright after decoding: counted after.
    {"jpeg_exif_quarter_turn", "a.jpg",
     [] {
       return testing::WithSegment(EncodeJpeg({.width = 301, .height = 203}), 0xe1, testing::ExifPayload(6, true));
     }},
    {"jpeg_exif_as_stored", "a.jpg",
     [] {
       return testing::WithSegment(EncodeJpeg({.width = 301, .height = 203}), 0xe1, testing::ExifPayload(1, false));
     }},
    // Converted to sRGB after decoding; an sRGB profile leaves the rows as
    // they are.
    {"jpeg_adobe_rgb_profile", "a.jpg", [] { return WithProfile(QColorSpace::AdobeRgb); }},
    {"jpeg_srgb_profile", "a.jpg", [] { return WithProfile(QColorSpace::SRgb); }},
    {"png", "a.png", [] { return testing::Encode(testing::PatternImage(300, 200), "png"); }},
    {"tiff", "a.tif", [] { return testing::Encode(testing::PatternImage(300, 200), "tiff"); }},
    {"gif", "a.gif", GifFile},
    {"bmp", "a.bmp", [] { return testing::Encode(testing::PatternImage(300, 200), "bmp"); }},
};

using morlinde::testing::ExpectSameBits;

// A load into the caller's raster and statistics, as the window takes it:
// nothing changes when it fails.
void LoadInto(PictureKind kind, const std::string& path, Raster24& bmp0, PictureStats& stats, int threads,
              std::function<bool()> carryOn = {}) {
  load::LoadResult loaded = load::LoadPicture(kind, path, {threads, std::move(carryOn)});
  bmp0 = std::move(loaded.raster);
  stats = loaded.stats;
}

class LoadStatsTest : public ::testing::TestWithParam<LoadCase> {
 protected:
  std::string Write(const char* name, const QByteArray& bytes) const {
    const QString path = dir_.filePath(QString::fromLatin1(name));
    testing::WriteBytes(path, bytes);
    return QFile::encodeName(path).toStdString();
  }

  QTemporaryDir dir_;
};

TEST_P(LoadStatsTest, PictureAndStatisticsAsDecodingThenCountingGiveThem) {
  const LoadCase& c = GetParam();
  const QByteArray bytes = c.make();
  const std::string path = Write(c.file_name, bytes);
  const Raster24 expected = load::LoadPicture(KindForPath(path), path, {1, {}}).raster;
  ViewerState reference;
  pipeline::CalcAveReference(expected, reference);

  for (const int threads : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    Raster24 bmp0;
    PictureStats stats;
    LoadInto(KindForPath(path), path, bmp0, stats, threads);
    EXPECT_TRUE(testing::SamePixels(bmp0, expected));
    ExpectSameBits(stats, pipeline::AveOf(reference));
  }
}

INSTANTIATE_TEST_SUITE_P(Files, LoadStatsTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailingCase {
  const char* name;
  std::function<QByteArray()> make;
};

void PrintTo(const FailingCase& row, std::ostream* os) { *os << row.name; }

class FailedLoadTest : public ::testing::TestWithParam<FailingCase> {
 protected:
  QTemporaryDir dir_;
};

// The decoder fails after it has begun writing into a raster of its own
// (before the first row, part way down): the previous picture and its
// statistics stay, and the next load on both cores goes through.
TEST_P(FailedLoadTest, LeavesPictureAndStatisticsAsTheyWere) {
  const QString path = dir_.filePath(QStringLiteral("broken.jpg"));
  testing::WriteBytes(path, GetParam().make());
  const QString good = dir_.filePath(QStringLiteral("good.jpg"));
  testing::WriteBytes(good, EncodeJpeg({.width = 400, .height = 300}));

  Raster24 bmp0;
  PictureStats stats;
  LoadInto(PictureKind::Jpeg, QFile::encodeName(good).toStdString(), bmp0, stats, 2);
  Raster24 before;
  before.CopyFrom(bmp0);
  const PictureStats statsBefore = stats;

  EXPECT_THROW(LoadInto(PictureKind::Jpeg, QFile::encodeName(path).toStdString(), bmp0, stats, 2),
               platform::PlatformError);
  EXPECT_TRUE(testing::SamePixels(bmp0, before));
  ExpectSameBits(stats, statsBefore);

  stats = {};
  LoadInto(PictureKind::Jpeg, QFile::encodeName(good).toStdString(), bmp0, stats, 2);
  ExpectSameBits(stats, statsBefore);
}

const FailingCase kFailing[] = {
    {"too_many_scans", [] { return EncodeJpeg({.width = 300, .height = 200, .scans = load::kMaxJpegScans + 1}); }},
    {"damaged_throughout", testing::WrongRestartMarkers},
};

INSTANTIATE_TEST_SUITE_P(Files, FailedLoadTest, ::testing::ValuesIn(kFailing),
                         [](const auto& info) { return std::string(info.param.name); });

// A decode is asked between rows whether it is still wanted, and stops at
// the first no: asked until then and no more.
TEST(AbandonedLoadTest, StopsAtTheFirstNo) {
  const QByteArray file = EncodeJpeg({.width = 64, .height = 64});
  int asked = 0;
  EXPECT_THROW(load::DecodeBytes(PictureKind::Jpeg, Bytes(file), "\"a.jpg\"", {1, [&] { return ++asked < 4; }}),
               platform::PlatformError);
  EXPECT_EQ(asked, 4);
}

// A load asked to stop fails like a broken file: the picture and the
// statistics stay those of the previous load, for every kind.
TEST(AbandonedLoadTest, LeavesPictureAndStatisticsAsTheyWere) {
  QTemporaryDir dir;
  Raster24 pattern(120, 90);
  testing::FillPattern(pattern);
  const QString good = dir.filePath(QStringLiteral("good.bmp"));
  WritePicture(pattern, good);
  Raster24 bmp0;
  PictureStats stats;
  LoadInto(PictureKind::Bmp, QFile::encodeName(good).toStdString(), bmp0, stats, 2);
  const PictureStats statsBefore = stats;

  const std::pair<const char*, PictureKind> kinds[] = {
      {"a.jpg", PictureKind::Jpeg}, {"a.png", PictureKind::Png}, {"a.bmp", PictureKind::Bmp}};
  for (const auto& [name, code] : kinds) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(QString::fromLatin1(name));
    testing::WriteBytes(path,
                        testing::Encode(testing::PatternImage(200, 150), std::string(KindFormatName(code)).c_str()));
    EXPECT_THROW(LoadInto(code, QFile::encodeName(path).toStdString(), bmp0, stats, 1, [] { return false; }),
                 platform::PlatformError);
    EXPECT_TRUE(testing::SamePixels(bmp0, pattern));
    ExpectSameBits(stats, statsBefore);
  }
}

}  // namespace
}  // namespace morlinde::imageio

namespace morlinde::imageio {
namespace {

// A large baseline picture decoded on two cores (the top part here, the
// bottom one on a second decompressor that either skips the top's rows or,
// with restart markers, starts at one near the middle) gives the bytes and
// statistics of the decode on one, or refuses the file with the same words.
struct SplitCase {
  const char* name;
  std::function<QByteArray()> make;
  // When set, one core refuses the file with these words: the case is
  // about damage too much for either core.
  const char* refusal = nullptr;
};

void PrintTo(const SplitCase& row, std::ostream* os) { *os << row.name; }

struct Decoded {
  load::LoadResult result;
  std::string error;  // empty when the file loaded
};

Decoded DecodeOn(const QByteArray& file, int threads) {
  try {
    return {load::DecodeBytes(PictureKind::Jpeg, Bytes(file), "\"a.jpg\"", {threads, {}}), {}};
  } catch (const platform::PlatformError& e) {
    return {{}, e.what()};
  }
}

class TwoCoreJpegTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(TwoCoreJpegTest, SameBytesAndStatisticsAsOneCore) {
  const QByteArray file = GetParam().make();
  const Decoded one = DecodeOn(file, 1);
  const Decoded two = DecodeOn(file, 2);
  if (GetParam().refusal) {
    EXPECT_NE(one.error.find(GetParam().refusal), std::string::npos) << "one core: " << one.error;
  }
  EXPECT_EQ(two.error, one.error);
  if (!one.error.empty() || !two.error.empty()) return;
  EXPECT_TRUE(testing::SamePixels(two.result.raster, one.result.raster));
  ExpectSameBits(two.result.stats, one.result.stats);
}

// 1201 x 907 in 4:2:0 with a restart marker every row of blocks: 57 rows
// of 76 MCUs, 56 markers; interval i lies between markers i - 1 and i and
// is row i.  The second core starts near the middle, at about row 27.
QByteArray EveryRow() { return EncodeJpeg({.width = 1201, .height = 907, .restart_rows = 1}); }

// The same with a marker after every MCU: 4332 intervals, the second core
// starting at about interval 27 * 76 = 2052.
QByteArray EveryMcu() { return EncodeJpeg({.width = 1201, .height = 907, .restart_blocks = 1}); }

QByteArray CutAt(const QByteArray& file, qsizetype marker) { return file.left(testing::RestartMarkers(file)[marker]); }

const std::string kTooDamaged = "damaged in more than " + std::to_string(load::kMaxJpegWarnings) + " places";

// Over a megapixel, with odd sizes so that the last row of blocks is partial.
const SplitCase kSplitCases[] = {
    {"ycc_420", [] { return EncodeJpeg({.width = 1201, .height = 907}); }},
    {"ycc_422", [] { return EncodeJpeg({.width = 1201, .height = 907, .h_samp = 2, .v_samp = 1}); }},
    {"ycc_440", [] { return EncodeJpeg({.width = 1201, .height = 907, .h_samp = 1, .v_samp = 2}); }},
    {"ycc_444", [] { return EncodeJpeg({.width = 1201, .height = 907, .h_samp = 1, .v_samp = 1}); }},
    {"grey", [] { return EncodeJpeg({.width = 1201, .height = 907, .colours = JpegColours::kGrey}); }},
    {"restarts", [] { return EncodeJpeg({.width = 1201, .height = 907, .restart_blocks = 5}); }},
    {"arithmetic", [] { return EncodeJpeg({.width = 1201, .height = 907, .arithmetic = true}); }},
    {"tall", [] { return EncodeJpeg({.width = 97, .height = 12011}); }},
    {"cut_in_the_bottom_part", [] { return EncodeJpeg({.width = 1201, .height = 907}).chopped(20000); }},
    {"cut_in_the_top_part", [] { return EncodeJpeg({.width = 1201, .height = 907}).left(30000); }},
    // The second core starts at a restart marker.
    {"restart_every_row_420", EveryRow},
    {"restart_every_row_422",
     [] { return EncodeJpeg({.width = 1201, .height = 907, .h_samp = 2, .v_samp = 1, .restart_rows = 1}); }},
    {"restart_every_row_440",
     [] { return EncodeJpeg({.width = 1201, .height = 907, .h_samp = 1, .v_samp = 2, .restart_rows = 1}); }},
    {"restart_every_row_444",
     [] { return EncodeJpeg({.width = 1201, .height = 907, .h_samp = 1, .v_samp = 1, .restart_rows = 1}); }},
    {"restart_every_row_grey",
     [] {
       return EncodeJpeg(
           {.width = 1201, .height = 907, .colours = JpegColours::kGrey, .h_samp = 1, .v_samp = 1, .restart_rows = 1});
     }},
    {"restart_every_row_grey_sampled_2x2",
     [] {
       return EncodeJpeg(
           {.width = 1201, .height = 907, .colours = JpegColours::kGrey, .h_samp = 2, .v_samp = 2, .restart_rows = 1});
     }},
    {"restart_every_row_arithmetic",
     [] { return EncodeJpeg({.width = 1201, .height = 907, .arithmetic = true, .restart_rows = 1}); }},
    {"restart_every_three_rows", [] { return EncodeJpeg({.width = 1201, .height = 907, .restart_rows = 3}); }},
    {"restart_every_mcu", EveryMcu},
    {"restart_every_row_tall", [] { return EncodeJpeg({.width = 97, .height = 12011, .restart_rows = 1}); }},
    {"restart_every_row_wide", [] { return EncodeJpeg({.width = 4001, .height = 263, .restart_rows = 1}); }},
    {"restart_every_row_exif_as_stored",
     [] { return testing::WithSegment(EveryRow(), 0xe1, testing::ExifPayload(1, true)); }},
    {"restart_every_row_exif_quarter_turn",
     [] { return testing::WithSegment(EveryRow(), 0xe1, testing::ExifPayload(6, false)); }},
    // An interval starts a row only every 77 rows: the second core walks
    // the data from the top.
    {"restart_never_starting_a_row_near_the_middle",
     [] { return EncodeJpeg({.width = 1201, .height = 907, .restart_blocks = 77}); }},
    // Damage: one core recovers at the next restart marker, and so must
    // the part that decodes it.
    {"restart_damage_in_the_top_part", [] { return testing::WithIntervalsZeroed(EveryRow(), 5, 8); }},
    {"restart_damage_around_the_split", [] { return testing::WithIntervalsZeroed(EveryRow(), 24, 32); }},
    {"restart_damage_in_the_bottom_part", [] { return testing::WithIntervalsZeroed(EveryRow(), 40, 43); }},
    {"restart_marker_wrong_in_the_top_part", [] { return testing::WithRestartMarker(EveryRow(), 10, 5); }},
    {"restart_marker_wrong_above_the_split", [] { return testing::WithRestartMarker(EveryRow(), 26, 0); }},
    {"restart_marker_wrong_below_the_split", [] { return testing::WithRestartMarker(EveryRow(), 27, 0); }},
    {"restart_marker_wrong_in_the_bottom_part", [] { return testing::WithRestartMarker(EveryRow(), 40, 3); }},
    {"restart_marker_missing_in_the_top_part", [] { return testing::WithRestartMarker(EveryRow(), 10, -1); }},
    {"restart_marker_missing_in_the_bottom_part", [] { return testing::WithRestartMarker(EveryRow(), 40, -1); }},
    {"restart_cut_in_the_top_part", [] { return CutAt(EveryRow(), 12); }},
    {"restart_cut_just_below_the_split", [] { return CutAt(EveryRow(), 28); }},
    {"restart_cut_in_the_bottom_part", [] { return EveryRow().chopped(20000); }},
    // Each part alone finds fewer damaged intervals than one core may
    // pass; together they find more, or fewer.
    {"restart_damage_over_the_limit_in_both_parts", [] { return testing::WithIntervalsZeroed(EveryMcu(), 1500, 2650); },
     kTooDamaged.c_str()},
    {"restart_damage_under_the_limit_in_both_parts",
     [] { return testing::WithIntervalsZeroed(EveryMcu(), 1800, 2300); }},
    {"restart_damage_over_the_limit_in_the_bottom_part",
     [] { return testing::WithIntervalsZeroed(EveryMcu(), 2100, 3300); }, kTooDamaged.c_str()},
};

INSTANTIATE_TEST_SUITE_P(Pictures, TwoCoreJpegTest, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Hostile layouts of restart markers: bytes of the coded data, restart
// marker codes and the restart interval changed at seeded random places
// (often into markers out of turn, other markers amid the data, a file cut
// short).  Whatever one core makes of the file, two make the same.
TEST(TwoCoreJpegDamageTest, SameOutcomeAsOneCoreWhateverTheDamage) {
  const QByteArray rows = EveryRow();
  const QByteArray mcus = EveryMcu();
  std::mt19937 random(20261218);
  for (int round = 0; round < 24; ++round) {
    QByteArray file = round % 2 ? mcus : rows;
    const qsizetype driAt = file.indexOf(QByteArray("\xff\xdd", 2));
    ASSERT_GT(driAt, 0);
    const std::vector<qsizetype> markers = testing::RestartMarkers(file);
    const qsizetype dataBegin = markers.front() - 20;
    std::string what;
    for (int change = 0; change < 1 + static_cast<int>(random() % 4); ++change) {
      switch (random() % 4) {
        case 0: {  // any byte of the data, often a marker's second byte
          const qsizetype at = dataBegin + static_cast<qsizetype>(random() % (file.size() - 2 - dataBegin));
          file[at] = static_cast<char>(random() % 256);
          what += " byte " + std::to_string(at);
          break;
        }
        case 1: {  // a restart marker's number
          const std::size_t i = random() % markers.size();
          file[markers[i] + 1] = static_cast<char>(0xd0 + random() % 8);
          what += " marker " + std::to_string(i);
          break;
        }
        case 2: {  // the restart interval
          const int interval = 1 + static_cast<int>(random() % 200);
          file[driAt + 4] = static_cast<char>(interval >> 8);
          file[driAt + 5] = static_cast<char>(interval & 0xff);
          what += " interval " + std::to_string(interval);
          break;
        }
        default: {  // the end
          const qsizetype end = dataBegin + static_cast<qsizetype>(random() % (file.size() - dataBegin));
          file.truncate(end);
          what += " cut at " + std::to_string(end);
          break;
        }
      }
    }
    SCOPED_TRACE(what);
    const Decoded one = DecodeOn(file, 1);
    const Decoded two = DecodeOn(file, 2);
    EXPECT_EQ(two.error, one.error);
    if (!one.error.empty() || !two.error.empty()) continue;
    EXPECT_TRUE(testing::SamePixels(two.result.raster, one.result.raster));
    ExpectSameBits(two.result.stats, one.result.stats);
  }
}

// Asked to stop anywhere along the way, both while the first core decodes
// its part and while it waits for the second, a decode on two cores stops
// with the reason, or loads when asked only after its last row.
TEST(TwoCoreJpegAbandonTest, StopsWheneverAsked) {
  const std::pair<const char*, std::function<QByteArray()>> files[] = {
      {"skipping", [] { return EncodeJpeg({.width = 1201, .height = 907}); }}, {"restarting", EveryRow}};
  for (const auto& [name, make] : files) {
    SCOPED_TRACE(name);
    const QByteArray file = make();
    const load::LoadResult whole = load::DecodeBytes(PictureKind::Jpeg, Bytes(file), "\"a.jpg\"", {2, {}});
    int asks = 0;
    load::DecodeBytes(PictureKind::Jpeg, Bytes(file), "\"a.jpg\"", {2, [&] { return ++asks > 0; }});
    for (int limit = 1; limit <= asks + 2; limit += 3) {
      SCOPED_TRACE(::testing::Message() << "no at ask " << limit << " of " << asks);
      int asked = 0;
      try {
        const load::LoadResult result =
            load::DecodeBytes(PictureKind::Jpeg, Bytes(file), "\"a.jpg\"", {2, [&] { return ++asked < limit; }});
        EXPECT_LT(asked, limit);
        EXPECT_TRUE(testing::SamePixels(result.raster, whole.raster));
      } catch (const platform::PlatformError& e) {
        EXPECT_EQ(asked, limit);
        EXPECT_NE(std::string(e.what()).find("abandoned"), std::string::npos) << e.what();
      }
    }
  }
}

}  // namespace
}  // namespace morlinde::imageio
