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
#include <string>

#include "colour.h"
#include "decoders.h"
#include "errors.h"
#include "jpeg_test_files.h"
#include "loader.h"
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
  // The kind's decoder giving an image, the road the loader takes when a
  // picture's rows need more work after decoding.
  std::function<QImage(FileData)> decode;
};

void PrintTo(const LoadCase& row, std::ostream* os) { *os << row.name; }

QImage AsImage(FileData file) { return DecodeJpeg(file); }

const LoadCase kCases[] = {
    // Several chunks of counts, the last cut short.
    {"jpeg_baseline_420", "a.jpg", [] { return EncodeJpeg({.width = 613, .height = 401}); }, AsImage},
    {"jpeg_baseline_444", "a.jpg", [] { return EncodeJpeg({.width = 333, .height = 222, .h_samp = 1, .v_samp = 1}); },
     AsImage},
    {"jpeg_progressive", "a.jpg", [] { return EncodeJpeg({.width = 400, .height = 300, .progressive = true}); },
     AsImage},
    {"jpeg_grey", "a.jpg",
     [] { return EncodeJpeg({.width = 350, .height = 250, .colours = JpegColours::kGrey, .h_samp = 1, .v_samp = 1}); },
     AsImage},
    {"jpeg_grey_progressive", "a.jpg",
     [] { return EncodeJpeg({.width = 350, .height = 250, .colours = JpegColours::kGrey, .progressive = true}); },
     AsImage},
    {"jpeg_cmyk", "a.jpg",
     [] { return EncodeJpeg({.width = 300, .height = 200, .colours = JpegColours::kCmyk, .h_samp = 1, .v_samp = 1}); },
     AsImage},
    {"jpeg_ycck", "a.jpg", [] { return EncodeJpeg({.width = 300, .height = 200, .colours = JpegColours::kYcck}); },
     AsImage},
    {"jpeg_arithmetic_with_restarts", "a.jpg",
     [] { return EncodeJpeg({.width = 300, .height = 200, .arithmetic = true, .restart_blocks = 3}); }, AsImage},
    {"jpeg_one_column", "a.jpg", [] { return EncodeJpeg({.width = 1, .height = 40000}); }, AsImage},
    {"jpeg_one_row", "a.jpg", [] { return EncodeJpeg({.width = 40000, .height = 1}); }, AsImage},
    {"jpeg_one_pixel", "a.jpg", [] { return EncodeJpeg({.width = 1, .height = 1}); }, AsImage},
    {"jpeg_cut_short", "a.jpg", [] { return EncodeJpeg({.width = 300, .height = 200}).chopped(2000); }, AsImage},
    // Turned upright after decoding: counted after.
    {"jpeg_exif_quarter_turn", "a.jpg",
     [] {
       return testing::WithSegment(EncodeJpeg({.width = 301, .height = 203}), 0xe1, testing::ExifPayload(6, true));
     },
     AsImage},
    {"jpeg_exif_as_stored", "a.jpg",
     [] {
       return testing::WithSegment(EncodeJpeg({.width = 301, .height = 203}), 0xe1, testing::ExifPayload(1, false));
     },
     AsImage},
    // Converted to sRGB after decoding; an sRGB profile leaves the rows as
    // they are.
    {"jpeg_adobe_rgb_profile", "a.jpg", [] { return WithProfile(QColorSpace::AdobeRgb); }, AsImage},
    {"jpeg_srgb_profile", "a.jpg", [] { return WithProfile(QColorSpace::SRgb); }, AsImage},
    {"png", "a.png", [] { return testing::Encode(testing::PatternImage(300, 200), "png"); }, DecodePng},
    {"tiff", "a.tif", [] { return testing::Encode(testing::PatternImage(300, 200), "tiff"); }, DecodeTiff},
    {"gif", "a.gif", GifFile, DecodeGif},
    {"bmp", "a.bmp", [] { return testing::Encode(testing::PatternImage(300, 200), "bmp"); }, DecodeBmp},
};

using morlinde::testing::ExpectSameBits;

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
  Raster24 expected;
  ImageToRaster(c.decode(Bytes(bytes)), expected);
  ViewerState reference;
  pipeline::CalcAveReference(expected, reference);

  const std::string path = Write(c.file_name, bytes);
  for (const int threads : {1, 2}) {
    SCOPED_TRACE(::testing::Message() << threads << " threads");
    Raster24 bmp0;
    PictureStats stats;
    CnvToBmp(KindForPath(path), path, bmp0, stats, threads);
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
  CnvToBmp(PictureKind::Jpeg, QFile::encodeName(good).toStdString(), bmp0, stats, 2);
  Raster24 before;
  before.CopyFrom(bmp0);
  const PictureStats statsBefore = stats;

  EXPECT_THROW(CnvToBmp(PictureKind::Jpeg, QFile::encodeName(path).toStdString(), bmp0, stats, 2),
               platform::PlatformError);
  EXPECT_TRUE(testing::SamePixels(bmp0, before));
  ExpectSameBits(stats, statsBefore);

  stats = {};
  CnvToBmp(PictureKind::Jpeg, QFile::encodeName(good).toStdString(), bmp0, stats, 2);
  ExpectSameBits(stats, statsBefore);
}

const FailingCase kFailing[] = {
    {"too_many_scans", [] { return EncodeJpeg({.width = 300, .height = 200, .scans = kMaxJpegScans + 1}); }},
    {"damaged_throughout", testing::WrongRestartMarkers},
};

INSTANTIATE_TEST_SUITE_P(Files, FailedLoadTest, ::testing::ValuesIn(kFailing),
                         [](const auto& info) { return std::string(info.param.name); });

// What the loader relies on: a JPEG whose rows need nothing more goes into
// the sink as it is decoded; one to be turned or converted comes back as an
// image and leaves the sink alone.
class CountingSink final : public RowSink {
 public:
  Raster24& Begin(int width, int height) override {
    raster.SetSize(width, height);
    begun = true;
    return raster;
  }
  void RowsDone(int rows) noexcept override {
    if (rows <= last) in_order = false;
    last = rows;
  }
  bool Abandoned() const noexcept override { return ++asked > abandon_after; }
  Raster24 raster;
  mutable int asked = 0;
  int abandon_after = 1 << 30;
  bool begun = false;
  bool in_order = true;
  int last = 0;
};

TEST(JpegRowSinkTest, TakesTheRowsOfPicturesThatNeedNothingMore) {
  struct Row {
    const char* name;
    QByteArray file;
    bool into_sink;
  };
  const QByteArray plain = EncodeJpeg({.width = 90, .height = 70});
  const Row rows[] = {
      {"plain", plain, true},
      {"grey", EncodeJpeg({.width = 90, .height = 70, .colours = JpegColours::kGrey}), true},
      {"srgb_profile", WithProfile(QColorSpace::SRgb), true},
      {"quarter_turn", testing::WithSegment(plain, 0xe1, testing::ExifPayload(6, true)), false},
      {"adobe_rgb_profile", WithProfile(QColorSpace::AdobeRgb), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    CountingSink sink;
    const QImage image = DecodeJpeg(Bytes(row.file), &sink);
    EXPECT_EQ(image.isNull(), row.into_sink);
    EXPECT_EQ(sink.begun, row.into_sink);
    if (row.into_sink) {
      EXPECT_TRUE(sink.in_order);
      EXPECT_EQ(sink.last, sink.raster.Height());
    }
  }
}

// A decode whose picture is no longer wanted stops between rows, whether
// the rows go into the sink or into an image.
TEST(JpegRowSinkTest, AbandonedDecodeStopsBetweenRows) {
  for (const QByteArray& file : {EncodeJpeg({.width = 64, .height = 800}), WithProfile(QColorSpace::AdobeRgb)}) {
    CountingSink sink;
    sink.abandon_after = 3;
    bool stopped = false;
    try {
      (void)DecodeJpeg(Bytes(file), &sink);
    } catch (const DecodeError& e) {
      stopped = true;
      EXPECT_NE(std::string(e.what()).find("abandoned"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(stopped);
    EXPECT_EQ(sink.asked, 4) << "asked between rows until told to stop, then no more";
  }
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
  CnvToBmp(PictureKind::Bmp, QFile::encodeName(good).toStdString(), bmp0, stats, 2);
  const PictureStats statsBefore = stats;

  const std::pair<const char*, PictureKind> kinds[] = {
      {"a.jpg", PictureKind::Jpeg}, {"a.png", PictureKind::Png}, {"a.bmp", PictureKind::Bmp}};
  for (const auto& [name, code] : kinds) {
    SCOPED_TRACE(name);
    const QString path = dir.filePath(QString::fromLatin1(name));
    testing::WriteBytes(path,
                        testing::Encode(testing::PatternImage(200, 150), std::string(KindFormatName(code)).c_str()));
    EXPECT_THROW(CnvToBmp(code, QFile::encodeName(path).toStdString(), bmp0, stats, 1, [] { return false; }),
                 platform::PlatformError);
    EXPECT_TRUE(testing::SamePixels(bmp0, pattern));
    ExpectSameBits(stats, statsBefore);
  }
}

}  // namespace
}  // namespace morlinde::imageio
