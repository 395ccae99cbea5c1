// SPDX-License-Identifier: GPL-3.0-or-later
#include "load_picture.h"

#include "byte_source.h"
#include "decode_error.h"
#include "decoders.h"
#include "errors.h"
#include "readable_name.h"

namespace morlinde::load {
namespace {

// Turns a picture's bytes, from a file or from memory, into a raster with its statistics. Both
// entry points check the kind, wrap the bytes in a ByteSource and pass it to Load, which runs the
// decoder of that kind on a PictureSink and takes the result from the sink. DecodeError and
// RasterSizeError leave Load as PlatformError, thrown here with a text naming the picture.
[[noreturn]] void Fail(const std::string& text) { throw platform::PlatformError(text); }

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

void CheckKind(imageio::PictureKind kind, const std::string& what) {
  if (!imageio::IsFileKind(kind)) {
    Fail("The file " + what + " is not a BMP, JPEG, TIFF, GIF, PNG, WebP, AVIF, HEIF or JPEG XL picture.");
  }
}

void Decode(imageio::PictureKind kind, ByteSource& source, PictureSink& sink) {
  switch (kind) {
    case imageio::PictureKind::Bmp:
      return DecodeBmp(source, sink);
    case imageio::PictureKind::Jpeg:
      return DecodeJpeg(source, sink);
    case imageio::PictureKind::Tiff:
      return DecodeTiff(source, sink);
    case imageio::PictureKind::Gif:
      return DecodeGif(source, sink);
    case imageio::PictureKind::Png:
      return DecodePng(source, sink);
    case imageio::PictureKind::Webp:
      return DecodeWebp(source, sink);
    case imageio::PictureKind::Avif:
      return DecodeAvif(source, sink);
    case imageio::PictureKind::Heif:
      return DecodeHeif(source, sink);
    case imageio::PictureKind::Jxl:
      return DecodeJxl(source, sink);
    // Leaves the sink unbegun, so Load reports that the file holds no picture.
    default:
      break;
  }
}

LoadResult Load(imageio::PictureKind kind, ByteSource& source, const std::string& what, const LoadControl& control) {
  const std::string_view kind_name = imageio::KindDisplayName(kind);
  auto cannot_decode = [&](const std::string& reason) {
    Fail("Cannot decode " + what + " as a " + std::string(kind_name) + " picture: " + reason);
  };
  if (source.Size() == 0) cannot_decode("the file is empty");
  PictureSink sink(control);
  try {
    Decode(kind, source, sink);
  } catch (const DecodeError& e) {
    // Tested before the reason is used, so that a stopped decode is not reported as a damaged
    // file.
    if (sink.Abandoned()) Fail("The decode of " + what + " was abandoned.");
    cannot_decode(e.what());
  } catch (const RasterSizeError& e) {
    Fail("The picture " + what + " cannot be held: " + e.what());
  }
  // A decoder may also return normally after a stop; without this test an incomplete raster could
  // pass as loaded.
  if (sink.Abandoned()) Fail("The decode of " + what + " was abandoned.");
  if (!sink.Begun()) cannot_decode("the file holds no picture");
  return sink.Finish();
}

}  // namespace

LoadResult LoadPicture(imageio::PictureKind kind, const std::string& path, const LoadControl& control) {
  const std::string what = Quoted(ReadableName(path));
  // Comes before the FileSource, so an unsupported kind is reported ahead of any trouble with the
  // path.
  CheckKind(kind, what);
  FileSource source(path);
  return Load(kind, source, what, control);
}

LoadResult DecodeBytes(imageio::PictureKind kind, std::span<const std::uint8_t> bytes, const std::string& what,
                       const LoadControl& control) {
  // Here the name goes into messages as given, without added quotes.
  CheckKind(kind, what);
  MemorySource source(bytes);
  return Load(kind, source, what, control);
}

}  // namespace morlinde::load
