// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The bounds every decoder keeps, so that a hostile file is refused within
// bounded time and memory.  One set of numbers for the window, the renderer
// and the fuzzer.

#include <cstdint>

namespace morlinde::load {

// Pictures larger than this many pixels are refused before they are decoded
// (16384 x 16384; a 15000 x 15000 whole-picture file opens).  A header may
// claim any size; the refusal keeps a hostile file from exhausting memory.
inline constexpr int kMaxPictureSide = 16384;
inline constexpr long long kMaxPicturePixels = static_cast<long long>(kMaxPictureSide) * kMaxPictureSide;

// Throws DecodeError when width x height is no picture or has more than
// kMaxPicturePixels pixels.
void CheckDeclaredSize(long long width, long long height);

// A picture of at most this many pixels is decoded whatever its file size:
// even filled with nothing and in the oddest shape (a few pixels wide and
// millions of rows high), it costs well under a second.
inline constexpr long long kPixelsAlwaysDecoded = 4LL * 1024 * 1024;

// A progressive JPEG is a sequence of scans; real encoders write about ten.
// Each scan walks the whole coefficient buffer, so thousands of tiny scans
// keep a decoder busy for minutes.
inline constexpr int kMaxJpegScans = 100;

// Each scan walks every block of the components it codes, so the scans'
// work is counted in blocks walked.  Any picture may walk as many as one of
// kPixelsAlwaysDecoded pixels with three full-size components does in
// kMaxJpegScans scans (well under a second); a larger picture may walk its
// own blocks kMaxJpegScanPasses times over.  libjpeg's usual scans walk
// them four to six times; a 16384 x 16384 grey file of 100 tiny scans would
// walk them 100 times, for over ten seconds.
inline constexpr int kMaxJpegScanPasses = 8;
inline constexpr long long kJpegBlocksAlwaysWalked = kPixelsAlwaysDecoded / 64 * 3 * kMaxJpegScans;

// libjpeg warns wherever it meets damaged coded data (a bad code, bytes
// where a marker belongs), so garbage after a valid header warns block after
// block.  Past this many warnings the file is refused.  Reaching the end of
// the data early does not count: it warns again each time the library asks
// for more, at no cost.
inline constexpr int kMaxJpegWarnings = 1000;

// libjpeg's own memory bound: the coefficients of the largest allowed
// picture with four full-size components (a progressive file keeps every
// 8 x 8 block, 128 bytes, until its last scan), and 64 MiB for its rows.
inline constexpr long long kJpegMaxMemoryBytes = kMaxPicturePixels / 64 * 4 * 128 + 64LL * 1024 * 1024;

// The largest number of bytes one ancillary chunk (a colour profile, a text)
// may decompress to, and the largest number of ancillary chunks kept.
inline constexpr std::uint32_t kMaxChunkBytes = 16u * 1024 * 1024;
inline constexpr std::uint32_t kMaxAncillaryChunks = 1000;

// The most pixels one byte of a file can stand for in each coding, from the
// coding's best case: deflate expands at most 1032 times; a GIF or TIFF LZW
// code (at least 9 bits) stands for at most 4096 pixels; a Huffman-coded
// JPEG spends at least one bit on every 8 x 8 block of its largest
// component; a BMP run of two bytes paints at most 255 pixels; an
// uncompressed pixel takes at least one bit.
inline constexpr long long kDeflateBytesPerByte = 1032;
inline constexpr long long kLzwPixelsPerByte = 4096;
inline constexpr long long kJpegPixelsPerByte = 512;
inline constexpr long long kRlePixelsPerByte = 128;

// TIFF's other codings, in decoded bytes or rows.  A PackBits run of two
// bytes repeats one byte 128 times.  A fax row the same as the row above
// costs one bit whatever its width, so fax data is measured in rows.  zstd,
// LZMA, JBIG, WebP and the rarer codings can stand for a whole picture in a
// few bytes: for them the bound is ours, not the coding's, and a near-empty
// picture of theirs beyond kPixelsAlwaysDecoded pixels is refused.
inline constexpr long long kPackBitsBytesPerByte = 64;
inline constexpr long long kFaxRowsPerByte = 8;
inline constexpr long long kUnboundedCodingBytesPerByte = 65536;

// True when a picture of declared_pixels pixels is small enough to decode
// regardless, or when its coded data of coded_bytes bytes can hold it at a
// best-case expansion of units_per_byte.  declared_units counts what the
// coding produces (pixels, or bytes for deflate).  Computed in 64 bits with
// no overflow for any 32-bit sizes.
constexpr bool SizeExplainedByFile(long long declared_pixels, long long declared_units, long long coded_bytes,
                                   long long units_per_byte) {
  if (declared_pixels <= kPixelsAlwaysDecoded) return true;
  if (coded_bytes <= 0) return false;
  return declared_units / units_per_byte <= coded_bytes;
}

}  // namespace morlinde::load
