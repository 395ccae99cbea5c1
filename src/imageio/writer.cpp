#include "writer.h"

#include <QSaveFile>

#include <string>

#include "encoders.h"
#include "errors.h"
#include "picture_kind.h"

namespace morlinde::imageio {
namespace {

[[noreturn]] void Fail(const QString& text) { throw platform::PlatformError(text.toStdString()); }

}  // namespace

void WritePicture(const Raster24& picture, const QString& path) {
  const QString what = QLatin1Char('"') + path + QLatin1Char('"');
  const int code = KindCodeForPath(path.toStdString());
  if (code < kBmp) Fail(QStringLiteral("Cannot save %1: the name does not end in .bmp, .jpg, .tif, .gif or .png.").arg(what));
  if (picture.Empty()) Fail(QStringLiteral("Cannot save %1: there is no picture.").arg(what));

  // Everything goes to a temporary file beside the target; only a complete
  // file replaces it.  Destroying an uncommitted QSaveFile removes the
  // temporary file, so an encoder that throws leaves nothing behind.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) Fail(QStringLiteral("Cannot save %1: %2").arg(what, file.errorString()));
  try {
    switch (code) {
      case kBmp:
        WriteBmp(picture, file);
        break;
      case kGif:
        WriteGif(picture, file);
        break;
      default:
        WriteWithToolkit(picture, file, KindFormatName(code));
        break;
    }
  } catch (const platform::PlatformError& e) {
    Fail(QStringLiteral("Cannot save %1: %2").arg(what, QString::fromStdString(e.what())));
  }
  if (!file.commit()) Fail(QStringLiteral("Cannot save %1: %2").arg(what, file.errorString()));
}

}  // namespace morlinde::imageio
