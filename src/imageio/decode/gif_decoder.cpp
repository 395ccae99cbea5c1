/*
 * Decodes GIF bytes through the shared toolkit path, with format guessing off.
 */
#include "decoders.h"

namespace morlinde::imageio {

QImage DecodeGif(FileData file) { return DecodeWithToolkit(file, "gif"); }

}  // namespace morlinde::imageio
