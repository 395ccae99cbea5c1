// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG XL through libjxl, fed the file in pieces and stopped at the first
// complete picture: an animation shows its first frame as composed, and
// nothing after it (more frames, metadata boxes) is read.  libjxl turns the
// picture upright itself, so the sink gets it as shown.
//
// The pixels come through libjxl's output callback, which its worker
// threads call on separate stretches of rows in no particular order.  They
// land straight in the raster when it needs nothing more (8-bit sRGB
// without alpha), otherwise in one picture-sized buffer in the sink's
// layout that is handed over row by row once the picture is complete.
//
// libjxl offers no progress callback, but it runs every parallel stage
// through the runner we give it: the runner asks the sink whether the
// picture is still wanted before each stage and fails the stage if not.
#include <jxl/decode.h>
#include <jxl/thread_parallel_runner.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "decode_limits.h"
#include "decoders.h"
#include "late_codecs.h"

namespace morlinde::load {
namespace {

std::string SizeText(std::uint64_t width, std::uint64_t height) {
  return std::to_string(width) + "x" + std::to_string(height);
}

// Where the callback writes: rows of `stride` bytes from `rows`, in the
// sink's layout, 8-bit samples turned from libjxl's red-green-blue order.
struct PixelTarget {
  std::uint8_t* rows = nullptr;
  std::size_t stride = 0;
  std::size_t width = 0;
  std::size_t height = 0;
  int channels = 3;
  bool eight_bit = true;
};

// libjxl hands out red, green, blue; the sink's 8-bit rows are blue, green,
// red.  Swapped in place, row by row, once the picture is complete.
void SwapRedAndBlue(std::uint8_t* row, std::size_t width, int channels) {
  for (std::size_t x = 0; x < width; ++x, row += channels) std::swap(row[0], row[2]);
}

// The runner libjxl runs its parallel stages through: libjxl's own thread
// pool, or the stage's tasks one after another when the decode has one
// core, either way only while the sink still wants the picture.
struct Runner {
  PictureSink* sink = nullptr;
  void* pool = nullptr;  // JxlThreadParallelRunner's, or null
  bool abandoned = false;
};

JxlParallelRetCode RunStage(void* runner_opaque, void* jpegxl_opaque, JxlParallelRunInit init,
                            JxlParallelRunFunction func, std::uint32_t start, std::uint32_t end) {
  auto& runner = *static_cast<Runner*>(runner_opaque);
  if (runner.sink->Abandoned()) {
    runner.abandoned = true;
    return JXL_PARALLEL_RET_RUNNER_ERROR;
  }
  if (runner.pool) return Jxl().JxlThreadParallelRunner(runner.pool, jpegxl_opaque, init, func, start, end);
  if (init(jpegxl_opaque, 1) != 0) return JXL_PARALLEL_RET_RUNNER_ERROR;
  for (std::uint32_t i = start; i < end; ++i) func(jpegxl_opaque, i, 0);
  return 0;
}

// Owns the decoder and the thread pool.
struct JxlSession {
  JxlSession() = default;
  ~JxlSession() {
    if (decoder) Jxl().JxlDecoderDestroy(decoder);
    if (runner.pool) Jxl().JxlThreadParallelRunnerDestroy(runner.pool);
  }
  JxlSession(const JxlSession&) = delete;
  JxlSession& operator=(const JxlSession&) = delete;

  JxlDecoder* decoder = nullptr;
  Runner runner;
};

// The H.273 code points of libjxl's description of the decoded pixels:
// false when they have none (a custom white or primaries, a plain gamma),
// and then the ICC profile libjxl makes from the description serves.
bool CicpOf(const JxlColorEncoding& e, Cicp& cicp) {
  if (e.color_space == JXL_COLOR_SPACE_GRAY) {
    if (e.white_point != JXL_WHITE_POINT_D65) return false;
    cicp.primaries = 1;
  } else if (e.color_space == JXL_COLOR_SPACE_RGB) {
    if (e.primaries == JXL_PRIMARIES_SRGB && e.white_point == JXL_WHITE_POINT_D65) {
      cicp.primaries = 1;
    } else if (e.primaries == JXL_PRIMARIES_2100 && e.white_point == JXL_WHITE_POINT_D65) {
      cicp.primaries = 9;
    } else if (e.primaries == JXL_PRIMARIES_P3 && e.white_point == JXL_WHITE_POINT_D65) {
      cicp.primaries = 12;
    } else if (e.primaries == JXL_PRIMARIES_P3 && e.white_point == JXL_WHITE_POINT_DCI) {
      cicp.primaries = 11;
    } else {
      return false;
    }
  } else {
    return false;
  }
  switch (e.transfer_function) {
    case JXL_TRANSFER_FUNCTION_SRGB:
      cicp.transfer = 13;
      return true;
    case JXL_TRANSFER_FUNCTION_LINEAR:
      cicp.transfer = 8;
      return true;
    case JXL_TRANSFER_FUNCTION_PQ:
      cicp.transfer = 16;
      return true;
    case JXL_TRANSFER_FUNCTION_HLG:
      cicp.transfer = 18;
      return true;
    case JXL_TRANSFER_FUNCTION_709:
      cicp.transfer = 1;
      return true;
    default:
      return false;
  }
}

// What libjxl says about the colours of the pixels it hands out.
ColourDescription ColourOf(const JxlDecoder* decoder) {
  ColourDescription colour;
  JxlColorEncoding encoding{};
  Cicp cicp;
  if (Jxl().JxlDecoderGetColorAsEncodedProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding) ==
          JXL_DEC_SUCCESS &&
      CicpOf(encoding, cicp)) {
    if (cicp.primaries == 1 && cicp.transfer == 13) {
      colour.srgb = true;
    } else {
      colour.cicp = cicp;
    }
    return colour;
  }
  std::size_t size = 0;
  if (Jxl().JxlDecoderGetICCProfileSize(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS ||
      size == 0 || size > kMaxChunkBytes) {
    return colour;  // nothing usable said: taken as sRGB
  }
  colour.icc.resize(size);
  if (Jxl().JxlDecoderGetColorAsICCProfile(decoder, nullptr, JXL_COLOR_PROFILE_TARGET_DATA, colour.icc.data(), size) !=
      JXL_DEC_SUCCESS) {
    colour.icc.clear();
  }
  return colour;
}

// The sizes as libjxl hands the pixels out, turned upright.
void ShownSize(const JxlBasicInfo& info, std::uint64_t& width, std::uint64_t& height) {
  const bool swaps = info.orientation >= JXL_ORIENT_TRANSPOSE;
  width = swaps ? info.ysize : info.xsize;
  height = swaps ? info.xsize : info.ysize;
}

// Refuses a declared size before libjxl makes anything of that size.
void CheckBasicInfo(const JxlBasicInfo& info, std::uint64_t file_bytes) {
  CheckDeclaredSize(info.xsize, info.ysize);
  const long long pixels = static_cast<long long>(info.xsize) * info.ysize;
  // A few bytes of JPEG XL can describe a whole picture of one colour; past
  // kPixelsAlwaysDecoded pixels such a file is not worth the work.
  if (!SizeExplainedByFile(pixels, pixels, static_cast<long long>(file_bytes), kUnboundedCodingBytesPerByte)) {
    throw DecodeError("the file declares " + SizeText(info.xsize, info.ysize) + " pixels but holds only " +
                      std::to_string(file_bytes) + " bytes");
  }
  if (info.num_color_channels != 1 && info.num_color_channels != 3) {
    throw DecodeError("the picture has " + std::to_string(info.num_color_channels) +
                      " colour channels; only grey and RGB pictures are shown");
  }
}

// The file in pieces: the bytes libjxl has not used yet, then the next
// piece.  A piece is at least as long as what is kept, so a long stretch
// libjxl needs whole costs no more than twice its length in copying.
class Feeder {
 public:
  // libjxl starts over on a section that arrives in parts, so the pieces
  // grow to hold most sections whole: from the usual piece, doubling up to
  // a megabyte, so that a small first frame is still read alone.
  static constexpr std::size_t kLargestPieceBytes = 1 << 20;

  explicit Feeder(ByteSource& file) : file_(file) {}

  bool AtEnd() const { return cursor_.Offset() >= file_.Size(); }

  // Keeps the `unused` last bytes of the current input and appends the next
  // piece of the file.  False at the end of the file.
  bool Next(std::size_t unused) {
    if (AtEnd()) return false;
    unused = std::min(unused, buffer_.size());
    buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(unused));
    const std::size_t want = std::max(piece_, unused);
    piece_ = std::min(2 * piece_, kLargestPieceBytes);
    buffer_.resize(unused + want);
    const std::size_t got = cursor_.Read({buffer_.data() + unused, want});
    buffer_.resize(unused + got);
    return got > 0;  // a file that shrank since it was opened ends here
  }
  const std::uint8_t* Data() const { return buffer_.data(); }
  std::size_t Size() const { return buffer_.size(); }

 private:
  ByteSource& file_;
  SourceCursor cursor_{file_};
  std::vector<std::uint8_t> buffer_;
  std::size_t piece_ = SourceCursor::kPieceBytes;
};

}  // namespace

void DecodeJxl(ByteSource& file, PictureSink& sink) {
  {
    std::uint8_t head[16] = {};
    const std::size_t got = file.Read(0, head);
    const JxlSignature signature = Jxl().JxlSignatureCheck(head, got);
    if (signature == JXL_SIG_NOT_ENOUGH_BYTES) throw DecodeError("the file is too short to be a picture");
    if (signature != JXL_SIG_CODESTREAM && signature != JXL_SIG_CONTAINER) {
      throw DecodeError("the file does not start with the JPEG XL signature");
    }
  }

  JxlSession session;
  session.decoder = Jxl().JxlDecoderCreate(nullptr);
  if (!session.decoder) throw DecodeError("out of memory while starting to read");
  JxlDecoder* decoder = session.decoder;
  session.runner.sink = &sink;
  if (sink.Threads() > 1) {
    session.runner.pool = Jxl().JxlThreadParallelRunnerCreate(nullptr, static_cast<std::size_t>(sink.Threads()));
  }
  if (Jxl().JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE) !=
          JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetParallelRunner(decoder, &RunStage, &session.runner) != JXL_DEC_SUCCESS ||
      Jxl().JxlDecoderSetUnpremultiplyAlpha(decoder, JXL_TRUE) != JXL_DEC_SUCCESS) {
    throw DecodeError("libjxl refused its settings");
  }

  Feeder feeder(file);
  JxlBasicInfo info{};
  JxlPixelFormat pixel_format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
  PictureFormat format;
  PixelTarget target;
  std::vector<std::uint8_t> whole;  // the picture when it cannot go straight into the raster
  bool have_info = false;
  bool began = false;

  auto ran_out = [&] { throw DecodeError("the file ends before the picture is complete"); };
  if (!feeder.Next(0)) ran_out();
  // The input is never closed: libjxl finds the end of the first frame by
  // itself, and an open input tells a file cut short (it asks for more)
  // from damaged data (it fails).
  Jxl().JxlDecoderSetInput(decoder, feeder.Data(), feeder.Size());

  for (;;) {
    const JxlDecoderStatus status = Jxl().JxlDecoderProcessInput(decoder);
    if (status == JXL_DEC_FULL_IMAGE) break;
    switch (status) {
      case JXL_DEC_NEED_MORE_INPUT: {
        if (sink.Abandoned()) throw DecodeError("the decode was abandoned");
        const std::size_t unused = Jxl().JxlDecoderReleaseInput(decoder);
        if (!feeder.Next(unused)) ran_out();
        Jxl().JxlDecoderSetInput(decoder, feeder.Data(), feeder.Size());
        break;
      }
      case JXL_DEC_BASIC_INFO: {
        if (Jxl().JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) {
          throw DecodeError("the picture's header cannot be read");
        }
        CheckBasicInfo(info, file.Size());
        have_info = true;
        break;
      }
      case JXL_DEC_COLOR_ENCODING:
        format.colour = ColourOf(decoder);
        break;
      case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
        if (!have_info) throw DecodeError("the picture's header is missing");
        if (began) throw DecodeError("libjxl asked for the picture's pixels twice");
        const bool alpha = info.alpha_bits > 0;
        const bool eight_bit = info.bits_per_sample <= 8 && info.exponent_bits_per_sample == 0;
        pixel_format.num_channels = alpha ? 4 : 3;
        pixel_format.data_type = eight_bit ? JXL_TYPE_UINT8 : JXL_TYPE_UINT16;
        std::uint64_t width = 0, height = 0;
        ShownSize(info, width, height);
        format.width = static_cast<int>(width);
        format.height = static_cast<int>(height);
        format.orientation = 1;  // libjxl has turned it
        if (eight_bit) {
          format.layout = alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
        } else {
          format.layout = alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16;
        }
        sink.Begin(format);
        began = true;
        target.width = width;
        target.height = height;
        target.channels = static_cast<int>(pixel_format.num_channels);
        target.eight_bit = eight_bit;
        if (sink.Direct()) {
          // libjxl writes into the raster itself, its rows padded as the
          // raster's are.
          target.rows = sink.RowAt(0);
          target.stride = Raster24::StrideFor(format.width);
          pixel_format.align = target.stride;
        } else {
          target.stride = width * BytesPerPixel(format.layout);
          try {
            whole.assign(target.stride * height, 0);
          } catch (const std::bad_alloc&) {
            throw DecodeError("not enough memory for the " + SizeText(width, height) + " pixels of the picture");
          }
          target.rows = whole.data();
        }
        // Into one buffer, which libjxl fills from its threads without the
        // per-stretch calls and frame-sized staging of its callback form.
        std::size_t needed = 0;
        if (Jxl().JxlDecoderImageOutBufferSize(decoder, &pixel_format, &needed) != JXL_DEC_SUCCESS ||
            needed > target.stride * height ||
            Jxl().JxlDecoderSetImageOutBuffer(decoder, &pixel_format, target.rows, target.stride * height) !=
                JXL_DEC_SUCCESS) {
          throw DecodeError("libjxl refused the pixel layout");
        }
        break;
      }
      case JXL_DEC_SUCCESS:
        throw DecodeError("the file holds no picture");
      case JXL_DEC_ERROR:
        if (session.runner.abandoned) throw DecodeError("the decode was abandoned");
        throw DecodeError("the JPEG XL data is damaged");
      default:
        throw DecodeError("libjxl stopped for a reason it did not give");
    }
  }
  if (!began) throw DecodeError("libjxl finished a picture it had not declared");
  // The rest of the file (more frames, metadata) is not read.

  const int height = format.height;
  for (int y = 0; y < height; ++y) {
    std::uint8_t* row = target.rows + static_cast<std::size_t>(y) * target.stride;
    if (target.eight_bit) SwapRedAndBlue(row, target.width, target.channels);
    if (!sink.Direct()) std::memcpy(sink.Row(y), row, target.width * BytesPerPixel(format.layout));
    sink.RowDone(y);
    if (y + 1 < height && (y & 15) == 15 && sink.Abandoned()) {
      throw DecodeError("the decode was abandoned at row " + std::to_string(y + 1));
    }
  }
}

}  // namespace morlinde::load
