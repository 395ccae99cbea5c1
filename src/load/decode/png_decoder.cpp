// SPDX-License-Identifier: GPL-3.0-or-later
// PNG through libpng's progressive reader, fed the file in pieces and
// stopped as soon as the picture's last row is complete: what follows (more
// compressed data than the rows need, text, padding) is never read, let
// alone inflated.  The pixels come out as the toolkit's PNG reader gave
// them (its rounding from 16 to 8 bits, its palette quirks), in as few
// bytes a pixel as the picture needs: blue-green-red rows for opaque
// colour, which go straight into the raster, grey rows for grey, alpha only
// where there is transparency.
//
// libpng reports errors by calling back, and the callbacks leave it by
// longjmp.  The one stretch of library calls sits in a small function
// around setjmp that owns no C++ object with a destructor; the callbacks
// do their C++ work in functions that catch everything and return before
// any longjmp; all state lives in the session of DecodePng's frame, and the
// C++ exceptions are thrown there, after the library has returned.
#include "png_decoder.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <bit>
#include <csetjmp>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "decode_limits.h"
#include "png_layout.h"

namespace morlinde::load {
namespace {

// libpng refuses a side longer than this while it reads the header; our
// own pixel bound follows it.
constexpr png_uint_32 kMaxSide = 16384 * 4;

// The file is handed to libpng in pieces of this size, so that it inflates
// little beyond the last row before it hands control back.
constexpr std::size_t kPieceBytes = 32 * 1024;

// Chunks that change nothing in the pixels.  libpng skips them unread, so
// a compressed text chunk is never inflated.
constexpr png_byte kIgnoredChunks[] = "bKGD\0eXIf\0hIST\0iTXt\0oFFs\0pCAL\0pHYs\0sBIT\0sCAL\0sPLT\0tEXt\0tIME\0zTXt";
constexpr int kIgnoredChunkCount = static_cast<int>(sizeof kIgnoredChunks / 5);

constexpr bool kLittleEndian = std::endian::native == std::endian::little;

// One colour of the table, in the byte order of the rows it makes.
struct TableColour {
  std::uint8_t b = 0, g = 0, r = 0, a = 255;
};
using ColourTable = std::array<TableColour, 256>;

// How the rows are read: the libpng transforms that bring them into the
// layout, or, for palette and few-bit grey, one byte a pixel that the
// colour table turns into the layout.
struct RowPlan {
  PixelLayout layout = PixelLayout::Bgr8;
  bool table = false;
  bool packing = false;
  bool trns_to_alpha = false;
  bool grey_to_rgb = false;
  bool scale_16 = false;  // rounds as the toolkit does from 16 to 8 bits
  bool swap_16 = false;   // 16-bit samples in the machine's byte order
  bool bgr = false;
};

// Everything the C callbacks touch.  It outlives every setjmp frame.
struct PngSession {
  PngSession(ByteSource& source, PictureSink& picture, const PngLayout& walked)
      : file(source), sink(picture), layout(walked) {}
  ~PngSession() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;

  png_structp png = nullptr;
  png_infop info = nullptr;
  SourceCursor file;
  PictureSink& sink;
  PngLayout layout;
  std::vector<std::uint8_t> piece;

  // Set once the header is read and the sink has begun.
  RowPlan plan;
  ColourTable table{};
  png_uint_32 width = 0;
  png_uint_32 height = 0;
  bool interlaced = false;
  std::size_t row_bytes = 0;           // what libpng writes a row
  std::vector<std::uint8_t> whole;     // an interlaced picture while its passes come
  std::uint8_t* whole_rows = nullptr;  // whole's rows, or the raster's
  std::size_t whole_stride = 0;

  bool began = false;
  bool complete = false;      // the last row is in the sink
  bool abandoned = false;     // the sink no longer wants the picture
  std::exception_ptr thrown;  // from our own code within a callback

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

PngSession& SessionOf(png_voidp pointer) { return *static_cast<PngSession*>(pointer); }

[[noreturn]] void OnError(png_structp png, png_const_charp message) {
  PngSession& session = SessionOf(png_get_error_ptr(png));
  if (session.error[0] == '\0') AppendText(session.error, sizeof session.error, message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp png, png_const_charp message) {
  PngSession& session = SessionOf(png_get_error_ptr(png));
  AppendText(session.warnings, sizeof session.warnings, message);
}

// libpng's heap, counted, each block headed by its size.
constexpr std::size_t kBlockHead = alignof(std::max_align_t);

png_voidp Allocate(png_structp png, png_alloc_size_t size) {
  PngSession& session = SessionOf(png_get_mem_ptr(png));
  if (size > kPngLibraryHeapBudget - session.heap_now) return nullptr;  // libpng reports it
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHead));
  if (!block) return nullptr;
  std::memcpy(block, &size, sizeof size);
  session.heap_now += size;
  if (session.heap_now > session.heap_peak) session.heap_peak = session.heap_now;
  return block + kBlockHead;
}

void Release(png_structp png, png_voidp pointer) {
  if (!pointer) return;
  PngSession& session = SessionOf(png_get_mem_ptr(png));
  unsigned char* block = static_cast<unsigned char*>(pointer) - kBlockHead;
  png_alloc_size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  session.heap_now -= size;
  std::free(block);
}

// The toolkit's own test for a chromaticity it accepts as a primary.
bool ValidChromaticity(double x, double y) { return x >= 0.0 && x <= 1.0 && y > 0.0 && y <= 1.0 && x + y <= 1.0; }

// What the file says about its colours, by the toolkit's rule: a readable
// embedded profile wins, then the sRGB chunk, then the file's gamma with
// its primaries (sRGB's when it names none that hold).  Which of them the
// conversion can use is its own choice, so all are handed on.
ColourDescription ColourOf(png_structp png, png_infop info) {
  ColourDescription colour;
  if (png_get_valid(png, info, PNG_INFO_iCCP)) {
    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 length = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &length) && profile) {
      colour.icc.assign(profile, profile + length);
    }
  }
  if (png_get_valid(png, info, PNG_INFO_sRGB)) {
    int intent = -1;
    png_get_sRGB(png, info, &intent);
    colour.srgb = intent >= 0 && intent <= 3;
  }
  if (png_get_valid(png, info, PNG_INFO_gAMA)) {
    double file_gamma = 0.0;
    png_get_gAMA(png, info, &file_gamma);
    // The file gives the exponent that encoded the samples.
    if (file_gamma > 0.0) {
      DescribedSpace space;
      space.decodingGamma = 1.0 / file_gamma;
      if (png_get_valid(png, info, PNG_INFO_cHRM)) {
        double wx = 0, wy = 0, rx = 0, ry = 0, gx = 0, gy = 0, bx = 0, by = 0;
        png_get_cHRM(png, info, &wx, &wy, &rx, &ry, &gx, &gy, &bx, &by);
        if (ValidChromaticity(wx, wy) && ValidChromaticity(rx, ry) && ValidChromaticity(gx, gy) &&
            ValidChromaticity(bx, by)) {
          space.hasPrimaries = true;
          space.whiteX = wx, space.whiteY = wy, space.redX = rx, space.redY = ry;
          space.greenX = gx, space.greenY = gy, space.blueX = bx, space.blueY = by;
        }
      }
      colour.described = space;
    }
  }
  return colour;
}

// The plan for 8-bit rows; keep_16 then turns 16-bit samples into the
// 16-bit layouts instead, for a conversion at full depth.
RowPlan PlanFor(int colour_type, int bit_depth, bool has_trns) {
  RowPlan plan;
  if (colour_type == PNG_COLOR_TYPE_PALETTE ||
      (colour_type == PNG_COLOR_TYPE_GRAY && (bit_depth < 8 || (bit_depth == 8 && has_trns)))) {
    plan.table = true;
    plan.packing = bit_depth < 8;
    return plan;  // the layout follows from the table
  }
  const bool alpha = (colour_type & PNG_COLOR_MASK_ALPHA) != 0 || has_trns;
  plan.trns_to_alpha = has_trns;
  plan.grey_to_rgb = (colour_type & PNG_COLOR_MASK_COLOR) == 0 && alpha;
  plan.scale_16 = bit_depth == 16;
  plan.bgr = true;
  if (colour_type == PNG_COLOR_TYPE_GRAY && !has_trns) {
    plan.layout = PixelLayout::Grey8;
  } else {
    plan.layout = alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  }
  return plan;
}

// The same samples at 16 bits, for colours that will be converted: the
// toolkit converted such a picture at 16 bits and rounded to 8 afterwards.
RowPlan Keep16(RowPlan plan, int colour_type, bool grey_as_colour) {
  plan.scale_16 = false;
  plan.swap_16 = kLittleEndian;
  plan.bgr = false;
  const bool colour = (colour_type & PNG_COLOR_MASK_COLOR) != 0 || grey_as_colour;
  plan.grey_to_rgb = (colour_type & PNG_COLOR_MASK_COLOR) == 0 && colour;
  const bool alpha = HasAlpha(plan.layout);
  if (colour) {
    plan.layout = alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16;
  } else {
    plan.layout = alpha ? PixelLayout::GreyAlpha16 : PixelLayout::Grey16;
  }
  return plan;
}

// Whether grey rows would be converted by the file's gamma and primaries
// rather than by a profile.  lcms2 converts grey through a coarse table
// that loses levels in the darks; such grey is handed on as colour, whose
// conversion is exact, as the toolkit converted it.
bool GreyAsColour(const ColourDescription& colour) {
  if (!colour.described || !ColourConversion::For(colour, PixelLayout::Grey8)) return false;
  ColourDescription profile_only = colour;
  profile_only.described.reset();
  return !ColourConversion::For(profile_only, PixelLayout::Grey8);
}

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
      table[i] = {palette[i].blue, palette[i].green, palette[i].red, static_cast<std::uint8_t>(alpha)};
    }
    for (int i = num_palette; i < 256; ++i) table[i] = bit_depth == 1 ? TableColour{255, 255, 255, 255} : table[0];
    return table;
  }
  const int levels = 1 << bit_depth;
  for (int i = 0; i < levels; ++i) {
    const auto c = static_cast<std::uint8_t>(i * 255 / (levels - 1));
    table[i] = {c, c, c, 255};
  }
  if (has_trns && trans_colour && trans_colour->gray < levels) {
    const int g = trans_colour->gray;
    table[g] = bit_depth == 1 && g == 1 ? TableColour{255, 255, 255, 0} : TableColour{0, 0, 0, 0};
  }
  return table;
}

PixelLayout LayoutForTable(const ColourTable& table, int reachable) {
  bool grey = true;
  for (int i = 0; i < reachable; ++i) {
    if (table[i].a != 255) return PixelLayout::Bgra8;
    grey = grey && table[i].r == table[i].g && table[i].g == table[i].b;
  }
  return grey ? PixelLayout::Grey8 : PixelLayout::Bgr8;
}

// One byte a pixel looked up in the table, into a row of the layout.
void ExpandRow(const std::uint8_t* in, std::uint32_t width, const ColourTable& table, PixelLayout layout,
               std::uint8_t* out) {
  switch (layout) {
    case PixelLayout::Grey8:
      for (std::uint32_t x = 0; x < width; ++x) out[x] = table[in[x]].r;
      break;
    case PixelLayout::Bgr8:
      for (std::uint32_t x = 0; x < width; ++x, out += 3) {
        const TableColour& c = table[in[x]];
        out[0] = c.b, out[1] = c.g, out[2] = c.r;
      }
      break;
    default:  // Bgra8
      for (std::uint32_t x = 0; x < width; ++x, out += 4) {
        const TableColour& c = table[in[x]];
        out[0] = c.b, out[1] = c.g, out[2] = c.r, out[3] = c.a;
      }
      break;
  }
}

std::string SizeText(long long width, long long height) { return std::to_string(width) + "x" + std::to_string(height); }

void CheckExplained(const PngLayout& layout) {
  if (!PngSizeExplained(layout, layout.idat_bytes)) {
    throw DecodeError("the file is far too short for the " + SizeText(layout.width, layout.height) +
                      " pixels it declares (" + std::to_string(layout.idat_bytes) + " bytes of picture data)");
  }
}

// The header is read: checks the size, chooses the rows' layout, begins the
// picture and makes room for an interlaced one.  C++ throughout; whatever
// it throws is kept for DecodePng's frame.
bool BeginPicture(PngSession& session) {
  try {
    png_structp png = session.png;
    png_infop info = session.info;
    int bit_depth = 0;
    int colour_type = 0;
    int interlace = PNG_INTERLACE_NONE;
    png_get_IHDR(png, info, &session.width, &session.height, &bit_depth, &colour_type, &interlace, nullptr, nullptr);
    session.interlaced = interlace != PNG_INTERLACE_NONE;
    CheckDeclaredSize(session.width, session.height);
    PngLayout declared = session.layout;
    declared.width = session.width;
    declared.height = session.height;
    declared.bit_depth = bit_depth;
    declared.colour_type = colour_type;
    declared.interlaced = session.interlaced;
    CheckExplained(declared);

    PictureFormat format;
    format.width = static_cast<int>(session.width);
    format.height = static_cast<int>(session.height);
    format.colour = ColourOf(png, info);
    format.topDown = !session.interlaced;
    const bool has_trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    const bool grey_as_colour = GreyAsColour(format.colour);
    RowPlan plan = PlanFor(colour_type, bit_depth, has_trns);
    if (plan.table) {
      session.table = TableFor(png, info, colour_type, bit_depth);
      plan.layout = LayoutForTable(session.table, 1 << bit_depth);
      if (plan.layout == PixelLayout::Grey8 && grey_as_colour) plan.layout = PixelLayout::Bgr8;
    } else {
      if (plan.layout == PixelLayout::Grey8 && grey_as_colour) {
        plan.grey_to_rgb = true;
        plan.layout = PixelLayout::Bgr8;
      }
      if (bit_depth == 16 && ColourConversion::For(format.colour, plan.layout)) {
        plan = Keep16(plan, colour_type, grey_as_colour);
      }
    }
    format.layout = plan.layout;
    session.plan = plan;
    session.sink.Begin(format);
    if (session.interlaced) {
      if (session.sink.Direct()) {
        session.whole_rows = session.sink.Row(0);
        session.whole_stride =
            session.height > 1 ? static_cast<std::size_t>(session.sink.Row(1) - session.whole_rows) : 0;
      } else {
        session.whole_stride =
            plan.table ? std::size_t{session.width} : std::size_t{session.width} * BytesPerPixel(plan.layout);
        try {
          session.whole.assign(session.whole_stride * session.height, 0);
        } catch (const std::bad_alloc&) {
          throw DecodeError("not enough memory for the " + SizeText(session.width, session.height) +
                            " pixels of an interlaced picture");
        }
        session.whole_rows = session.whole.data();
      }
    }
    session.began = true;
    return true;
  } catch (...) {
    session.thrown = std::current_exception();
    return false;
  }
}

// The transforms of the plan, then libpng's own row set-up.  Called from
// the header callback, where libpng still lets them change.
void StartRows(PngSession& session) {
  png_structp png = session.png;
  const RowPlan& plan = session.plan;
  if (plan.packing) png_set_packing(png);
  if (plan.trns_to_alpha) png_set_tRNS_to_alpha(png);
  if (plan.grey_to_rgb) png_set_gray_to_rgb(png);
  if (plan.scale_16) png_set_scale_16(png);
  if (plan.swap_16) png_set_swap(png);
  if (plan.bgr) png_set_bgr(png);
  if (session.interlaced) png_set_interlace_handling(png);
  png_read_update_info(png, session.info);
  session.row_bytes = png_get_rowbytes(png, session.info);
}

void OnHeader(png_structp png, png_infop) {
  PngSession& session = SessionOf(png_get_progressive_ptr(png));
  if (!BeginPicture(session)) png_error(png, "the picture was refused");
  StartRows(session);
  // libpng writes row_bytes a row; a plan that disagreed with the layout
  // would write past the rows.
  const std::size_t needed =
      session.plan.table ? std::size_t{session.width} : std::size_t{session.width} * BytesPerPixel(session.plan.layout);
  if (session.row_bytes != needed) png_error(png, "the rows do not fit the picture's layout");
}

// Hands a finished row to the sink.
void PutRow(PngSession& session, std::uint32_t y, const std::uint8_t* row) {
  PictureSink& sink = session.sink;
  std::uint8_t* out = sink.Row(static_cast<int>(y));
  if (session.plan.table) {
    ExpandRow(row, session.width, session.table, session.plan.layout, out);
  } else if (out != row) {
    std::memcpy(out, row, session.row_bytes);
  }
  sink.RowDone(static_cast<int>(y));
}

// Rows come in order; an interlaced picture's come once for every pass,
// the last pass (the seventh, which every picture has) ending with the
// picture's last row.
void OnRow(png_structp png, png_bytep new_row, png_uint_32 y, int pass) {
  PngSession& session = SessionOf(png_get_progressive_ptr(png));
  if (session.complete || session.abandoned || y >= session.height) return;
  if (!session.interlaced) {
    if (!new_row) return;
    PutRow(session, y, new_row);
    session.complete = y + 1 == session.height;
  } else {
    png_progressive_combine_row(png, session.whole_rows + session.whole_stride * y, new_row);
    if (pass == 6 && y + 1 == session.height) {
      for (std::uint32_t row = 0; row < session.height; ++row) {
        PutRow(session, row, session.whole_rows + session.whole_stride * row);
      }
      session.complete = true;
    }
  }
  if (!session.complete && session.sink.Abandoned()) session.abandoned = true;
}

void OnEnd(png_structp, png_infop) {}

// Creates libpng's reader with the bounds handed to it.
bool StartReader(PngSession& session) {
  session.png =
      png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &session, &OnError, &OnWarning, &session, &Allocate, &Release);
  if (!session.png) return false;
  session.info = png_create_info_struct(session.png);
  if (!session.info) return false;
  if (setjmp(png_jmpbuf(session.png))) return false;
  png_structp png = session.png;
  png_set_user_limits(png, kMaxSide, kMaxSide);
  png_set_chunk_malloc_max(png, kMaxChunkBytes);
  png_set_chunk_cache_max(png, kMaxAncillaryChunks);
  // As the toolkit's reader: accept streams whose deflate window was
  // declared too small, which some writers produce.
  png_set_option(png, PNG_MAXIMUM_INFLATE_WINDOW, PNG_OPTION_ON);
  png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, kIgnoredChunks, kIgnoredChunkCount);
  png_set_progressive_read_fn(png, &session, &OnHeader, &OnRow, &OnEnd);
  return true;
}

bool Feed(PngSession& session, std::size_t bytes) {
  if (setjmp(png_jmpbuf(session.png))) return false;
  png_process_data(session.png, session.info, session.piece.data(), bytes);
  return true;
}

[[noreturn]] void Refuse(const PngSession& session, bool ran_out) {
  if (session.thrown) std::rethrow_exception(session.thrown);
  std::string reason = ran_out ? std::string("the file ends before the picture is complete")
                               : "damaged PNG data (" + std::string(session.error) + ")";
  if (session.warnings[0] != '\0') reason += std::string("; libpng warned: ") + session.warnings;
  throw DecodeError(reason);
}

}  // namespace

void DecodePng(ByteSource& file, PictureSink& sink) { DecodePng(file, sink, nullptr); }

void DecodePng(ByteSource& file, PictureSink& sink, PngLibraryHeap* heap) {
  const PngLayout layout = ReadPngLayout(file);
  if (!layout.signature_ok) throw DecodeError("the file does not start with the PNG signature");
  if (layout.has_header) {
    CheckDeclaredSize(layout.width, layout.height);
    if (layout.width > kMaxSide || layout.height > kMaxSide) {
      throw DecodeError("the picture is too large: " + SizeText(layout.width, layout.height) +
                        " pixels (sides of at most " + std::to_string(kMaxSide) + " pixels are opened)");
    }
    CheckExplained(layout);
  }

  PngSession session(file, sink, layout);
  struct HeapReport {  // tells the peak however the decode ends
    const PngSession& session;
    PngLibraryHeap* heap;
    ~HeapReport() {
      if (heap) heap->peak_bytes = session.heap_peak;
    }
  } report{session, heap};

  if (!StartReader(session)) {
    if (!session.png || !session.info) throw DecodeError("out of memory while starting to read");
    Refuse(session, false);
  }
  session.piece.resize(kPieceBytes);
  while (!session.complete) {
    const std::size_t got = session.file.Read(session.piece);
    if (got == 0) Refuse(session, true);
    if (!Feed(session, got)) Refuse(session, false);
    if (session.abandoned) throw DecodeError("the decode was abandoned");
  }
  // The rest of the file (more data than the rows need, text, the end
  // chunk) changes nothing in the picture and is not read.
}

}  // namespace morlinde::load
