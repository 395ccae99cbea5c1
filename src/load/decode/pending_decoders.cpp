// SPDX-License-Identifier: GPL-3.0-or-later
// TRANSITIONAL: the kinds whose decoders are being written; removed before landing.
#include "decoders.h"

namespace morlinde::load {

void DecodeAvif(ByteSource&, PictureSink&) { throw DecodeError("not written yet"); }
void DecodeHeif(ByteSource&, PictureSink&) { throw DecodeError("not written yet"); }
void DecodeJxl(ByteSource&, PictureSink&) { throw DecodeError("not written yet"); }

}  // namespace morlinde::load
