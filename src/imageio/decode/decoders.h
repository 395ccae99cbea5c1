#pragma once

// One decoder per picture kind, each reading a whole file held in memory.
// Each returns the first picture of the file as an image in one of the
// toolkit's formats (with its colour space where the file names one), or
// throws DecodeError with an English reason; the loader turns the image into
// the source raster.  Every decoder keeps the bounds of decode_limits.h and
// refuses a declared size before it allocates for it.

#include <QColorSpace>
#include <QImage>

#include <cstdint>
#include <span>
#include <stdexcept>

#include "raster24.h"

namespace morlinde::imageio {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FileData = std::span<const std::uint8_t>;

// Throws DecodeError when width x height is no picture or exceeds
// kMaxPicturePixels.
void CheckDeclaredSize(long long width, long long height);

// Whether the loader keeps pixels of this colour space as they are: no
// profile, one the toolkit cannot read, or sRGB itself.
inline bool KeptAsIs(const QColorSpace& space) { return !space.isValid() || space == QColorSpace(QColorSpace::SRgb); }

// Where a decoder may write a picture that needs nothing done to it once
// decoded (no colour profile to convert, no turning): straight into a
// raster of blue-green-red rows, telling as rows are done, so that the
// caller can read them while the rest is being decoded.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // The picture is width x height: the raster to write its rows into, of
  // that size.  May throw (RasterSizeError when it cannot be held).
  virtual Raster24& Begin(int width, int height) = 0;
  // Rows [0, rows) are written and final.  Called from within the decoding
  // library, which cannot unwind: must not throw.
  virtual void RowsDone(int rows) noexcept = 0;
  // Whether whoever wants the picture no longer does: the decoder may then
  // stop between rows and fail.  Asked from within the decoding library.
  virtual bool Abandoned() const noexcept { return false; }
};

QImage DecodeBmp(FileData file);
// With a sink, a picture that needs nothing more goes into it, and the
// image returned is null; any other comes back as an image, as without one.
// The sink's Abandoned is asked between rows either way.
QImage DecodeJpeg(FileData file, RowSink* sink = nullptr);
QImage DecodeTiff(FileData file);
QImage DecodeGif(FileData file);
QImage DecodePng(FileData file);

// The toolkit's decoder of format ("bmp", "png", ...) and no other: a file it
// declines is refused, never handed to a decoder guessed from its bytes.
QImage DecodeWithToolkit(FileData file, const char* format);

}  // namespace morlinde::imageio
