// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng, read from memory.  The pixels come out as the
// toolkit's PNG reader gave them (its colour space rule, its rounding from
// 16 to 8 bits, its palette quirks), but in as few bytes a pixel as the
// picture needs: BGR888 for opaque colour, which the loader copies as it
// is, Grayscale8 for grey, ARGB32 only where there is transparency.
#include "png_decoder.h"

#include <png.h>

#include <QColorSpace>
#include <QColorTransform>
#include <QPointF>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "decode_limits.h"
#include "png_layout.h"

namespace morlinde::load {
namespace {

// libpng refuses a side longer than this while it reads the header; our
// own pixel bound follows it.
constexpr png_uint_32 kMaxSide = 16384 * 4;

// Chunks that change nothing in the pixels.  libpng skips them unread, so
// a compressed text chunk is never inflated.
constexpr png_byte kIgnoredChunks[] = "bKGD\0eXIf\0hIST\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = static_cast<int>(sizeof kIgnoredChunks / 5);

// Everything the C callbacks touch.  Plain data only, so that a longjmp
// past the frames that use it leaves nothing half-destroyed.
struct ReadState {
  const std::uint8_t* data = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  bool ran_out = false;
  char error[256] = {};
  char warnings[512] = {};
  std::size_t heap_now = 0;
  std::size_t heap_peak = 0;
};

void AppendText(char* buffer, std::size_t capacity, const char* text) {
  std::size_t used = std::strlen(buffer);
  if (used > 0 && used + 2 < capacity) {
    std::memcpy(buffer + used, "; ", 2);
    used += 2;
    buffer[used] = '\0';
  }
  if (used + 1 >= capacity) return;
  std::strncat(buffer, text, capacity - used - 1);
}

ReadState& StateOf(png_voidp pointer) { return *static_cast<ReadState*>(pointer); }

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length) {
  ReadState& state = StateOf(png_get_io_ptr(png));
  if (length > state.size - state.at) {
    state.ran_out = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(out, state.data + state.at, length);
  state.at += length;
}

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  ReadState& state = StateOf(png_get_error_ptr(png));
  if (state.error[0] == '\0') AppendText(state.error, sizeof state.error, message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  ReadState& state = StateOf(png_get_error_ptr(png));
  AppendText(state.warnings, sizeof state.warnings, message);
}

// libpng's heap, counted, each block headed by its size.
constexpr std::size_t kBlockHead = alignof(std::max_align_t);

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  ReadState& state = StateOf(png_get_mem_ptr(png));
  if (size > kPngLibraryHeapBudget - state.heap_now) return nullptr;  // libpng reports it
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHead));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  state.heap_now += size;
  if (state.heap_now > state.heap_peak) state.heap_peak = state.heap_now;
  return block + kBlockHead;
}

void Release(png_structp png, png_voidp pointer) {
  if (!pointer) return;
  ReadState& state = StateOf(png_get_mem_ptr(png));
  unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHead;
  png_alloc_size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  state.heap_now -= size;
  std::free(block);
}

// How the rows are read: the libpng transforms that bring them into the
// image's format, or, for palette and few-bit grey, one byte a pixel that
// a colour table turns into the format afterwards.
struct RowPlan {
  QImage::Format format = QImage::Format_Invalid;
  bool table = false;
  bool packing = false;
  bool trns_to_alpha = false;
  bool grey_to_rgb = false;
  bool scale_16 = false;   // rounds as the toolkit does from 16 to 8 bits
  bool swap_16 = false;    // 16-bit samples in the machine's byte order
  bool filler_16 = false;  // an opaque alpha after red, green, blue
  bool bgr = false;
  bool swap_alpha = false;
};

// The libpng steps, each in a function that holds nothing with a
// destructor: libpng reports an error by a longjmp to the setjmp here, and
// the function returns false with the reason in the read state.
bool ReadHeader(png_structp png, png_infop info, ReadState* state) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxAncillaryChunks);
  // As the toolkit's reader: accept streams whose deflate window was
  // declared too small, which some writers produce.
  png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
  png_set_read_fn(png, state, &ReadFromMemory);
  png_read_info(png, info);
  return true;
}

bool StartRows(png_structp png, png_infop info, const RowPlan& plan, png_size_t* row_bytes) {
  if (setjmp(png_jmpbuf(png))) return false;
  if (plan.packing) png_set_packing(png);
  if (plan.trns_to_alpha) png_set_tRNS_to_alpha(png);
  if (plan.grey_to_rgb) png_set_gray_to_rgb(png);
  if (plan.scale_16) png_set_scale_16(png);
  if (plan.filler_16) png_set_filler(png, 0xffff, PNG_FILLER_AFTER);
  if (plan.swap_16) png_set_swap(png);
  if (plan.bgr) png_set_bgr(png);
  if (plan.swap_alpha) png_set_swap_alpha(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  *row_bytes = png_get_rowbytes(png, info);
  return true;
}

bool ReadRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

// Owns the libpng structures; destroyed in C++ frames only.
class PngReader {
 public:
  explicit PngReader(ReadState* state) {
    png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, state, &OnError, &OnWarning, state, &Allocate, &Release);
    if (png_) info_ = png_create_info_struct(png_);
  }
  ~PngReader() {
    if (png_) png_destroy_read_struct(&png_, info_ ? &info_ : nullptr, nullptr);
  }
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;

  png_structp png() const { return png_; }
  png_infop info() const { return info_; }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

[[noreturn]] void Refuse(const ReadState& state) {
  std::string reason = state.ran_out ? std::string("the file ends before the picture is complete")
                                     : "damaged PNG data (" + std::string(state.error) + ")";
  if (state.warnings[0] != '\0') reason += std::string("; libpng warned: ") + state.warnings;
  throw DecodeError(reason);
}

void CheckExplained(long long width, long long height, int colour_type, int bit_depth, bool interlaced,
                    long long idat_bytes) {
  const int bits = PngBitsPerPixel(colour_type, bit_depth);
  if (bits == 0) return;  // libpng refuses the header itself
  const long long raw = PngRawBytes(width, height, bits, interlaced);
  if (!SizeExplainedByFile(width * height, raw, idat_bytes, kDeflateBytesPerByte)) {
    throw DecodeError("the file is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels it declares (" + std::to_string(idat_bytes) + " bytes of picture data)");
  }
}

// The toolkit's own test for a chromaticity it accepts as a primary.
bool ValidChromaticity(const QPointF& p) {
  return p.x() >= 0.0 && p.x() <= 1.0 && p.y() > 0.0 && p.y() <= 1.0 && p.x() + p.y() <= 1.0;
}

// The colour space by the toolkit's rule: a readable embedded profile wins,
// then the sRGB chunk, then the file's gamma with its primaries (sRGB's
// when it names none that hold).  Invalid when the file names none.
QColorSpace ColourSpaceOf(png_structp png, png_infop info) {
  if (png_get_valid(png, info, PNG_INFO_iCCP)) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile) {
      QColorSpace space = QColorSpace::fromIccProfile(
          QByteArray(reinterpret_cast<const char*>(profile), static_cast<qsizetype>(length)));
      if (space.isValid()) {
        if (space.description().isEmpty() && name) space.setDescription(QString::fromLatin1(name));
        return space;
      }
    }
  }
  if (png_get_valid(png, info, PNG_INFO_sRGB)) {
    int intent = -1;
    png_get_sRGB(png, info, &intent);
    if (intent >= 0 && intent <= 3) return QColorSpace(QColorSpace::SRgb);
  }
  if (png_get_valid(png, info, PNG_INFO_gAMA)) {
    double file_gamma = 0.0;
    png_get_gAMA(png, info, &file_gamma);
    // The file gives the encoding exponent; the toolkit keeps it as a float.
    const float encoding = static_cast<float>(file_gamma);
    if (encoding > 0.0f) {
      if (png_get_valid(png, info, PNG_INFO_cHRM)) {
        double wx = 0, wy = 0, rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0;
        png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by);
        const QPointF white(wx, wy), red(rx, ry), green(gx, gy), blue(bx, by);
        if (ValidChromaticity(white) && ValidChromaticity(red) && ValidChromaticity(green) && ValidChromaticity(blue)) {
          return QColorSpace(white, red, green, blue, QColorSpace::TransferFunction::Gamma, 1.0f / encoding);
        }
      }
      return QColorSpace(QColorSpace::Primaries::SRgb, QColorSpace::TransferFunction::Gamma, 1.0f / encoding);
    }
  }
  return QColorSpace();
}

bool IsSRgbOrNone(const QColorSpace& space) { return !space.isValid() || space == QColorSpace(QColorSpace::SRgb); }

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// Non-premultiplied ARGB32 as the toolkit lays it out in memory.
void PlanArgb32(RowPlan& plan) {
  plan.format = QImage::Format_ARGB32;
  plan.bgr = kLittleEndian;
  plan.swap_alpha = !kLittleEndian;
}

RowPlan PlanFor(int colour_type, int bit_depth, bool has_trns, bool keep_16) {
  RowPlan plan;
  const bool deep = bit_depth == 16;
  if (colour_type == PNG_COLOR_TYPE_PALETTE ||
      (colour_type == PNG_COLOR_TYPE_GRAY && (bit_depth < 8 || (bit_depth == 8 && has_trns)))) {
    plan.table = true;
    plan.packing = bit_depth < 8;
    return plan;  // the format follows from the table
  }
  plan.trns_to_alpha = has_trns;
  plan.grey_to_rgb =
      (colour_type & PNG_COLOR_MASK_COLOR) == 0 && ((colour_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns);
  const bool alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
  if (keep_16 && deep) {
    // The toolkit converts such a picture to sRGB at 16 bits and rounds to
    // 8 afterwards; handing it the same 16-bit samples keeps its result.
    plan.swap_16 = kLittleEndian;
    if (colour_type == PNG_COLOR_TYPE_GRAY && !has_trns) {
      plan.format = QImage::Format_Grayscale16;
    } else if (alpha) {
      plan.format = QImage::Format_RGBA64;
    } else {
      plan.format = QImage::Format_RGBX64;
      plan.filler_16 = true;
    }
    return plan;
  }
  plan.scale_16 = deep;
  if (colour_type == PNG_COLOR_TYPE_GRAY && !has_trns) {
    plan.format = QImage::Format_Grayscale8;
  } else if (alpha) {
    PlanArgb32(plan);
  } else {
    plan.format = QImage::Format_BGR888;
    plan.bgr = true;
  }
  return plan;
}

using ColourTable = std::array<QRgb, 256>;

// The colours the toolkit gave palette and few-bit grey pictures, quirks
// included: a palette index past the palette shows entry 0 (a one-bit
// palette of one colour shows white for index 1), a transparent grey level
// turns into transparent black (white for one-bit grey).
ColourTable TableFor(png_structp png, png_infop info, int colour_type, int bit_depth) {
  ColourTable table{};
  png_bytep trans_alpha = nullptr;
  int num_trans = 0;
  png_color_16p trans_colour = nullptr;
  const bool has_trns = png_get_tRNS(png, info, &trans_alpha, &num_trans, &trans_colour) != 0;
  if (colour_type == PNG_COLOR_TYPE_PALETTE) {
    png_colorp palette = nullptr;
    int num_palette = 0;
    png_get_PLTE(png, info, &palette, &num_palette);
    if (!palette) num_palette = 0;
    num_palette = std::min(num_palette, 256);
    for (int i = 0; i < num_palette; ++i) {
      const int alpha = has_trns && trans_alpha && i < num_trans ? trans_alpha[i] : 255;
      table[i] = qRgba(palette[i].red, palette[i].green, palette[i].blue, alpha);
    }
    for (int i = num_palette; i < 256; ++i) {
      table[i] = bit_depth == 1 ? qRgb(255, 255, 255) : table[0];
    }
    return table;
  }
  const int levels = 1 << bit_depth;
  for (int i = 0; i < levels; ++i) {
    const int c = i * 255 / (levels - 1);
    table[i] = qRgb(c, c, c);
  }
  if (has_trns && trans_colour && trans_colour->gray < levels) {
    const int g = trans_colour->gray;
    table[g] = bit_depth == 1 && g == 1 ? qRgba(255, 255, 255, 0) : qRgba(0, 0, 0, 0);
  }
  return table;
}

QImage::Format FormatForTable(const ColourTable& table, int reachable) {
  bool grey = true;
  for (int i = 0; i < reachable; ++i) {
    if (qAlpha(table[i]) != 255) return QImage::Format_ARGB32;
    grey = grey && qRed(table[i]) == qGreen(table[i]) && qGreen(table[i]) == qBlue(table[i]);
  }
  return grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888;
}

// Each row holds one byte a pixel at its start; looks them up in the table
// in place, from the right end so no byte is overwritten before it is read.
void ExpandSamples(QImage& image, const ColourTable& table) {
  const int width = image.width();
  const qsizetype stride = image.bytesPerLine();
  uchar* bits = image.bits();
  for (int y = 0; y < image.height(); ++y) {
    uchar* row = bits + y * stride;
    switch (image.format()) {
      case QImage::Format_Grayscale8:
        for (int x = 0; x < width; ++x) row[x] = static_cast<uchar>(qRed(table[row[x]]));
        break;
      case QImage::Format_BGR888:
        for (int x = width - 1; x >= 0; --x) {
          const QRgb c = table[row[x]];
          row[3 * x + 0] = static_cast<uchar>(qBlue(c));
          row[3 * x + 1] = static_cast<uchar>(qGreen(c));
          row[3 * x + 2] = static_cast<uchar>(qRed(c));
        }
        break;
      default:  // ARGB32
        for (int x = width - 1; x >= 0; --x) {
          const QRgb c = table[row[x]];
          std::memcpy(row + 4 * std::size_t(x), &c, sizeof c);
        }
        break;
    }
  }
}

}  // namespace

QImage DecodePng(FileData file) { return DecodePng(file, nullptr); }

QImage DecodePng(FileData file, PngLibraryHeap* heap) {
  const PngLayout layout = ReadPngLayout(file);
  if (!layout.signature_ok) throw DecodeError("the file does not start with the PNG signature");
  if (layout.has_header) {
    CheckDeclaredSize(layout.width, layout.height);
    if (layout.width > kMaxSide || layout.height > kMaxSide) {
      throw DecodeError("the picture is too large: " + std::to_string(layout.width) + "x" +
                        std::to_string(layout.height) + " pixels (sides of at most " + std::to_string(kMaxSide) +
                        " pixels are opened)");
    }
    CheckExplained(layout.width, layout.height, layout.colour_type, layout.bit_depth, layout.interlaced,
                   layout.idat_bytes);
  }

  ReadState state;
  state.data = file.data();
  state.size = file.size();
  struct HeapReport {  // tells the peak however the decode ends
    const ReadState& state;
    PngLibraryHeap* heap;
    ~HeapReport() {
      if (heap) heap->peak_bytes = state.heap_peak;
    }
  } report{state, heap};

  PngReader reader(&state);
  if (!reader.png() || !reader.info()) throw DecodeError("out of memory while starting to read");
  png_structp png = reader.png();
  png_infop info = reader.info();
  if (!ReadHeader(png, info, &state)) Refuse(state);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bit_depth = 0;
  int colour_type = 0;
  int interlace = PNG_INTERLACE_NONE;
  png_get_IHDR(png, info, &width, &height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
  CheckDeclaredSize(width, height);
  CheckExplained(width, height, colour_type, bit_depth, interlace != PNG_INTERLACE_NONE, layout.idat_bytes);

  QColorSpace space = ColourSpaceOf(png, info);
  const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  RowPlan plan = PlanFor(colour_type, bit_depth, has_trns, !IsSRgbOrNone(space));
  ColourTable table{};
  if (plan.table) {
    table = TableFor(png, info, colour_type, bit_depth);
    // The toolkit converts a palette picture by converting its palette;
    // doing the same here gives its colours, and the pixels are then sRGB.
    if (!IsSRgbOrNone(space)) {
      const QColorTransform to_srgb = space.transformationToColorSpace(QColorSpace(QColorSpace::SRgb));
      for (QRgb& c : table) c = to_srgb.map(c);
      space = QColorSpace(QColorSpace::SRgb);
    }
    plan.format = FormatForTable(table, 1 << bit_depth);
  }

  png_size_t row_bytes = 0;
  if (!StartRows(png, info, plan, &row_bytes)) Refuse(state);
  QImage image(static_cast<int>(width), static_cast<int>(height), plan.format);
  if (image.isNull()) {
    throw DecodeError("not enough memory for " + std::to_string(width) + "x" + std::to_string(height) + " pixels");
  }
  // libpng writes row_bytes into every row; a plan that disagreed with the
  // format would write past the rows.
  const png_size_t needed = plan.table ? png_size_t{width} : row_bytes;
  if (row_bytes != needed || row_bytes > static_cast<png_size_t>(image.bytesPerLine())) {
    throw DecodeError("rows of " + std::to_string(row_bytes) + " bytes do not fit the picture's format");
  }
  std::vector<png_bytep> rows(height);
  uchar* const bits = image.bits();
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = bits + static_cast<qsizetype>(y) * image.bytesPerLine();
  if (!ReadRows(png, rows.data())) Refuse(state);
  // The rest of the file (text, the end chunk) changes nothing in the
  // picture and is not read.

  if (plan.table) ExpandSamples(image, table);
  if (space.isValid()) image.setColorSpace(space);
  return image;
}

}  // namespace morlinde::load
