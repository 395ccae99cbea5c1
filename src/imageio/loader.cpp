#include "loader.h"

#include <QColorSpace>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "colour.h"
#include "decoders.h"
#include "errors.h"
#include "file_bytes.h"
#include "picture_kind.h"
#include "row_stats.h"

namespace morlinde::imageio {
namespace {

// Pixels converted at a time: enough that the toolkit's per-call cost
// vanishes even for a picture one pixel wide and millions of rows high,
// few enough that the temporary band stays a few megabytes; at least 64 rows
// of the widest picture.
constexpr long long kBandPixels = 256 * 1024;
constexpr int kMinBandRows = 64;

int BandRows(int width) {
  return static_cast<int>(std::max<long long>(kMinBandRows, kBandPixels / std::max(width, 1)));
}

[[noreturn]] void Fail(const QString& text) { throw platform::PlatformError(text.toStdString()); }

QString Quoted(const QString& name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

void CheckSize(const QSize& size, const QString& what) {
  try {
    CheckDeclaredSize(size.width(), size.height());
  } catch (const DecodeError& e) {
    Fail(QStringLiteral("The picture %1 cannot be opened: %2.").arg(what, QString::fromStdString(e.what())));
  }
}

// Brings the pixels into sRGB.  Works in place on an unshared image; a
// picture without a profile, or already in sRGB, is not touched.
void ConvertToSRgb(QImage& image) {
  if (KeptAsIs(image.colorSpace())) return;
  image.convertToColorSpace(QColorSpace(QColorSpace::SRgb));
}

// A read-only view of rows [y, y + rows) of the image, sharing its memory.
QImage BandView(const QImage& image, int y, int rows) {
  QImage band(image.constScanLine(y), image.width(), rows, image.bytesPerLine(), image.format());
  if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono ||
      image.format() == QImage::Format_MonoLSB) {
    band.setColorTable(image.colorTable());
  }
  return band;
}

// Lays one row of non-premultiplied ARGB32 pixels onto white, rounding to
// the nearest byte, and stores it as blue, green, red.
void FlattenRowOntoWhite(const QRgb* src, int width, std::uint8_t* dst) {
  for (int x = 0; x < width; ++x) {
    const QRgb p = src[x];
    const unsigned a = qAlpha(p);
    const unsigned white = 255u * (255u - a);
    dst[3 * x + 0] = static_cast<std::uint8_t>((qBlue(p) * a + white + 127u) / 255u);
    dst[3 * x + 1] = static_cast<std::uint8_t>((qGreen(p) * a + white + 127u) / 255u);
    dst[3 * x + 2] = static_cast<std::uint8_t>((qRed(p) * a + white + 127u) / 255u);
  }
}

// Copies the sRGB picture into out as blue, green, red rows, a band of rows
// at a time, so no second full-size copy of a large picture is made.
void CopyIntoRaster(const QImage& image, Raster24& out) {
  const int width = image.width();
  const int height = image.height();
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 3;
  if (image.format() == QImage::Format_BGR888) {
    for (int y = 0; y < height; ++y) std::memcpy(out.ScanLine(y), image.constScanLine(y), row_bytes);
    return;
  }
  const bool alpha = image.hasAlphaChannel();
  const int band_rows = BandRows(width);
  for (int y0 = 0; y0 < height; y0 += band_rows) {
    const int rows = std::min(band_rows, height - y0);
    const QImage band =
        BandView(image, y0, rows).convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    if (band.isNull()) Fail(QStringLiteral("Out of memory while converting a %1x%2 picture.").arg(width).arg(height));
    for (int r = 0; r < rows; ++r) {
      if (alpha) {
        FlattenRowOntoWhite(reinterpret_cast<const QRgb*>(band.constScanLine(r)), width, out.ScanLine(y0 + r));
      } else {
        std::memcpy(out.ScanLine(y0 + r), band.constScanLine(r), row_bytes);
      }
    }
  }
}

// Converts the picture into a fresh raster and only then replaces out, so a
// failure leaves out as it was.  An opaque 32-bit image of our own (owned),
// the usual decoded form of photos, is first turned into blue-green-red rows
// within its own memory, which the toolkit does in place and which shrinks
// it by a quarter before the raster is allocated.
[[noreturn]] void FailToHold(const QString& what, const RasterSizeError& e) {
  Fail(QStringLiteral("The picture %1 cannot be held: %2").arg(what, QString::fromStdString(e.what())));
}

void StoreImage(QImage& image, Raster24& out, const QString& what, bool owned) {
  CheckSize(image.size(), what);
  ConvertToSRgb(image);
  if (owned && image.format() == QImage::Format_RGB32) image.convertTo(QImage::Format_BGR888);
  Raster24 converted;
  try {
    converted.SetSize(image.width(), image.height());
  } catch (const RasterSizeError& e) {
    FailToHold(what, e);
  }
  CopyIntoRaster(image, converted);
  out = std::move(converted);
}

// The raster a decoder writes its rows into when they need nothing more,
// with the statistics, when asked for, counted as the rows come.
class RasterSink final : public RowSink {
 public:
  RasterSink(pipeline::RowStats* stats, const CarryOn& carryOn) : stats_(stats), carryOn_(carryOn) {}
  // Nothing may go on reading the rows once they are gone.
  ~RasterSink() override {
    if (stats_) stats_->Abandon();
  }

  Raster24& Begin(int width, int height) override {
    raster_.SetSize(width, height);
    begun_ = true;
    if (stats_) stats_->Begin(raster_);
    return raster_;
  }
  void RowsDone(int rows) noexcept override {
    if (stats_) stats_->RowsDone(rows);
  }
  bool Abandoned() const noexcept override { return carryOn_ && !carryOn_(); }

  bool Begun() const { return begun_; }
  Raster24& Raster() { return raster_; }

 private:
  pipeline::RowStats* stats_;
  const CarryOn& carryOn_;
  Raster24 raster_;
  bool begun_ = false;
};

QImage Decode(PictureKind code, std::span<const std::uint8_t> file, RowSink& sink) {
  switch (code) {
    case PictureKind::Bmp:
      return DecodeBmp(file);
    case PictureKind::Jpeg:
      return DecodeJpeg(file, &sink);
    case PictureKind::Tiff:
      return DecodeTiff(file);
    case PictureKind::Gif:
      return DecodeGif(file);
    case PictureKind::Png:
      return DecodePng(file);
    default:
      return QImage();
  }
}

void CheckKind(PictureKind code, const QString& what) {
  if (KindFormatName(code).empty()) {
    Fail(QStringLiteral("The file %1 is not a BMP, JPEG, TIFF, GIF or PNG picture.").arg(what));
  }
}

// Decodes into bmp0 and, with stats, computes the statistics on `threads`
// cores.  Either the decoder writes rows that need nothing more straight
// into a raster of its own, counted on the other core while it decodes, or
// it gives an image that is converted first and counted after.
void Load(PictureKind code, std::span<const std::uint8_t> file, const QString& what, Raster24& bmp0,
          PictureStats* stats, int threads, const CarryOn& carryOn = {}) {
  CheckKind(code, what);
  pipeline::RowStats rows(threads);
  RasterSink sink(stats ? &rows : nullptr, carryOn);
  QImage image;
  try {
    image = Decode(code, file, sink);
  } catch (const DecodeError& e) {
    const std::string_view kind = KindDisplayName(code);
    Fail(QStringLiteral("Cannot decode %1 as a %2 picture: %3")
             .arg(what, QString::fromLatin1(kind.data(), static_cast<qsizetype>(kind.size())),
                  QString::fromStdString(e.what())));
  } catch (const RasterSizeError& e) {
    FailToHold(what, e);
  }
  // Decoders that cannot stop between rows are heard out; what is left to
  // do with their picture is not.
  if (sink.Abandoned()) Fail(QStringLiteral("The decode of %1 was abandoned.").arg(what));
  if (sink.Begun() && image.isNull()) {
    if (stats) *stats = rows.Finish();
    bmp0 = std::move(sink.Raster());
    return;
  }
  rows.Abandon();  // the rows that went into the sink, if any, were not the picture's last word
  Raster24 converted;
  StoreImage(image, converted, what, true);
  if (stats) *stats = pipeline::StatsOf(converted, threads);
  bmp0 = std::move(converted);
}

}  // namespace

void DecodePicture(PictureKind code, std::span<const std::uint8_t> file, const QString& what, Raster24& bmp0) {
  Load(code, file, what, bmp0, nullptr, 1);
}

void CnvToBmp(PictureKind code, const std::string& path, Raster24& bmp0) {
  const QString what = Quoted(QFile::decodeName(path.c_str()));
  CheckKind(code, what);
  const std::vector<std::uint8_t> file = ReadPictureFile(path);
  Load(code, file, what, bmp0, nullptr, 1);
}

void CnvToBmp(PictureKind code, const std::string& path, Raster24& bmp0, PictureStats& stats, int threads,
              const CarryOn& carryOn) {
  const QString what = Quoted(QFile::decodeName(path.c_str()));
  CheckKind(code, what);
  const std::vector<std::uint8_t> file = ReadPictureFile(path);
  Load(code, file, what, bmp0, &stats, threads, carryOn);
}

void ImageToRaster(const QImage& image, Raster24& out) {
  QImage work = image;  // shares the pixels; a colour conversion detaches
  StoreImage(work, out, QStringLiteral("from the clipboard"), false);
}

QImage RasterToImage(const Raster24& raster) {
  if (raster.Empty()) return QImage();
  return QImage(raster.Bits(), raster.Width(), raster.Height(), static_cast<qsizetype>(raster.Stride()),
                QImage::Format_BGR888);
}

}  // namespace morlinde::imageio
