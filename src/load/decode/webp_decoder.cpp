// SPDX-License-Identifier: GPL-3.0-or-later
// WebP through libwebp's incremental decoder.  The container is walked here,
// chunk header by chunk header, so that the canvas size is checked before
// anything else is read, the colour profile is taken from its chunk, and
// only the first picture's coded data (an alpha chunk and its lossy
// bitstream, or a lossless one) is handed to the library, in pieces, until
// its last row is out.  Metadata, later frames and whatever else follows
// are never read.
//
// An animation shows its first frame as a player does: on a transparent
// canvas of the declared size, at its offset, which the sink lays onto
// white.
#include <webp/decode.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <vector>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::load {
namespace {

constexpr std::uint32_t Tag(const char (&name)[5]) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(name[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(name[3])) << 24;
}

constexpr std::uint32_t kRiff = Tag("RIFF");
constexpr std::uint32_t kWebp = Tag("WEBP");
constexpr std::uint32_t kVp8 = Tag("VP8 ");
constexpr std::uint32_t kVp8l = Tag("VP8L");
constexpr std::uint32_t kVp8x = Tag("VP8X");
constexpr std::uint32_t kIccp = Tag("ICCP");
constexpr std::uint32_t kAnmf = Tag("ANMF");
constexpr std::uint32_t kAlph = Tag("ALPH");

constexpr std::uint64_t kChunkHeadBytes = 8;
constexpr std::uint64_t kVp8xBytes = 10;
constexpr std::uint64_t kFrameHeadBytes = 16;

// Enough of a bitstream for libwebp to tell its size and whether it has
// alpha: ten bytes of a lossy frame header, five of a lossless one.
constexpr std::size_t kBitstreamHeadBytes = 64;

// The coded data is handed to the library in pieces of this size, so that
// it decodes little beyond the last row before control comes back.
constexpr std::size_t kPieceBytes = 64 * 1024;

std::uint32_t Le24(const std::uint8_t* p) { return p[0] | p[1] << 8 | static_cast<std::uint32_t>(p[2]) << 16; }
std::uint32_t Le32(const std::uint8_t* p) { return Le24(p) | static_cast<std::uint32_t>(p[3]) << 24; }

std::string SizeText(long long width, long long height) { return std::to_string(width) + "x" + std::to_string(height); }

[[noreturn]] void CutShort() { throw DecodeError("the file ends before the picture is complete"); }

// Reads exactly out.size() bytes at offset, or says the file ends early.
void ReadExactly(ByteSource& file, std::uint64_t offset, std::span<std::uint8_t> out) {
  if (file.Read(offset, out) != out.size()) CutShort();
}

struct ChunkHead {
  std::uint32_t tag = 0;
  std::uint64_t payload = 0;  // where the payload starts
  std::uint64_t size = 0;     // as declared
  std::uint64_t next = 0;     // where the next chunk starts (payloads are padded to even sizes)
};

ChunkHead ReadChunkHead(ByteSource& file, std::uint64_t at, std::uint64_t limit) {
  if (at + kChunkHeadBytes > limit) CutShort();
  std::uint8_t head[kChunkHeadBytes];
  ReadExactly(file, at, head);
  ChunkHead chunk;
  chunk.tag = Le32(head);
  chunk.size = Le32(head + 4);
  chunk.payload = at + kChunkHeadBytes;
  chunk.next = chunk.payload + chunk.size + (chunk.size & 1);
  return chunk;
}

// Where the first picture is and what surrounds it.
struct WebpLayout {
  long long canvas_width = 0;
  long long canvas_height = 0;
  bool extended = false;  // the canvas is declared; else it is the bitstream's size
  bool animated = false;
  std::vector<std::uint8_t> icc;
  // The frame's place on the canvas and its declared size (animations).
  long long frame_x = 0;
  long long frame_y = 0;
  long long frame_width = 0;
  long long frame_height = 0;
  // The bytes the library decodes: an optional alpha chunk, then the
  // bitstream chunk, which starts at bitstream and ends at end.
  std::uint64_t begin = 0;
  std::uint64_t bitstream = 0;
  std::uint64_t end = 0;
  bool alpha_chunk = false;
};

// Looks through [at, limit) for the picture's chunks: an alpha chunk and
// the lossy or lossless bitstream chunk.  Other chunks (metadata, unknown
// ones) are skipped unread.  Returns false when an animation frame comes
// first (left in frame_at).
bool FindBitstream(ByteSource& file, std::uint64_t at, std::uint64_t limit, bool frames_allowed, WebpLayout& layout,
                   int& chunks_seen, std::uint64_t* frame_at) {
  bool have_alpha = false;
  while (true) {
    if (++chunks_seen > static_cast<int>(kMaxAncillaryChunks)) {
      throw DecodeError("more than " + std::to_string(kMaxAncillaryChunks) + " chunks come before the picture");
    }
    const ChunkHead chunk = ReadChunkHead(file, at, limit);
    if (chunk.tag == kVp8 || chunk.tag == kVp8l) {
      layout.begin = have_alpha ? layout.begin : at;
      layout.alpha_chunk = have_alpha;
      layout.bitstream = at;
      layout.end = chunk.payload + chunk.size;
      return true;
    }
    if (chunk.tag == kAlph) {
      if (!have_alpha) layout.begin = at;
      have_alpha = true;
    } else if (chunk.tag == kAnmf && frames_allowed) {
      *frame_at = at;
      return false;
    } else if (chunk.tag == kIccp && layout.icc.empty() && !have_alpha && chunk.size > 0 &&
               chunk.size <= kMaxChunkBytes) {
      // An empty profile, or one beyond the bound, is left unread: the
      // colours stay as they are.
      if (chunk.payload + chunk.size > limit) CutShort();
      layout.icc.resize(static_cast<std::size_t>(chunk.size));
      ReadExactly(file, chunk.payload, layout.icc);
    }
    at = chunk.next;
  }
}

WebpLayout ReadLayout(ByteSource& file) {
  std::uint8_t header[12];
  if (file.Read(0, header) != sizeof header || Le32(header) != kRiff || Le32(header + 8) != kWebp) {
    throw DecodeError("the file does not start with a WebP header");
  }
  // Whatever follows the RIFF data is not the picture's.
  const std::uint64_t limit = std::min<std::uint64_t>(file.Size(), 8 + std::uint64_t{Le32(header + 4)});
  WebpLayout layout;
  int chunks_seen = 0;
  const ChunkHead first = ReadChunkHead(file, 12, limit);
  if (first.tag != kVp8x) {
    if (first.tag != kVp8 && first.tag != kVp8l) throw DecodeError("the file holds no WebP picture data");
    FindBitstream(file, 12, limit, false, layout, chunks_seen, nullptr);
    return layout;
  }

  if (first.size < kVp8xBytes) throw DecodeError("the extended header is too short");
  std::uint8_t vp8x[kVp8xBytes];
  ReadExactly(file, first.payload, vp8x);
  layout.extended = true;
  layout.canvas_width = 1 + static_cast<long long>(Le24(vp8x + 4));
  layout.canvas_height = 1 + static_cast<long long>(Le24(vp8x + 7));
  CheckDeclaredSize(layout.canvas_width, layout.canvas_height);

  std::uint64_t frame_at = 0;
  if (FindBitstream(file, first.next, limit, true, layout, chunks_seen, &frame_at)) {
    layout.frame_width = layout.canvas_width;
    layout.frame_height = layout.canvas_height;
    return layout;
  }

  // The first frame of an animation: its place, then its own chunks.
  const ChunkHead frame = ReadChunkHead(file, frame_at, limit);
  if (frame.size < kFrameHeadBytes) throw DecodeError("the first frame's header is too short");
  std::uint8_t head[kFrameHeadBytes];
  ReadExactly(file, frame.payload, head);
  layout.animated = true;
  layout.frame_x = 2 * static_cast<long long>(Le24(head));
  layout.frame_y = 2 * static_cast<long long>(Le24(head + 3));
  layout.frame_width = 1 + static_cast<long long>(Le24(head + 6));
  layout.frame_height = 1 + static_cast<long long>(Le24(head + 9));
  if (layout.frame_x + layout.frame_width > layout.canvas_width ||
      layout.frame_y + layout.frame_height > layout.canvas_height) {
    throw DecodeError("the first frame (" + SizeText(layout.frame_width, layout.frame_height) + " at " +
                      std::to_string(layout.frame_x) + ", " + std::to_string(layout.frame_y) +
                      ") does not fit on the " + SizeText(layout.canvas_width, layout.canvas_height) + " canvas");
  }
  const std::uint64_t frame_end = std::min(limit, frame.payload + frame.size);
  FindBitstream(file, frame.payload + kFrameHeadBytes, frame_end, false, layout, chunks_seen, nullptr);
  return layout;
}

std::string Words(VP8StatusCode status) {
  switch (status) {
    case VP8_STATUS_OUT_OF_MEMORY:
      return "there is not enough memory to decode it";
    case VP8_STATUS_INVALID_PARAM:
      return "the decoder refused the picture's settings";
    case VP8_STATUS_BITSTREAM_ERROR:
      return "the picture data is damaged";
    case VP8_STATUS_UNSUPPORTED_FEATURE:
      return "it uses a feature the decoder does not support";
    case VP8_STATUS_USER_ABORT:
      return "the decode was abandoned";
    case VP8_STATUS_NOT_ENOUGH_DATA:
    case VP8_STATUS_SUSPENDED:
      return "the file ends before the picture is complete";
    default:
      return "the decoder failed";
  }
}

// The bitstream's own size and whether it carries alpha, from its first
// bytes.
WebPBitstreamFeatures FeaturesOf(ByteSource& file, const WebpLayout& layout) {
  std::vector<std::uint8_t> head(
      static_cast<std::size_t>(std::min<std::uint64_t>(layout.end - layout.bitstream, kBitstreamHeadBytes)));
  head.resize(file.Read(layout.bitstream, head));
  WebPBitstreamFeatures features;
  const VP8StatusCode status = WebPGetFeatures(head.data(), head.size(), &features);
  if (status != VP8_STATUS_OK) throw DecodeError(Words(status));
  return features;
}

struct DecoderDeleter {
  void operator()(WebPIDecoder* decoder) const { WebPIDelete(decoder); }
};

// Fills a canvas row with transparent black, the canvas of a player before
// its first frame.
void ClearRow(std::uint8_t* row, long long width) { std::memset(row, 0, static_cast<std::size_t>(width) * 4); }

}  // namespace

void DecodeWebp(ByteSource& file, PictureSink& sink) {
  WebpLayout layout = ReadLayout(file);
  const WebPBitstreamFeatures features = FeaturesOf(file, layout);
  if (!layout.extended) {
    layout.canvas_width = layout.frame_width = features.width;
    layout.canvas_height = layout.frame_height = features.height;
    CheckDeclaredSize(layout.canvas_width, layout.canvas_height);
  }
  if (features.width != layout.frame_width || features.height != layout.frame_height) {
    throw DecodeError("the picture data is " + SizeText(features.width, features.height) + " pixels, but the " +
                      (layout.animated ? "first frame" : "canvas") + " is declared " +
                      SizeText(layout.frame_width, layout.frame_height));
  }
  const std::uint64_t available = std::min(layout.end, file.Size());
  const long long canvas_pixels = layout.canvas_width * layout.canvas_height;
  if (!SizeExplainedByFile(canvas_pixels, canvas_pixels, static_cast<long long>(available - layout.begin),
                           kUnboundedCodingBytesPerByte)) {
    throw DecodeError("the file is far too short for the " + SizeText(layout.canvas_width, layout.canvas_height) +
                      " pixels it declares (" + std::to_string(available - layout.begin) + " bytes of picture data)");
  }

  const bool alpha = layout.alpha_chunk || features.has_alpha != 0;
  const bool covers = layout.frame_width == layout.canvas_width && layout.frame_height == layout.canvas_height;
  PictureFormat format;
  format.width = static_cast<int>(layout.canvas_width);
  format.height = static_cast<int>(layout.canvas_height);
  format.layout = alpha || !covers ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  format.colour.icc = std::move(layout.icc);
  sink.Begin(format);

  const int width = static_cast<int>(layout.frame_width);
  const int height = static_cast<int>(layout.frame_height);
  const int frame_bytes = alpha ? 4 : 3;
  WebPDecoderConfig config;
  if (!WebPInitDecoderConfig(&config)) throw DecodeError("the decoder does not match its header");
  config.options.use_threads = sink.Threads() > 1 ? 1 : 0;
  WebPRGBABuffer& out = config.output.u.RGBA;
  config.output.colorspace = alpha ? MODE_BGRA : MODE_BGR;
  config.output.is_external_memory = 1;
  // The library needs the whole frame as its output; only an opaque frame
  // that fills the canvas and needs no conversion goes straight into the
  // raster.
  std::vector<std::uint8_t> frame;
  const bool direct = covers && sink.Direct();
  if (direct) {
    out.rgba = sink.Row(0);
    out.stride = height > 1 ? static_cast<int>(sink.Row(1) - sink.Row(0)) : width * 3;
  } else {
    try {
      frame.resize(static_cast<std::size_t>(width) * frame_bytes * height);
    } catch (const std::bad_alloc&) {
      throw DecodeError("there is not enough memory for the " + SizeText(width, height) + " pixels of the picture");
    }
    out.rgba = frame.data();
    out.stride = width * frame_bytes;
  }
  out.size = static_cast<std::size_t>(out.stride) * (height - 1) + static_cast<std::size_t>(width) * frame_bytes;

  const std::unique_ptr<WebPIDecoder, DecoderDeleter> decoder(WebPIDecode(nullptr, 0, &config));
  if (!decoder) throw DecodeError("there is not enough memory to start the decoder");

  auto check_abandoned = [&sink] {
    if (sink.Abandoned()) throw DecodeError("the decode was abandoned");
  };
  const int canvas_width = format.width;
  const int frame_x = static_cast<int>(layout.frame_x);
  const int frame_y = static_cast<int>(layout.frame_y);
  auto clear_row = [&](int y) {
    ClearRow(sink.Row(y), canvas_width);
    sink.RowDone(y);
  };
  auto put_row = [&](int y) {
    if (direct) {
      sink.RowDone(y);
      return;
    }
    const std::uint8_t* in = frame.data() + static_cast<std::size_t>(y) * out.stride;
    const int canvas_y = frame_y + y;
    std::uint8_t* row = sink.Row(canvas_y);
    if (covers) {
      std::memcpy(row, in, static_cast<std::size_t>(out.stride));
    } else {
      ClearRow(row, canvas_width);
      std::uint8_t* at = row + 4 * static_cast<std::size_t>(frame_x);
      if (alpha) {
        std::memcpy(at, in, static_cast<std::size_t>(width) * 4);
      } else {
        for (int x = 0; x < width; ++x, at += 4, in += 3) {
          at[0] = in[0], at[1] = in[1], at[2] = in[2], at[3] = 255;
        }
      }
    }
    sink.RowDone(canvas_y);
  };

  for (int y = 0; y < frame_y; ++y) {
    clear_row(y);
    check_abandoned();
  }
  std::vector<std::uint8_t> piece(kPieceBytes);
  std::uint64_t at = layout.begin;
  int rows_out = 0;
  VP8StatusCode status = VP8_STATUS_SUSPENDED;
  while (status != VP8_STATUS_OK) {
    if (at >= available) CutShort();
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), available - at));
    const std::size_t got = file.Read(at, std::span(piece.data(), wanted));
    if (got == 0) CutShort();
    at += got;
    status = WebPIAppend(decoder.get(), piece.data(), got);
    if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED) throw DecodeError(Words(status));
    int last_y = 0;
    if (WebPIDecGetRGB(decoder.get(), &last_y, nullptr, nullptr, nullptr)) {
      for (last_y = std::min(last_y, height); rows_out < last_y; ++rows_out) {
        put_row(rows_out);
        check_abandoned();
      }
    }
    if (status != VP8_STATUS_OK) check_abandoned();
  }
  // The library says the picture is complete once its last row is out.
  if (rows_out != height) throw DecodeError("the decoder stopped before the picture's last row");
  for (int y = frame_y + height; y < format.height; ++y) {
    clear_row(y);
    check_abandoned();
  }
}

}  // namespace morlinde::load
