// SPDX-License-Identifier: GPL-3.0-or-later
// AVIF through libavif, which reads the file through our own avifIO over
// the source (it asks for the boxes and then for the first picture's coded
// data, nothing else) and hands the AV1 data to dav1d or libaom.  libavif
// is told our pixel bounds before it parses, so a declared size beyond them
// is refused before any plane exists; the size is checked again from the
// parsed header before the first picture is decoded.  Only the first
// picture of a sequence is decoded.
//
// The decoded YUV planes are turned into rows a band at a time through a
// view of the band's planes, so no picture-sized RGB buffer exists: each
// band's view reaches a few rows beyond the band on either side, so that
// the chroma upsampling sees the same neighbours as over the whole picture
// and the rows come out as a whole-picture conversion gives them.
//
// libavif leaves the rotation (irot) and mirroring (imir) to its caller;
// they become the sink's orientation.  The clean aperture (clap) and the
// pixel aspect ratio (pasp) are not applied: the whole coded picture shows.
#include <avif/avif.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoders.h"
#include "late_codecs.h"

namespace morlinde::load {
namespace {

// Rows converted at a time, and the rows beyond them on either side that
// the conversion also sees.  Both even, so each band's view starts on a
// chroma row of 4:2:0 pictures.
constexpr int kBandRows = 64;
constexpr int kBandMargin = 4;

// What the read callback works with.  libavif copies what it keeps
// (persistent is false), so one buffer serves every read.
struct AvifReader {
  explicit AvifReader(ByteSource& source) : file(source) {}
  ByteSource& file;
  std::vector<std::uint8_t> buffer;
  bool past_end = false;      // asked for bytes beyond the end of the file
  std::exception_ptr thrown;  // the source's own failure
};

avifResult ReadBytes(avifIO* io, std::uint32_t read_flags, std::uint64_t offset, std::size_t size, avifROData* out) {
  auto& reader = *static_cast<AvifReader*>(io->data);
  if (read_flags != 0) return AVIF_RESULT_IO_ERROR;  // no flags are defined
  const std::uint64_t length = reader.file.Size();
  if (offset > length) {
    reader.past_end = true;
    return AVIF_RESULT_IO_ERROR;
  }
  // A box may claim more than the file holds; what is there is what it gets.
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, length - offset));
  try {
    reader.buffer.resize(wanted);
    const std::size_t got = reader.file.Read(offset, reader.buffer);
    out->data = reader.buffer.data();
    out->size = got;
  } catch (...) {
    reader.thrown = std::current_exception();
    return AVIF_RESULT_IO_ERROR;
  }
  return AVIF_RESULT_OK;
}

struct DecoderDeleter {
  void operator()(avifDecoder* decoder) const { Avif().avifDecoderDestroy(decoder); }
};
struct ImageDeleter {
  void operator()(avifImage* image) const { Avif().avifImageDestroy(image); }
};

std::string PlainReason(avifResult result) {
  switch (result) {
    case AVIF_RESULT_INVALID_FTYP:
      return "the file does not say it is an AVIF picture";
    case AVIF_RESULT_NO_CONTENT:
    case AVIF_RESULT_NO_IMAGES_REMAINING:
      return "the file holds no picture";
    case AVIF_RESULT_BMFF_PARSE_FAILED:
      return "the file's structure is damaged";
    case AVIF_RESULT_NO_AV1_ITEMS_FOUND:
      return "the file holds no AV1 picture";
    case AVIF_RESULT_DECODE_COLOR_FAILED:
      return "the picture's coded data is damaged";
    case AVIF_RESULT_DECODE_ALPHA_FAILED:
      return "the coded transparency is damaged";
    case AVIF_RESULT_COLOR_ALPHA_SIZE_MISMATCH:
      return "the transparency and the picture differ in size";
    case AVIF_RESULT_ISPE_SIZE_MISMATCH:
      return "the picture is not the size its header declares";
    case AVIF_RESULT_NO_CODEC_AVAILABLE:
      return "no AV1 decoder is installed";
    case AVIF_RESULT_INVALID_IMAGE_GRID:
      return "the picture's grid of tiles is damaged";
    case AVIF_RESULT_TRUNCATED_DATA:
      return "the file ends before the picture is complete";
    case AVIF_RESULT_IO_ERROR:
      return "the file could not be read";
    case AVIF_RESULT_UNSUPPORTED_DEPTH:
      return "the picture's bit depth is not supported";
    case AVIF_RESULT_OUT_OF_MEMORY:
      return "not enough memory to decode the picture";
    case AVIF_RESULT_NOT_IMPLEMENTED:
      return "the picture uses a feature that cannot be decoded";
    case AVIF_RESULT_REFORMAT_FAILED:
      return "the picture's colours could not be converted";
    default:
      return "the picture could not be decoded";
  }
}

// Throws the reason for a failed library call, the source's own failure
// first, with libavif's detail where it gives one.
[[noreturn]] void Refuse(avifResult result, const AvifReader& reader, const avifDecoder& decoder) {
  if (reader.thrown) std::rethrow_exception(reader.thrown);
  if (reader.past_end) throw DecodeError("the file ends before the picture is complete");
  const std::string detail = decoder.diag.error;
  if (detail.find("too large") != std::string::npos) {
    const std::string side = std::to_string(kMaxPictureSide);
    throw DecodeError("the picture is too large (libavif: " + detail + "; at most " + side + " x " + side +
                      " pixels are opened)");
  }
  std::string reason = PlainReason(result);
  // Where the structure is wrong, libavif says which box and how; its
  // words about a failed decode name only its own functions.
  const bool structural = result == AVIF_RESULT_BMFF_PARSE_FAILED || result == AVIF_RESULT_INVALID_IMAGE_GRID ||
                          result == AVIF_RESULT_NO_AV1_ITEMS_FOUND || result == AVIF_RESULT_NO_CONTENT;
  if (structural && !detail.empty()) reason += " (libavif: " + detail + ")";
  throw DecodeError(reason);
}

// The EXIF orientation that shows the stored picture as a rotation by
// angle quarter turns counter-clockwise followed by the mirroring
// (mode 0 exchanges top and bottom, 1 left and right) shows it.
int OrientationOf(const avifImage& image) {
  const bool rotated = (image.transformFlags & AVIF_TRANSFORM_IROT) != 0;
  const bool mirrored = (image.transformFlags & AVIF_TRANSFORM_IMIR) != 0;
  const int angle = rotated ? image.irot.angle & 3 : 0;
  // Rows: the angle; columns: no mirror, top and bottom, left and right.
  constexpr int kOrientation[4][3] = {{1, 4, 2}, {8, 5, 7}, {3, 2, 4}, {6, 7, 5}};
  const int mirror = !mirrored ? 0 : (image.imir.mode == 0 ? 1 : 2);
  return kOrientation[angle][mirror];
}

ColourDescription ColourOf(const avifImage& image) {
  ColourDescription colour;
  if (image.icc.size > 0 && image.icc.data) {
    colour.icc.assign(image.icc.data, image.icc.data + image.icc.size);
  } else if (image.colorPrimaries != AVIF_COLOR_PRIMARIES_UNSPECIFIED ||
             image.transferCharacteristics != AVIF_TRANSFER_CHARACTERISTICS_UNSPECIFIED) {
    colour.cicp = Cicp{image.colorPrimaries, image.transferCharacteristics};
  }
  return colour;
}

// Converts the decoded picture into rows of layout, band by band, and hands
// them to the sink.  False when the sink stopped wanting them.
bool PutRows(const avifImage& image, PixelLayout layout, PictureSink& sink) {
  const int width = static_cast<int>(image.width);
  const int height = static_cast<int>(image.height);
  const bool alpha = HasAlpha(layout);
  const bool wide = layout == PixelLayout::Rgb16 || layout == PixelLayout::Rgba16;
  const std::size_t row_bytes = static_cast<std::size_t>(width) * BytesPerPixel(layout);
  std::vector<std::uint8_t> pixels;
  try {
    pixels.resize(row_bytes * std::min(height, kBandRows + 2 * kBandMargin));
  } catch (const std::bad_alloc&) {
    throw DecodeError("not enough memory to convert the picture's colours");
  }
  std::unique_ptr<avifImage, ImageDeleter> view(Avif().avifImageCreateEmpty());
  if (!view) throw DecodeError("not enough memory to convert the picture's colours");

  for (int top = 0; top < height; top += kBandRows) {
    const int bottom = std::min(height, top + kBandRows);
    const int from = std::max(0, top - kBandMargin);
    const int to = std::min(height, bottom + kBandMargin);
    const avifCropRect rect{0, static_cast<std::uint32_t>(from), static_cast<std::uint32_t>(width),
                            static_cast<std::uint32_t>(to - from)};
    if (Avif().avifImageSetViewRect(view.get(), &image, &rect) != AVIF_RESULT_OK) {
      throw DecodeError("the picture's planes could not be read in bands");
    }
    avifRGBImage rgb;
    Avif().avifRGBImageSetDefaults(&rgb, view.get());
    rgb.depth = wide ? 16 : 8;
    if (wide) {
      rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    } else {
      rgb.format = alpha ? AVIF_RGB_FORMAT_BGRA : AVIF_RGB_FORMAT_BGR;
    }
    rgb.ignoreAlpha = alpha ? AVIF_FALSE : AVIF_TRUE;
    rgb.alphaPremultiplied = AVIF_FALSE;
    rgb.pixels = pixels.data();
    rgb.rowBytes = static_cast<std::uint32_t>(row_bytes);
    const avifResult converted = Avif().avifImageYUVToRGB(view.get(), &rgb);
    if (converted != AVIF_RESULT_OK) throw DecodeError(PlainReason(converted));
    for (int y = top; y < bottom; ++y) {
      std::memcpy(sink.Row(y), pixels.data() + static_cast<std::size_t>(y - from) * row_bytes, row_bytes);
      sink.RowDone(y);
    }
    if (bottom < height && sink.Abandoned()) return false;
  }
  return true;
}

}  // namespace

void DecodeAvif(ByteSource& file, PictureSink& sink) {
  // Every ISO media file starts with a box, and an AVIF's first is its
  // file type: anything else is no AVIF, however libavif would word it.
  std::uint8_t head[8] = {};
  if (file.Read(0, head) < sizeof head || std::memcmp(head + 4, "ftyp", 4) != 0) {
    throw DecodeError("the file does not start with the file type box of an AVIF picture");
  }

  AvifReader reader(file);
  avifIO io{};
  io.destroy = nullptr;  // ours, not the decoder's
  io.read = &ReadBytes;
  io.sizeHint = file.Size();
  io.persistent = AVIF_FALSE;
  io.data = &reader;

  std::unique_ptr<avifDecoder, DecoderDeleter> owned(Avif().avifDecoderCreate());
  if (!owned) throw DecodeError("not enough memory to start decoding");
  avifDecoder& decoder = *owned;
  decoder.maxThreads = sink.Threads();
  decoder.imageSizeLimit = static_cast<std::uint32_t>(kMaxPicturePixels);
  decoder.imageDimensionLimit = static_cast<std::uint32_t>(kMaxPictureSide);
  // Files in the wild often bend the rules libavif's strict mode keeps
  // (a missing pixel information box, an odd clean aperture); what they
  // hold is still a picture.
  decoder.strictFlags = AVIF_STRICT_DISABLED;
  decoder.ignoreExif = AVIF_TRUE;
  decoder.ignoreXMP = AVIF_TRUE;
  Avif().avifDecoderSetIO(&decoder, &io);

  avifResult result = Avif().avifDecoderParse(&decoder);
  if (result != AVIF_RESULT_OK) Refuse(result, reader, decoder);
  const std::uint32_t width = decoder.image->width;
  const std::uint32_t height = decoder.image->height;
  CheckDeclaredSize(width, height);

  // AV1 can code a flat picture of any size in a few bytes, so the first
  // picture's coded data must be able to stand for its size.
  avifExtent extent{};
  if (Avif().avifDecoderNthImageMaxExtent(&decoder, 0, &extent) == AVIF_RESULT_OK && extent.size > 0) {
    const long long pixels = static_cast<long long>(width) * height;
    if (!SizeExplainedByFile(pixels, pixels, static_cast<long long>(extent.size), kUnboundedCodingBytesPerByte)) {
      throw DecodeError("the picture's coded data (" + std::to_string(extent.size) +
                        " bytes) is far too short for the " + std::to_string(width) + "x" + std::to_string(height) +
                        " pixels it declares");
    }
  }

  result = Avif().avifDecoderNextImage(&decoder);
  if (result != AVIF_RESULT_OK) Refuse(result, reader, decoder);
  const avifImage& image = *decoder.image;
  // libavif scales a coded picture of another size to the declared one; the
  // rows handed on must be the size that was checked.
  if (image.width != width || image.height != height) {
    throw DecodeError("the picture is not the size its header declares");
  }

  PictureFormat format;
  format.width = static_cast<int>(width);
  format.height = static_cast<int>(height);
  const bool alpha = image.alphaPlane != nullptr;
  if (image.depth > 8) {
    format.layout = alpha ? PixelLayout::Rgba16 : PixelLayout::Rgb16;
  } else {
    format.layout = alpha ? PixelLayout::Bgra8 : PixelLayout::Bgr8;
  }
  format.orientation = OrientationOf(image);
  format.colour = ColourOf(image);
  sink.Begin(format);
  if (!PutRows(image, format.layout, sink)) throw DecodeError("the decode was abandoned");
  // Later pictures of a sequence, and whatever follows the first picture's
  // data, are never read.
}

}  // namespace morlinde::load
