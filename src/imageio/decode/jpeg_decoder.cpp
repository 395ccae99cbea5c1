#include "decoders.h"

namespace morlinde::imageio {

QImage DecodeJpeg(FileData file) { return DecodeWithToolkit(file, "jpeg"); }

}  // namespace morlinde::imageio
