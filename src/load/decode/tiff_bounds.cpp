// SPDX-License-Identifier: GPL-3.0-or-later
#include "tiff_bounds.h"

#include <algorithm>
#include <limits>
#include <string>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::load {
namespace {

constexpr std::uint64_t kSaturated = static_cast<std::uint64_t>(std::numeric_limits<long long>::max());

// Products and sums of directory values, stopped at the largest long long:
// the values come from the file and may be anything.
std::uint64_t Times(std::uint64_t a, std::uint64_t b) {
  if (a != 0 && b > kSaturated / a) return kSaturated;
  return a * b;
}
std::uint64_t Plus(std::uint64_t a, std::uint64_t b) { return std::min(kSaturated, a + std::min(b, kSaturated)); }

std::uint64_t HowMany(std::uint64_t total, std::uint64_t step) { return (total + step - 1) / step; }

std::string Size(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// How the picture's data is laid out, as far as the bounds need it.
struct Layout {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::uint64_t planes = 1;         // separately stored samples, else 1
  std::uint64_t coded_pixels = 0;   // the area decoded, tiles' padding included
  std::uint64_t coded_rows = 0;     // rows coded one after another, per strip or tile
  std::uint64_t decoded_bytes = 0;  // what the coding produces
};

Layout ReadLayout(TIFF* tif) {
  Layout layout;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &layout.width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &layout.height);
  std::uint16_t planar = PLANARCONFIG_CONTIG;
  std::uint16_t samples = 1;
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  if (planar == PLANARCONFIG_SEPARATE) layout.planes = samples;

  if (TIFFIsTiled(tif)) {
    std::uint32_t tile_width = 0;
    std::uint32_t tile_height = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tile_width);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &tile_height);
    if (tile_width == 0 || tile_height == 0) throw DecodeError("the tiles have no size");
    // One tile buffer is allocated whole; a tile much larger than the
    // picture is all padding, decoded for nothing.
    const std::uint64_t tile_pixels = Times(tile_width, tile_height);
    if (tile_pixels > std::max<std::uint64_t>(Times(layout.width, layout.height), kPixelsAlwaysDecoded)) {
      throw DecodeError("a tile of " + Size(tile_width, tile_height) + " pixels is far larger than the " +
                        Size(layout.width, layout.height) + " picture");
    }
    const std::uint64_t across = HowMany(layout.width, tile_width);
    const std::uint64_t down = HowMany(layout.height, tile_height);
    layout.coded_pixels = Times(Times(across, tile_width), Times(down, tile_height));
    layout.coded_rows = Times(Times(across, Times(down, tile_height)), layout.planes);
    layout.decoded_bytes = Times(TIFFTileSize64(tif), TIFFNumberOfTiles(tif));
  } else {
    layout.coded_pixels = Times(layout.width, layout.height);
    layout.coded_rows = Times(layout.height, layout.planes);
    layout.decoded_bytes = Times(TIFFVStripSize64(tif, layout.height), layout.planes);
  }
  // libtiff gives 0 where its own sums overflow.
  if (layout.decoded_bytes == 0) throw DecodeError("the picture's data size cannot be computed");
  return layout;
}

// What the strips or tiles claim and how much of that lies inside the file.
struct Pieces {
  const char* name;
  std::uint32_t count = 0;
  std::uint64_t claimed = 0;
  std::uint64_t inside = 0;
};

// libtiff has already bounded the count: past a million pieces, each one
// it lists is listed in the file.
Pieces ReadPieces(TIFF* tif, std::uint64_t file_size) {
  const bool tiled = TIFFIsTiled(tif);
  Pieces pieces{tiled ? "tiles" : "strips"};
  // TIFFNumberOfStrips counts strips even in a tiled file (one, there).
  pieces.count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  for (std::uint32_t i = 0; i < pieces.count; ++i) {
    const std::uint64_t offset = TIFFGetStrileOffset(tif, i);
    const std::uint64_t bytes = TIFFGetStrileByteCount(tif, i);
    pieces.claimed = Plus(pieces.claimed, bytes);
    if (offset < file_size) pieces.inside = Plus(pieces.inside, std::min(bytes, file_size - offset));
  }
  pieces.inside = std::min(pieces.inside, file_size);
  return pieces;
}

void CheckPieces(const Pieces& pieces, std::uint64_t file_size) {
  if (pieces.count == 0) throw DecodeError(std::string("the picture has no ") + pieces.name);
  // Each piece has an offset and a byte count of at least two bytes each.
  if (pieces.count > file_size / 4) {
    throw DecodeError("the picture is cut into " + std::to_string(pieces.count) + " " + pieces.name +
                      ", more than a file of " + std::to_string(file_size) + " bytes can list");
  }
  if (pieces.claimed > file_size) {
    throw DecodeError(std::string("the ") + pieces.name + " claim " + std::to_string(pieces.claimed) +
                      " bytes, more than the file's " + std::to_string(file_size));
  }
}

// The coding's best case as units of decoded data per byte of coded data.
struct BestCase {
  std::uint64_t units;
  long long units_per_byte;
};

BestCase BestCaseOf(TIFF* tif, const Layout& layout) {
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  switch (compression) {
    case COMPRESSION_NONE:
      return {layout.decoded_bytes, 2};  // half the data may be missing
    case COMPRESSION_PACKBITS:
      return {layout.decoded_bytes, kPackBitsBytesPerByte};
    case COMPRESSION_LZW:
      return {layout.decoded_bytes, kLzwPixelsPerByte};  // a code stands for <= 4096 bytes
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE:
    case COMPRESSION_PIXARLOG:
      return {layout.decoded_bytes, kDeflateBytesPerByte};
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG:
      return {layout.coded_pixels, kJpegPixelsPerByte};
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4:
      return {layout.coded_rows, kFaxRowsPerByte};
    default:
      return {layout.decoded_bytes, kUnboundedCodingBytesPerByte};
  }
}

}  // namespace

void CheckTiffData(TIFF* tif, std::uint64_t file_size) {
  const Layout layout = ReadLayout(tif);
  const Pieces pieces = ReadPieces(tif, file_size);
  const BestCase best = BestCaseOf(tif, layout);
  // A pixel of more than four decoded bytes (16-bit or extra samples)
  // weighs as much as several pixels of the raster it is decoded into.
  const std::uint64_t weight = std::max(layout.coded_pixels, layout.decoded_bytes / 4);
  if (!SizeExplainedByFile(static_cast<long long>(weight), static_cast<long long>(best.units),
                           static_cast<long long>(pieces.inside), best.units_per_byte)) {
    throw DecodeError("the file is far too short for the " + Size(layout.width, layout.height) +
                      " pixels it declares (" + std::to_string(file_size) + " bytes)");
  }
  CheckPieces(pieces, file_size);
}

}  // namespace morlinde::load
