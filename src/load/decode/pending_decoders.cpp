// SPDX-License-Identifier: GPL-3.0-or-later
// TRANSITIONAL: the kinds not yet moved onto the sink; removed before landing.
#include "decoders.h"

namespace morlinde::load {

void DecodeBmp(ByteSource&, PictureSink&) { throw DecodeError("not moved yet"); }
void DecodeTiff(ByteSource&, PictureSink&) { throw DecodeError("not moved yet"); }
void DecodeGif(ByteSource&, PictureSink&) { throw DecodeError("not moved yet"); }

}  // namespace morlinde::load
