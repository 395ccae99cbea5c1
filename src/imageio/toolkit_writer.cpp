#include <QImageWriter>

#include <cstring>

#include "encoders.h"
#include "errors.h"
#include "loader.h"

namespace morlinde::imageio {

void WriteWithToolkit(const Raster24& picture, QIODevice& device, const char* format) {
  QImageWriter writer(&device, format);
  if (std::strcmp(format, "jpeg") == 0) writer.setQuality(100);
  // These writers take blue-green-red rows as they are, one at a time.
  if (!writer.write(RasterToImage(picture))) throw platform::PlatformError(writer.errorString().toStdString());
}

}  // namespace morlinde::imageio
