#include <QImageWriter>


#include "encoders.h"
#include "errors.h"
#include "loader.h"

namespace morlinde::imageio {

void WriteWithToolkit(const Raster24& picture, QIODevice& device, std::string_view format) {
  QImageWriter writer(&device, QByteArray(format.data(), static_cast<qsizetype>(format.size())));
  if (format == "jpeg") writer.setQuality(100);
  // These writers take blue-green-red rows as they are, one at a time.
  if (!writer.write(RasterToImage(picture))) throw platform::PlatformError(writer.errorString().toStdString());
}

}  // namespace morlinde::imageio
