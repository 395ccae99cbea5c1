// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib, read from memory, up to and including the first
// picture and no further.  The canvas, its background and the colours are
// the toolkit's GIF reader's, quirks included, so a file shows as it did
// before; where that reader went wrong (a frame running past the bottom of
// the screen, a background taken from a colour map not yet read) this one
// does what the file says.
#include <gif_lib.h>

#include <QImage>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::load {
namespace {

// Extension blocks skipped before the first picture.  Real files hold a
// handful; a file of nothing but extensions ends here quickly.
constexpr long long kMaxExtensionBlocks = 100000;

// The toolkit's colour for an index past the colour map, and the mask that
// makes a colour transparent: transparent white, shown as white.
constexpr QRgb kPastTheMap = 0x00ffffff;
constexpr QRgb kClearAlpha = 0x00ffffff;

using ColourTable = std::array<QRgb, 256>;

struct Source {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
};

int ReadFromMemory(GifFileType* gif, GifByteType* out, int length) {
  auto* source = static_cast<Source*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t count = std::min(static_cast<std::size_t>(length), source->size - source->at);
  // An empty file has no data pointer at all, and memcpy may not be handed one.
  if (count == 0) return 0;
  std::memcpy(out, source->data + source->at, count);
  source->at += count;
  return static_cast<int>(count);
}

std::string Reason(int error) {
  const char* text = GifErrorString(error);
  return "damaged GIF data (" + std::string(text ? text : "error " + std::to_string(error)) + ")";
}

class GifReader {
 public:
  explicit GifReader(Source* source) {
    int error = 0;
    gif_ = DGifOpen(source, &ReadFromMemory, &error);
    if (!gif_) throw DecodeError(Reason(error));
  }
  ~GifReader() {
    int error = 0;
    DGifCloseFile(gif_, &error);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }

  void Check(int result) const {
    if (result == GIF_ERROR) throw DecodeError(Reason(gif_->Error));
  }

 private:
  GifFileType* gif_ = nullptr;
};

// Skips records up to the first picture's descriptor and returns the
// transparent index the last graphic control block before it names (-1 for
// none).
int SkipToFirstPicture(const GifReader& gif) {
  int transparent = -1;
  long long blocks = 0;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    gif.Check(DGifGetRecordType(gif.get(), &type));
    if (type == IMAGE_DESC_RECORD_TYPE) return transparent;
    if (type == TERMINATE_RECORD_TYPE) throw DecodeError("the file ends before its first picture");
    if (type != EXTENSION_RECORD_TYPE) throw DecodeError(Reason(D_GIF_ERR_WRONG_RECORD));
    int code = 0;
    GifByteType* block = nullptr;
    gif.Check(DGifGetExtension(gif.get(), &code, &block));
    // block[0] is the block's length; the control block holds flags, the
    // delay (two bytes) and the transparent index.
    if (code == GRAPHICS_EXT_FUNC_CODE) transparent = block && block[0] >= 4 && (block[1] & 1) ? block[4] : -1;
    while (block) {
      if (++blocks > kMaxExtensionBlocks) {
        throw DecodeError("more than " + std::to_string(kMaxExtensionBlocks) +
                          " extension blocks come before the first picture");
      }
      gif.Check(DGifGetExtensionNext(gif.get(), &block));
    }
  }
}

// The colour of each index as the toolkit gave it: the map's colour, black
// when there is no map at all, transparent white past the map's end (one
// more than the map holds counts as past it), the transparent index with
// its colour and no alpha.
ColourTable ColoursOf(const ColorMapObject* map, int colours, int transparent) {
  ColourTable table{};
  for (int i = 0; i < 256; ++i) {
    QRgb c = kPastTheMap;
    if (i < colours) {
      if (!map) {
        c = 0;
      } else if (i < map->ColorCount) {
        c = qRgb(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
      }
    } else if (i == colours && !map) {
      c = 0;
    }
    table[i] = i == transparent ? c & kClearAlpha : c;
  }
  return table;
}

// Writes pixels [x0, x0 + count) of a canvas row, by index or one colour.
void PutIndexed(uchar* row, long long x0, const GifPixelType* line, long long count, const ColourTable& colours,
                bool alpha) {
  if (alpha) {
    QRgb* out = reinterpret_cast<QRgb*>(row) + x0;
    for (long long x = 0; x < count; ++x) out[x] = colours[line[x]];
    return;
  }
  uchar* out = row + 3 * x0;
  for (long long x = 0; x < count; ++x, out += 3) {
    const QRgb c = colours[line[x]];
    out[0] = static_cast<uchar>(qBlue(c));
    out[1] = static_cast<uchar>(qGreen(c));
    out[2] = static_cast<uchar>(qRed(c));
  }
}

void Fill(QImage& image, QRgb c) {
  const bool alpha = image.format() == QImage::Format_ARGB32;
  const std::vector<GifPixelType> zeros(static_cast<std::size_t>(image.width()), 0);
  ColourTable only{};
  only.fill(c);
  for (int y = 0; y < image.height(); ++y) PutIndexed(image.scanLine(y), 0, zeros.data(), image.width(), only, alpha);
}

void CheckExplained(long long width, long long height, std::size_t file_bytes, const char* what) {
  const long long pixels = width * height;
  if (!SizeExplainedByFile(pixels, pixels, static_cast<long long>(file_bytes), kLzwPixelsPerByte)) {
    throw DecodeError("the file is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                      " " + what + " it declares (" + std::to_string(file_bytes) + " bytes)");
  }
}

}  // namespace

QImage DecodeGif(FileData file) {
  Source source{file.data(), file.size(), 0};
  const GifReader gif(&source);
  // The screen's own colour count, which giflib keeps only with its map.
  const int screen_colours = file.size() > 10 ? 2 << (file[10] & 7) : 2;
  const int transparent = SkipToFirstPicture(gif);
  gif.Check(DGifGetImageDesc(gif.get()));

  const GifImageDesc& frame = gif->Image;
  const long long left = frame.Left;
  const long long top = frame.Top;
  CheckDeclaredSize(frame.Width, frame.Height);
  // A screen side of 0 takes the first frame's extent, as the toolkit did.
  const long long width = gif->SWidth > 0 ? gif->SWidth : left + frame.Width;
  const long long height = gif->SHeight > 0 ? gif->SHeight : top + frame.Height;
  CheckDeclaredSize(width, height);
  CheckExplained(width, height, file.size(), "screen");
  CheckExplained(frame.Width, frame.Height, file.size(), "picture");

  // Decoding pixels that are never shown is work the screen's size does not
  // explain: rows in order stop at the screen's bottom, but interlaced rows
  // below it come before the last pass, and every row is decoded whole.
  const long long visible_width = std::clamp(width - left, 0LL, static_cast<long long>(frame.Width));
  const long long visible_rows = std::clamp(height - top, 0LL, static_cast<long long>(frame.Height));
  const bool on_screen = visible_width > 0 && visible_rows > 0;
  const long long rows_decoded = frame.Interlace ? frame.Height : visible_rows;
  if (on_screen && rows_decoded * frame.Width - visible_rows * visible_width > kPixelsAlwaysDecoded) {
    throw DecodeError("the first picture (" + std::to_string(frame.Width) + "x" + std::to_string(frame.Height) +
                      " at " + std::to_string(left) + "," + std::to_string(top) + ") lies mostly off the " +
                      std::to_string(width) + "x" + std::to_string(height) + " screen");
  }

  const bool alpha = transparent >= 0;
  QImage image(static_cast<int>(width), static_cast<int>(height),
               alpha ? QImage::Format_ARGB32 : QImage::Format_BGR888);
  if (image.isNull()) {
    throw DecodeError("not enough memory for " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  }
  const ColourTable colours = frame.ColorMap ? ColoursOf(frame.ColorMap, frame.ColorMap->ColorCount, transparent)
                                             : ColoursOf(gif->SColorMap, screen_colours, transparent);
  // What lies outside the frame: transparency when the frame has it, else
  // the screen's background colour, else black (the zeroed canvas).
  std::memset(image.bits(), 0, static_cast<std::size_t>(image.sizeInBytes()));
  if (left > 0 || top > 0 || frame.Width < width || frame.Height < height) {
    if (alpha) {
      Fill(image, colours[transparent]);
    } else if (gif->SColorMap) {
      Fill(image, ColoursOf(gif->SColorMap, screen_colours, -1)[gif->SBackGroundColor & 0xff]);
    }
  }

  if (!on_screen) return image;  // nothing of the frame is shown

  // The frame's rows in file order: one pass, or the four of interlacing.
  struct Pass {
    int first, step, copies;
  };
  static constexpr Pass kRows[] = {{0, 1, 0}};
  // The toolkit copied each row of the first three passes onto the rows
  // below it until later passes arrive; kept, since a frame cut short then
  // shows coarse rows rather than stripes of background.
  static constexpr Pass kInterlaced[] = {{0, 8, 7}, {4, 8, 3}, {2, 4, 1}, {1, 2, 0}};
  const bool interlaced = frame.Interlace;
  const Pass* passes = interlaced ? kInterlaced : kRows;
  const int pass_count = interlaced ? 4 : 1;
  const long long bottom = std::max(0LL, std::min(top + frame.Height, height) - 1);
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  long long rows_read = 0;
  for (int p = 0; p < pass_count; ++p) {
    for (long long r = passes[p].first; r < frame.Height; r += passes[p].step) {
      const long long y = top + r;
      // Rows in order below the canvas are never seen; rows of later
      // interlace passes still come after them.
      if (!interlaced && y >= height) return image;
      if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
        // A frame cut short or damaged keeps the rows read before, as the
        // toolkit showed them; one with no row at all is refused.
        if (rows_read == 0) throw DecodeError(Reason(gif->Error));
        return image;
      }
      ++rows_read;
      if (y >= height) continue;
      uchar* row = image.scanLine(static_cast<int>(y));
      PutIndexed(row, left, line.data(), visible_width, colours, alpha);
      if (alpha) continue;
      const long long copies = std::min<long long>(passes[p].copies, bottom - y);
      for (long long i = 1; i <= copies; ++i) {
        std::memcpy(image.scanLine(static_cast<int>(y + i)) + 3 * left, row + 3 * left,
                    static_cast<std::size_t>(3 * visible_width));
      }
    }
  }
  return image;
}

}  // namespace morlinde::load
