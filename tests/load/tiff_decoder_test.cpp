// SPDX-License-Identifier: GPL-3.0-or-later
// The TIFF decoder over files written in the test with libtiff (and, where
// it is installed, tiffcp): every common layout against the colours its
// samples stand for, the toolkit's decoder where it reads the same file,
// libtiff's whole-picture reader against the bands the decoder reads, how
// much of a file is read, and hostile directories built byte by byte.
#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "byte_source.h"
#include "decoders.h"
#include "errors.h"
#include "load_picture.h"
#include "picture_files.h"
#include "picture_kind.h"
#include "picture_sink.h"

namespace morlinde::imageio {
namespace {

// ---- Files written with libtiff ------------------------------------------------

// One directory as a writer lays it out.  Sample values follow a pattern of
// x, y and the channel, so every pixel and channel differs from its
// neighbours; shift moves the pattern (a second page looks different).
struct TiffLayout {
  // Later code fills these fields with designated initializers, which C++ accepts only in
  // declaration order. Moving a field up or down stops the case tables from compiling.
  std::uint16_t photometric = PHOTOMETRIC_RGB;
  // The sample pattern has branches for 16, 8 and 4 bits; any other depth gets the two-valued
  // bilevel pattern.
  std::uint16_t bits = 8;
  std::uint16_t samples = 3;  // alpha included
  std::uint16_t alpha = 0;    // EXTRASAMPLE_ASSOCALPHA or _UNASSALPHA when the last sample is alpha
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t predictor = PREDICTOR_NONE;
  // Ignored once tile is set. With 4 rows per strip the default 13 rows become strips of 4, 4, 4
  // and 1, so the short last strip is exercised.
  std::uint32_t rows_per_strip = 4;
  // TIFF requires tile sides that are multiples of 16. At the default size, tiles of 16 give two
  // across and one down, both with padding.
  std::uint32_t tile = 0;  // tile side; 0 writes strips
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  // 23 is a multiple of neither 8 nor 16, so bilevel rows end in a part-filled byte and tiles hang
  // over the right edge.
  int width = 23;
  int height = 13;
  // At the default size the ramp peaks at 40 + 88 + 36 + 70 = 234, so it never wraps. A wrap would
  // put a hard edge into the picture, which JPEG reproduces poorly.
  bool smooth = false;  // a gentle ramp instead of the busy pattern, for JPEG
  bool big_endian = false;
  int shift = 0;
  // With this set, a stored colour can exceed its alpha, which correct premultiplication rules
  // out.
  bool damaged_alpha = false;  // associated alpha whose colours were never multiplied by it
};

int MaxSample(const TiffLayout& t) { return (1 << t.bits) - 1; }

// The stored value of channel c at (x, y), in the layout's bit depth.  8-bit
// levels are widened to 16 bits by 257 so that they narrow back exactly.
int Level(const TiffLayout& t, int x, int y, int c) {
  // The busy pattern steps by 37 per column, 53 per row and 71 per channel, modulo 256. At (0, 0)
  // red is 11, green 82 and blue 153; one column to the right red is 48. A decoder that slips by
  // one column, row or channel therefore lands on a visibly different value.
  const int level = t.smooth ? 40 + 4 * x + 3 * y + 35 * c : (x * 37 + y * 53 + c * 71 + 11) % 256;
  // The sum has to stay non-negative, because % keeps the sign of a negative left operand and
  // would give a negative level.
  return (level + t.shift) % 256;
}

int SampleAt(const TiffLayout& t, int x, int y, int c) {
  // Computed up front for the 8- and 16-bit depths. The 4-bit and bilevel branches below ignore it
  // and make their own patterns.
  int level = Level(t, x, y, c);
  // Associated alpha stores colours already multiplied by the alpha.
  if (t.alpha == EXTRASAMPLE_ASSOCALPHA && !t.damaged_alpha && c < t.samples - 1) {
    // The division truncates, so the product never exceeds the alpha. At (0, 0) of a four-sample
    // layout red is 11 and alpha 224, and 11 * 224 / 255 stores 9.
    level = level * Level(t, x, y, t.samples - 1) / 255;
  }
  // 255 * 257 is 65535, so the 8-bit range maps onto the full 16-bit range, and scaling back by
  // 255 / 65535 returns the exact level.
  if (t.bits == 16) return level * 257;
  if (t.bits == 8) return level;
  // Values 0 to 15. The 4-bit case in the table is a palette picture, where this is the palette
  // index and not a brightness.
  if (t.bits == 4) return (x + 3 * y + c + t.shift) % 16;
  // Along row 0 this gives 1, 0, 1, 0, 0 and then repeats. A period of five never lines up with
  // bytes, so a shifted or reversed bit order shows.
  return (x * 3 + y + c + t.shift) % 5 < 2 ? 1 : 0;
}

// Palette entry i, in 8-bit levels (written widened to 16 bits).
QRgb PaletteColour(int i) { return qRgb((i * 16 + 5) % 256, 255 - (i * 16) % 256, (i * 40) % 256); }

// The colour the samples at stored position (x, y) stand for, alpha
// premultiplied as the decoder gives it.
QRgb ExpectedColour(const TiffLayout& t, int x, int y);
// Unassociated alpha is multiplied in here, while associated alpha already is in the samples.
// Opaque layouts have alpha 255, which leaves the colour as it is.
QRgb ExpectedPremultiplied(const TiffLayout& t, int x, int y) {
  const QRgb colour = ExpectedColour(t, x, y);
  if (t.alpha != EXTRASAMPLE_ASSOCALPHA) return qPremultiply(colour);
  // A colour above its alpha cannot be premultiplied; it is cut to the alpha.
  const int a = qAlpha(colour);
  // Only damaged_alpha layouts are changed by this. At (1, 0) such a layout holds 48, 119 and 190
  // over an alpha of 5, and the result is 5, 5, 5.
  return qRgba(std::min(qRed(colour), a), std::min(qGreen(colour), a), std::min(qBlue(colour), a), a);
}

// The colour the samples at stored position (x, y) stand for, with alpha
// as stored (multiplied into the colour for associated alpha).
QRgb ExpectedColour(const TiffLayout& t, int x, int y) {
  // Scales a sample of whatever depth to 0..255: a bilevel 1 becomes 255, and 16-bit samples
  // return to their 8-bit level. The largest product, 65535 * 255, still fits an int.
  const auto level = [&](int c) { return SampleAt(t, x, y, c) * 255 / MaxSample(t); };
  const int alpha = t.alpha ? level(t.samples - 1) : 255;
  switch (t.photometric) {
    case PHOTOMETRIC_MINISBLACK:
      return qRgba(level(0), level(0), level(0), alpha);
    case PHOTOMETRIC_MINISWHITE:
      return qRgba(255 - level(0), 255 - level(0), 255 - level(0), alpha);
    case PHOTOMETRIC_PALETTE:
      // The sample is used unscaled because it is an index into the colour map. Palette colours
      // are always opaque here.
      return PaletteColour(SampleAt(t, x, y, 0));
    case PHOTOMETRIC_SEPARATED: {
      // The fourth sample is black ink, and its remainder k dims the other three. At (0, 0) the
      // inks are 11, 82, 153 and 224, so k is 31 and the colour comes out as 29, 21, 12 after
      // truncation.
      const int k = 255 - level(3);
      return qRgba((255 - level(0)) * k / 255, (255 - level(1)) * k / 255, (255 - level(2)) * k / 255, alpha);
    }
    // Covers RGB and also YCbCr: the writer hands RGB samples to the JPEG codec, which does the
    // conversion itself, so the expected colours remain the RGB ones.
    default:
      return qRgba(level(0), level(1), level(2), alpha);
  }
}

// The stored position shown at upright (x, y) for each orientation of a
// picture stored width x height.
void StoredPosition(const TiffLayout& t, int x, int y, int& sx, int& sy) {
  // These are the stored sizes. For the four orientations that swap axes, upright x runs to h and
  // upright y to w. In a 23 x 13 picture stored as ORIENTATION_RIGHTTOP, the upright corner (0, 0)
  // is stored at (0, 12), the start of the last row.
  const int w = t.width;
  const int h = t.height;
  switch (t.orientation) {
    case ORIENTATION_TOPRIGHT:
      sx = w - 1 - x, sy = y;
      break;
    case ORIENTATION_BOTRIGHT:
      sx = w - 1 - x, sy = h - 1 - y;
      break;
    case ORIENTATION_BOTLEFT:
      sx = x, sy = h - 1 - y;
      break;
    case ORIENTATION_LEFTTOP:
      sx = y, sy = x;
      break;
    case ORIENTATION_RIGHTTOP:
      sx = y, sy = h - 1 - x;
      break;
    case ORIENTATION_RIGHTBOT:
      sx = w - 1 - y, sy = h - 1 - x;
      break;
    case ORIENTATION_LEFTBOT:
      sx = w - 1 - y, sy = x;
      break;
    default:
      sx = x, sy = y;
      break;
  }
}

// Relies on the numeric values in the TIFF standard: 1 to 4 only mirror or turn by half, while 5
// (left-top) to 8 (left-bottom) exchange rows and columns.
bool SwapsAxes(const TiffLayout& t) { return t.orientation >= ORIENTATION_LEFTTOP; }

// Packs one row of samples most significant bit first.
void PackRow(const std::vector<int>& samples, int bits, std::vector<std::uint8_t>& out) {
  if (bits == 16) {
    for (int v : samples) {
      // Samples stay in the machine's own byte order even for a big-endian file. Swapping them
      // here too would undo libtiff's swap.
      const auto s = static_cast<std::uint16_t>(v);
      std::uint8_t b[2];
      std::memcpy(b, &s, 2);  // libtiff swaps native words into the file's order
      out.insert(out.end(), b, b + 2);
    }
    return;
  }
  if (bits == 8) {
    for (int v : samples) out.push_back(static_cast<std::uint8_t>(v));
    return;
  }
  std::uint8_t byte = 0;
  int used = 0;
  for (int v : samples) {
    // Each value goes directly below the bits already used, so 4-bit samples 1 and 2 make 0x12.
    // This works only for depths that divide 8 and for values that fit their depth, since nothing
    // is masked.
    byte = static_cast<std::uint8_t>(byte | (v << (8 - bits - used)));
    used += bits;
    if (used == 8) out.push_back(byte), byte = 0, used = 0;
  }
  // Each row ends on a byte boundary, as TIFF demands. A bilevel row of 23 samples takes three
  // bytes, and the lowest bit of the last stays 0.
  if (used) out.push_back(byte);
}

// The packed bytes of rows [y0, y0 + rows) and columns [x0, x0 + columns) of
// one plane (all samples when contiguous).  Positions off the picture (a
// tile's padding) repeat the nearest edge pixel, as encoders do, so that
// JPEG's blocks and subsampling do not blend the edge with black.
std::vector<std::uint8_t> PackedBlock(const TiffLayout& t, int plane, int x0, int y0, int columns, int rows) {
  // With contiguous samples the plane argument has no effect and each pixel contributes its
  // samples side by side; with separate planes only the one matching channel is kept.
  const bool separate = t.planar == PLANARCONFIG_SEPARATE;
  std::vector<std::uint8_t> out;
  for (int y = y0; y < y0 + rows; ++y) {
    std::vector<int> row;
    for (int x = x0; x < x0 + columns; ++x) {
      for (int c = 0; c < t.samples; ++c) {
        if (separate && c != plane) continue;
        // In a 23-wide picture the second 16-wide tile covers columns 16 to 31, and columns 23 to
        // 31 all repeat column 22. The block thus has its full size whatever the picture's edge.
        row.push_back(SampleAt(t, std::min(x, t.width - 1), std::min(y, t.height - 1), c));
      }
    }
    PackRow(row, t.bits, out);
  }
  return out;
}

// Raised when libtiff cannot make or reread a test file. It is separate from the decoder's own
// error type, so a broken fixture is not mistaken for a refusal by the decoder.
class TiffWriteError : public std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Writes one page: first the tags, then the pixel data, then the directory. The tags must come
// first because libtiff derives strip and tile sizes from them and fixes the layout once data is
// written.
void WriteDirectory(TIFF* tif, const TiffLayout& t, const QByteArray& icc) {
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(t.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(t.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, t.bits);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, t.samples);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, t.planar);
  TIFFSetField(tif, TIFFTAG_ORIENTATION, t.orientation);
  // Has to precede the JPEG and predictor tags below. Those belong to a codec, and libtiff knows
  // them only after the compression has been chosen.
  TIFFSetField(tif, TIFFTAG_COMPRESSION, t.compression);
  if (t.compression == COMPRESSION_JPEG) {
    // High quality keeps the coding loss small enough for the per-channel tolerance of 8 in the
    // case table.
    TIFFSetField(tif, TIFFTAG_JPEGQUALITY, 95);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
    // Makes libtiff take RGB rows and do the conversion to YCbCr and the subsampling itself.
    // Otherwise it would expect blocks already in subsampled YCbCr, which PackedBlock does not
    // produce.
    if (t.photometric == PHOTOMETRIC_YCBCR) TIFFSetField(tif, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
  } else {
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, t.photometric);
  }
  if (t.predictor != PREDICTOR_NONE) TIFFSetField(tif, TIFFTAG_PREDICTOR, t.predictor);
  if (t.photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tif, TIFFTAG_INKSET, INKSET_CMYK);
  if (t.alpha) {
    // libtiff copies the array, so a local one is enough. The count of 1 matches the rule that
    // only the last sample can be alpha.
    const std::uint16_t extra[] = {t.alpha};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
  }
  if (t.photometric == PHOTOMETRIC_PALETTE) {
    // libtiff reads 1 << bits entries from each of the three arrays, 16 for 4-bit and 256 for
    // 8-bit pictures. The sizes must match the bits tag set above.
    std::vector<std::uint16_t> red(1u << t.bits), green(red.size()), blue(red.size());
    for (std::size_t i = 0; i < red.size(); ++i) {
      const QRgb c = PaletteColour(static_cast<int>(i));
      red[i] = static_cast<std::uint16_t>(qRed(c) * 257);
      green[i] = static_cast<std::uint16_t>(qGreen(c) * 257);
      blue[i] = static_cast<std::uint16_t>(qBlue(c) * 257);
    }
    TIFFSetField(tif, TIFFTAG_COLORMAP, red.data(), green.data(), blue.data());
  }
  if (!icc.isEmpty()) TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(icc.size()), icc.constData());

  // Separate planes are written one after the other, each holding a single channel. Contiguous
  // data is one plane with the samples interleaved.
  const int planes = t.planar == PLANARCONFIG_SEPARATE ? t.samples : 1;
  if (t.tile) {
    TIFFSetField(tif, TIFFTAG_TILEWIDTH, t.tile);
    TIFFSetField(tif, TIFFTAG_TILELENGTH, t.tile);
    const int side = static_cast<int>(t.tile);
    for (int p = 0; p < planes; ++p) {
      for (int y = 0; y < t.height; y += side) {
        for (int x = 0; x < t.width; x += side) {
          // Tiles are always written whole, padding included, so the block is side * side pixels
          // even at the right and bottom edges.
          std::vector<std::uint8_t> block = PackedBlock(t, p, x, y, side, side);
          // The last argument picks the plane. For 23 x 13 with 16-pixel tiles there are two tiles
          // per plane, so the second plane starts at tile 2.
          const ttile_t index = TIFFComputeTile(tif, x, y, 0, static_cast<tsample_t>(p));
          if (TIFFWriteEncodedTile(tif, index, block.data(), static_cast<tmsize_t>(block.size())) < 0) {
            throw TiffWriteError("cannot write a tile");
          }
        }
      }
    }
  } else {
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, t.rows_per_strip);
    const int per_strip = static_cast<int>(t.rows_per_strip);
    // Rounds up: 13 rows at 4 per strip give (13 + 3) / 4 = 4 strips.
    const int strips = (t.height + per_strip - 1) / per_strip;
    for (int p = 0; p < planes; ++p) {
      for (int s = 0; s < strips; ++s) {
        // Unlike a tile, the last strip is cut to the rows that remain, here 13 - 12 = 1.
        const int rows = std::min(per_strip, t.height - s * per_strip);
        std::vector<std::uint8_t> block = PackedBlock(t, p, 0, s * per_strip, t.width, rows);
        // Strips are numbered through one plane before the next begins, so with four strips per
        // plane the second plane starts at strip 4.
        if (TIFFWriteEncodedStrip(tif, static_cast<tstrip_t>(p * strips + s), block.data(),
                                  static_cast<tmsize_t>(block.size())) < 0) {
          throw TiffWriteError("cannot write a strip");
        }
      }
    }
  }
  // Finishes this page and leaves the handle with an empty directory, which lets the caller write
  // the next page with the same function.
  if (!TIFFWriteDirectory(tif)) throw TiffWriteError("cannot write the directory");
}

// A TIFF file of the given pages, written by libtiff.
QByteArray WriteTiff(const std::vector<TiffLayout>& pages, const QByteArray& icc = {}) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("written.tif"));
  // The byte order belongs to the file header, so only the first page's big_endian counts. The
  // list of pages must not be empty, because front() is read unchecked.
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), pages.front().big_endian ? "wb" : "wl");
  if (!tif) throw TiffWriteError("cannot create " + path.toStdString());
  try {
    for (const TiffLayout& page : pages) WriteDirectory(tif, page, icc);
  } catch (...) {
    // The handle is a plain C pointer with no owner, so it has to be closed before the error moves
    // on.
    TIFFClose(tif);
    throw;
  }
  // Closing flushes what libtiff still holds. The file is read back only afterwards, and before
  // the temporary directory is deleted on return.
  TIFFClose(tif);
  return testing::ReadBytes(path);
}

using testing::Bytes;

// Decodes through the decoder itself, so that its own DecodeError reaches
// the test.
load::LoadResult DecodeDirect(load::ByteSource& source) {
  // A default LoadControl sets no stop condition of the test's own. The sink collects what
  // DecodeTiff delivers, and Finish hands over the result, so it must come after the decode.
  load::PictureSink sink(load::LoadControl{});
  load::DecodeTiff(source, sink);
  return sink.Finish();
}

load::LoadResult DecodeDirect(const QByteArray& file) {
  load::MemorySource source(Bytes(file));
  return DecodeDirect(source);
}

// Straight colour laid onto white as the sink does.
int OnWhite(int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; }

testing::Bgr OnWhite(QRgb straight) {
  const int a = qAlpha(straight);
  // The channels go in blue, green, red order. Adding 127 before dividing rounds to the nearest
  // level: 100 at alpha 128 gives 45312 / 255 = 177, and alpha 0 gives white whatever the colour.
  return {OnWhite(qBlue(straight), a), OnWhite(qGreen(straight), a), OnWhite(qRed(straight), a)};
}

std::string ArgbText(QRgb p) {
  return "(a " + std::to_string(qAlpha(p)) + ", r " + std::to_string(qRed(p)) + ", g " + std::to_string(qGreen(p)) +
         ", b " + std::to_string(qBlue(p)) + ")";
}

// ---- Every common layout --------------------------------------------------------

// Whether the toolkit's decoder reads a layout right: it refuses
// uncompressed tiles, drops grey's alpha and misplaces 16-bit planes.
enum class Toolkit { kAgrees, kMisreads };

// One row drives two tests: tolerance bounds the distance from the written samples, and toolkit
// decides whether the comparison with the toolkit's decoder runs or is skipped.
struct LayoutCase {
  const char* label;
  TiffLayout layout;
  int tolerance;  // largest channel difference: 0 for lossless codings
  Toolkit toolkit;
};

// Fields left out keep their TiffLayout defaults, so {} is a 23 x 13 RGB picture in uncompressed
// strips. Labels become test names and must be unique, with letters, digits and underscores only.
// The JPEG rows use the smooth ramp because the busy pattern would lose far more than 8 levels.
const LayoutCase kLayoutCases[] = {
    {"rgb8_strips_none", {}, 0, Toolkit::kAgrees},
    {"rgb8_one_strip_none", {.rows_per_strip = 13}, 0, Toolkit::kAgrees},
    {"rgb8_strips_lzw_predictor",
     {.compression = COMPRESSION_LZW, .predictor = PREDICTOR_HORIZONTAL},
     0,
     Toolkit::kAgrees},
    {"rgb8_strips_deflate", {.compression = COMPRESSION_ADOBE_DEFLATE}, 0, Toolkit::kAgrees},
    {"rgb8_strips_packbits", {.compression = COMPRESSION_PACKBITS}, 0, Toolkit::kAgrees},
    {"rgb8_big_endian_lzw", {.compression = COMPRESSION_LZW, .big_endian = true}, 0, Toolkit::kAgrees},
    {"rgb16_strips_deflate", {.bits = 16, .compression = COMPRESSION_ADOBE_DEFLATE}, 0, Toolkit::kAgrees},
    {"rgb16_big_endian_none", {.bits = 16, .big_endian = true}, 0, Toolkit::kAgrees},
    {"rgb8_tiles_none", {.tile = 16}, 0, Toolkit::kMisreads},
    {"rgb8_tiles_lzw", {.compression = COMPRESSION_LZW, .tile = 16}, 0, Toolkit::kAgrees},
    {"rgb8_separate_planes_lzw",
     {.compression = COMPRESSION_LZW, .planar = PLANARCONFIG_SEPARATE},
     0,
     Toolkit::kAgrees},
    {"rgb8_separate_planes_tiles", {.planar = PLANARCONFIG_SEPARATE, .tile = 16}, 0, Toolkit::kMisreads},
    {"ycbcr_jpeg_strips",
     {.photometric = PHOTOMETRIC_YCBCR, .compression = COMPRESSION_JPEG, .rows_per_strip = 16, .smooth = true},
     8,
     Toolkit::kAgrees},
    {"ycbcr_jpeg_tiles",
     {.photometric = PHOTOMETRIC_YCBCR, .compression = COMPRESSION_JPEG, .tile = 16, .smooth = true},
     8,
     Toolkit::kAgrees},
    {"rgb8_jpeg", {.compression = COMPRESSION_JPEG, .rows_per_strip = 8, .smooth = true}, 8, Toolkit::kAgrees},
    {"grey8_min_is_black_none", {.photometric = PHOTOMETRIC_MINISBLACK, .samples = 1}, 0, Toolkit::kAgrees},
    {"grey8_min_is_white_deflate",
     {.photometric = PHOTOMETRIC_MINISWHITE, .samples = 1, .compression = COMPRESSION_ADOBE_DEFLATE},
     0,
     Toolkit::kAgrees},
    {"grey16_lzw_predictor",
     {.photometric = PHOTOMETRIC_MINISBLACK,
      .bits = 16,
      .samples = 1,
      .compression = COMPRESSION_LZW,
      .predictor = PREDICTOR_HORIZONTAL},
     0,
     Toolkit::kAgrees},
    {"grey8_jpeg",
     {.photometric = PHOTOMETRIC_MINISBLACK,
      .samples = 1,
      .compression = COMPRESSION_JPEG,
      .rows_per_strip = 8,
      .smooth = true},
     8,
     Toolkit::kAgrees},
    {"bilevel_min_is_white_fax4",
     {.photometric = PHOTOMETRIC_MINISWHITE, .bits = 1, .samples = 1, .compression = COMPRESSION_CCITTFAX4},
     0,
     Toolkit::kAgrees},
    {"bilevel_min_is_black_packbits",
     {.photometric = PHOTOMETRIC_MINISBLACK, .bits = 1, .samples = 1, .compression = COMPRESSION_PACKBITS},
     0,
     Toolkit::kAgrees},
    {"grey8_min_is_white_tiles_lzw",
     {.photometric = PHOTOMETRIC_MINISWHITE, .samples = 1, .compression = COMPRESSION_LZW, .tile = 16},
     0,
     Toolkit::kAgrees},
    {"bilevel_min_is_black_bottom_left",
     {.photometric = PHOTOMETRIC_MINISBLACK, .bits = 1, .samples = 1, .orientation = ORIENTATION_BOTLEFT},
     0,
     Toolkit::kAgrees},
    {"palette8_lzw",
     {.photometric = PHOTOMETRIC_PALETTE, .samples = 1, .compression = COMPRESSION_LZW},
     0,
     Toolkit::kAgrees},
    {"palette4_tiles_none",
     {.photometric = PHOTOMETRIC_PALETTE, .bits = 4, .samples = 1, .tile = 16},
     0,
     Toolkit::kMisreads},
    {"rgba8_unassociated_deflate",
     {.samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA, .compression = COMPRESSION_ADOBE_DEFLATE},
     1,
     Toolkit::kAgrees},
    {"rgba8_associated_none", {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA}, 0, Toolkit::kAgrees},
    {"rgba8_associated_colours_above_alpha",
     {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA, .damaged_alpha = true},
     0,
     Toolkit::kAgrees},
    {"rgba16_unassociated_separate_planes",
     {.bits = 16, .samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA, .planar = PLANARCONFIG_SEPARATE},
     1,
     Toolkit::kMisreads},
    {"grey8_unassociated_alpha_lzw",
     {.photometric = PHOTOMETRIC_MINISBLACK,
      .samples = 2,
      .alpha = EXTRASAMPLE_UNASSALPHA,
      .compression = COMPRESSION_LZW},
     1,
     Toolkit::kMisreads},
    {"grey8_associated_alpha_none",
     {.photometric = PHOTOMETRIC_MINISBLACK, .samples = 2, .alpha = EXTRASAMPLE_ASSOCALPHA},
     0,
     Toolkit::kMisreads},
    {"cmyk8_none", {.photometric = PHOTOMETRIC_SEPARATED, .samples = 4}, 1, Toolkit::kAgrees},
    {"cmyk8_separate_planes_packbits",
     {.photometric = PHOTOMETRIC_SEPARATED,
      .samples = 4,
      .compression = COMPRESSION_PACKBITS,
      .planar = PLANARCONFIG_SEPARATE},
     1,
     Toolkit::kAgrees},
    {"orientation_top_right", {.orientation = ORIENTATION_TOPRIGHT}, 0, Toolkit::kAgrees},
    {"orientation_bottom_right", {.orientation = ORIENTATION_BOTRIGHT}, 0, Toolkit::kAgrees},
    {"orientation_bottom_left", {.orientation = ORIENTATION_BOTLEFT}, 0, Toolkit::kAgrees},
    {"orientation_left_top", {.orientation = ORIENTATION_LEFTTOP}, 0, Toolkit::kAgrees},
    {"orientation_right_top", {.orientation = ORIENTATION_RIGHTTOP}, 0, Toolkit::kAgrees},
    {"orientation_right_bottom", {.orientation = ORIENTATION_RIGHTBOT}, 0, Toolkit::kAgrees},
    {"orientation_left_bottom", {.orientation = ORIENTATION_LEFTBOT}, 0, Toolkit::kAgrees},
    {"orientation_right_top_tiles_alpha",
     {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA, .tile = 16, .orientation = ORIENTATION_RIGHTTOP, .width = 37},
     0,
     Toolkit::kAgrees},
};

// GoogleTest finds this by argument-dependent lookup and prints the label; without it, a failing
// case would be shown as a dump of raw bytes.
void PrintTo(const LayoutCase& row, std::ostream* os) { *os << row.label; }

class TiffLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// Every upright pixel is the colour its stored samples stand for, laid
// onto white.  A premultiplied colour p of alpha a lands on p + 255 - a, to
// within the one level that un-premultiplying and laying down round away.
TEST_P(TiffLayoutTest, PixelsAreTheColoursOfTheSamples) {
  const LayoutCase& c = GetParam();
  const TiffLayout& t = c.layout;
  const load::LoadResult result = DecodeDirect(WriteTiff({t}));
  const Raster24& raster = result.raster;

  ASSERT_EQ(raster.Width(), SwapsAxes(t) ? t.height : t.width);
  ASSERT_EQ(raster.Height(), SwapsAxes(t) ? t.width : t.height);
  // Adds one level for alpha layouts, for the rounding described above. The row's own tolerance
  // covers coding loss and the truncation in the expected colours.
  const int tolerance = c.tolerance + (t.alpha ? 1 : 0);
  int worst = 0;
  for (int y = 0; y < raster.Height(); ++y) {
    for (int x = 0; x < raster.Width(); ++x) {
      int sx = 0;
      int sy = 0;
      StoredPosition(t, x, y, sx, sy);
      // The expected colour is looked up at the stored position, while the loop walks the upright
      // picture. That is what makes the orientation rows test the turning as well as the colours.
      const QRgb pm = ExpectedPremultiplied(t, sx, sy);
      // White shows through in the share the alpha leaves free. At (0, 0) of rgba8_associated_none
      // red is 9 over alpha 224, so 9 + 31 = 40 is expected. As no premultiplied colour exceeds
      // its alpha, the sum stays within 255.
      const int white = 255 - qAlpha(pm);
      const testing::Bgr expected{qBlue(pm) + white, qGreen(pm) + white, qRed(pm) + white};
      const testing::Bgr actual = testing::PixelAt(raster, x, y);
      const int distance =
          std::max({std::abs(expected.b - actual.b), std::abs(expected.g - actual.g), std::abs(expected.r - actual.r)});
      worst = std::max(worst, distance);
      ASSERT_LE(distance, tolerance) << "at (" << x << ", " << y << ") stored (" << sx << ", " << sy
                                     << "): premultiplied " << ArgbText(pm) << ", expected "
                                     << testing::BgrText(expected) << ", decoded " << testing::BgrText(actual);
    }
  }
  // Guards the test itself: JPEG cannot reproduce this ramp exactly, so a perfect match would mean
  // the file was stored without loss and the case tested nothing.
  if (t.compression == COMPRESSION_JPEG) {
    EXPECT_GT(worst, 0) << "decoded exactly: was it written as JPEG at all?";
  }
}

// The toolkit's own reading of a TIFF, laid onto white.
QImage ToolkitImage(const QByteArray& file) {
  // QBuffer wants a non-const array, hence the copy.
  QByteArray copy = file;
  QBuffer buffer(&copy);
  QImageReader reader(&buffer, "tiff");
  // QImageReader ignores the orientation tag by default; without this the orientation rows would
  // compare a stored picture with an upright one.
  reader.setAutoTransform(true);
  // Straight alpha is what OnWhite expects. A failed read gives a null image, which stays null
  // through the conversion, so the caller can test for it.
  return reader.read().convertToFormat(QImage::Format_ARGB32);
}

// Through the loader, the picture is the one the toolkit's decoder gives.
TEST_P(TiffLayoutTest, LoadsLikeTheToolkitDecoder) {
  const LayoutCase& c = GetParam();
  if (c.toolkit == Toolkit::kMisreads) GTEST_SKIP() << "the toolkit's decoder misreads this layout";
  const QByteArray file = WriteTiff({c.layout});
  // Takes the loader's entry point with a kind and a display name, whereas the test above calls
  // the TIFF decoder directly.
  const load::LoadResult ours = load::DecodeBytes(PictureKind::Tiff, Bytes(file), "\"ours.tif\"");
  const QImage toolkit = ToolkitImage(file);
  ASSERT_FALSE(toolkit.isNull());
  ASSERT_EQ(ours.raster.Width(), toolkit.width());
  ASSERT_EQ(ours.raster.Height(), toolkit.height());
  for (int y = 0; y < toolkit.height(); ++y) {
    for (int x = 0; x < toolkit.width(); ++x) {
      const testing::Bgr a = testing::PixelAt(ours.raster, x, y);
      const testing::Bgr b = OnWhite(toolkit.pixel(x, y));
      // The row's tolerance is not used here. It measures the distance from the written samples,
      // while this compares two readings of the same bytes, so one level of rounding is enough
      // even for JPEG.
      ASSERT_TRUE(std::abs(a.b - b.b) <= 1 && std::abs(a.g - b.g) <= 1 && std::abs(a.r - b.r) <= 1)
          << "at (" << x << ", " << y << "): ours " << testing::BgrText(a) << ", toolkit " << testing::BgrText(b);
    }
  }
}

// The last argument names each instance after its label, so a failing layout can be found and run
// by name.
INSTANTIATE_TEST_SUITE_P(Layouts, TiffLayoutTest, ::testing::ValuesIn(kLayoutCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- Pages, profiles, other writers ----------------------------------------------

TEST(TiffDecoderTest, TakesTheFirstPageOnly) {
  // The two pages differ in size and in pattern, so both the dimensions and the pixels tell which
  // page was decoded.
  const TiffLayout first{.width = 6, .height = 4};
  const TiffLayout second{.width = 9, .height = 7, .shift = 100};
  const load::LoadResult result = DecodeDirect(WriteTiff({first, second}));
  ASSERT_EQ(result.raster.Width(), 6);
  ASSERT_EQ(result.raster.Height(), 4);
  // The bottom right pixel has red (185 + 159 + 11) % 256 = 99 on the first page; the second
  // page's shift would make it 199.
  EXPECT_EQ(testing::PixelAt(result.raster, 5, 3), OnWhite(ExpectedColour(first, 5, 3)));
}

// The unshifted pattern has red 11 at (0, 0), so the shift is 128 - 11 = 117. Deriving it from
// SampleAt keeps the pixel at 128 if the pattern changes.
QByteArray TiffWithProfile(const QByteArray& icc) {
  // Pixel (0, 0) is red 128.
  const TiffLayout t{.width = 4, .height = 4, .shift = 128 - SampleAt(TiffLayout{}, 0, 0, 0)};
  return WriteTiff({t}, icc);
}

TEST(TiffDecoderTest, EmbeddedProfileIsConverted) {
  // Same primaries as sRGB but a linear curve, so the conversion changes only the tone and an
  // ignored profile would leave red at 128, far outside the margin.
  const QColorSpace linear(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Linear);
  const load::LoadResult result = DecodeDirect(TiffWithProfile(linear.iccProfile()));
  // Red 128 in linear light is about 188 in sRGB's encoding.
  EXPECT_NEAR(testing::PixelAt(result.raster, 0, 0).r, 188, 2)
      << testing::BgrText(testing::PixelAt(result.raster, 0, 0));
}

TEST(TiffDecoderTest, UnreadableProfileIsIgnored) {
  // Forty equal bytes cannot be a profile, since an ICC header alone takes 128 bytes. The decode
  // must still succeed and leave the samples unconverted, hence the exact 128.
  const load::LoadResult result = DecodeDirect(TiffWithProfile(QByteArray(40, '\x5a')));
  EXPECT_EQ(testing::PixelAt(result.raster, 0, 0).r, 128);
}

// tiffcp's uncompressed tiles, which the toolkit's decoder refused ("Invalid
// tile byte count"), read as the strips they were made from.
TEST(TiffDecoderTest, TiffcpTilesReadLikeTheirStrips) {
  const QString tiffcp = QStringLiteral(MORLINDE_TIFFCP);  // found at configure time, or ...-NOTFOUND
  // A NOTFOUND value names no executable file, so this one check covers both a tool missing at
  // configure time and one removed since.
  if (!QFileInfo(tiffcp).isExecutable()) GTEST_SKIP() << "tiffcp is not installed";
  QTemporaryDir dir;
  const QByteArray strips = WriteTiff({TiffLayout{}});
  testing::WriteBytes(dir.filePath("strips.tif"), strips);
  QProcess process;
  // -t asks for tiles, with -w and -l giving their width and length. The 23 x 13 source then needs
  // two tiles with padding on the right and at the bottom.
  process.start(tiffcp, {"-t", "-w", "16", "-l", "16", dir.filePath("strips.tif"), dir.filePath("tiles.tif")});
  // False if the program could not start or did not finish in time, so the exit code is looked at
  // only after a real run.
  ASSERT_TRUE(process.waitForFinished()) << process.errorString().toStdString();
  ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  const QByteArray tiles = testing::ReadBytes(dir.filePath("tiles.tif"));

  // Both sides go through the same decoder, so this shows only that tiles and strips agree; the
  // layout tests check the colours themselves.
  EXPECT_TRUE(testing::SamePixels(DecodeDirect(tiles).raster, DecodeDirect(strips).raster));
}

// ---- Bands against the whole picture --------------------------------------------

// The picture as libtiff's RGBA reader gives it in one piece, upright, and
// brought to the raster as whole 32-bit images always were: a premultiplied
// colour above its alpha cut to it, un-premultiplied by the toolkit, laid
// onto white.
std::vector<testing::Bgr> WholePicture(const QByteArray& file, int& width, int& height) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("whole.tif"));
  testing::WriteBytes(path, file);
  TIFF* tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
  if (!tif) throw TiffWriteError("libtiff cannot open the file");
  char why[1024] = "";
  TIFFRGBAImage rgba{};
  // The 1 asks libtiff to stop at the first read error instead of carrying on with damaged data,
  // which would make a poor reference.
  if (!TIFFRGBAImageBegin(&rgba, tif, 1, why)) throw TiffWriteError(why);
  const int orientation = rgba.orientation;
  const bool swaps = orientation >= ORIENTATION_LEFTTOP;
  // libtiff can mirror rows and columns but does not exchange them. For the swapping orientations
  // the request equals the stored one, so the words come back as stored and the loop below turns
  // them.
  rgba.req_orientation = swaps ? rgba.orientation : ORIENTATION_TOPLEFT;
  const int w = static_cast<int>(rgba.width);
  const int h = static_cast<int>(rgba.height);
  std::vector<std::uint32_t> words(static_cast<std::size_t>(w) * h);
  const bool got = TIFFRGBAImageGet(&rgba, words.data(), rgba.width, rgba.height);
  const bool grey = rgba.photometric == PHOTOMETRIC_MINISBLACK || rgba.photometric == PHOTOMETRIC_MINISWHITE;
  // libtiff multiplies unassociated alpha into RGB colours itself but leaves two-sample grey with
  // unassociated alpha straight. The picture format chosen below has to follow that, or grey would
  // be divided by an alpha it was never multiplied with. This reads rgba, so it must come before
  // TIFFRGBAImageEnd.
  const bool premultiplied = rgba.alpha && !(grey && rgba.alpha == EXTRASAMPLE_UNASSALPHA && rgba.samplesperpixel == 2);
  TIFFRGBAImageEnd(&rgba);
  TIFFClose(tif);
  // Thrown only after the reader and the handle have been released, so a failed read leaks
  // neither.
  if (!got) throw TiffWriteError("libtiff cannot read the pixels");

  QImage image(w, h, premultiplied ? QImage::Format_ARGB32_Premultiplied : QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = words[static_cast<std::size_t>(y) * w + x];
      int r = TIFFGetR(p), g = TIFFGetG(p), b = TIFFGetB(p);
      const int a = TIFFGetA(p);
      // Un-premultiplying a colour above its alpha would give more than 255, so it is cut first.
      if (premultiplied) r = std::min(r, a), g = std::min(g, a), b = std::min(b, a);
      image.setPixel(x, y, qRgba(r, g, b, a));
    }
  }
  const QImage straight = image.convertToFormat(QImage::Format_ARGB32);
  width = swaps ? h : w;
  height = swaps ? w : h;
  std::vector<testing::Bgr> upright(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Stored row 0 is the upright left or right side, stored column 0 the
      // upright top or bottom.
      int to_x = x;
      int to_y = y;
      if (swaps) {
        const bool row0_right = orientation == ORIENTATION_RIGHTTOP || orientation == ORIENTATION_RIGHTBOT;
        const bool column0_bottom = orientation == ORIENTATION_RIGHTBOT || orientation == ORIENTATION_LEFTBOT;
        // This is the inverse of StoredPosition. For a 23 x 13 picture stored as
        // ORIENTATION_RIGHTTOP, stored (0, 12) goes to upright x = 13 - 1 - 12 = 0 and y = 0.
        to_x = row0_right ? h - 1 - y : y;
        to_y = column0_bottom ? w - 1 - x : x;
      }
      upright[static_cast<std::size_t>(to_y) * width + to_x] = OnWhite(straight.pixel(x, y));
    }
  }
  return upright;
}

struct BandCase {
  const char* label;
  TiffLayout layout;
};

// Tall enough for several bands, with a short last one.
constexpr int kTall = 150;

// Strips and tiles of many heights, from 3 rows to all 150, so that their edges fall at many
// different rows. Expected values come from WholePicture, not from the pattern, so it does not
// matter that the smooth ramp wraps at this height.
const BandCase kBandCases[] = {
    {"rgb8_strips_of_7", {.rows_per_strip = 7, .height = kTall}},
    {"rgb8_one_lzw_strip", {.compression = COMPRESSION_LZW, .rows_per_strip = kTall, .height = kTall}},
    {"rgb16_strips_of_100_deflate",
     {.bits = 16, .compression = COMPRESSION_ADOBE_DEFLATE, .rows_per_strip = 100, .height = kTall}},
    {"rgb8_tiles_of_16", {.tile = 16, .height = kTall}},
    {"rgb16_tiles_lzw", {.bits = 16, .compression = COMPRESSION_LZW, .tile = 32, .width = 70, .height = kTall}},
    {"rgba8_associated_strips", {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA, .rows_per_strip = 5, .height = kTall}},
    {"rgba8_associated_damaged_tiles",
     {.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA, .tile = 16, .height = kTall, .damaged_alpha = true}},
    {"rgba8_unassociated_strips",
     {.samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA, .rows_per_strip = 9, .height = kTall}},
    {"rgba16_unassociated_tiles",
     {.bits = 16, .samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA, .tile = 16, .height = kTall}},
    {"rgba16_associated_separate_planes",
     {.bits = 16, .samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA, .planar = PLANARCONFIG_SEPARATE, .height = kTall}},
    {"grey8_unassociated_alpha",
     {.photometric = PHOTOMETRIC_MINISBLACK, .samples = 2, .alpha = EXTRASAMPLE_UNASSALPHA, .height = kTall}},
    {"grey16_strips", {.photometric = PHOTOMETRIC_MINISBLACK, .bits = 16, .samples = 1, .height = kTall}},
    {"palette8_tiles", {.photometric = PHOTOMETRIC_PALETTE, .samples = 1, .tile = 16, .height = kTall}},
    {"cmyk8_strips", {.photometric = PHOTOMETRIC_SEPARATED, .samples = 4, .rows_per_strip = 3, .height = kTall}},
    {"ycbcr_jpeg_strips",
     {.photometric = PHOTOMETRIC_YCBCR,
      .compression = COMPRESSION_JPEG,
      .rows_per_strip = 16,
      .height = kTall,
      .smooth = true}},
    {"top_right_strips", {.rows_per_strip = 7, .orientation = ORIENTATION_TOPRIGHT, .height = kTall}},
    {"bottom_right_tiles", {.tile = 16, .orientation = ORIENTATION_BOTRIGHT, .height = kTall}},
    {"bottom_left_alpha_strips",
     {.samples = 4,
      .alpha = EXTRASAMPLE_ASSOCALPHA,
      .rows_per_strip = 7,
      .orientation = ORIENTATION_BOTLEFT,
      .height = kTall}},
    {"left_top_strips", {.rows_per_strip = 7, .orientation = ORIENTATION_LEFTTOP, .height = kTall}},
    {"right_top_tiles_alpha",
     {.samples = 4, .alpha = EXTRASAMPLE_UNASSALPHA, .tile = 16, .orientation = ORIENTATION_RIGHTTOP, .height = kTall}},
    {"right_bottom_strips_16",
     {.bits = 16, .rows_per_strip = 11, .orientation = ORIENTATION_RIGHTBOT, .height = kTall}},
    {"left_bottom_tiles", {.tile = 32, .orientation = ORIENTATION_LEFTBOT, .width = 45, .height = kTall}},
    {"bilevel_bottom_left_strips",
     {.photometric = PHOTOMETRIC_MINISBLACK,
      .bits = 1,
      .samples = 1,
      .orientation = ORIENTATION_BOTLEFT,
      .height = kTall}},
};

void PrintTo(const BandCase& row, std::ostream* os) { *os << row.label; }

class TiffBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(TiffBandTest, BandsGiveTheWholePictureBytes) {
  const QByteArray file = WriteTiff({GetParam().layout});
  int width = 0;
  int height = 0;
  // Also sets the upright width and height, against which the decoded size is checked before a
  // pixel is compared.
  const std::vector<testing::Bgr> whole = WholePicture(file, width, height);
  const load::LoadResult ours = DecodeDirect(file);
  ASSERT_EQ(ours.raster.Width(), width);
  ASSERT_EQ(ours.raster.Height(), height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const testing::Bgr expected = whole[static_cast<std::size_t>(y) * width + x];
      // Exact equality, even for JPEG and alpha: the reference goes through the same steps in one
      // piece, so a difference points at how the bands are cut, joined or rounded.
      ASSERT_EQ(testing::PixelAt(ours.raster, x, y), expected)
          << "at (" << x << ", " << y << "): whole " << testing::BgrText(expected) << ", bands "
          << testing::BgrText(testing::PixelAt(ours.raster, x, y));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, TiffBandTest, ::testing::ValuesIn(kBandCases),
                         [](const auto& info) { return std::string(info.param.label); });

// ---- How much of the file is read -------------------------------------------------

// The bytes of a file, which may claim to go on far past them (zeros), with
// a record of what was read.
class CountingSource final : public load::ByteSource {
 public:
  // The larger of the two sizes wins, so a claim can lengthen the file but never cut off real
  // bytes; the default 0 means the true size.
  explicit CountingSource(const QByteArray& bytes, std::uint64_t claimed_size = 0)
      : bytes_(bytes), size_(std::max<std::uint64_t>(claimed_size, static_cast<std::uint64_t>(bytes.size()))) {}
  std::uint64_t Size() const override { return size_; }
  std::size_t Read(std::uint64_t offset, std::span<std::uint8_t> out) override {
    // Has to come before the subtraction below, which is unsigned and would wrap to a huge count
    // for an offset past the end.
    if (offset >= size_) return 0;
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), size_ - offset));
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint64_t at = offset + i;
      out[i] = at < static_cast<std::uint64_t>(bytes_.size())
                   ? static_cast<std::uint8_t>(bytes_[static_cast<qsizetype>(at)])
                   : 0;
    }
    // Counts what is delivered, the made-up zeros included, and counts a range again each time it
    // is read. That lets the tests bound repeated reading as well as reach.
    read_ += count;
    // Holds the end of the furthest read, one past its last byte: 10 bytes read at offset 100 give
    // 110. It can be compared directly with a file size.
    furthest_ = std::max(furthest_, offset + count);
    return count;
  }
  std::uint64_t BytesRead() const { return read_; }
  std::uint64_t Furthest() const { return furthest_; }

 private:
  QByteArray bytes_;
  std::uint64_t size_;
  std::uint64_t read_ = 0;
  std::uint64_t furthest_ = 0;
};

TEST(TiffReadingTest, OnlyTheFirstPageIsRead) {
  const TiffLayout first{.compression = COMPRESSION_LZW, .width = 40, .height = 30};
  const TiffLayout second{.rows_per_strip = 16, .width = 300, .height = 200, .shift = 100};
  const QByteArray first_alone = WriteTiff({first});
  const QByteArray both = WriteTiff({first, second});
  // The second page holds 300 * 200 * 3 = 180000 bytes uncompressed. Without this large gap in
  // size, the limits below might hold even if that page were read.
  ASSERT_GT(both.size(), 10 * first_alone.size());
  CountingSource source(both);
  const load::LoadResult result = DecodeDirect(source);
  EXPECT_EQ(result.raster.Width(), 40);
  // libtiff writes the first page's data and directory before the second's.
  EXPECT_LE(source.Furthest(), static_cast<std::uint64_t>(first_alone.size()));
  // Twice the size leaves room for reading some ranges again, such as the header or the directory,
  // but not for going over the data many times.
  EXPECT_LE(source.BytesRead(), 2 * static_cast<std::uint64_t>(first_alone.size()));
}

TEST(TiffReadingTest, AHugeTailIsNotRead) {
  const TiffLayout t{.samples = 4, .alpha = EXTRASAMPLE_ASSOCALPHA, .tile = 16, .width = 50, .height = 40};
  const QByteArray file = WriteTiff({t});
  // 6 GiB does not fit in 32 bits, so the ULL suffix is needed, and sizes cut to 32 bits on the
  // way would show as well.
  CountingSource huge(file, 6ULL << 30);
  const load::LoadResult ours = DecodeDirect(huge);
  // The claimed length must not change the picture, only be ignored.
  EXPECT_TRUE(testing::SamePixels(ours.raster, DecodeDirect(file).raster));
  EXPECT_LE(huge.Furthest(), static_cast<std::uint64_t>(file.size()));
  EXPECT_LE(huge.BytesRead(), 2 * static_cast<std::uint64_t>(file.size()));
}

TEST(TiffReadingTest, GreyRowsStopAtTheirData) {
  const TiffLayout t{.photometric = PHOTOMETRIC_MINISWHITE,
                     .bits = 1,
                     .samples = 1,
                     .compression = COMPRESSION_CCITTFAX4,
                     .width = 300,
                     .height = 200};
  const QByteArray file = WriteTiff({t});
  // 3 GiB fits an unsigned 32-bit number but not a signed one, unlike the 6 GiB above.
  CountingSource huge(file, 3ULL << 30);
  const load::LoadResult ours = DecodeDirect(huge);
  EXPECT_TRUE(testing::SamePixels(ours.raster, DecodeDirect(file).raster));
  EXPECT_LE(huge.Furthest(), static_cast<std::uint64_t>(file.size()));
}

// A decode stopped by whoever asked for it ends between rows.
TEST(TiffReadingTest, AbandonedDecodeStops) {
  const QByteArray file = WriteTiff({TiffLayout{.rows_per_strip = 7, .height = kTall}});
  int asked = 0;
  load::LoadControl control;
  // Answers yes nine times and no on the tenth call.
  control.carryOn = [&asked] { return ++asked < 10; };
  load::PictureSink sink(control);
  load::MemorySource source(Bytes(file));
  EXPECT_THROW(load::DecodeTiff(source, sink), load::DecodeError);
  // Exactly 10 shows that the decoder kept asking until the refusal and did not ask again, so no
  // further work followed it.
  EXPECT_EQ(asked, 10);
}

// ---- Hostile and broken files ---------------------------------------------------

// A little-endian TIFF of one grey picture built byte by byte, so that its
// directory can say what no writer would.  Every strip or tile starts at
// the same data and claims declared_bytes.
struct RawTiff {
  std::uint32_t width = 16;
  std::uint32_t height = 16;
  std::uint16_t bits = 8;
  std::uint16_t compression = COMPRESSION_NONE;
  std::uint32_t rows_per_strip = 0;  // 0: the whole height
  std::uint32_t tile = 0;            // tile side; 0 for strips
  // Stated for each strip or tile and not derived from the picture's size, so it can contradict
  // both the dimensions and data_bytes.
  std::uint32_t declared_bytes = 256;
  std::uint32_t data_bytes = 256;  // bytes of 0x55 after the directory
  bool list_every_piece = true;    // else the directory lists one piece only
};

// Produces header, directory, the two arrays where needed, and then the data. Offsets are worked
// out before anything is written, so adding an entry moves everything after it without further
// changes.
QByteArray Build(const RawTiff& r) {
  struct Entry {
    std::uint16_t tag, type;
    std::uint32_t count, value;
  };
  constexpr std::uint16_t kShort = 3;
  constexpr std::uint16_t kLong = 4;
  const std::uint32_t rows_per_strip = r.rows_per_strip ? r.rows_per_strip : r.height;
  // Tile and strip counts round up. Strips span the full width, so across is 1, which also keeps a
  // zero width from giving zero pieces.
  const std::uint32_t across = r.tile ? (r.width + r.tile - 1) / r.tile : 1;
  const std::uint32_t down =
      r.tile ? (r.height + r.tile - 1) / r.tile : (r.height + rows_per_strip - 1) / rows_per_strip;
  // At least one piece is listed even for an empty picture, as the entries need a value.
  const std::uint32_t listed = r.list_every_piece ? std::max(1u, across * down) : 1;
  std::vector<Entry> entries = {{TIFFTAG_IMAGEWIDTH, kLong, 1, r.width},
                                {TIFFTAG_IMAGELENGTH, kLong, 1, r.height},
                                {TIFFTAG_BITSPERSAMPLE, kShort, 1, r.bits},
                                {TIFFTAG_COMPRESSION, kShort, 1, r.compression},
                                {TIFFTAG_PHOTOMETRIC, kShort, 1, PHOTOMETRIC_MINISBLACK}};
  const std::uint16_t offsets_tag = r.tile ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS;
  const std::uint16_t counts_tag = r.tile ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS;
  // The entries are pushed in ascending tag order, as TIFF requires. Strip offsets sort before
  // samples per pixel, but tile offsets sort after the tile sizes, hence two separate lists.
  if (r.tile) {
    entries.push_back({TIFFTAG_SAMPLESPERPIXEL, kShort, 1, 1});
    entries.push_back({TIFFTAG_TILEWIDTH, kLong, 1, r.tile});
    entries.push_back({TIFFTAG_TILELENGTH, kLong, 1, r.tile});
    entries.push_back({offsets_tag, kLong, listed, 0});
    entries.push_back({counts_tag, kLong, listed, 0});
  } else {
    entries.push_back({offsets_tag, kLong, listed, 0});
    entries.push_back({TIFFTAG_SAMPLESPERPIXEL, kShort, 1, 1});
    entries.push_back({TIFFTAG_ROWSPERSTRIP, kLong, 1, rows_per_strip});
    entries.push_back({counts_tag, kLong, listed, 0});
  }
  // One value sits in its entry; more go in arrays after the directory.
  const auto arrays_at = static_cast<std::uint32_t>(8 + 2 + 12 * entries.size() + 4);
  // Strips use nine entries, so the arrays start at 8 + 2 + 108 + 4 = 122. With four strips each
  // array takes 16 bytes and the data starts at 122 + 32 = 154.
  const std::uint32_t array_bytes = listed > 1 ? 4 * listed : 0;
  const std::uint32_t data_at = arrays_at + 2 * array_bytes;
  for (Entry& e : entries) {
    // The offset and count entries were pushed with value 0 because their position depends on the
    // number of entries; both are filled in here.
    if (e.tag == offsets_tag) e.value = listed > 1 ? arrays_at : data_at;
    if (e.tag == counts_tag) e.value = listed > 1 ? arrays_at + array_bytes : r.declared_bytes;
  }
  // Little-endian mark, the number 42 and the first directory at offset 8, straight after the
  // header. The explicit length is needed because the literal contains zero bytes.
  QByteArray out("II*\0\x08\0\0\0", 8);
  // Writes the lowest byte first by shifting, so the file is the same whatever the byte order of
  // the machine.
  const auto put = [&out](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.append(static_cast<char>((v >> (8 * i)) & 0xff));
  };
  put(static_cast<std::uint32_t>(entries.size()), 2);
  for (const Entry& e : entries) {
    put(e.tag, 2);
    put(e.type, 2);
    put(e.count, 4);
    // The value field is always four bytes. A short takes the first two, and the padding below
    // fills the rest.
    put(e.value, e.type == kShort ? 2 : 4);
    if (e.type == kShort) put(0, 2);
  }
  put(0, 4);  // no next directory
  if (listed > 1) {
    for (std::uint32_t i = 0; i < listed; ++i) put(data_at, 4);
    for (std::uint32_t i = 0; i < listed; ++i) put(r.declared_bytes, 4);
  }
  out.append(QByteArray(static_cast<qsizetype>(r.data_bytes), '\x55'));
  return out;
}

QByteArray CorruptLzwData() {
  TiffLayout t;
  t.compression = COMPRESSION_LZW;
  // With a single strip, the bytes overwritten below are the start of all the pixel data, so the
  // damage is met at once. The first nine-bit code becomes 511 where the clear code 256 is due.
  t.rows_per_strip = t.height;
  QByteArray file = WriteTiff({t});
  // libtiff writes the strip right after the header; its first code must be
  // a clear code, and a run of 0xff bytes is codes beyond the table.
  file.replace(8, 24, QByteArray(24, '\xff'));
  return file;
}

// make is a plain function pointer, so the lambdas below cannot capture. The file is built only
// when its test runs, not when the table is set up.
struct RefusalCase {
  const char* label;
  QByteArray (*make)();
  const char* reason_part;  // expected in the reason
};

const RefusalCase kRefusalCases[] = {
    {"garbage", [] { return QByteArray(300, '\x11'); }, "not a readable TIFF file"},
    {"empty", [] { return QByteArray(); }, "not a readable TIFF file"},
    {"header_claims_100000_square", [] { return Build({.width = 100000, .height = 100000}); }, "too large"},
    {"zero_width", [] { return Build({.width = 0}); }, "not a readable TIFF file"},
    {"strip_bytes_beyond_the_file",
     [] {
       // The one strip claims 1000000 bytes in a file of little more than 4096.
       return Build(
           {.width = 64, .height = 64, .compression = COMPRESSION_LZW, .declared_bytes = 1000000, .data_bytes = 4096});
     },
     "claim"},
    {"tiny_file_declaring_a_huge_uncompressed_picture",
     [] { return Build({.width = 4000, .height = 4000, .declared_bytes = 200, .data_bytes = 200}); }, "far too short"},
    {"tiny_file_declaring_a_huge_deflate_picture",
     [] {
       // 16000 x 16000 grey pixels are 256 MB. Deflate shrinks data by about 1000 to 1 at best, so
       // 200 bytes could never hold more than roughly 200 KB of them.
       return Build({.width = 16000,
                     .height = 16000,
                     .compression = COMPRESSION_ADOBE_DEFLATE,
                     .declared_bytes = 200,
                     .data_bytes = 200});
     },
     "far too short"},
    {"tiny_file_declaring_a_huge_fax_picture",
     [] {
       // One bit per pixel still makes 2000 bytes a row, or 32 MB in all.
       return Build({.width = 16000,
                     .height = 16000,
                     .bits = 1,
                     .compression = COMPRESSION_CCITTFAX4,
                     .declared_bytes = 200,
                     .data_bytes = 200});
     },
     "far too short"},
    {"tiny_file_declaring_wide_samples",
     [] {
       // The pixel count is modest, but at 64 bits the picture takes 1900 * 1900 * 8 = 28.9 MB.
       // Judging it by pixels alone would understate it eightfold.
       return Build({.width = 1900,
                     .height = 1900,
                     .bits = 64,
                     .compression = COMPRESSION_ADOBE_DEFLATE,
                     .declared_bytes = 200,
                     .data_bytes = 200});
     },
     "far too short"},
    {"strip_bytes_add_up_beyond_the_file",
     [] {
       // Each strip's 300 bytes fit within the 400 present, but the four together claim 1200 in a
       // file of 554. Only a check of the sum catches this.
       return Build({.width = 64,
                     .height = 64,
                     .compression = COMPRESSION_LZW,
                     .rows_per_strip = 16,
                     .declared_bytes = 300,
                     .data_bytes = 400});
     },
     "claim"},
    {"tile_bytes_add_up_beyond_the_file",
     [] {
       // The same contradiction with tiles: two across and two down, each claiming 300 bytes of
       // the same 400.
       return Build({.width = 64,
                     .height = 64,
                     .compression = COMPRESSION_LZW,
                     .tile = 32,
                     .declared_bytes = 300,
                     .data_bytes = 400});
     },
     "claim"},
    {"more_strips_than_the_file_can_list",
     [] {
       // One row per strip calls for a million strips, whose offsets and counts alone would take 8
       // MB. The directory lists one, and the whole file is 138 bytes.
       return Build({.width = 1,
                     .height = 1000000,
                     .rows_per_strip = 1,
                     .declared_bytes = 1,
                     .data_bytes = 16,
                     .list_every_piece = false});
     },
     "strips"},
    {"tile_far_larger_than_the_picture", [] { return Build({.tile = 8192}); }, "tile"},
    {"samples_of_32_bits", [] { return Build({.bits = 32, .declared_bytes = 1024, .data_bytes = 1024}); },
     "not supported"},
    {"corrupt_lzw_data", CorruptLzwData, "cannot be read"},
};

void PrintTo(const RefusalCase& row, std::ostream* os) { *os << row.label; }

class TiffRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TiffRefusalTest, FailsWithAClearReason) {
  const RefusalCase& c = GetParam();
  const QByteArray file = c.make();
  try {
    const load::LoadResult result = DecodeDirect(file);
    // Reached only if the decode returns. An exception of another type is not caught below and
    // fails the test too, so the decoder must report its own error type.
    FAIL() << "decoded a " << result.raster.Width() << "x" << result.raster.Height() << " picture";
  } catch (const load::DecodeError& e) {
    const std::string reason = e.what();
    EXPECT_NE(reason.find(c.reason_part), std::string::npos) << reason;
    // Must stop the test on failure, because the next line reads the first character.
    ASSERT_FALSE(reason.empty());
    // The loader puts the reason after a colon within its own sentence, so it has to start in
    // lower case.
    EXPECT_TRUE(std::islower(static_cast<unsigned char>(reason[0]))) << reason;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, TiffRefusalTest, ::testing::ValuesIn(kRefusalCases),
                         [](const auto& info) { return std::string(info.param.label); });

// Through the loader the reason is told with the file's name and kind.
TEST(TiffDecoderTest, LoaderNamesTheFileAndTheReason) {
  try {
    load::DecodeBytes(PictureKind::Tiff,
                      Bytes(Build({.width = 4000, .height = 4000, .declared_bytes = 200, .data_bytes = 200})),
                      "\"bomb.tif\"");
    FAIL() << "a bomb was decoded";
  } catch (const platform::PlatformError& e) {
    const std::string text = e.what();
    // The name appears exactly as passed in, quotes included, followed by the kind and then the
    // decoder's reason. The error type differs too: the loader reports a PlatformError.
    EXPECT_NE(text.find("Cannot decode \"bomb.tif\" as a TIFF picture: the file is far too short"), std::string::npos)
        << text;
  }
}

}  // namespace
}  // namespace morlinde::imageio
