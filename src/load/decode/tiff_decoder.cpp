// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff, read from the file in pieces: the first directory
// only, its size and data checked before anything picture-sized is
// allocated, the pixels through libtiff's RGBA reader, which knows every
// common layout (palette, grey, RGB with or without alpha, CMYK, YCbCr, 1
// to 16 bits, strips or tiles, planes together or apart).  The reader is
// run on one band of strips or one row of tiles at a time, so a picture
// never exists whole at 32 bits a pixel.  Plain grey and bilevel strips,
// the bulk of scanned documents, are read row by row instead.
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <new>
#include <string>
#include <vector>

#include "decoders.h"
#include "tiff_bounds.h"
#include "tiff_grey_rows.h"
#include "tiff_reader.h"

namespace morlinde::load {
namespace {

// The TIFF Orientation tag is where EXIF took its eight values from: the
// sink turns the stored rows by the same numbers.
static_assert(ORIENTATION_TOPLEFT == 1 && ORIENTATION_TOPRIGHT == 2 && ORIENTATION_BOTRIGHT == 3 &&
              ORIENTATION_BOTLEFT == 4 && ORIENTATION_LEFTTOP == 5 && ORIENTATION_RIGHTTOP == 6 &&
              ORIENTATION_RIGHTBOT == 7 && ORIENTATION_LEFTBOT == 8);

// Rows the RGBA reader fills per call at least: a band of small strips
// costs one call instead of many.
constexpr std::uint32_t kBandRows = 64;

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

// libtiff premultiplies unassociated alpha for colour pictures but hands
// grey with unassociated alpha on as stored.
bool ArrivesPremultiplied(const TIFFRGBAImage& rgba) {
  const bool grey = rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE;
  return !(grey && rgba.alpha == EXTRASAMPLE_UNASSALPHA && rgba.bitspersample == 8 && rgba.samplesperpixel == 2);
}

// 255 / alpha in 16.16 fixed point, rounded: the factors Qt's qUnpremultiply
// uses, whose results these pictures have always shown.  Laid onto white
// afterwards, they give the same bytes as exact division would.
struct UnpremultiplyFactors {
  std::uint32_t factor[256] = {};
  constexpr UnpremultiplyFactors() {
    for (std::uint32_t a = 1; a < 256; ++a) factor[a] = (255u * 65536u + a / 2) / a;
  }
};
constexpr UnpremultiplyFactors kUnpremultiply;

// A premultiplied colour as straight colour.  A colour above its alpha (a
// damaged file) is cut to the alpha first.
std::uint8_t Unpremultiplied(std::uint32_t colour, std::uint32_t alpha) {
  if (alpha == 255) return static_cast<std::uint8_t>(colour);
  if (alpha == 0) return 0;
  return static_cast<std::uint8_t>((std::min(colour, alpha) * kUnpremultiply.factor[alpha] + 0x8000u) >> 16);
}

// libtiff packs a pixel into one word, red in the low byte (ABGR); read as
// a word, this holds on either byte order.
void ToBgr(const std::uint32_t* abgr, std::uint32_t width, std::uint8_t* out) {
  for (std::uint32_t x = 0; x < width; ++x, out += 3) {
    const std::uint32_t p = abgr[x];
    out[0] = static_cast<std::uint8_t>(TIFFGetB(p));
    out[1] = static_cast<std::uint8_t>(TIFFGetG(p));
    out[2] = static_cast<std::uint8_t>(TIFFGetR(p));
  }
}

void ToBgra(const std::uint32_t* abgr, std::uint32_t width, bool premultiplied, std::uint8_t* out) {
  for (std::uint32_t x = 0; x < width; ++x, out += 4) {
    const std::uint32_t p = abgr[x];
    const std::uint32_t a = TIFFGetA(p);
    if (premultiplied) {
      out[0] = Unpremultiplied(TIFFGetB(p), a);
      out[1] = Unpremultiplied(TIFFGetG(p), a);
      out[2] = Unpremultiplied(TIFFGetR(p), a);
    } else {
      out[0] = static_cast<std::uint8_t>(TIFFGetB(p));
      out[1] = static_cast<std::uint8_t>(TIFFGetG(p));
      out[2] = static_cast<std::uint8_t>(TIFFGetR(p));
    }
    out[3] = static_cast<std::uint8_t>(a);
  }
}

// The embedded colour profile, where it describes the colours libtiff hands
// out.  A CMYK or Lab profile does not: those pixels come out of libtiff's
// own conversion.
std::vector<std::uint8_t> ColourProfile(TIFF* tif) {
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
      return {};
  }
  std::uint32_t length = 0;
  void* data = nullptr;
  if (!TIFFGetField(tif, TIFFTAG_ICCPROFILE, &length, &data) || !data || length == 0) return {};
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  return {bytes, bytes + length};
}

// Rows per call of the RGBA reader: whole strips or whole rows of tiles, so
// that each is decoded once, and at least kBandRows where they are smaller.
std::uint32_t BandRows(TIFF* tif, std::uint32_t height) {
  std::uint32_t unit = 0;
  if (TIFFIsTiled(tif)) {
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &unit);
  } else {
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unit);
  }
  unit = std::clamp<std::uint32_t>(unit, 1, height);
  const std::uint32_t units = std::max<std::uint32_t>(1, kBandRows / unit);
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(unit) * units, height));
}

}  // namespace

void DecodeTiff(ByteSource& file, PictureSink& sink) {
  const TiffReader reader(file);
  TIFF* const tif = reader.Get();

  std::uint32_t width = 0;
  std::uint32_t height = 0;
  if (!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height)) {
    reader.Fail("the first directory gives no picture size");
  }
  CheckDeclaredSize(width, height);
  CheckTiffData(tif, file.Size());
  if (ReadsAsGreyRows(tif)) return ReadGreyRows(reader, sink);

  char why[1024] = "";
  if (!TIFFRGBAImageOK(tif, why)) throw DecodeError(std::string("this kind of TIFF is not supported (") + why + ")");
  TIFFRGBAImage rgba{};
  if (!TIFFRGBAImageBegin(&rgba, tif, /*stoponerr=*/1, why)) reader.Fail(std::string("cannot read the pixels: ") + why);
  const RgbaReader ending(rgba);

  // The rows are read as stored (asking for the stored orientation means no
  // mirroring), from the top of the stored picture down; the sink turns them.
  rgba.req_orientation = rgba.orientation;
  PictureFormat format;
  format.width = static_cast<int>(width);
  format.height = static_cast<int>(height);
  format.orientation = rgba.orientation;
  format.layout = rgba.alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  format.colour.icc = ColourProfile(tif);
  const bool premultiplied = rgba.alpha && ArrivesPremultiplied(rgba);

  const std::uint32_t band_rows = BandRows(tif, height);
  std::vector<std::uint32_t> band;
  std::vector<std::uint8_t> raw_tile;
  try {
    band.resize(static_cast<std::size_t>(width) * band_rows);
    // Read without a mapped file, libtiff 4.5.0 refuses every uncompressed
    // tile unless its raw buffer is exactly one tile long ("Invalid tile
    // byte count"); its own buffer is rounded up, so it is handed ours.
    std::uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
    if (TIFFIsTiled(tif) && compression == COMPRESSION_NONE) {
      const tmsize_t tile_bytes = TIFFTileSize(tif);
      if (tile_bytes <= 0) reader.Fail("the tile size cannot be computed");
      raw_tile.resize(static_cast<std::size_t>(tile_bytes));
      if (!TIFFReadBufferSetup(tif, raw_tile.data(), tile_bytes)) reader.Fail("no room for a tile");
    }
  } catch (const std::bad_alloc&) {
    throw DecodeError("not enough memory for " + std::to_string(band_rows) + " rows of " + std::to_string(width) +
                      " pixels");
  }
  sink.Begin(format);
  for (std::uint32_t y0 = 0; y0 < height; y0 += band_rows) {
    const std::uint32_t rows = std::min(band_rows, height - y0);
    rgba.row_offset = static_cast<int>(y0);
    rgba.col_offset = 0;
    if (!TIFFRGBAImageGet(&rgba, band.data(), width, rows)) reader.Fail("the pixel data cannot be read");
    for (std::uint32_t r = 0; r < rows; ++r) {
      const std::uint32_t* words = band.data() + static_cast<std::size_t>(r) * width;
      const int y = static_cast<int>(y0 + r);
      std::uint8_t* row = sink.Row(y);
      if (rgba.alpha) {
        ToBgra(words, width, premultiplied, row);
      } else {
        ToBgr(words, width, row);
      }
      sink.RowDone(y);
      if (sink.Abandoned()) throw DecodeError("the decode was abandoned at row " + std::to_string(y + 1));
    }
  }
}

}  // namespace morlinde::load
