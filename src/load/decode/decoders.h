// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One decoder per picture kind.  Each reads its file in pieces from the
// source, declares the first picture to the sink once it knows its size,
// layout, colours and turn, and writes its rows into it; it throws
// DecodeError with an English reason in plain words.  Every decoder keeps
// the bounds of decode_limits.h, refuses a declared size before anything
// picture-sized exists, reads no further than the first picture needs, and
// asks the sink between rows whether it should stop.

#include "byte_source.h"
#include "decode_error.h"
#include "decode_limits.h"
#include "picture_sink.h"

namespace morlinde::load {

void DecodeBmp(ByteSource& file, PictureSink& sink);
void DecodeJpeg(ByteSource& file, PictureSink& sink);
void DecodeTiff(ByteSource& file, PictureSink& sink);
void DecodeGif(ByteSource& file, PictureSink& sink);
void DecodePng(ByteSource& file, PictureSink& sink);
void DecodeWebp(ByteSource& file, PictureSink& sink);
void DecodeAvif(ByteSource& file, PictureSink& sink);
void DecodeHeif(ByteSource& file, PictureSink& sink);
void DecodeJxl(ByteSource& file, PictureSink& sink);

}  // namespace morlinde::load
