// SPDX-License-Identifier: GPL-3.0-or-later
#include "writer.h"

#include <cstdint>
#include <string>
#include <system_error>

#include "encoders.h"
#include "errors.h"
#include "picture_kind.h"
#include "replacing_file.h"

namespace morlinde::imageio {
namespace {

// Messages show the name as text; a byte that is not UTF-8 shows as a
// replacement mark, while the file itself is opened by its exact bytes.
std::string Quoted(const std::string& path) { return '"' + QFile::decodeName(path.c_str()).toStdString() + '"'; }

[[noreturn]] void Fail(const std::string& what, const std::string& why) {
  throw platform::PlatformError("Cannot save " + what + ": " + why);
}

}  // namespace

void WritePicture(const Raster24& picture, const std::string& path, int threads) {
  // Nothing can say stop without a progress.
  static_cast<void>(WritePicture(picture, path, WriteProgress(), threads));
}

bool WritePicture(const Raster24& picture, const std::string& path, const WriteProgress& progress, int threads) {
  const std::string what = Quoted(path);
  const PictureKind code = KindForPath(path);
  if (!IsSavedKind(code)) Fail(what, "the name does not end in .bmp, .jpg, .tif, .gif or .png.");
  if (picture.Empty()) Fail(what, "there is no picture.");

  // Everything goes to a temporary file beside the target; only a complete
  // file replaces it.  The file removes its temporary file unless committed,
  // so an encoder that throws leaves nothing behind.
  ReplacingFile file(path);
  if (!file.Begin()) Fail(what, file.Error().message());
  const std::int64_t height = picture.Height();
  const std::int64_t total = code == PictureKind::Gif ? 2 * height : height;
  RowsDone rowsDone;
  if (progress) {
    rowsDone = [&progress, total](int rows) { return progress(rows, total); };
    if (!progress(0, total)) return false;
  }
  try {
    switch (code) {
      case PictureKind::Bmp:
        WriteBmp(picture, file, rowsDone);
        break;
      case PictureKind::Gif:
        WriteGif(picture, file, rowsDone, threads);
        break;
      case PictureKind::Png:
        WritePng(picture, file, rowsDone, threads);
        break;
      case PictureKind::Tiff:
        WriteTiff(picture, file, rowsDone);
        break;
      default:
        // The JPEG writer takes the picture whole; between its writes the
        // file asks whether to go on.
        if (progress) file.SetWriteCheck([&progress, total] { return progress(0, total); });
        WriteWithToolkit(picture, file, KindFormatName(code));
        break;
    }
  } catch (const EncodeStopped&) {
    return false;
  } catch (const platform::PlatformError& e) {
    if (file.Stopped()) return false;
    // An encoder words a failed write as it likes ("Unknown error"); the
    // system's reason recorded at the failed call is the one to tell.
    if (file.Error()) Fail(what, file.Error().message());
    Fail(what, e.what());
  }
  // Not every encoder looks at the result of its writes (the toolkit's TIFF
  // writer goes on and reports success), so the file's own record decides.
  if (file.Stopped()) return false;
  if (file.Error() || !file.Commit()) Fail(what, file.Error().message());
  // The file is in place: a stop asked now comes too late to undo it.
  if (progress) progress(total, total);
  return true;
}

}  // namespace morlinde::imageio
