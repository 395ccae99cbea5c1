// SPDX-License-Identifier: GPL-3.0-or-later
// TIFF through libtiff itself, fed the raster's rows one at a time: the
// toolkit's writer is a plugin that a 32-bit viewer on a 64-bit Debian
// cannot have installed, and it takes the picture whole.
#include <tiffio.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "encoders.h"
#include "errors.h"

namespace morlinde::imageio {
namespace {

// What libtiff reaches the device through, and its first complaint.
struct Sink {
  QIODevice& device;
  // Holds only the first message from CollectError; while it is empty, Fail falls back to its own
  // text.
  std::string error;
};

Sink& SinkOf(thandle_t handle) { return *static_cast<Sink*>(handle); }

tmsize_t ReadProc(thandle_t handle, void* data, tmsize_t size) {
  return static_cast<tmsize_t>(SinkOf(handle).device.read(static_cast<char*>(data), static_cast<qint64>(size)));
}

tmsize_t WriteProc(thandle_t handle, void* data, tmsize_t size) {
  // A failed device write comes back as -1 and passes through unchanged, so libtiff sees a count
  // short of what it asked for.
  return static_cast<tmsize_t>(SinkOf(handle).device.write(static_cast<const char*>(data), static_cast<qint64>(size)));
}

// The offset type is unsigned, so a step backwards arrives wrapped; the cast to qint64 makes it
// negative again. At position 100, an offset of 2^64 - 20 becomes -20 and the target 80. SEEK_SET
// keeps the base at 0.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  QIODevice& device = SinkOf(handle).device;
  qint64 base = 0;
  if (whence == SEEK_CUR) base = device.pos();
  if (whence == SEEK_END) base = device.size();
  const qint64 target = base + static_cast<qint64>(offset);
  if (target < 0 || !device.seek(target)) return static_cast<toff_t>(-1);
  return static_cast<toff_t>(target);
}

// The device is borrowed from the caller, so closing the TIFF must leave it open:
// ReplacingFile::Commit still needs its descriptor afterwards.
int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<toff_t>(SinkOf(handle).device.size()); }
// Zero tells libtiff that the file cannot be mapped into memory.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

int CollectError(TIFF*, void* user, const char*, const char* format, va_list args) {
  std::string& error = static_cast<Sink*>(user)->error;
  if (error.empty()) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    error = text;
  }
  // Nonzero marks the message as handled, which keeps libtiff from passing it on to the
  // process-wide handler.
  return 1;
}

int IgnoreWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

struct CloseTiff {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

[[noreturn]] void Fail(const Sink& sink, const char* what) {
  throw platform::PlatformError(sink.error.empty() ? std::string(what) : sink.error);
}

}  // namespace

void WriteTiff(const Raster24& picture, QIODevice& device, const RowsDone& rowsDone) {
  // Declared before the TIFF handle so that it is destroyed after it: TIFFClose may still write
  // and report errors through this sink, also while an exception unwinds.
  Sink sink{device, {}};
  // Widened before multiplying, as the product can pass 32 bits: 40000 x 40000 gives 4,800,000,000
  // bytes and takes "w8", 30000 x 30000 gives 2,700,000,000 and stays "w". The limit lies 1 MiB
  // under 4 GiB to leave room for what is stored besides the pixels.
  const std::uint64_t bytes = static_cast<std::uint64_t>(picture.Width()) * 3 * picture.Height();
  // Classic TIFF counts its offsets in 32 bits; a larger picture needs the
  // big form, which fewer programs read.
  const char* mode = bytes < (std::uint64_t{1} << 32) - (std::uint64_t{1} << 20) ? "w" : "w8";
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options, CollectError, &sink);
  TIFFOpenOptionsSetWarningHandlerExtR(options, IgnoreWarning, &sink);
  std::unique_ptr<TIFF, CloseTiff> tif(TIFFClientOpenExt("picture", mode, &sink, ReadProc, WriteProc, SeekProc,
                                                         CloseProc, SizeProc, MapProc, UnmapProc, options));
  TIFFOpenOptionsFree(options);
  if (!tif) Fail(sink, "libtiff could not start the file");

  const auto width = static_cast<std::uint32_t>(picture.Width());
  const auto height = static_cast<std::uint32_t>(picture.Height());
  // Uncompressed 8-bit RGB at 72 dots per inch, as the BMP writer says too.
  const bool tagged =
      TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, height) &&
      TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, 8) && TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 3) &&
      TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
      TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
      TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_NONE) &&
      TIFFSetField(tif.get(), TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
      TIFFSetField(tif.get(), TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH) &&
      TIFFSetField(tif.get(), TIFFTAG_XRESOLUTION, 72.0) && TIFFSetField(tif.get(), TIFFTAG_YRESOLUTION, 72.0) &&
      TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif.get(), 0));
  if (!tagged) Fail(sink, "libtiff refused the picture's tags");

  std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
  for (std::uint32_t y = 0; y < height; ++y) {
    const std::uint8_t* bgr = picture.ScanLine(static_cast<int>(y));
    // The raster's blue-green-red becomes red-green-blue in a separate row, leaving the picture
    // unchanged: 10, 20, 30 turns into 30, 20, 10.
    for (std::size_t i = 0; i < row.size(); i += 3) {
      row[i] = bgr[i + 2];
      row[i + 1] = bgr[i + 1];
      row[i + 2] = bgr[i];
    }
    if (TIFFWriteScanline(tif.get(), row.data(), y, 0) < 0) Fail(sink, "libtiff could not write a row");
    // Reports finished rows, so the first call gets 1 and the last the height.
    if (rowsDone && !rowsDone(static_cast<int>(y) + 1)) throw EncodeStopped{};
  }
  // Written explicitly because TIFFClose returns nothing, so a failure there would go unnoticed.
  if (!TIFFWriteDirectory(tif.get())) Fail(sink, "libtiff could not finish the file");
}

}  // namespace morlinde::imageio
