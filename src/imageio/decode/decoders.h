#pragma once

// One decoder per picture kind, each reading a whole file held in memory.
// Each returns the first picture of the file as an image in one of the
// toolkit's formats (with its colour space where the file names one), or
// throws DecodeError with an English reason; the loader turns the image into
// the source raster.  Every decoder keeps the bounds of decode_limits.h and
// refuses a declared size before it allocates for it.

#include <QImage>

#include <cstdint>
#include <span>
#include <stdexcept>

namespace morlinde::imageio {

class DecodeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FileData = std::span<const std::uint8_t>;

// Throws DecodeError when width x height is no picture or exceeds
// kMaxPicturePixels.
void CheckDeclaredSize(long long width, long long height);

QImage DecodeBmp(FileData file);
QImage DecodeJpeg(FileData file);
QImage DecodeTiff(FileData file);
QImage DecodeGif(FileData file);
QImage DecodePng(FileData file);

// The toolkit's decoder of format ("bmp", "png", ...) and no other: a file it
// declines is refused, never handed to a decoder guessed from its bytes.
QImage DecodeWithToolkit(FileData file, const char* format);

}  // namespace morlinde::imageio
