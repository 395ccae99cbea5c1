// SPDX-License-Identifier: GPL-3.0-or-later
// TRANSITIONAL: the kinds whose decoders are being written; removed before landing.
#include "decoders.h"

namespace morlinde::load {

void DecodeWebp(ByteSource&, PictureSink&) { throw DecodeError("not written yet"); }

}  // namespace morlinde::load
