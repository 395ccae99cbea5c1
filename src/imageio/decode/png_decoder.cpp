/*
 * Decodes PNG bytes through the shared toolkit path, naming the format.
 */
#include "decoders.h"

namespace morlinde::imageio {

QImage DecodePng(FileData file) { return DecodeWithToolkit(file, "png"); }

}  // namespace morlinde::imageio
