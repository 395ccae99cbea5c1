#include "writer.h"

#include <QSaveFile>

#include <string>

#include "encoders.h"
#include "errors.h"
#include "picture_kind.h"

namespace morlinde::imageio {
namespace {

[[noreturn]] void Fail(const QString& text) { throw platform::PlatformError(text.toStdString()); }

// Hands the encoders' writes to the file and remembers any that fell short.
// A full disk first cuts a write short without an error, and not every
// encoder looks at the count (the toolkit's TIFF writer goes on and reports
// success), so the count is checked here for all of them.
class CountedWrites final : public QIODevice {
 public:
  explicit CountedWrites(QFileDevice& file) : file_(file) { QIODevice::open(QIODevice::WriteOnly); }
  bool Failed() const { return failed_; }

  bool isSequential() const override { return false; }
  qint64 size() const override { return file_.size(); }
  bool seek(qint64 pos) override { return QIODevice::seek(pos) && file_.seek(pos); }

 protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 len) override {
    const qint64 written = file_.write(data, len);
    if (written != len) failed_ = true;
    return written;
  }

 private:
  QFileDevice& file_;
  bool failed_ = false;
};

}  // namespace

void WritePicture(const Raster24& picture, const QString& path) {
  const QString what = QLatin1Char('"') + path + QLatin1Char('"');
  const int code = KindCodeForPath(path.toStdString());
  if (code < kBmp)
    Fail(QStringLiteral("Cannot save %1: the name does not end in .bmp, .jpg, .tif, .gif or .png.").arg(what));
  if (picture.Empty()) Fail(QStringLiteral("Cannot save %1: there is no picture.").arg(what));

  // Everything goes to a temporary file beside the target; only a complete
  // file replaces it.  Destroying an uncommitted QSaveFile removes the
  // temporary file, so an encoder that throws leaves nothing behind.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) Fail(QStringLiteral("Cannot save %1: %2").arg(what, file.errorString()));
  CountedWrites device(file);
  try {
    switch (code) {
      case kBmp:
        WriteBmp(picture, device);
        break;
      case kGif:
        WriteGif(picture, device);
        break;
      default:
        WriteWithToolkit(picture, device, KindFormatName(code));
        break;
    }
  } catch (const platform::PlatformError& e) {
    Fail(QStringLiteral("Cannot save %1: %2").arg(what, QString::fromStdString(e.what())));
  }
  // QSaveFile::commit does not look at the last flush of its buffer: a
  // full disk there would put a truncated file in the place of the user's.
  if (device.Failed() || !file.flush()) {
    Fail(QStringLiteral("Cannot save %1: the file could not be written completely (is the disk full?).").arg(what));
  }
  if (!file.commit()) Fail(QStringLiteral("Cannot save %1: %2").arg(what, file.errorString()));
}

}  // namespace morlinde::imageio
