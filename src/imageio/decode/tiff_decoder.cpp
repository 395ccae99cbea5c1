/*
 * Decodes TIFF bytes through the shared toolkit path, naming the format.
 */
#include "decoders.h"

namespace morlinde::imageio {

QImage DecodeTiff(FileData file) { return DecodeWithToolkit(file, "tiff"); }

}  // namespace morlinde::imageio
