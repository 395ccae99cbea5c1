// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff over the bytes in memory: the first directory only,
// its size and data checked before anything picture-sized is allocated, the
// pixels through libtiff's RGBA reader, which knows every common layout
// (palette, grey, RGB with or without alpha, CMYK, YCbCr, 1 to 16 bits,
// strips or tiles, planes together or apart).  Plain grey and bilevel
// strips, the bulk of scanned documents, are read row by row instead.
#include <QByteArray>
#include <QColorSpace>

#include <tiffio.h>

#include <algorithm>
#include <climits>
#include <string>

#include "decoders.h"
#include "tiff_bounds.h"
#include "tiff_grey_rows.h"
#include "tiff_orientation.h"
#include "tiff_reader.h"

namespace morlinde::load {
namespace {

// Ends libtiff's RGBA reader however the decode leaves.
class RgbaReader {
 public:
  explicit RgbaReader(TIFFRGBAImage& image) : image_(image) {}
  ~RgbaReader() { TIFFRGBAImageEnd(&image_); }
  RgbaReader(const RgbaReader&) = delete;
  RgbaReader& operator=(const RgbaReader&) = delete;

 private:
  TIFFRGBAImage& image_;
};

// libtiff packs red in the low byte (ABGR); the toolkit's 32-bit formats
// keep blue there (ARGB).  Both are read as whole words, so this holds on
// either byte order.  A premultiplied colour above its alpha (a damaged
// file) is cut to the alpha, which keeps the toolkit's conversions exact.
// Returns true when every pixel is opaque.
bool AbgrToArgb(QImage& image, bool premultiplied) {
  std::uint32_t alpha_and = 0xffu;
  const int width = image.width();
  const int height = image.height();
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      const std::uint32_t p = row[x];
      std::uint32_t r = TIFFGetR(p);
      std::uint32_t g = TIFFGetG(p);
      std::uint32_t b = TIFFGetB(p);
      const std::uint32_t a = TIFFGetA(p);
      if (premultiplied) {
        r = std::min(r, a);
        g = std::min(g, a);
        b = std::min(b, a);
      }
      alpha_and &= a;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  return alpha_and == 0xffu;
}

// libtiff premultiplies unassociated alpha for colour pictures but hands
// grey with unassociated alpha on as stored.
bool ArrivesPremultiplied(const TIFFRGBAImage& rgba) {
  const bool grey = rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE;
  return !(grey && rgba.alpha == EXTRASAMPLE_UNASSALPHA && rgba.bitspersample == 8 && rgba.samplesperpixel == 2);
}

// The embedded colour profile, where it describes the colours libtiff hands
// out.  A CMYK or Lab profile does not: those pixels come out of libtiff's
// own conversion.  A profile the toolkit cannot read is ignored.
void AttachProfile(TIFF* tif, QImage& image) {
  std::uint16_t photometric = PHOTOMETRIC_MINISBLACK;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PHOTOMETRIC, &photometric);
  switch (photometric) {
    case PHOTOMETRIC_MINISWHITE:
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_RGB:
    case PHOTOMETRIC_PALETTE:
    case PHOTOMETRIC_YCBCR:
      break;
    default:
      return;
  }
  std::uint32_t length = 0;
  void* data = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &data) || !data || length == 0) return;
  const QColorSpace space = QColorSpace::fromIccProfile(
      QByteArray(static_cast<const char*>(data), static_cast<qsizetype>(std::min<std::uint32_t>(length, INT32_MAX))));
  if (space.isValid()) image.setColorSpace(space);
}

}  // namespace

QImage DecodeTiff(FileData file) {
  const TiffReader reader(file);
  TIFF* const tif = reader.Get();

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    reader.Fail("the first directory gives no picture size");
  }
  CheckDeclaredSize(width, height);
  CheckTiffData(tif, file.size());
  if (ReadsAsGreyRows(tif)) return ReadGreyRows(reader);

  char why[1024] = "";
  if (!TIFFRGBAImageOK(tif, why)) throw DecodeError(std::string("this kind of TIFF is not supported (") + why + ")");
  TIFFRGBAImage rgba{};
  if (!TIFFRGBAImageBegin(&rgba, tif, /*stoponerr=*/1, why)) reader.Fail(std::string("cannot read the pixels: ") + why);
  const RgbaReader ending(rgba);

  // For 1 to 4 libtiff turns the rows upright while it reads them; 5 to 8
  // are read as stored (asking for the stored orientation means no
  // mirroring) and turned afterwards.
  const int orientation = rgba.orientation;
  const bool swaps = SwapsRowsAndColumns(orientation);
  rgba.req_orientation = swaps ? rgba.orientation : ORIENTATION_TOPLEFT;

  QImage image(static_cast<int>(width), static_cast<int>(height), QImage::Format_ARGB32);
  if (image.isNull()) {
    throw DecodeError("not enough memory for " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  }
  // libtiff fills a packed raster of width words a row: the image's own
  // memory, since a 32-bit row is never padded.
  static_assert(sizeof(QRgb) == sizeof(std::uint32_t));
  if (image.bytesPerLine() != static_cast<qsizetype>(width) * 4) throw DecodeError("unexpected row layout");
  if (!TIFFRGBAImageGet(&rgba, reinterpret_cast<std::uint32_t*>(image.bits()), width, height)) {
    reader.Fail("the pixel data cannot be read");
  }
  // An opaque picture goes on as RGB32, whatever its directory says about
  // alpha: the loader's quickest road.
  const bool premultiplied = rgba.alpha && ArrivesPremultiplied(rgba);
  const bool opaque = AbgrToArgb(image, premultiplied);
  image.reinterpretAsFormat(opaque          ? QImage::Format_RGB32
                            : premultiplied ? QImage::Format_ARGB32_Premultiplied
                                            : QImage::Format_ARGB32);
  if (swaps) image = UprightFromStored(image, orientation);
  AttachProfile(tif, image);
  return image;
}

}  // namespace morlinde::load
