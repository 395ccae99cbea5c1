#include <QBuffer>
#include <QImageReader>
#include <QStringList>

#include <cstdio>

#include "decode_limits.h"
#include "decoders.h"

namespace morlinde::imageio {
namespace {

// Collects the toolkit decoders' own warnings during one read.  They say
// what is wrong with a file where the reader's error text only says that it
// failed.  Messages of other categories go on to the handler that was there
// before.
class DecoderWarnings {
 public:
  DecoderWarnings() {
    active_ = this;
    previous_ = qInstallMessageHandler(&Handle);
  }
  ~DecoderWarnings() {
    qInstallMessageHandler(previous_);
    active_ = nullptr;
  }
  DecoderWarnings(const DecoderWarnings&) = delete;
  DecoderWarnings& operator=(const DecoderWarnings&) = delete;

  QString Text() const { return warnings_.join(QStringLiteral("; ")); }

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (active_ && FromDecoder(context)) {
      active_->warnings_ << message;
    } else if (previous_) {
      previous_(type, context, message);
    } else {
      std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
  }

  // The toolkit's coders log under "qt.gui.imageio" and its subcategories.
  static bool FromDecoder(const QMessageLogContext& context) {
    return context.category && qstrncmp(context.category, "qt.gui.imageio", 14) == 0;
  }

  static inline DecoderWarnings* active_ = nullptr;
  static inline QtMessageHandler previous_ = nullptr;
  QStringList warnings_;
};

}  // namespace

void CheckDeclaredSize(long long width, long long height) {
  if (width <= 0 || height <= 0) {
    throw DecodeError("the picture has no pixels (" + std::to_string(width) + "x" + std::to_string(height) + ")");
  }
  if (width > kMaxPicturePixels / height) {
    throw DecodeError("the picture is too large: " + std::to_string(width) + "x" + std::to_string(height) +
                      " pixels (at most " + std::to_string(kMaxPicturePixels) + " pixels are opened)");
  }
}

QImage DecodeWithToolkit(FileData file, const char* format) {
  QByteArray bytes =
      QByteArray::fromRawData(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
  QBuffer device(&bytes);
  device.open(QIODevice::ReadOnly);
  QImageReader reader(&device, format);
  // Without this the reader falls back to a decoder guessed from the bytes
  // when the named one declines, and a GIF named .tif would load.
  reader.setAutoDetectImageFormat(false);
  reader.setDecideFormatFromContent(false);
  reader.setAutoTransform(true);
  reader.setAllocationLimit(kDecodeLimitMiB);

  const DecoderWarnings warnings;
  const QSize announced = reader.size();
  if (announced.isValid()) CheckDeclaredSize(announced.width(), announced.height());
  QImage image;
  if (!reader.read(&image)) {
    QString reason = reader.errorString();
    if (!warnings.Text().isEmpty()) reason += QStringLiteral(" (") + warnings.Text() + QLatin1Char(')');
    throw DecodeError(reason.toStdString());
  }
  return image;
}

}  // namespace morlinde::imageio
