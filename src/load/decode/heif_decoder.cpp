// SPDX-License-Identifier: GPL-3.0-or-later
// HEIF through libheif, which reads the file through a reader over the
// source: the boxes that describe the pictures, then the coded data of the
// primary picture alone.  libheif decodes the whole picture at once (it
// has no rows to hand out as they come) and applies the file's turns,
// mirrors and crop as it does, so the rows it gives are upright and the
// picture's EXIF orientation is not applied again.  The YUV to RGB matrix
// is the library's; the colours are described to the sink by the file's
// ICC profile or, lacking one, its H.273 code points.
#include <libheif/heif.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decoders.h"
#include "late_codecs.h"

namespace morlinde::load {
namespace {

// libheif refuses a picture whose side is longer than this, also the canvas
// of an overlay or a grid, which it allocates from its own box before the
// pixel bound could look at it; per side is the only bound libheif takes.
constexpr int kMaxSide = kMaxPictureSide;

// What the reader callbacks work on.  They run inside libheif, which is
// not told about C++ exceptions: a failed read is noted and reported as
// the library's error.
struct ReaderState {
  explicit ReaderState(ByteSource& source) : cursor(source), size(source.Size()) {}
  SourceCursor cursor;
  std::uint64_t size;
  std::string failure;    // what the source said when it refused a read
  bool past_end = false;  // libheif asked for bytes beyond the file's end
};

ReaderState& StateOf(void* userdata) { return *static_cast<ReaderState*>(userdata); }

std::int64_t Position(void* userdata) { return static_cast<std::int64_t>(StateOf(userdata).cursor.Offset()); }

int Read(void* data, std::size_t size, void* userdata) {
  ReaderState& state = StateOf(userdata);
  try {
    auto* out = static_cast<std::uint8_t*>(data);
    std::size_t got = 0;
    while (got < size) {
      const std::size_t want = std::min(size - got, SourceCursor::kPieceBytes);
      const std::size_t n = state.cursor.Read({out + got, want});
      if (n == 0) return -1;
      got += n;
    }
    return 0;
  } catch (const std::exception& e) {
    if (state.failure.empty()) state.failure = e.what();
    return -1;
  }
}

int Seek(std::int64_t position, void* userdata) {
  ReaderState& state = StateOf(userdata);
  if (position < 0 || static_cast<std::uint64_t>(position) > state.size) return -1;
  state.cursor.Seek(static_cast<std::uint64_t>(position));
  return 0;
}

// The file does not grow while it is read.
heif_reader_grow_status WaitForSize(std::int64_t target, void* userdata) {
  ReaderState& state = StateOf(userdata);
  if (target >= 0 && static_cast<std::uint64_t>(target) <= state.size) return heif_reader_grow_status_size_reached;
  state.past_end = true;
  return heif_reader_grow_status_size_beyond_eof;
}

constexpr heif_reader kReader = {1, &Position, &Read, &Seek, &WaitForSize};

struct ContextFree {
  void operator()(heif_context* p) const { Heif().heif_context_free(p); }
};
struct HandleFree {
  void operator()(heif_image_handle* p) const { Heif().heif_image_handle_release(p); }
};
struct ImageFree {
  void operator()(heif_image* p) const { Heif().heif_image_release(p); }
};
struct OptionsFree {
  void operator()(heif_decoding_options* p) const { Heif().heif_decoding_options_free(p); }
};
struct NclxFree {
  void operator()(heif_color_profile_nclx* p) const { Heif().heif_nclx_color_profile_free(p); }
};

// libheif's message, which is English words, without its trailing stop.
std::string Detail(const heif_error& error) {
  std::string text = error.message ? error.message : "";
  while (!text.empty() && (text.back() == '.' || text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text.empty() ? std::string() : " (" + text + ")";
}

// A reason in plain words for what libheif reported.
[[noreturn]] void Refuse(const heif_error& error, const ReaderState& state) {
  if (!state.failure.empty()) throw DecodeError(state.failure);
  switch (error.code) {
    case heif_error_Invalid_input:
      // A box cut short shows as a missing box or a wrong size.
      if (error.subcode == heif_suberror_End_of_data || state.past_end) {
        throw DecodeError("the file ends before the picture is complete");
      }
      if (error.subcode == heif_suberror_No_ftyp_box) throw DecodeError("the file does not start as a HEIF file does");
      throw DecodeError("damaged HEIF data" + Detail(error));
    case heif_error_Unsupported_filetype:
      throw DecodeError("the file is not a HEIF picture" + Detail(error));
    case heif_error_Unsupported_feature:
      if (error.subcode == heif_suberror_Unsupported_codec) {
        throw DecodeError("the picture is coded in a way this program cannot decode" + Detail(error));
      }
      throw DecodeError("the picture uses a feature this program does not support" + Detail(error));
    case heif_error_Memory_allocation_error:
      if (error.subcode == heif_suberror_Security_limit_exceeded) {
        throw DecodeError("the picture is too large (at most " + std::to_string(kMaxSide) + " x " +
                          std::to_string(kMaxSide) + " pixels are opened)" + Detail(error));
      }
      throw DecodeError("not enough memory to decode the picture");
    case heif_error_Decoder_plugin_error:
      throw DecodeError("damaged picture data" + Detail(error));
    default:
      throw DecodeError("libheif could not read the picture" + Detail(error));
  }
}

void Check(const heif_error& error, const ReaderState& state) {
  if (error.code != heif_error_Ok) Refuse(error, state);
}

// The colours as the file describes them: an ICC profile wins over the
// code points; the code points may be in a box of their own or, lacking
// that, in the coded stream, which only the decoded picture tells.
ColourDescription ColourOf(const heif_image_handle* handle, heif_image* image) {
  ColourDescription colour;
  const heif_color_profile_type type = Heif().heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    const std::size_t size = Heif().heif_image_handle_get_raw_color_profile_size(handle);
    if (size > 0 && size <= kMaxChunkBytes) {
      colour.icc.resize(size);
      if (Heif().heif_image_handle_get_raw_color_profile(handle, colour.icc.data()).code != heif_error_Ok)
        colour.icc.clear();
    }
    if (!colour.icc.empty()) return colour;
  }
  heif_color_profile_nclx* nclx = nullptr;
  if (Heif().heif_image_handle_get_nclx_color_profile(handle, &nclx).code != heif_error_Ok || !nclx) {
    nclx = nullptr;
    if (Heif().heif_image_get_nclx_color_profile(image, &nclx).code != heif_error_Ok) nclx = nullptr;
  }
  if (nclx) {
    const std::unique_ptr<heif_color_profile_nclx, NclxFree> owned(nclx);
    colour.cicp = Cicp{static_cast<int>(nclx->color_primaries), static_cast<int>(nclx->transfer_characteristics)};
  }
  return colour;
}

// Straight colour from colour multiplied by alpha, for the rare file that
// says its colours are premultiplied.
template <typename Sample>
void Unpremultiply(Sample* pixel, unsigned top) {
  const unsigned a = pixel[3];
  for (int c = 0; c < 3; ++c) {
    pixel[c] = static_cast<Sample>(a == 0 ? 0 : std::min<unsigned>(top, (pixel[c] * top + a / 2) / a));
  }
}

// One 8-bit row, red-green-blue(-alpha), into blue-green-red(-alpha).
void CopyRow8(const std::uint8_t* in, int width, int channels, bool premultiplied, std::uint8_t* out) {
  for (int x = 0; x < width; ++x, in += channels, out += channels) {
    out[0] = in[2];
    out[1] = in[1];
    out[2] = in[0];
    if (channels == 4) {
      out[3] = in[3];
      if (premultiplied) Unpremultiply(out, 255u);
    }
  }
}

// One row of little-endian samples of `bits` bits into 16-bit samples in
// the machine's order, each scaled to the full 16-bit range with rounding.
void CopyRow16(const std::uint8_t* in, int width, int channels, int bits, bool premultiplied, std::uint8_t* out) {
  const std::uint32_t top = (std::uint32_t{1} << bits) - 1;
  for (int x = 0; x < width; ++x) {
    std::uint16_t pixel[4] = {};
    for (int c = 0; c < channels; ++c, in += 2) {
      const std::uint32_t v = std::min<std::uint32_t>(top, in[0] | (std::uint32_t{in[1]} << 8));
      pixel[c] = static_cast<std::uint16_t>(v);
    }
    if (premultiplied && channels == 4) Unpremultiply(pixel, top);
    for (int c = 0; c < channels; ++c) pixel[c] = static_cast<std::uint16_t>((pixel[c] * 65535u + top / 2) / top);
    std::memcpy(out, pixel, 2 * static_cast<std::size_t>(channels));
    out += 2 * channels;
  }
}

}  // namespace

// Whether the file's items include an overlay ('iovl').  libheif 1.15
// allocates an overlay's canvas from the overlay's own data, bounded only
// per side, before anything else could look at it: a few hundred bytes
// could cost hundreds of megabytes and seconds.  Cameras and phones write
// grids, not overlays, so overlays are refused rather than bounded.  The
// item information sits in the boxes at the start of the file.
bool HasOverlayItem(ByteSource& file) {
  // The top-level boxes up to 'meta', by their headers alone; the scan then
  // reads no more of the file than the item information.
  constexpr int kMaxTopBoxes = 64;
  constexpr std::uint64_t kLookedAt = 256 * 1024;
  std::uint64_t at = 0;
  std::uint64_t meta_size = 0;
  for (int i = 0; i < kMaxTopBoxes && meta_size == 0; ++i) {
    std::uint8_t box[16];
    if (file.Read(at, {box, 8}) < 8) return false;
    std::uint64_t size = (std::uint64_t{box[0]} << 24) | (box[1] << 16) | (box[2] << 8) | box[3];
    if (size == 1) {
      if (file.Read(at + 8, {box + 8, 8}) < 8) return false;
      size = 0;
      for (int k = 8; k < 16; ++k) size = (size << 8) | box[k];
    } else if (size == 0) {
      size = file.Size() - at;
    }
    if (size < 8) return false;
    if (std::memcmp(box + 4, "meta", 4) == 0)
      meta_size = size;
    else
      at += size;
  }
  if (meta_size == 0) return false;
  std::vector<std::uint8_t> head(static_cast<std::size_t>(std::min(meta_size, kLookedAt)));
  head.resize(file.Read(at, head));
  static constexpr std::uint8_t kInfe[4] = {'i', 'n', 'f', 'e'};
  for (std::size_t where = 4; where + 4 <= head.size(); ++where) {
    if (std::memcmp(head.data() + where, kInfe, 4) != 0) continue;
    const std::size_t version = where + 4;
    if (version >= head.size()) break;
    // Versions 2 and 3: flags, then an item number of 2 or 4 bytes, the
    // protection index, then the type.
    const int v = head[version];
    if (v != 2 && v != 3) continue;
    const std::size_t type = version + 4 + (v == 2 ? 2 : 4) + 2;
    if (type + 4 <= head.size() && std::memcmp(head.data() + type, "iovl", 4) == 0) return true;
  }
  return false;
}

void DecodeHeif(ByteSource& file, PictureSink& sink) {
  if (HasOverlayItem(file)) throw DecodeError("overlay pictures (iovl) are not supported");
  ReaderState state(file);
  const std::unique_ptr<heif_context, ContextFree> context(Heif().heif_context_alloc());
  if (!context) throw DecodeError("not enough memory to start reading");
  Heif().heif_context_set_maximum_image_size_limit(context.get(), kMaxSide);
  // 0 decodes a grid's tiles in this thread; more runs them side by side.
  const int threads = sink.Threads();
  Heif().heif_context_set_max_decoding_threads(context.get(), threads > 1 ? threads : 0);
  Check(Heif().heif_context_read_from_reader(context.get(), &kReader, &state, nullptr), state);

  heif_image_handle* raw_handle = nullptr;
  Check(Heif().heif_context_get_primary_image_handle(context.get(), &raw_handle), state);
  const std::unique_ptr<heif_image_handle, HandleFree> handle(raw_handle);

  // The size as shown, after the turns and the crop, refused before
  // anything picture-sized exists.  Coded pictures can stand for a whole
  // picture in a few bytes, so a near-empty file may not declare a large one.
  const int width = Heif().heif_image_handle_get_width(handle.get());
  const int height = Heif().heif_image_handle_get_height(handle.get());
  CheckDeclaredSize(width, height);
  const long long pixels = static_cast<long long>(width) * height;
  if (!SizeExplainedByFile(pixels, pixels, static_cast<long long>(file.Size()), kUnboundedCodingBytesPerByte)) {
    throw DecodeError("the file is too short to hold a picture of " + std::to_string(width) + " x " +
                      std::to_string(height) + " pixels");
  }

  const bool alpha = Heif().heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const bool deep = Heif().heif_image_handle_get_luma_bits_per_pixel(handle.get()) > 8;
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  if (sink.Abandoned()) throw DecodeError("the decode was abandoned");

  const std::unique_ptr<heif_decoding_options, OptionsFree> options(Heif().heif_decoding_options_alloc());
  if (!options) throw DecodeError("not enough memory to start decoding");
  options->ignore_transformations = 0;  // the turns and the crop are applied here, once
  options->convert_hdr_to_8bit = 0;
  heif_image* raw_image = nullptr;
  Check(Heif().heif_decode_image(handle.get(), &raw_image, heif_colorspace_RGB, chroma, options.get()), state);
  const std::unique_ptr<heif_image, ImageFree> image(raw_image);

  if (Heif().heif_image_get_width(image.get(), heif_channel_interleaved) != width ||
      Heif().heif_image_get_height(image.get(), heif_channel_interleaved) != height) {
    throw DecodeError("the decoded picture is not the size the file declares");
  }
  int stride = 0;
  const std::uint8_t* plane = Heif().heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!plane || stride <= 0) throw DecodeError("libheif gave no pixels for the picture");
  const int bits = deep ? Heif().heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved) : 8;
  if (bits < 1 || bits > 16) throw DecodeError("the picture has samples of an unsupported depth");
  const int channels = alpha ? 4 : 3;
  const bool premultiplied = alpha && Heif().heif_image_is_premultiplied_alpha(image.get()) != 0;

  PictureFormat format;
  format.width = width;
  format.height = height;
  format.layout =
      deep ? (alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16) : (alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8);
  format.colour = ColourOf(handle.get(), image.get());
  sink.Begin(format);

  for (int y = 0; y < height; ++y) {
    if (sink.Abandoned()) throw DecodeError("the decode was abandoned");
    const std::uint8_t* in = plane + static_cast<std::size_t>(stride) * y;
    std::uint8_t* out = sink.Row(y);
    if (deep) {
      CopyRow16(in, width, channels, bits, premultiplied, out);
    } else {
      CopyRow8(in, width, channels, premultiplied, out);
    }
    sink.RowDone(y);
  }
}

}  // namespace morlinde::load
