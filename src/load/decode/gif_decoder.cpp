// SPDX-License-Identifier: GPL-3.0-or-later
// GIF through giflib, read from the file in pieces, up to and including the
// first picture's data and no further: later frames and whatever follows are
// never read.  The canvas, its background and the colours are the toolkit's
// GIF reader's, quirks included, so a file shows as it always did; where
// that reader went wrong (a frame running past the bottom of the screen, a
// background taken from a colour map not yet read) this one does what the
// file says.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// Colours as 0xAARRGGBB, as the toolkit held them.  Its colour for an index
// past the colour map, and the mask that makes a colour transparent, are
// transparent white, shown as white.
using Argb = std::uint32_t;
constexpr Argb kPastTheMap = 0x00ffffff;
constexpr Argb kClearAlpha = 0x00ffffff;

constexpr Argb Opaque(int red, int green, int blue) {
  return 0xff000000u | static_cast<Argb>(red) << 16 | static_cast<Argb>(green) << 8 | static_cast<Argb>(blue);
}

using ColourTable = std::array<Argb, 256>;

// giflib pulls bytes a few at a time; they come from one piece of the file
// at a time.  The library is C and cannot unwind, so a failed read is kept
// here and reported once it has returned.
struct Input {
  explicit Input(ByteSource& source) : file(source), piece(SourceCursor::kPieceBytes) {}

  SourceCursor file;
  std::vector<std::uint8_t> piece;
  std::size_t at = 0;    // next byte of the piece to hand out
  std::size_t held = 0;  // bytes of the piece that hold data
  bool ran_out = false;  // the file ended while giflib wanted more
  std::string read_failure;
};

int ReadPieces(GifFileType* gif, GifByteType* out, int length) {
  auto* input = static_cast<Input*>(gif->UserData);
  std::size_t done = 0;
  const auto wanted = static_cast<std::size_t>(std::max(length, 0));
  while (done < wanted) {
    if (input->at == input->held) {
      if (input->ran_out || !input->read_failure.empty()) break;
      try {
        input->held = input->file.Read(input->piece);
      } catch (const DecodeError& e) {
        input->read_failure = e.what();
        input->held = 0;
      }
      input->at = 0;
      if (input->held == 0) {
        if (input->read_failure.empty()) input->ran_out = true;
        break;
      }
    }
    const std::size_t n = std::min(wanted - done, input->held - input->at);
    std::memcpy(out + done, input->piece.data() + input->at, n);
    input->at += n;
    done += n;
  }
  return static_cast<int>(done);
}

// giflib's error codes in words.  It reports a code size beyond what GIF
// allows as a failed read, and a description cut short as a missing one, so
// these are the end of the file only when the file did run out.
std::string Words(int error, const Input& input) {
  const bool cut_short = error == D_GIF_ERR_READ_FAILED || error == D_GIF_ERR_NO_SCRN_DSCR ||
                         error == D_GIF_ERR_NO_IMAG_DSCR || error == D_GIF_ERR_EOF_TOO_SOON;
  if (input.ran_out && cut_short) return "the file ends too early";
  switch (error) {
    case D_GIF_ERR_READ_FAILED:
      return "a block of the coded data cannot be read";
    case D_GIF_ERR_NOT_GIF_FILE:
      return "the data is not in GIF format";
    case D_GIF_ERR_NO_SCRN_DSCR:
      return "the screen description is missing";
    case D_GIF_ERR_NO_IMAG_DSCR:
      return "the picture description is missing";
    case D_GIF_ERR_NO_COLOR_MAP:
      return "there is no colour map";
    case D_GIF_ERR_WRONG_RECORD:
      return "a record of an unknown kind comes before the first picture";
    case D_GIF_ERR_DATA_TOO_BIG:
      return "the picture holds more pixels than its size";
    case D_GIF_ERR_NOT_ENOUGH_MEM:
      return "there is not enough memory";
    case D_GIF_ERR_IMAGE_DEFECT:
      return "the coded pixels are defective";
    case D_GIF_ERR_EOF_TOO_SOON:
      return "the coded pixels end too early";
    default:
      return "the GIF reader failed";
  }
}

std::string Reason(int error, const Input& input) {
  if (!input.read_failure.empty()) return input.read_failure;
  if (error == D_GIF_ERR_NOT_GIF_FILE) return Words(error, input);
  return "damaged GIF data (" + Words(error, input) + ")";
}

class GifReader {
 public:
  explicit GifReader(Input& input) : input_(input) {
    int error = 0;
    gif_ = DGifOpen(&input, &ReadPieces, &error);
    if (!gif_) throw DecodeError(Reason(error, input));
  }
  ~GifReader() {
    int error = 0;
    DGifCloseFile(gif_, &error);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  GifFileType* operator->() const { return gif_; }
  GifFileType* get() const { return gif_; }

  [[noreturn]] void Fail() const { throw DecodeError(Reason(gif_->Error, input_)); }
  void Check(int result) const {
    if (result == GIF_ERROR) Fail();
  }

 private:
  Input& input_;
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
    if (type != EXTENSION_RECORD_TYPE) {
      gif->Error = D_GIF_ERR_WRONG_RECORD;
      gif.Fail();
    }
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
    Argb c = kPastTheMap;
    if (i < colours) {
      if (!map) {
        c = 0;
      } else if (i < map->ColorCount) {
        c = Opaque(map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue);
      }
    } else if (i == colours && !map) {
      c = 0;
    }
    table[i] = i == transparent ? c & kClearAlpha : c;
  }
  return table;
}

// One pixel in the sink's layout: blue, green, red and, with alpha, alpha.
void PutPixel(std::uint8_t* out, Argb c, bool alpha) {
  out[0] = static_cast<std::uint8_t>(c);
  out[1] = static_cast<std::uint8_t>(c >> 8);
  out[2] = static_cast<std::uint8_t>(c >> 16);
  if (alpha) out[3] = static_cast<std::uint8_t>(c >> 24);
}

void CheckExplained(long long width, long long height, std::uint64_t file_bytes, const char* what) {
  const long long pixels = width * height;
  if (!SizeExplainedByFile(pixels, pixels, static_cast<long long>(file_bytes), kLzwPixelsPerByte)) {
    throw DecodeError("the file is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                      " " + what + " it declares (" + std::to_string(file_bytes) + " bytes)");
  }
}

// The screen's own colour count, which giflib keeps only with its map: the
// low bits of the flags byte after the screen's size.
int ScreenColours(ByteSource& file) {
  std::uint8_t flags = 0;
  if (file.Size() <= 10 || file.Read(10, {&flags, 1}) != 1) return 2;
  return 2 << (flags & 7);
}

// Canvas rows as the toolkit made them: the frame's visible part of a row
// over the fill colour, which covers the rest of the screen.
class CanvasRows {
 public:
  CanvasRows(int width, long long left, long long visible_width, const ColourTable& colours, Argb fill, bool alpha)
      : left_(left), visible_width_(visible_width), colours_(colours), alpha_(alpha) {
    const int bytes = alpha ? 4 : 3;
    fill_.resize(static_cast<std::size_t>(width) * bytes);
    for (int x = 0; x < width; ++x) PutPixel(fill_.data() + static_cast<std::size_t>(x) * bytes, fill, alpha);
    row_ = fill_;
  }

  const std::vector<std::uint8_t>& Fill() const { return fill_; }

  // The canvas row that shows line, a row of the frame's indices.
  const std::vector<std::uint8_t>& Compose(const GifPixelType* line) {
    const int bytes = alpha_ ? 4 : 3;
    std::uint8_t* out = row_.data() + left_ * bytes;
    for (long long x = 0; x < visible_width_; ++x, out += bytes) PutPixel(out, colours_[line[x]], alpha_);
    return row_;
  }

 private:
  long long left_;
  long long visible_width_;
  const ColourTable& colours_;
  bool alpha_;
  std::vector<std::uint8_t> fill_;
  std::vector<std::uint8_t> row_;  // the fill outside the frame, always
};

void Put(PictureSink& sink, long long y, const std::vector<std::uint8_t>& row) {
  std::memcpy(sink.Row(static_cast<int>(y)), row.data(), row.size());
  sink.RowDone(static_cast<int>(y));
}

void StopIfAbandoned(const PictureSink& sink, long long y) {
  if (sink.Abandoned()) throw DecodeError("the decode was abandoned at row " + std::to_string(y));
}

}  // namespace

void DecodeGif(ByteSource& file, PictureSink& sink) {
  Input input(file);
  const GifReader gif(input);
  const int screen_colours = ScreenColours(file);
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
  CheckExplained(width, height, file.Size(), "screen");
  CheckExplained(frame.Width, frame.Height, file.Size(), "picture");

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
  const ColourTable colours = frame.ColorMap ? ColoursOf(frame.ColorMap, frame.ColorMap->ColorCount, transparent)
                                             : ColoursOf(gif->SColorMap, screen_colours, transparent);
  // What lies outside the frame: transparency when the frame has it, else
  // the screen's background colour, else black.  A frame that covers the
  // screen leaves the rows it never reaches (a file cut short) black, or
  // transparent with alpha, as the toolkit's zeroed canvas did.
  Argb fill = 0;
  if (left > 0 || top > 0 || frame.Width < width || frame.Height < height) {
    if (alpha) {
      fill = colours[transparent];
    } else if (gif->SColorMap) {
      fill = ColoursOf(gif->SColorMap, screen_colours, -1)[gif->SBackGroundColor & 0xff];
    }
  }

  const bool interlaced = frame.Interlace;
  PictureFormat format;
  format.width = static_cast<int>(width);
  format.height = static_cast<int>(height);
  format.layout = alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  // Interlaced rows come in four passes, the early ones copied down over
  // rows that later passes write again.
  format.topDown = !interlaced;
  sink.Begin(format);
  CanvasRows canvas(format.width, left, visible_width, colours, fill, alpha);

  if (!on_screen) {  // nothing of the frame is shown, nothing more is read
    for (long long y = 0; y < height; ++y) Put(sink, y, canvas.Fill());
    return;
  }

  // The frame's rows in file order: one pass, or the four of interlacing.
  struct Pass {
    int first, step, copies;
  };
  static constexpr Pass kRows[] = {{0, 1, 0}};
  // The toolkit copied each row of the first three passes onto the rows
  // below it until later passes arrive; kept, since a frame cut short then
  // shows coarse rows rather than stripes of background.
  static constexpr Pass kInterlaced[] = {{0, 8, 7}, {4, 8, 3}, {2, 4, 1}, {1, 2, 0}};
  const Pass* passes = interlaced ? kInterlaced : kRows;
  const int pass_count = interlaced ? 4 : 1;
  const long long bottom = std::max(0LL, std::min(top + frame.Height, height) - 1);
  std::vector<GifPixelType> line(static_cast<std::size_t>(frame.Width));
  // Rows in order go to the sink as they come, the rows above the frame
  // first; interlaced rows are marked, and the rest filled at the end.
  std::vector<bool> written(interlaced ? static_cast<std::size_t>(height) : 0);
  long long next_row = 0;  // rows in order: the first not yet in the sink
  if (!interlaced) {
    for (; next_row < top; ++next_row) Put(sink, next_row, canvas.Fill());
  }
  long long rows_read = 0;
  [&] {
    for (int p = 0; p < pass_count; ++p) {
      for (long long r = passes[p].first; r < frame.Height; r += passes[p].step) {
        const long long y = top + r;
        // Rows in order below the canvas are never seen; rows of later
        // interlace passes still come after them.  The frame's last row
        // shown is its last row read: nothing after it is decoded.
        if (!interlaced && y >= height) return;
        StopIfAbandoned(sink, y);
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
          // A frame cut short or damaged keeps the rows read before, as the
          // toolkit showed them; one with no row at all is refused.
          if (rows_read == 0) gif.Fail();
          return;
        }
        ++rows_read;
        if (y >= height) continue;
        const std::vector<std::uint8_t>& row = canvas.Compose(line.data());
        Put(sink, y, row);
        if (!interlaced) {
          next_row = y + 1;
          continue;
        }
        written[static_cast<std::size_t>(y)] = true;
        if (alpha) continue;
        const long long copies = std::min<long long>(passes[p].copies, bottom - y);
        for (long long i = 1; i <= copies; ++i) {
          Put(sink, y + i, row);
          written[static_cast<std::size_t>(y + i)] = true;
        }
      }
    }
  }();
  if (!interlaced) {
    for (; next_row < height; ++next_row) Put(sink, next_row, canvas.Fill());
    return;
  }
  for (long long y = 0; y < height; ++y) {
    if (!written[static_cast<std::size_t>(y)]) Put(sink, y, canvas.Fill());
  }
}

}  // namespace morlinde::load
